#include "ui/frame/FileCommands.h"
#include "ui/common/LocalPath.h"

#include "ui/frame/ChildWindows.h"
#include "ui/frame/OpenProgress.h"
#include "ui/frame/OpenQueue.h"
#include "ui/viewer/DocumentFiles.h"
#include "ui/frame/FileTabStrip.h"
#include "ui/common/ErrorBox.h"
#include "ui/viewer/LogTextView.h"
#include "ui/common/WaitCursor.h"
#include "ui/viewer/LogViewer.h"
#include "text/Errors.h"
#include "text/FileImage.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHash>
#include <QMimeData>
#include <QPointer>
#include <QStatusBar>
#include <QUrl>

#include <optional>

#include <cerrno>
#include <dirent.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

const QStringList OpenFilters = {
    QStringLiteral("ZARV Logfiles (*.zlg)"),
    QStringLiteral("Logfiles (*.log)"),
    QStringLiteral("Textfiles (*.txt)"),
    QStringLiteral("All files (*.*)"),
};
const QStringList SaveFilters = {
    QStringLiteral("ZARV Logfile (*.zlg)"),
    QStringLiteral("Textfile (*.txt)"),
};

// "*.*" means every file where the logs come from; here it would hide names without a dot.
void matchAllFilesLikeWindows(QFileDialog *dialog, const QString &filter)
{
    if (filter != OpenFilters.last())
        return;
    if (auto *model = dialog->findChild<QFileSystemModel *>())
        model->setNameFilters({QStringLiteral("*")});
}

// Descriptors kept free for what the frame opens itself (fonts, icons, dialogs, the error
// box): without them a frame at the limit can no longer paint the box that says so.
constexpr rlim_t ReservedDescriptors = 64;

// "Too many files are open: %d logs were not opened. Close some logs first."
class TooManyFilesError : public zarv::ZarvError {
public:
    explicit TooManyFilesError(qsizetype notOpened)
        : zarv::ZarvError(QStringLiteral("Too many files are open: %1 %2 not opened. Close some logs first")
                              .arg(notOpened)
                              .arg(notOpened == 1 ? QStringLiteral("log was") : QStringLiteral("logs were"))
                              .toStdString())
    {
    }
};

// Throws TooManyFilesError when one more open log would leave the frame less than its reserve.
void needRoomForLogs(qsizetype logs)
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return;
    // Counted, not guessed from the lowest free one: the descriptors of a worker that came
    // and went leave gaps below those of the open logs.
    DIR *open = ::opendir("/proc/self/fd");
    if (!open) {
        if (errno == EMFILE || errno == ENFILE)
            throw TooManyFilesError(logs);
        return;
    }
    rlim_t used = 0;
    while (const dirent *entry = ::readdir(open))
        if (entry->d_name[0] != '.')
            ++used;
    ::closedir(open);
    if (used + ReservedDescriptors >= limit.rlim_cur)
        throw TooManyFilesError(logs);
}

} // namespace

namespace {

// Files dragged onto the frame open as if chosen in the Open dialog, in their order.
class FileDrops : public QObject {
public:
    FileDrops(QWidget *frame, FileCommands *files) : QObject(files), frame_(frame), files_(files)
    {
        frame->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != frame_)
            return false;
        const auto type = event->type();
        if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
            return false;
        bool handled = false;
        guard([&] {
            auto *drop = static_cast<QDropEvent *>(event);
            const QStringList paths = localFiles(drop->mimeData());
            if (paths.isEmpty())
                return;
            drop->acceptProposedAction();
            handled = true;
            // Opened from the event loop, after the drop has been answered: the source is
            // not kept waiting while an error box is up.
            if (type == QEvent::Drop)
                files_->openFiles(paths);
        });
        return handled;
    }

private:
    static QStringList localFiles(const QMimeData *data)
    {
        QStringList paths;
        if (data && data->hasUrls())
            for (const QUrl &url : data->urls())
                if (url.isLocalFile())
                    paths.append(url.toLocalFile());
        return paths;
    }

