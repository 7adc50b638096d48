#include "ui/frame/WindowMenu.h"

#include "ui/common/ErrorBox.h"
#include "ui/common/MdiChild.h"
#include "ui/frame/ChildWindows.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>

WindowMenu::WindowMenu(QMenu *menu, ChildWindows *children, QObject *parent)
    : QObject(parent), menu_(menu), children_(children)
{
    connect(menu, &QMenu::aboutToShow, this, guarded([this] { rebuild(); }));
}

void WindowMenu::rebuild()
{
    if (!menu_)
        return;
    qDeleteAll(entries_);
    entries_.clear();
    delete separator_;
    separator_ = nullptr;

    QList<MdiChild *> open;
    for (QMdiSubWindow *window : children_->area()->subWindowList(QMdiArea::CreationOrder))
        if (auto *form = qobject_cast<MdiChild *>(window->widget()); form && !form->isClosed())
            open.append(form);
    if (open.isEmpty())
        return;

    separator_ = menu_->addSeparator();
    separator_->setObjectName(QStringLiteral("windowListSeparator"));
    MdiChild *active = children_->active();
    for (qsizetype i = 0; i < open.size(); ++i) {
        MdiChild *form = open[i];
        // A file's name may hold "&": shown as it is, never as a mnemonic.
        QString caption = form->windowTitle();
        caption.replace(u'&', QStringLiteral("&&"));
        const QString number = i < 9 ? QStringLiteral("&%1").arg(i + 1) : QString::number(i + 1);
        QAction *entry = menu_->addAction(number + u' ' + caption);
        entry->setObjectName(QStringLiteral("windowEntryAction"));
        entry->setStatusTip(QStringLiteral("Activate this window"));
        // Only the active one shows a mark, as MDI programs do.
        entry->setCheckable(form == active);
        entry->setChecked(form == active);
        QPointer<MdiChild> target(form);
        connect(entry, &QAction::triggered, this, guarded([this, target] {
            if (target && !target->isClosed())
                children_->show(target);
        }));
        entries_.append(entry);
    }
}
