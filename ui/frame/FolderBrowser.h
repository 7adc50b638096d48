#pragma once
// The folder browser: the file list shows the folder selected in the folder tree, and a
// double-click in the list opens the log.

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class FileList;
class FolderTree;

class FolderBrowser : public QObject {
    Q_OBJECT
public:
    using Opener = std::function<void(const QString &path)>;

    // Starts the tree on the desktop folder; the list on the folder the program started in.
    FolderBrowser(FolderTree *tree, FileList *list, Opener open, QObject *parent = nullptr);

    // The tree's selection changed: the list follows it.
    void onFolderChanged();
    // Opens the list's selected log.
    void openSelectedListFile();

private:
    QPointer<FolderTree> tree_;
    QPointer<FileList> list_;
    Opener open_;
};