    QWidget *frame_;
    FileCommands *files_;
};

} // namespace

FileCommands::FileCommands(ChildWindows *children, FileTabStrip *tabs, QStatusBar *statusLine,
                           ViewerFactory newViewer, QWidget *frame)
    : QObject(frame), children_(children), tabs_(tabs), statusLine_(statusLine), newViewer_(std::move(newViewer)),
      frame_(frame)
{
    frame->setAcceptDrops(true);
    new FileDrops(frame, this);
    queue_ = new OpenQueue([this](const QString &path, Opened done) { openFile(path, std::move(done)); },
                           needRoomForLogs, statusLine, this);
}

FileCommands::~FileCommands()
{
    // Ends the worker before anything it would report to is gone.
    delete loading_;
}

void FileCommands::track(LogViewer *viewer)
{
    if (!keys_.contains(viewer))
        connect(viewer, &QObject::destroyed, this, [this, viewer] {
            const QString key = keys_.take(viewer);
            if (byKey_.value(key) == viewer)
                byKey_.remove(key);
        });
    const QString before = keys_.value(viewer);
    if (byKey_.value(before) == viewer)
        byKey_.remove(before);
    const QString key = fileKey(viewer->filePath());
    keys_.insert(viewer, key);
    byKey_.insert(key, viewer);
}

void FileCommands::remember(LogViewer *viewer, const zarv::FileIdentity &identity)
{
    if (!opened_.contains(viewer))
        connect(viewer, &QObject::destroyed, this, [this, viewer] { opened_.remove(viewer); });
    opened_.insert(viewer, identity);
    viewer->setFileOnDisk(identity);
}

void FileCommands::saveViewer(LogViewer *viewer, const QString &path)
{
    // Only the viewer's own file is checked; another file is replaced as it is.
    const auto known = opened_.constFind(viewer);
    const bool own = known != opened_.constEnd() && fileKey(path) == fileKey(viewer->filePath());
    LogTextView *view = viewer->textView();
    // The file the text is read from no longer holds it: what would be written is not the log.
    if (view->changedOnDisk())
        throw FileChangedError(path);
    zarv::LogLines &lines = view->lines();
    // A save in place rewrites the file the text is read from: no search may be reading it then.
    lines.waitForReaders();
    const zarv::FileIdentity &reading = lines.identity();
    zarv::FileIdentity written;
    try {
        written = writeDocumentFile(path, lines, own ? &*known : nullptr);
    } catch (const InPlaceWriteError &) {
        // Part of the file the text is read from was overwritten: its index no longer fits it.
        zarv::FileIdentity now;
        if (zarv::identityOfPath(localPath(path), now) && now.device == reading.device
            && now.inode == reading.inode)
            view->markChangedOnDisk();
        throw;
    }
    remember(viewer, written);
    if (written.device == reading.device && written.inode == reading.inode) {
        // Written in place: the file the text is read from now holds the text itself, in
        // other places than the index says. The same text, indexed anew.
        zarv::LogLines again;
        again.loadFromFile(localPath(path));
        lines.take(again, true);
    }
}

// --- dialogs ------------------------------------------------------------------------------

QFileDialog *FileCommands::makeOpenDialog()
{
    auto *dialog = new QFileDialog(frame_);
    dialog->setObjectName(QStringLiteral("openDialog"));
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setSizeGripEnabled(true);
    dialog->setNameFilters(OpenFilters);
    connect(dialog, &QFileDialog::filterSelected, dialog,
            [dialog](const QString &filter) { matchAllFilesLikeWindows(dialog, filter); });
    const QString filter = openFilter_.isEmpty() ? OpenFilters.first() : openFilter_;
    dialog->selectNameFilter(filter);
    matchAllFilesLikeWindows(dialog, filter);
    if (!openFile_.isEmpty())
        dialog->selectFile(openFile_);
    return dialog;
}

