// The folder browser: folder tree and file list.
#include "ui/frame/MainWindow.h"

#include "ui/frame/FileList.h"
#include "ui/frame/FolderTree.h"
#include "ui/common/ErrorBox.h"

#include <QPointer>

struct TMain::BrowserState : QObject {
    using QObject::QObject;
    QPointer<ShellTreeView> tree;
    QPointer<FileListBox> list;
};

void TMain::setUpBrowser()
{
    browser_ = new BrowserState(this);
    auto *list = new FileListBox;  // starts on the directory the program was started in
    setFileListBox(list);
    browser_->list = list;
    connect(list, &FileListBox::dblClick, this, Guarded([this] { FileListBox1DblClick(); }));

    auto *tree = new ShellTreeView;
    setShellTreeView(tree);
    browser_->tree = tree;
    tree->setRoot(ShellTreeView::DesktopFolder());
    connect(tree, &QTreeWidget::currentItemChanged, this, Guarded([this] { ShellTreeView1Change(); }));
    // Selecting the root switches the list to the desktop folder.
    tree->rootItem()->setExpanded(true);
    tree->setCurrentItem(tree->rootItem());
}

void TMain::ShellTreeView1Change()
{
    FileListBox *list = browser_->list;
    ShellTreeView *tree = browser_->tree;
    if (!list || !tree)
        return;
    const QString path = tree->selectedPath();
    if (path.isEmpty())
        list->read();  // an item without a folder: the list stays where it is
    else
        list->changeDirectory(path);
}

void TMain::FileListBox1DblClick()
{
    FileListBox *list = browser_->list;
    if (!list)
        return;
    const QString path = list->selectedPath();
    if (!path.isEmpty())
        OpenFile(path);
}
