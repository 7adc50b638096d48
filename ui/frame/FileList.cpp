/*
 * Lists the files of one folder whose names match a wildcard mask, sorted, and keeps the list
 * current. read() replaces everything, drops the selection and sets the folder watch; refresh()
 * and the background reading both end in apply(), which changes only what differs and tries to
 * keep the selection and the scroll position. A change in the folder starts a timer, the timer
 * starts a reading on a pool thread, and applyReading() takes its result back. directory_ and
 * mask_ say what is listed, so a result read for other values is dropped.
 */
#include "ui/frame/FileList.h"
#include "ui/common/ErrorBox.h"
#include "ui/common/LocalPath.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPromise>
#include <QStringListModel>
#include <QStyledItemDelegate>
#include <QThreadPool>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
    // "a.log" and "A.log" compare equal here, so the second test puts "A.log" first. Only
    // identical names tie, which listEdits() needs to make progress.
    const int c = a.compare(b, Qt::CaseInsensitive);
    return c != 0 ? c < 0 : a < b;  // a fixed order for names that differ only in case
}

unsigned char foldAscii(unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }

// The file search's wildcards: "*" any run of characters, "?" one; ASCII letters match
// either case. Works on the name's bytes, so no name needs decoding before it matches.
bool wildcardMatch(const char *name, const char *pattern)
{
    // Where to resume after a mismatch: the pattern just past the latest "*", and the name
    // position that star has reached. For "aab.log" against "*b.log" the star takes "a", then
    // another "a", and then "b.log" fits. Earlier stars need no memory, since the latest one can
    // take up any further characters.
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
    // Stars left over match nothing at all, so "a*" accepts "a"; any other rest of the pattern
    // means the name was too short.
    while (*pattern == '*')
        ++pattern;
    return *pattern == 0;
}

// The names, with each file's size and time as its tooltip, read only when the tooltip is asked for.
class NamesModel : public QStringListModel {
public:
    explicit NamesModel(const FileList *list) : list_(list) {}
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role == Qt::ToolTipRole && index.isValid())
            return FileList::fileInfoText(
                FileList::joinPath(list_->directory(), QStringListModel::data(index, Qt::DisplayRole).toString()));
        // Only the displayed text goes through shownPath(). The stored names stay as they were
        // read, because selectedPath() and the tooltip build file paths from them.
        if (role == Qt::DisplayRole)
            return shownPath(QStringListModel::data(index, role).toString());
        return QStringListModel::data(index, role);
    }

private:
    const FileList *list_;
};

// Rows to replace at one place of the old list: removeCount names from row on, then insert there.
struct ListEdit {
    int row = 0;
    int removeCount = 0;
    QStringList insert;
};

// What turns the sorted list old into the sorted list fresh, in order of rows.
std::vector<ListEdit> listEdits(const QStringList &old, const QStringList &fresh)
{
    // Both lists must be sorted by lessIgnoringCase(). From a, b, d to a, c, d the walk skips a,
    // removes b, inserts c and stops at the common d: one edit with row 1, removeCount 1 and
    // insert c.
    std::vector<ListEdit> edits;
    qsizetype i = 0, j = 0;
    while (i < old.size() || j < fresh.size()) {
        if (i < old.size() && j < fresh.size() && old[i] == fresh[j]) {
            ++i;
            ++j;
            continue;
        }
        ListEdit edit;
        // Rows count in the old list, without the shifts of earlier edits; apply() therefore works
        // backwards.
        edit.row = int(i);
        for (;;) {
            if (i < old.size() && (j >= fresh.size() || lessIgnoringCase(old[i], fresh[j]))) {
                ++edit.removeCount;
                ++i;
            } else if (j < fresh.size() && (i >= old.size() || lessIgnoringCase(fresh[j], old[i]))) {
                edit.insert.append(fresh[j]);
                ++j;
            } else {
                break;
            }
        }
        edits.push_back(std::move(edit));
    }
    return edits;
}

// Past this many places that changed, one new list costs less than the single edits.
constexpr std::size_t MaxListEdits = 64;

bool enterFolder(const QString &dir) { return ::chdir(localPath(dir).c_str()) == 0; }

} // namespace