QFileDialog *FileCommands::makeSaveAsDialog()
{
    auto *dialog = new QFileDialog(frame_);
    dialog->setObjectName(QStringLiteral("saveAsDialog"));
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setOption(QFileDialog::DontConfirmOverwrite);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setSizeGripEnabled(true);
    dialog->setNameFilters(SaveFilters);
    dialog->setDefaultSuffix(QStringLiteral("zlg"));
    dialog->selectNameFilter(saveFilter_.isEmpty() ? SaveFilters.first() : saveFilter_);
    if (!saveFile_.isEmpty())
        dialog->selectFile(saveFile_);
    return dialog;
}

// Shows a file dialog; on OK it remembers the chosen file and type for the next time and
// gives the file. The dialog is gone afterwards (it may already be, if the frame closed).
std::optional<QString> FileCommands::choose(QFileDialog *shown, QString &file, QString &filter)
{
    QPointer<QFileDialog> dialog(shown);
    if (chooser_) {
        std::optional<QString> chosen;
        try {
            chosen = chooser_(dialog);
        } catch (...) {
            delete dialog;
            throw;
        }
        delete dialog;
        return chosen;
    }
    const bool accepted = dialog->exec() == QDialog::Accepted && !dialog->selectedFiles().isEmpty();
    if (!dialog || !accepted) {
        delete dialog;
        return std::nullopt;
    }
    file = dialog->selectedFiles().first();
    filter = dialog->selectedNameFilter();
    delete dialog;
    return file;
}

void FileCommands::setChooser(Chooser chooser) { chooser_ = std::move(chooser); }

void FileCommands::openWithDialog()
{
    if (const auto fileName = choose(makeOpenDialog(), openFile_, openFilter_))
        openFile(*fileName);
}

void FileCommands::saveAsWithDialog()
{
    // The log it was asked for, whatever becomes selected while the dialog is up.
    const QPointer<LogViewer> viewer = selectedViewer();
    const auto fileName = choose(makeSaveAsDialog(), saveFile_, saveFilter_);
    if (fileName && viewer && !viewer->isClosed())
        saveAs(viewer, *fileName);
}

// --- the open sequence --------------------------------------------------------------------

void FileCommands::openFile(const QString &path, Opened done)
{
    opens_.push_back({path, std::move(done)});
    openNext();
}

void FileCommands::openNext()
{
    while (!loading_ && !opens_.empty()) {
        const QString path = opens_.front().path;
        LogViewer *forward = nullptr;
        std::exception_ptr failure;
        try {
            // A viewer of that very file comes forward instead, whatever name it was opened by.
            if (LogViewer *viewer = byKey_.value(fileKey(path)); viewer && !viewer->isClosed()) {
                children_->show(viewer);
                emit opened(path);
                forward = viewer;
            } else {
                needRoomForLogs(1);
                // Indexed before any window exists: a file that cannot be read, or an open
                // cancelled with Esc, leaves nothing.
                waiting_ = std::make_unique<WaitCursor>();
                loading_ = new OpenProgress(statusLine_, shownPath(QFileInfo(path).fileName()), localPath(path), this);
                connect(loading_, &OpenProgress::finished, this, guarded([this] { finishOpen(); }));
                return;
            }
        } catch (...) {
            failure = std::current_exception();
        }
        const OpenRequest request = std::move(opens_.front());
        opens_.pop_front();
        tell(request, forward, failure);
    }
}

void FileCommands::finishOpen()
{
    OpenProgress *job = std::exchange(loading_, nullptr);
    job->deleteLater();  // it is still sending the signal that brought us here
    const OpenRequest request = std::move(opens_.front());
    opens_.pop_front();
    LogViewer *viewer = nullptr;
    std::exception_ptr failure;
    if (!job->cancelled()) {
        try {
            if (job->failure())
                std::rethrow_exception(job->failure());
            viewer = showLoaded(request.path, job->lines());
        } catch (const zarv::OpenCancelled &) {
        } catch (...) {
            failure = std::current_exception();
        }
    }
    waiting_.reset();
    tell(request, viewer, failure);
    openNext();
}

