// The folder browser: folder tree and file list.
#include "ui/frame/MainWindow.h"

#include "ui/frame/FileList.h"
#include "ui/frame/FolderTree.h"
#include "ui/common/ErrorBox.h"

#include <QPointer>

struct MainWindow::BrowserState : QObject {
    using QObject::QObject;
    QPointer<FolderTree> tree;
    QPointer<FileList> list;
};

void MainWindow::setUpBrowser()
{
    browser_ = new BrowserState(this);
    auto *list = new FileList;  // starts on the directory the program was started in
    setFileListBox(list);
    browser_->list = list;
    connect(list, &FileList::dblClick, this, guarded([this] { openSelectedListFile(); }));

    auto *tree = new FolderTree;
    setShellTreeView(tree);
    browser_->tree = tree;
    tree->setRoot(FolderTree::desktopFolder());
    connect(tree, &QTreeWidget::currentItemChanged, this, guarded([this] { onFolderChanged(); }));
    // Selecting the root switches the list to the desktop folder.
    tree->rootItem()->setExpanded(true);
    tree->setCurrentItem(tree->rootItem());
}

void MainWindow::onFolderChanged()
{
    FileList *list = browser_->list;
    FolderTree *tree = browser_->tree;
    if (!list || !tree)
        return;
    const QString path = tree->selectedPath();
    if (path.isEmpty())
        list->read();  // an item without a folder: the list stays where it is
    else
        list->changeDirectory(path);
}

void MainWindow::openSelectedListFile()
{
    FileList *list = browser_->list;
    if (!list)
        return;
    const QString path = list->selectedPath();
    if (!path.isEmpty())
        openFile(path);
}
