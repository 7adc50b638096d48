// Open, save and close: the open sequence (also for files from the command line and files
// dropped on the frame), the tab strip and the file dialogs.
#include "ui/frame/MainWindow.h"

#include "ui/frame/ChildWindows.h"
#include "ui/frame/OpenProgress.h"
#include "ui/viewer/DocumentFiles.h"
#include "ui/frame/FileTabStrip.h"
#include "ui/common/ErrorBox.h"
#include "ui/viewer/LogTextView.h"
#include "ui/common/WaitCursor.h"
#include "ui/viewer/LogViewer.h"
#include "text/Errors.h"
#include "text/FileImage.h"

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
#include <fcntl.h>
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
    // The lowest free descriptor: every one below it is taken.
    const int probe = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (probe < 0) {
        if (errno == EMFILE || errno == ENFILE)
            throw TooManyFilesError(logs);
        return;
    }
    ::close(probe);
    if (rlim_t(probe) + ReservedDescriptors >= limit.rlim_cur)
        throw TooManyFilesError(logs);
}

} // namespace

struct MainWindow::FileState : QObject {
    explicit FileState(QObject *parent) : QObject(parent) {}
    FileTabStrip *tabs = nullptr;
    // What each dialog offers again: the last accepted file and file type.
    QString openFile, openFilter;
    QString saveFile, saveFilter;
    // Each viewer's file as it was read or last written: Save must not drop what it gained since.
    QHash<const QObject *, zarv::FileIdentity> opened;

    void remember(LogViewer *viewer, const zarv::FileIdentity &identity)
    {
        if (!opened.contains(viewer))
            connect(viewer, &QObject::destroyed, this, [this, viewer] { opened.remove(viewer); });
        opened.insert(viewer, identity);
    }

    void save(LogViewer *viewer, const QString &path)
    {
        // Only the viewer's own file is checked; another file is replaced as it is.
        const auto known = opened.constFind(viewer);
        const bool own = known != opened.constEnd() && fileKey(path) == fileKey(viewer->filePath());
        LogTextView *view = viewer->textView();
        // The file the text is read from no longer holds it: what would be written is not the log.
        if (view->changedOnDisk())
            throw FileChangedError(path);
        zarv::LogLines &lines = view->lines();
        const zarv::FileIdentity &reading = lines.identity();
        zarv::FileIdentity written;
        try {
            written = writeDocumentFile(path, lines, own ? &*known : nullptr);
        } catch (const InPlaceWriteError &) {
            // Part of the file the text is read from was overwritten: its index no longer fits it.
            zarv::FileIdentity now;
            if (zarv::identityOfPath(QFile::encodeName(path).toStdString(), now) && now.device == reading.device
                && now.inode == reading.inode)
                view->markChangedOnDisk();
            throw;
        }
        remember(viewer, written);
        if (written.device == reading.device && written.inode == reading.inode) {
            // Written in place: the file the text is read from now holds the text itself, in
            // other places than the index says. The same text, indexed anew.
            zarv::LogLines again;
            again.loadFromFile(QFile::encodeName(path).toStdString());
            lines.take(again, true);
        }
    }
};

namespace {

// Files dragged onto the frame open as if chosen in the Open dialog, in their order.
class FileDrops : public QObject {
public:
    explicit FileDrops(MainWindow *frame) : QObject(frame), frame_(frame) { frame->installEventFilter(this); }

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
            // Opened after the drop has been answered: the source is not kept waiting
            // while an error box is up.
            if (type == QEvent::Drop)
                QMetaObject::invokeMethod(frame_, [frame = frame_, paths] { frame->openFiles(paths); },
                                          Qt::QueuedConnection);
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

    MainWindow *frame_;
};

} // namespace

void MainWindow::setUpFiles()
{
    files_ = new FileState(this);
    files_->tabs = new FileTabStrip;
    setFileTabs(files_->tabs);
    setAcceptDrops(true);
    new FileDrops(this);
}

// --- dialogs ------------------------------------------------------------------------------

QFileDialog *MainWindow::makeOpenDialog()
{
    auto *dialog = new QFileDialog(this);
    dialog->setObjectName(QStringLiteral("openDialog"));
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setSizeGripEnabled(true);
    dialog->setNameFilters(OpenFilters);
    connect(dialog, &QFileDialog::filterSelected, dialog,
            [dialog](const QString &filter) { matchAllFilesLikeWindows(dialog, filter); });
    const QString filter = files_->openFilter.isEmpty() ? OpenFilters.first() : files_->openFilter;
    dialog->selectNameFilter(filter);
    matchAllFilesLikeWindows(dialog, filter);
    if (!files_->openFile.isEmpty())
        dialog->selectFile(files_->openFile);
    return dialog;
}

QFileDialog *MainWindow::makeSaveAsDialog()
{
    auto *dialog = new QFileDialog(this);
    dialog->setObjectName(QStringLiteral("saveAsDialog"));
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setOption(QFileDialog::DontConfirmOverwrite);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setSizeGripEnabled(true);
    dialog->setNameFilters(SaveFilters);
    dialog->setDefaultSuffix(QStringLiteral("zlg"));
    dialog->selectNameFilter(files_->saveFilter.isEmpty() ? SaveFilters.first() : files_->saveFilter);
    if (!files_->saveFile.isEmpty())
        dialog->selectFile(files_->saveFile);
    return dialog;
}

