#pragma once
// FolderTree: the folder tree. One top item, the desktop folder (the home folder when
// there is no desktop folder), which also holds two items that lead everywhere: the home
// folder and the file-system root. Folders only, hidden ones left out, each item's
// subfolders read on its first expansion and sorted; no automatic refresh.

#include <QTreeWidget>

class FolderTree : public QTreeWidget {
    Q_OBJECT
public:
    static constexpr int Indent = 19;
    enum Roles { PathRole = Qt::UserRole, ReadRole };

    explicit FolderTree(QWidget *parent = nullptr);

    // The desktop folder: the XDG desktop directory if it exists, else the home folder.
    static QString desktopFolder();

    // Builds the tree on root (label: the folder's name). With extras, the top item also
    // holds the home folder and "/" ahead of its own subfolders.
    void setRoot(const QString &path, bool extras = true);
    QTreeWidgetItem *rootItem() const { return topLevelItem(0); }

    // An item's file-system path; empty for an item without one.
    static QString path(const QTreeWidgetItem *item);
    QString selectedPath() const;
    // Reads the item's subfolders unless they have been read already.
    void readChildren(QTreeWidgetItem *item);
    // The item below parent whose path is path (reading parent first), or null.
    QTreeWidgetItem *childFor(QTreeWidgetItem *parent, const QString &path);

    // The subfolders of dir, hidden ones left out, sorted ignoring case.
    static QStringList subFolders(const QString &dir);

private:
    QTreeWidgetItem *makeItem(const QString &label, const QString &path, const QIcon &icon);
    void markSelected(QTreeWidgetItem *current, QTreeWidgetItem *previous);
};