FileList::FileList(QWidget *parent) : QListView(parent)
{
    setObjectName(QStringLiteral("fileList"));
    model_ = new NamesModel(this);
    model_->setParent(this);
    setModel(model_);
    setItemDelegate(new RowDelegate(this));
    // The view may measure one row for all of them, which holds because RowDelegate gives every
    // row the same height.
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    directory_ = currentLocalFolder();

    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, guarded([this] { updateSelectedInfo(); }));
    watcher_ = new QFileSystemWatcher(this);
    refreshTimer_.setSingleShot(true);
    refreshTimer_.setInterval(RefreshDelayMs);
    // The first change starts the timer and later ones wait for it: a folder that keeps
    // changing is read again every RefreshDelayMs, not after every file.
    connect(watcher_, &QFileSystemWatcher::directoryChanged, this, [this] {
        if (!refreshTimer_.isActive())
            refreshTimer_.start();
    });
    connect(&refreshTimer_, &QTimer::timeout, this, guarded([this] { refreshInBackground(); }));
    connect(&reading_, &QFutureWatcherBase::finished, this, guarded([this] { applyReading(); }));
}

void FileList::refreshInBackground()
{
    // One reading runs at a time. Requests that arrive meanwhile collapse into a single further
    // reading, which applyReading() starts.
    if (readingNow_) {
        readAgain_ = true;
        return;
    }
    readingNow_ = true;
    // Shared with the pool thread: a list closed meanwhile only drops the result.
    auto promise = std::make_shared<QPromise<Listing>>();
    promise->start();
    reading_.setFuture(promise->future());
    // Folder and mask are captured as copies and the list itself is not, so the thread touches no
    // member that the user interface may change.
    QThreadPool::globalInstance()->start([promise, directory = directory_, mask = mask_] {
        Listing listing{directory, mask, {}, {}};
        listing.names = readFileNames(directory, mask, &listing.error);
        promise->addResult(std::move(listing));
        promise->finish();
    });
}

void FileList::applyReading()
{
    // Cleared before anything else, or the repeat at the end would only set readAgain_ again and
    // never start.
    readingNow_ = false;
    // A future can also finish without a result, and result() must not be asked for one then.
    if (reading_.future().resultCount() > 0) {
        const Listing listing = reading_.result();
        // The user may have changed the folder while the thread was reading; names from the old
        // one must not appear under the new one.
        if (listing.directory == directory_ && listing.mask == mask_)
            apply(listing.names, listing.error);
    }
    if (std::exchange(readAgain_, false))
        refreshInBackground();
}

QStringList FileList::items() const { return model_->stringList(); }

int FileList::itemIndex() const
{
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    return selected.isEmpty() ? -1 : selected.first().row();
}

void FileList::setItemIndex(int index)
{
    // Any index out of range, -1 included, means no selection.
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
    // The root folder already ends in a slash: "/" and "a.log" give "/a.log", not "//a.log".
    return dir.endsWith(QLatin1Char('/')) ? dir + name : dir + QLatin1Char('/') + name;
}

void FileList::changeDirectory(const QString &dir)
{
    // A relative path counts from the listed folder: "../x" in /var/log becomes /var/x.
    const QString wanted = QDir::cleanPath(QDir(directory_).absoluteFilePath(dir));
    // File names on this system are case-sensitive: /x/Logs and /x/logs are two folders.
    // The start folder is the one folder that the list holds before it was ever read.
    if (wanted == directory_ && everRead_)
        return;
    directory_ = wanted;
    read();
}

void FileList::read()
{
    everRead_ = true;
    // Moves the current folder of the whole process, so relative paths elsewhere follow the list.
    // refresh() and the background reading leave it alone.
    enterFolder(directory_);
    QString error;
    model_->setStringList(readFileNames(directory_, mask_, &error));
    setNote(error);
    selectionModel()->clearSelection();
    setCurrentIndex(QModelIndex());
    watch();
    // Replacing the whole list resets the selection model without a selectionChanged signal, so
    // the info text has to be renewed by hand.
    updateSelectedInfo();
}

void FileList::watch()
{
    // The folder has just been read in full, so a refresh still pending has nothing to add.
    refreshTimer_.stop();
    const QStringList watched = watcher_->directories();
    if (watched == QStringList{directory_})
        return;
    // removePaths() warns when it is given an empty list.
    if (!watched.isEmpty())
        watcher_->removePaths(watched);
    watcher_->addPath(directory_);
}

void FileList::refresh()
{
    QString error;
    const QStringList fresh = readFileNames(directory_, mask_, &error);
    apply(fresh, error);
}

void FileList::setNote(const QString &error)
{
    const QString note = error.isEmpty() ? QString() : QStringLiteral("Cannot read this folder: ") + error;
    if (note == note_)
        return;
    note_ = note;
    viewport()->update();
}

