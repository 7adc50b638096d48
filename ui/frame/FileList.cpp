#include "ui/frame/FileList.h"
#include "ui/common/LocalPath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStringListModel>
#include <QStyledItemDelegate>

#include <algorithm>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

class RowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        return {QStyledItemDelegate::sizeHint(option, index).width(), FileList::RowHeight};
    }
};

bool lessIgnoringCase(const QString &a, const QString &b)
{
    const int c = a.compare(b, Qt::CaseInsensitive);
    return c != 0 ? c < 0 : a < b;  // a fixed order for names that differ only in case
}

unsigned char foldAscii(unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }

// The file search's wildcards: "*" any run of characters, "?" one; ASCII letters match
// either case. Works on the name's bytes, so no name needs decoding before it matches.
bool wildcardMatch(const char *name, const char *pattern)
{
    const char *starPattern = nullptr, *starName = nullptr;
    while (*name) {
        if (*pattern == '*') {
            starPattern = ++pattern;
            starName = name;
        } else if (*pattern == '?' ||
                   (*pattern && foldAscii(static_cast<unsigned char>(*pattern)) ==
                                    foldAscii(static_cast<unsigned char>(*name)))) {
            ++pattern;
            ++name;
        } else if (starPattern) {
            pattern = starPattern;
            name = ++starName;
        } else {
            return false;
        }
    }
    while (*pattern == '*')
        ++pattern;
    return *pattern == 0;
}

} // namespace

FileList::FileList(QWidget *parent) : QListView(parent)
{
    setObjectName(QStringLiteral("fileList"));
    model_ = new QStringListModel(this);
    setModel(model_);
    setItemDelegate(new RowDelegate(this));
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    directory_ = QDir::currentPath();
}

QStringList FileList::items() const { return model_->stringList(); }

int FileList::itemIndex() const
{
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    return selected.isEmpty() ? -1 : selected.first().row();
}

void FileList::setItemIndex(int index)
{
    if (index < 0 || index >= model_->rowCount()) {
        selectionModel()->clearSelection();
        return;
    }
    const QModelIndex at = model_->index(index);
    selectionModel()->setCurrentIndex(at, QItemSelectionModel::ClearAndSelect);
}

QString FileList::selectedPath() const
{
    const int index = itemIndex();
    return index < 0 ? QString() : joinPath(directory_, model_->stringList().at(index));
}

QString FileList::joinPath(const QString &dir, const QString &name)
{
    return dir.endsWith(QLatin1Char('/')) ? dir + name : dir + QLatin1Char('/') + name;
}

void FileList::changeDirectory(const QString &dir)
{
    const QString wanted = QDir::cleanPath(QDir(directory_).absoluteFilePath(dir));
    // File names on this system are case-sensitive: /x/Logs and /x/logs are two folders.
    // The start folder is the one folder that the list holds before it was ever read.
    if (wanted == directory_ && everRead_)
        return;
    if (QDir::setCurrent(wanted) && QFileInfo(wanted).isReadable())
        directory_ = wanted;
    read();
}

void FileList::read()
{
    everRead_ = true;
    QDir::setCurrent(directory_);
    model_->setStringList(readFileNames(directory_, mask_));
    selectionModel()->clearSelection();
    setCurrentIndex(QModelIndex());
}

QStringList FileList::readFileNames(const QString &dir, const QString &mask)
{
    // One pass over the directory: the entry type comes with the name, so only links (and
    // file systems that do not give a type) cost a stat. Dot files are hidden; folders,
    // pipes, sockets, devices and broken links are left out.
    std::vector<std::string> patterns;
    for (const QString &pattern : mask.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        patterns.push_back(localPath(pattern));
    QStringList names;
    DIR *d = ::opendir(localPath(dir).c_str());
    if (!d)
        return names;
    const int fd = ::dirfd(d);
    while (const dirent *entry = ::readdir(d)) {
        const char *name = entry->d_name;
        if (name[0] == '.')
            continue;
        const bool matches = std::any_of(patterns.begin(), patterns.end(), [name](const std::string &p) {
            return wildcardMatch(name, p.c_str());
        });
        if (!matches)
            continue;
        if (entry->d_type != DT_REG) {
            if (entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN)
                continue;
            struct stat st {};
            if (::fstatat(fd, name, &st, 0) != 0 || !S_ISREG(st.st_mode))
                continue;
        }
        names.append(QFile::decodeName(name));
    }
    ::closedir(d);
    std::sort(names.begin(), names.end(), lessIgnoringCase);
    return names;
}

void FileList::mouseDoubleClickEvent(QMouseEvent *event)
{
    QListView::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton)
        emit openRequested();
}

void FileList::keyPressEvent(QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && event->modifiers() == Qt::NoModifier && !selectedPath().isEmpty()) {
        event->accept();
        emit openRequested();
        return;
    }
    QListView::keyPressEvent(event);
}