LogViewer *FileCommands::showLoaded(const QString &path, zarv::LogLines &loaded)
{
    auto *viewer = newViewer_();
    children_->add(viewer, LogViewer::designSize());
    viewer->setFilePath(path);
    track(viewer);
    tabs_->addViewerTab(viewer->windowTitle(), viewer);
    children_->show(viewer);
    tabs_->selectViewerTab(viewer);
    remember(viewer, loaded.identity());
    try {
        viewer->textView()->takeLines(loaded);
    } catch (...) {
        // A viewer without its text must not stay: a later Save would empty the file.
        children_->close(viewer);
        throw;
    }
    emit opened(path);
    return viewer;
}

void FileCommands::tell(const OpenRequest &request, LogViewer *viewer, const std::exception_ptr &failure)
{
    if (request.done)
        guard([&] { request.done(viewer, failure); });
    else if (failure)
        guard([&] { std::rethrow_exception(failure); });
}

void FileCommands::openFiles(const QStringList &paths) { queue_->add(paths, OpenQueue::Failure::Box); }

void FileCommands::openHandedOver(const QStringList &paths) { queue_->add(paths, OpenQueue::Failure::Note); }

void FileCommands::openLater(const QString &path, std::function<void(LogViewer *)> then)
{
    queue_->add(path, std::move(then));
}

QStringList FileCommands::commandLineFiles(const QStringList &arguments)
{
    // Made absolute now: the file list changes the current folder once the frame exists.
    QStringList paths;
    const QString current = currentLocalFolder();
    for (const QString &argument : arguments.mid(1))
        paths.append(QDir::cleanPath(QDir::isAbsolutePath(argument) ? argument : current + u'/' + argument));
    return paths;
}

QStringList FileCommands::commandLineArguments(int argc, const char *const *argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(pathFromLocal(argv[i]));
    return arguments;
}

// --- the tab strip ------------------------------------------------------------------------

LogViewer *FileCommands::selectedViewer() const
{
    MdiChild *form = tabs_->selectedViewer();
    auto *viewer = qobject_cast<LogViewer *>(form);
    if (!viewer)
        throw zarv::TabIndexError(tabs_->selectedIndex());
    return viewer;
}

// --- save ---------------------------------------------------------------------------------

void FileCommands::save()
{
    WaitCursor wait;
    LogViewer *viewer = selectedViewer();
    saveViewer(viewer, viewer->filePath());
}

void FileCommands::saveAs(const QString &fileName) { saveAs(selectedViewer(), fileName); }

void FileCommands::saveAs(LogViewer *viewer, const QString &fileName)
{
    WaitCursor wait;
    saveViewer(viewer, fileName);
    viewer->setFilePath(fileName);
    track(viewer);
    tabs_->setViewerTabText(viewer, viewer->windowTitle());
}

void FileCommands::saveAll()
{
    WaitCursor wait;
    for (int i = 0; i < tabs_->count(); ++i) {
        auto *viewer = qobject_cast<LogViewer *>(tabs_->viewer(i));
        if (!viewer)
            throw zarv::TabIndexError(i);
        saveViewer(viewer, viewer->filePath());
    }
}

// --- close --------------------------------------------------------------------------------

void FileCommands::closeActive()
{
    if (children_->count() > 0)
        children_->close(children_->active());
}

void FileCommands::closeAll()
{
    // Every window open now, once, in the windowing layer's order.
    QList<QPointer<MdiChild>> open;
    for (int i = 0; i < children_->count(); ++i)
        open.append(children_->child(i));
    for (const QPointer<MdiChild> &form : open)
        if (form)
            children_->close(form);
}
