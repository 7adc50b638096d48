/*
 * Fills a menu with the open child windows just before it shows, and puts a path tooltip on a
 * subwindow's caption. aboutToShow runs rebuild(), which drops the previous entries, collects the
 * open forms and asks folderNotes() for the text that tells equal captions apart; choosing an
 * entry goes back through the ChildWindows. The tooltip works on its own, as an event filter that
 * shares no state with the menu.
 */
#include "ui/frame/WindowMenu.h"

#include "ui/common/ErrorBox.h"
#include "ui/common/MdiChild.h"
#include "ui/frame/ChildWindows.h"

#include <QHelpEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QToolTip>

#include <algorithm>

namespace {

// The last folders of path's folder, as many as count ("..." in front when some are left out).
QString lastFolders(const QString &path, int count)
{
    // The max() turns lastIndexOf's -1 for a path without a slash into 0, since left(-1) would
    // return the whole name. "/a/b/run.log" gives the parts "", "a" and "b": count 1 yields
    // "…/b/", count 3 the full "/a/b/".
    const QStringList parts = path.left(std::max<qsizetype>(path.lastIndexOf(u'/'), 0)).split(u'/');
    if (count >= parts.size())
        return path.left(path.lastIndexOf(u'/') + 1);
    return QStringLiteral("\u2026/") + parts.sliced(parts.size() - count).join(u'/') + u'/';
}

// For each window, what the menu adds to its caption: nothing, unless another open window has the
// same caption; then the fewest last folders of its path that no other such window shares.
QStringList folderNotes(const QList<MdiChild *> &open)
{
    QStringList notes(open.size());
    for (qsizetype i = 0; i < open.size(); ++i) {
        const QString path = open[i]->windowFilePath();
        if (path.isEmpty())
            continue;
        QList<QString> others;
        for (qsizetype j = 0; j < open.size(); ++j)
            if (j != i && open[j]->windowTitle() == open[i]->windowTitle() && !open[j]->windowFilePath().isEmpty())
                others.append(open[j]->windowFilePath());
        if (others.isEmpty())
            continue;
        // A path has as many folder parts as slashes, so at depth the whole folder is shown, and
        // the loop ends even when two windows hold the same file. For /x/a/run.log beside
        // /y/a/run.log, count 1 gives "…/a/" for both; count 2 gives "…/x/a/", which differs.
        const int depth = int(path.count(u'/'));
        int count = 1;
        while (count < depth && std::any_of(others.begin(), others.end(),
                                            [&](const QString &o) { return lastFolders(o, count) == lastFolders(path, count); }))
            ++count;
        notes[i] = lastFolders(path, count);
    }
    return notes;
}

} // namespace

WindowMenu::WindowMenu(QMenu *menu, ChildWindows *children, QObject *parent)
    : QObject(parent), menu_(menu), children_(children)
{
    connect(menu, &QMenu::aboutToShow, this, guarded([this] { rebuild(); }));
}

void WindowMenu::rebuild()
{
    if (!menu_)
        return;
    // Deleting an action takes it out of the menu. The list and separator_ are reset before the
    // early return below, or the next rebuild would delete the same actions again.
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
    const QStringList notes = folderNotes(open);
    for (qsizetype i = 0; i < open.size(); ++i) {
        MdiChild *form = open[i];
        QString caption = form->windowTitle();
        if (!notes[i].isEmpty())
            caption += QStringLiteral("  (") + notes[i] + u')';
        // A file's name may hold "&": shown as it is, never as a mnemonic.
        caption.replace(u'&', QStringLiteral("&&"));
        // Only the first nine get a mnemonic: "&10" would claim the key 1 of the first entry
        // again.
        const QString number = i < 9 ? QStringLiteral("&%1").arg(i + 1) : QString::number(i + 1);
        QAction *entry = menu_->addAction(number + u' ' + caption);
        entry->setObjectName(QStringLiteral("windowEntryAction"));
        entry->setStatusTip(QStringLiteral("Activate this window"));
        // Only the active one shows a mark, as MDI programs do.
        entry->setCheckable(form == active);
        entry->setChecked(form == active);
        // The entry stays until the next rebuild, and its window may be closed or deleted before
        // it is chosen.
        QPointer<MdiChild> target(form);
        connect(entry, &QAction::triggered, this, guarded([this, target] {
            if (target && !target->isClosed())
                children_->show(target);
        }));
        entries_.append(entry);
    }
}

void CaptionTip::install(QMdiSubWindow *window)
{
    window->installEventFilter(new CaptionTip(window));
}

bool CaptionTip::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::ToolTip)
        return false;
    // Stays false on the early returns below, which leave only the lambda, so the event then goes
    // on to the window.
    bool shown = false;
    guard([&] {
        auto *window = qobject_cast<QMdiSubWindow *>(watched);
        QWidget *form = window ? window->widget() : nullptr;
        if (!form || form->windowFilePath().isEmpty() || window->isMaximized())
            return;
        auto *help = static_cast<QHelpEvent *>(event);
        // Over the caption's text only: its buttons keep their own tips.
        QStyleOptionTitleBar option;
        // The style needs the window's flags and state to tell the label from the buttons.
        // initFrom() sets the rect to the whole window, so it is cut to the title bar's height
        // before the hit test.
        option.initFrom(window);
        option.subControls = QStyle::SC_All;
        option.titleBarFlags = window->windowFlags();
        option.titleBarState = int(window->windowState());
        option.rect = QRect(0, 0, window->width(), window->style()->pixelMetric(QStyle::PM_TitleBarHeight, &option, window));
        if (!option.rect.contains(help->pos())
            || window->style()->hitTestComplexControl(QStyle::CC_TitleBar, &option, help->pos(), window)
                   != QStyle::SC_TitleBarLabel)
            return;
        QToolTip::showText(help->globalPos(), form->windowFilePath(), window);
        shown = true;
    });
    return shown;
}