void FileList::apply(const QStringList &fresh, const QString &error)
{
    setNote(error);
    const QStringList old = model_->stringList();
    // The name in the top row is noted before the edits, since its row number may be different
    // afterwards.
    const QModelIndex top = indexAt(QPoint(0, 0));
    const QString topName = top.isValid() ? old.value(top.row()) : QString();
    const std::vector<ListEdit> edits = listEdits(old, fresh);
    // This counts places, not names: a thousand new names in one run are one edit. Replacing the
    // list loses the selection, so it is saved by name and set again if the file is still there.
    if (edits.size() > MaxListEdits) {
        const QString selected = itemIndex() < 0 ? QString() : old.value(itemIndex());
        model_->setStringList(fresh);
        if (!selected.isEmpty() && fresh.contains(selected))
            setItemIndex(int(fresh.indexOf(selected)));
    } else {
        // From the bottom up, so that the rows of the edits still to come stay where they were.
        for (auto edit = edits.rbegin(); edit != edits.rend(); ++edit) {
            if (edit->removeCount > 0)
                model_->removeRows(edit->row, edit->removeCount);
            if (!edit->insert.isEmpty()) {
                // insertRows() makes empty rows, which setData() then fills with the names.
                model_->insertRows(edit->row, int(edit->insert.size()));
                for (qsizetype k = 0; k < edit->insert.size(); ++k)
                    model_->setData(model_->index(edit->row + int(k)), edit->insert[k]);
            }
        }
    }
    if (!topName.isEmpty() && !edits.empty()) {
        // The binary search relies on fresh being in lessIgnoringCase() order. If the top file is
        // gone, no scrolling is done.
        const auto at = std::lower_bound(fresh.begin(), fresh.end(), topName, lessIgnoringCase);
        if (at != fresh.end() && *at == topName)
            scrollTo(model_->index(int(at - fresh.begin())), QAbstractItemView::PositionAtTop);
    }
    // Needed even when no name changed, because the selected file may have a new size or time.
    updateSelectedInfo();
    emit refreshed();
}

QString FileList::fileInfoText(const QString &path)
{
    struct stat st {};
    // stat() follows links, so a link shows its target's size and time. A file that has vanished
    // gives an empty text.
    if (::stat(localPath(path).c_str(), &st) != 0)
        return QString();
    const QLocale locale;
    const qint64 size = st.st_size;
    const QDateTime modified =
        QDateTime::fromMSecsSinceEpoch(qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000);
    const QString exact = locale.toString(size) + QStringLiteral(" bytes");
    // Below 1024 bytes the exact count stands alone; from there on the rounded size comes first
    // and the exact count follows in brackets.
    const QString shown = size < 1024 ? exact : locale.formattedDataSize(size) + QStringLiteral(" (") + exact + u')';
    return shown + QStringLiteral(", modified ") + locale.toString(modified, QLocale::ShortFormat);
}

void FileList::updateSelectedInfo()
{
    const QString path = selectedPath();
    const QString info = path.isEmpty() ? QString() : fileInfoText(path);
    selectedInfo_ = info.isEmpty() ? QString() : shownPath(QFileInfo(path).fileName()) + QStringLiteral(": ") + info;
}

QStringList FileList::readFileNames(const QString &dir, const QString &mask, QString *error)
{
    // Dot files are hidden; folders, pipes, sockets, devices and broken links are left out.
    std::vector<std::string> patterns;
    // "*.zlg;*.log" gives two patterns, and a name needs to match just one. An empty mask gives
    // none, so no file is listed. Converting them here spares doing it for each name.
    for (const QString &pattern : mask.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        patterns.push_back(localPath(pattern));
    QStringList names = localEntries(
        dir, false,
        [&patterns](const char *name) {
            return std::any_of(patterns.begin(), patterns.end(),
                               [name](const std::string &p) { return wildcardMatch(name, p.c_str()); });
        },
        error);
    // apply() depends on this order, both for comparing the lists and for finding the top row
    // again.
    std::sort(names.begin(), names.end(), lessIgnoringCase);
    return names;
}

void FileList::mouseDoubleClickEvent(QMouseEvent *event)
{
    QListView::mouseDoubleClickEvent(event);
    // The signal carries no path, and the selection is not checked here as it is for the Enter
    // key.
    if (event->button() == Qt::LeftButton)
        emit openRequested();
}

void FileList::paintEvent(QPaintEvent *event)
{
    // The rows are painted first so that the note lies on top of them.
    QListView::paintEvent(event);
    if (note_.isEmpty())
        return;
    guard([&] {
        QPainter p(viewport());
        p.setPen(palette().color(QPalette::PlaceholderText));
        const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 2;
        p.drawText(viewport()->rect().adjusted(margin, margin, -margin, -margin),
                   Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, note_);
    });
}

void FileList::keyPressEvent(QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Without a selected file, or with a modifier held, the key goes on to the base class.
    if (enter && event->modifiers() == Qt::NoModifier && !selectedPath().isEmpty()) {
        event->accept();
        emit openRequested();
        return;
    }
    QListView::keyPressEvent(event);
}
