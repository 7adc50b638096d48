#pragma once
// File > Open, Save, Save As, Save All, Close, Close All: the open sequence (also for files from
// the command line, files dropped on the frame, files handed over by later starts and the
// session, which open one after the other between events), saving a viewer's log, and the
// file dialogs.

#include "text/FileImage.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace zarv {
class LogLines;
}

class ChildWindows;
class FileTabStrip;
class LogViewer;
class OpenProgress;
class OpenQueue;
class QFileDialog;
class QStatusBar;
class QWidget;
class WaitCursor;

class FileCommands : public QObject {
    Q_OBJECT
public:
    // Makes a viewer whose activation and closing the frame has connected.
    using ViewerFactory = std::function<LogViewer *()>;
    // Shows a file dialog and gives the chosen file, or nothing when cancelled. Tests replace
    // it so that no dialog blocks them.
    using Chooser = std::function<std::optional<QString>(QFileDialog *dialog)>;

    // How an open ended: the new viewer, or the one brought forward; null when it failed (with
    // what failed) or was cancelled (with no failure).
    using Opened = std::function<void(LogViewer *viewer, std::exception_ptr failure)>;

    // The frame is the parent of the dialogs and takes the dropped files.
    FileCommands(ChildWindows *children, FileTabStrip *tabs, QStatusBar *statusLine, ViewerFactory newViewer,
                 QWidget *frame);
    ~FileCommands() override;

    // The open sequence for a full path. The log is indexed on a worker while the frame goes
    // on; its viewer comes when the index is done. Opens asked for meanwhile wait their turn,
    // in order. done hears how the open ended; without it a failure shows in the error box.
    void openFile(const QString &path, Opened done = {});
    // The open sequence for each path in turn, between the frame's events and after any modal
    // window has closed; a failure shows its error box and the rest still open (files from the
    // command line, files dropped on the frame).
    void openFiles(const QStringList &paths);
    // As openFiles, for files that later starts handed over: the failures make one note.
    void openHandedOver(const QStringList &paths);
    // As openFiles for one path; then() gets its viewer once it is open (the session).
    void openLater(const QString &path, std::function<void(LogViewer *)> then);
    // Where the logs wait that are still to open.
    OpenQueue *openQueue() const { return queue_; }
    // The files named on the command line (Qt's own options already taken out), absolute.
    static QStringList commandLineFiles(const QStringList &arguments);
    // The program's arguments as main() has them once Qt took its own options, each file name
    // kept byte for byte (LocalPath.h), which QCoreApplication::arguments() does not do.
    static QStringList commandLineArguments(int argc, const char *const *argv);

    void openWithDialog();
    void saveAsWithDialog();
    void save();
    // Saves the selected viewer's log under the path, which it is then named by.
    void saveAs(const QString &path);
    void saveAs(LogViewer *viewer, const QString &path);
    void saveAll();
    void closeActive();
    void closeAll();

    // The viewer of the selected tab; throws TabIndexError(-1) when no tab is selected.
    LogViewer *selectedViewer() const;

    // The Open and Save As dialogs, set up with what they offer (not shown yet).
    QFileDialog *makeOpenDialog();
    QFileDialog *makeSaveAsDialog();
    // An empty function restores the real dialogs.
    void setChooser(Chooser chooser);

signals:
    // A log was opened, or its viewer brought forward (the recent logs keep it).
    void opened(const QString &path);

private:
    struct OpenRequest {
        QString path;
        Opened done;
    };
    void openNext();
    void finishOpen();
    LogViewer *showLoaded(const QString &path, zarv::LogLines &loaded);
    static void tell(const OpenRequest &request, LogViewer *viewer, const std::exception_ptr &failure);
    std::optional<QString> choose(QFileDialog *dialog, QString &file, QString &filter);
    void remember(LogViewer *viewer, const zarv::FileIdentity &identity);
    void track(LogViewer *viewer);
    void saveViewer(LogViewer *viewer, const QString &path);

    ChildWindows *children_;
    FileTabStrip *tabs_;
    QStatusBar *statusLine_;
    ViewerFactory newViewer_;
    QWidget *frame_;
    Chooser chooser_;
    // What each dialog offers again: the last accepted file and file type.
    QString openFile_, openFilter_;
    QString saveFile_, saveFilter_;
    // Each viewer's file as it was read or last written: Save must not drop what it gained since.
    QHash<const QObject *, zarv::FileIdentity> opened_;
    // Each viewer by the key of its file, and back: an open finds a viewer of its file at once.
    QHash<QString, LogViewer *> byKey_;
    QHash<const QObject *, QString> keys_;
    OpenQueue *queue_;
    // The open under way (front) and the ones waiting for it.
    std::deque<OpenRequest> opens_;
    OpenProgress *loading_ = nullptr;
    std::unique_ptr<WaitCursor> waiting_;
};