namespace {

// Shows a file dialog; on OK it remembers the chosen file and type for the next time and
// gives the file. The dialog is gone afterwards (it may already be, if the frame closed).
std::optional<QString> runFileDialog(QPointer<QFileDialog> dialog, QString &file, QString &filter)
{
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

} // namespace

void MainWindow::openWithDialog()
{
    if (const auto fileName = runFileDialog(makeOpenDialog(), files_->openFile, files_->openFilter))
        openFile(*fileName);
}


void MainWindow::saveAsWithDialog()
{
    if (const auto fileName = runFileDialog(makeSaveAsDialog(), files_->saveFile, files_->saveFilter))
        saveAs(*fileName);
}

// --- the open sequence --------------------------------------------------------------------

void MainWindow::openFile(const QString &path)
{
    // A viewer of that very file comes forward instead, whatever name it was opened by.
    const QString key = fileKey(path);
    for (int i = 0; i < children_->count(); ++i) {
        auto *viewer = qobject_cast<LogViewer *>(children_->child(i));
        if (viewer && fileKey(viewer->filePath()) == key) {
            children_->show(viewer);
            return;
        }
    }

    needRoomForLogs(1);
    WaitCursor wait;
    // Index before any window exists: a file that cannot be read, or an open cancelled with
    // Esc, leaves nothing.
    zarv::LogLines loaded;
    {
        OpenProgress progress(statusLine_, QFileInfo(path).fileName());
        try {
            loaded.loadFromFile(QFile::encodeName(path).toStdString(), zarv::LogLines::Unlimited,
                                progress.callback());
        } catch (const zarv::OpenCancelled &) {
            return;
        }
    }

    auto *viewer = newViewer();
    children_->add(viewer, LogViewer::designSize());
    viewer->setFilePath(path);
    files_->tabs->addViewerTab(viewer->windowTitle(), viewer);
    children_->show(viewer);
    selectViewerTab(viewer);
    files_->remember(viewer, loaded.identity());
    try {
        viewer->textView()->takeLines(loaded);
    } catch (...) {
        // A viewer without its text must not stay: a later Save would empty the file.
        children_->close(viewer);
        throw;
    }
}

void MainWindow::openFiles(const QStringList &paths)
{
    for (qsizetype i = 0; i < paths.size(); ++i) {
        // Past the limit every further open would fail too: one message for all of them.
        if (!guard([&] { needRoomForLogs(paths.size() - i); }))
            return;
        guard([&] { openFile(paths[i]); });
    }
}

QStringList MainWindow::commandLineFiles(const QStringList &arguments)
{
    // Made absolute now: the file list changes the current folder once the frame exists.
    QStringList paths;
    for (const QString &argument : arguments.mid(1))
        paths.append(QFileInfo(argument).absoluteFilePath());
    return paths;
}

// --- the tab strip ------------------------------------------------------------------------

LogViewer *MainWindow::selectedViewer() const
{
    MdiChild *form = files_->tabs->selectedViewer();
    auto *viewer = qobject_cast<LogViewer *>(form);
    if (!viewer)
        throw zarv::TabIndexError(files_->tabs->selectedIndex());
    return viewer;
}

void MainWindow::selectViewerTab(LogViewer *viewer) { files_->tabs->selectViewerTab(viewer); }

void MainWindow::removeWindowTab(QWidget *window) { files_->tabs->removeWindowTab(window); }

void MainWindow::setViewerTabText(LogViewer *viewer, const QString &text) { files_->tabs->setViewerTabText(viewer, text); }

FileTabStrip *MainWindow::fileTabs() const { return files_->tabs; }

// --- save ---------------------------------------------------------------------------------

void MainWindow::save()
{
    WaitCursor wait;
    LogViewer *viewer = selectedViewer();
    files_->save(viewer, viewer->filePath());
}

void MainWindow::saveAs(const QString &fileName)
{
    WaitCursor wait;
    LogViewer *viewer = selectedViewer();
    files_->save(viewer, fileName);
    viewer->setFilePath(fileName);
    setViewerTabText(viewer, viewer->windowTitle());
}

void MainWindow::saveAll()
{
    WaitCursor wait;
    FileTabStrip *tabs = files_->tabs;
    for (int i = 0; i < tabs->count(); ++i) {
        auto *viewer = qobject_cast<LogViewer *>(tabs->viewer(i));
        if (!viewer)
            throw zarv::TabIndexError(i);
        files_->save(viewer, viewer->filePath());
    }
}

// --- close --------------------------------------------------------------------------------

void MainWindow::closeActive()
{
    if (children_->count() > 0)
        children_->close(children_->active());
}

void MainWindow::closeAll()
{
    // Every window open now, once, in the windowing layer's order.
    QList<QPointer<MdiChild>> open;
    for (int i = 0; i < children_->count(); ++i)
        open.append(children_->child(i));
    for (const QPointer<MdiChild> &form : open)
        if (form)
            children_->close(form);
}
