/*
 * Shows folders as a tree that is read from disk one level at a time. Expanding an item lists its
 * subfolders and adds a child for each, with the full path and a "read" flag kept in the item's
 * data roles; the flag makes later expansions do nothing. A change of the current item swaps the
 * closed and open folder icons. Paths are compared as plain strings, so they are built in one
 * clean form throughout.
 */
#include "ui/frame/FolderTree.h"

#include "ui/common/ErrorBox.h"
#include "ui/common/LocalPath.h"

#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QStandardPaths>
#include <QStyle>

#include <algorithm>


namespace {

// Set only on items made by readChildren, so the top item, Home and "/" keep their own icons when
// selected.
constexpr int PlainFolderRole = FolderTree::ReadRole + 1;  // shows the open-folder icon

// Names equal but for case are ordered by the exact comparison, so "Logs" comes before "logs" and
// the result does not depend on the order the names were listed in.
bool lessIgnoringCase(const QString &a, const QString &b)
{
    const int c = a.compare(b, Qt::CaseInsensitive);
    return c != 0 ? c < 0 : a < b;
}

} // namespace

FolderTree::FolderTree(QWidget *parent) : QTreeWidget(parent)
{
    setObjectName(QStringLiteral("folderTree"));
    setHeaderHidden(true);
    setColumnCount(1);
    setIndentation(Indent);
    setRootIsDecorated(false);  // no lines or button at the top level
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformRowHeights(true);
    // The hidden header still sets the column width: sized to its contents and not stretched, it
    // lets long names scroll sideways.
    header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    header()->setStretchLastSection(false);

    // Fires for expansions made in code too, which is how FolderBrowser gets the top level read,
    // as the top item has no button.
    connect(this, &QTreeWidget::itemExpanded, this,
            [this](QTreeWidgetItem *item) { guard([&] { readChildren(item); }); });
    connect(this, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *now, QTreeWidgetItem *before) {
        guard([&] { markSelected(now, before); });
    });
}

QString FolderTree::desktopFolder()
{
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    if (!desktop.isEmpty() && QFileInfo(desktop).isDir())
        return QDir::cleanPath(desktop);
    return QDir::cleanPath(QDir::homePath());
}

// The item belongs to no tree yet; the caller must add it to one, which then owns it.
QTreeWidgetItem *FolderTree::makeItem(const QString &label, const QString &path,
                                         const QIcon &icon)
{
    auto *item = new QTreeWidgetItem(QStringList(label));
    item->setData(0, PathRole, path);
    item->setData(0, ReadRole, false);
    item->setIcon(0, icon);
    // Whether a folder has subfolders is known only once it is read.
    item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    return item;
}

// Deletes the old items, so pointers to them are dead afterwards. The root "/" has no folder name
// and is labelled with its path. An extra equal to the root is left out: when the desktop folder
// falls back to the home folder, only "/" is added. The top item stays unread, so its own
// subfolders are appended after the extras on first expansion.
void FolderTree::setRoot(const QString &path, bool extras)
{
    clear();
    const QString root = QDir::cleanPath(path);
    const QString name = QDir(root).dirName();
    QTreeWidgetItem *top =
        makeItem(name.isEmpty() ? root : name, root, style()->standardIcon(QStyle::SP_DesktopIcon));
    addTopLevelItem(top);
    if (!extras)
        return;
    const QString home = QDir::cleanPath(QDir::homePath());
    if (home != root)
        top->addChild(makeItem(QStringLiteral("Home"), home,
                               style()->standardIcon(QStyle::SP_DirHomeIcon)));
    if (root != QLatin1String("/"))
        top->addChild(makeItem(QStringLiteral("/"), QStringLiteral("/"),
                               style()->standardIcon(QStyle::SP_DriveHDIcon)));
}

// A null item gives an empty path, so selectedPath() needs no check for a missing current item.
QString FolderTree::path(const QTreeWidgetItem *item)
{
    return item ? item->data(0, PathRole).toString() : QString();
}

QString FolderTree::selectedPath() const { return path(currentItem()); }

QStringList FolderTree::subFolders(const QString &dir)
{
    // Listed by hand, not by QDir: a name that is not UTF-8 keeps its bytes (LocalPath.h).
    QStringList names = localEntries(dir, true, [](const char *) { return true; });
    std::sort(names.begin(), names.end(), lessIgnoringCase);
    return names;
}

void FolderTree::readChildren(QTreeWidgetItem *item)
{
    if (!item || item->data(0, ReadRole).toBool())
        return;
    // Marked even when the item has no path or no subfolders, so it is not tried again.
    item->setData(0, ReadRole, true);
    const QString dir = path(item);
    if (dir.isEmpty())
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QStringList names = subFolders(dir);
    const QIcon folder = style()->standardIcon(QStyle::SP_DirClosedIcon);
    QList<QTreeWidgetItem *> children;
    children.reserve(names.size());
    for (const QString &name : names) {
        // The label is the displayable form of the name, while the path is built from the name as
        // listed. filePath adds no second slash below "/", giving "/usr" and not "//usr".
        QTreeWidgetItem *child = makeItem(shownPath(name), QDir(dir).filePath(name), folder);
        child->setData(0, PlainFolderRole, true);
        children.append(child);
    }
    item->addChildren(children);
    // Now that the children are known, a folder without any loses its expand button.
    item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
    QApplication::restoreOverrideCursor();
}

// The match is exact: "/var/log/" does not find "/var/log". A null parent gives null, as
// readChildren ignores it and the loop never starts.
QTreeWidgetItem *FolderTree::childFor(QTreeWidgetItem *parent, const QString &childPath)
{
    readChildren(parent);
    for (int i = 0; parent && i < parent->childCount(); ++i)
        if (path(parent->child(i)) == childPath)
            return parent->child(i);
    return nullptr;
}

void FolderTree::markSelected(QTreeWidgetItem *current, QTreeWidgetItem *previous)
{
    if (previous && previous->data(0, PlainFolderRole).toBool())
        previous->setIcon(0, style()->standardIcon(QStyle::SP_DirClosedIcon));
    if (current && current->data(0, PlainFolderRole).toBool())
        current->setIcon(0, style()->standardIcon(QStyle::SP_DirOpenIcon));
}
