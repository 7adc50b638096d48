#include "ui/frame/FolderBrowser.h"

#include "ui/common/ErrorBox.h"
#include "ui/frame/FileList.h"
#include "ui/frame/FolderTree.h"

FolderBrowser::FolderBrowser(FolderTree *tree, FileList *list, Opener open, QObject *parent)
    : QObject(parent), tree_(tree), list_(list), open_(std::move(open))
{
    connect(list, &FileList::openRequested, this, guarded([this] { openSelectedListFile(); }));
    tree->setRoot(FolderTree::desktopFolder());
    connect(tree, &QTreeWidget::currentItemChanged, this, guarded([this] { onFolderChanged(); }));
    // Selecting the root switches the list to the desktop folder.
    tree->rootItem()->setExpanded(true);
    tree->setCurrentItem(tree->rootItem());
}

void FolderBrowser::onFolderChanged()
{
    if (!list_ || !tree_)
        return;
    const QString path = tree_->selectedPath();
    if (path.isEmpty())
        list_->read();  // an item without a folder: the list stays where it is
    else
        list_->changeDirectory(path);
}

void FolderBrowser::openSelectedListFile()
{
    if (!list_)
        return;
    const QString path = list_->selectedPath();
    if (!path.isEmpty())
        open_(path);
}
