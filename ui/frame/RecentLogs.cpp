/*
 * Keeps the recent paths in paths_ and mirrors them in the submenu and, once load() has run, in
 * the settings. add(), remove() and clear() change the list and end in changed(), which stores it
 * and calls rebuild(); load() rebuilds without storing. Changes made before load() show in the
 * menu but are not written, and load() replaces them.
 */
#include "ui/frame/RecentLogs.h"

#include "ui/frame/Commands.h"
#include "ui/frame/Session.h"
#include "ui/common/ErrorBox.h"
#include "ui/common/LocalPath.h"

#include <QDir>
#include <QMenu>
#include <QSettings>

namespace {

const QString ListKey = QStringLiteral("recent/logs");

} // namespace

MissingRecentLogError::MissingRecentLogError(const QString &path)
    : zarv::ZarvError(QStringLiteral("The log %1 %2; it was taken off the recent logs")
                          .arg(shownPath(path), Session::notALog(path))
                          .toStdString())
{
}

RecentLogs::RecentLogs(QMenu *menu, QObject *parent) : QObject(parent), menu_(menu) { rebuild(); }

// Index 0 gives "&1" and index 8 "&9"; every higher index gives "1&0", which is right only for the
// tenth entry, so raising Limit needs a change here.
QString RecentLogs::caption(int index, const QString &path)
{
    const QString number = index < 9 ? QStringLiteral("&%1").arg(index + 1) : QStringLiteral("1&0");
    // A "&" in a file name is shown, not taken as a mnemonic.
    QString shown = shownPath(path);
    shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return number + QLatin1Char(' ') + shown;
}

void RecentLogs::add(const QString &path)
{
    paths_.removeAll(path);
    paths_.prepend(path);
    while (paths_.size() > Limit)
        paths_.removeLast();
    changed();
}

void RecentLogs::remove(const QString &path)
{
    // A path that is not in the list causes neither a write nor a new menu.
    if (paths_.removeAll(path) > 0)
        changed();
}

void RecentLogs::clear()
{
    paths_.clear();
    changed();
}

void RecentLogs::load()
{
    paths_.clear();
    // One entry comes back as itself, not as a list of one.
    const QVariant value = QSettings().value(ListKey);
    const QVariantList stored = value.typeId() == QMetaType::QStringList || value.typeId() == QMetaType::QVariantList
        ? value.toList()
        : QVariantList{value};
    // Relative paths, repeats and entries past the limit are dropped; the rest keep their stored
    // order.
    for (const QVariant &entry : stored)
        if (const QString path = pathFromSetting(entry);
            QDir::isAbsolutePath(path) && !paths_.contains(path) && paths_.size() < Limit)
            paths_.append(path);
    // Set only after the read: a change written earlier would overwrite the stored list before it
    // was seen.
    kept_ = true;
    rebuild();
}

void RecentLogs::changed()
{
    if (kept_) {
        QVariantList stored;
        for (const QString &path : paths_)
            stored.append(pathSetting(path));
        QSettings().setValue(ListKey, stored);
    }
    rebuild();
}

void RecentLogs::rebuild()
{
    // The item being chosen may be the one that changes the list: its menu is still using it.
    for (QAction *old : menu_->actions()) {
        menu_->removeAction(old);
        old->deleteLater();
    }
    for (int i = 0; i < paths_.size(); ++i) {
        auto *item = new QAction(caption(i, paths_[i]), menu_);
        menu_->addAction(item);
        item->setObjectName(QStringLiteral("recentLog%1Action").arg(i + 1));
        setItemHint(item, QStringLiteral("Open|Open this log again"));
        // Each item holds its own copy of the path, since paths_ may change while the item's
        // signal is being handled.
        const QString path = paths_[i];
        connect(item, &QAction::triggered, this, guarded([this, path] { emit openRequested(path); }));
    }
    auto *gap = new QAction(menu_);
    gap->setSeparator(true);
    gap->setObjectName(QStringLiteral("recentLogsSeparator"));
    menu_->addAction(gap);
    auto *clearItem = new QAction(QStringLiteral("&Clear List"), menu_);
    menu_->addAction(clearItem);
    clearItem->setObjectName(QStringLiteral("clearRecentLogsAction"));
    setItemHint(clearItem, QStringLiteral("Clear List|Empty the list of recent logs"));
    clearItem->setEnabled(!paths_.isEmpty());
    connect(clearItem, &QAction::triggered, this, guarded([this] { clear(); }));
}
