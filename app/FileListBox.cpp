/*
 * Lists the files of one folder that match a mask and keeps the process's working directory in
 * step with that folder. changeDirectory settles the folder, and read then refills the string
 * model and drops the selection. The selected row is looked up in that model and joined to the
 * folder to form a full path.
 */
#include "app/FileListBox.h"

#include <QDir>
#include <QFileInfo>
#include <QMouseEvent>
#include <QStringListModel>
#include <QStyledItemDelegate>

#include <algorithm>

namespace {

class RowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        return {QStyledItemDelegate::sizeHint(option, index).width(), FileListBox::RowHeight};
    }
};

bool lessIgnoringCase(const QString &a, const QString &b)
{
    const int c = a.compare(b, Qt::CaseInsensitive);
    return c != 0 ? c < 0 : a < b;  // a fixed order for names that differ only in case
}

} // namespace

FileListBox::FileListBox(QWidget *parent) : QListView(parent)
{
    setObjectName(QStringLiteral("FileListBox1"));
    model_ = new QStringListModel(this);
    setModel(model_);
    setItemDelegate(new RowDelegate(this));
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    directory_ = QDir::currentPath();
}

QStringList FileListBox::items() const { return model_->stringList(); }

int FileListBox::itemIndex() const
{
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    return selected.isEmpty() ? -1 : selected.first().row();
}

void FileListBox::setItemIndex(int index)
{
    // An index outside the list, such as the -1 that itemIndex returns for no selection, clears
    // the selection.
    if (index < 0 || index >= model_->rowCount()) {
        selectionModel()->clearSelection();
        return;
    }
    const QModelIndex at = model_->index(index);
    selectionModel()->setCurrentIndex(at, QItemSelectionModel::ClearAndSelect);
}

QString FileListBox::selectedPath() const
{
    const int index = itemIndex();
    return index < 0 ? QString() : JoinPath(directory_, model_->stringList().at(index));
}

QString FileListBox::JoinPath(const QString &dir, const QString &name)
{
    // The root folder already ends in a slash, so "/" and "a.log" give "/a.log", not "//a.log".
    return dir.endsWith(QLatin1Char('/')) ? dir + name : dir + QLatin1Char('/') + name;
}

void FileListBox::changeDirectory(const QString &dir)
{
    // Relative paths are resolved against the listed folder: from /x/logs, ".." becomes /x.
    const QString wanted = QDir::cleanPath(QDir(directory_).absoluteFilePath(dir));
    // File names on this system are case-sensitive: /x/Logs and /x/logs are two folders.
    if (wanted == directory_)
        return;
    // If the folder can't be entered or read, directory_ keeps its old value and the old folder is
    // listed again.
    if (QDir::setCurrent(wanted) && QFileInfo(wanted).isReadable())
        directory_ = wanted;
    read();
}

void FileListBox::read()
{
    // Also undoes a change into a folder that could be entered but not read, since changeDirectory
    // has by then already moved the process there.
    QDir::setCurrent(directory_);
    model_->setStringList(ReadFileNames(directory_, mask_));
    selectionModel()->clearSelection();
    setCurrentIndex(QModelIndex());
}

QStringList FileListBox::ReadFileNames(const QString &dir, const QString &mask)
{
    // One listing for all patterns; the name filters ignore case. Leaving out
    // QDir::Hidden and QDir::System drops dot files, pipes, sockets, devices and broken links.
    const QStringList patterns = mask.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    QStringList names =
        QDir(dir).entryList(patterns, QDir::Files | QDir::NoDotAndDotDot, QDir::NoSort);
    // The listing comes unsorted, so this is the only step that sets the order.
    std::sort(names.begin(), names.end(), lessIgnoringCase);
    return names;
}

void FileListBox::mouseDoubleClickEvent(QMouseEvent *event)
{
    QListView::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton)
        emit dblClick();
}
