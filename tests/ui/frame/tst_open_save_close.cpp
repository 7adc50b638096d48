// Opening a log into a viewer, saving it (Save, Save As, Save All), closing (Close,
// Close All) and the two file dialogs, with a real main frame and real viewers.

#include "tests/support/LinesText.h"
#include "tests/support/FileFixtures.h"
#include "tests/support/SaveSources.h"
#include "tests/support/FramePeek.h"

#include "ui/common/LocalPath.h"
#include "ui/frame/FileList.h"
#include "ui/frame/OpenProgress.h"
#include "ui/frame/OpenQueue.h"
#include "ui/viewer/DocumentFiles.h"
#include "text/Errors.h"
#include "text/LogLines.h"
#include "ui/frame/FileCommands.h"

#include <QDropEvent>
#include <QKeyEvent>
#include <QStatusBar>
#include <QFileDialog>
#include <QMimeData>
#include <QTimer>

#include <QScopeGuard>

#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Three lines in 17 bytes, each closed by CR LF. The last break ends the third line and does not
// begin a fourth, so a view of this text counts 3 lines.
const QByteArray ThreeLines = "one\r\ntwo\r\nthree\r\n";
// "A", CR LF, "B" as 16-bit little-endian text.
const QByteArray Wide = QByteArray("A\0\r\0\n\0B\0", 8);

// The effective user id is asked for, not the real one, because permission checks go by it.
bool runningAsRoot() { return ::geteuid() == 0; }

// The text has no full stop at its end. Tests that read the exception through messageOf compare it
// as it stands, while tests that read the error box add the "." which is shown there.
QString openError(const QString &path) { return QStringLiteral("Datei %1 kann nicht geöffnet werden").arg(path); }

// The path goes in exactly as the command was given it. A Save As onto logs/../logs/server.log is
// therefore expected to name that spelling and not the path the viewer was opened with.
QString changedError(const QString &path)
{
    return QStringLiteral("The file %1 changed on disk since it was opened and was not saved").arg(path);
}

// QFile buffers what is written, so the bytes reach the disk when the local file object is
// destroyed on return. The caller can count on the file having grown by the time it runs its next
// command.
bool appendBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::Append) && file.write(bytes) == bytes.size();
}

// Gives the file the modification time of another (or that time moved by seconds).
bool copyModificationTime(const QString &from, const QString &to, int seconds = 0)
{
    // The whole timespec is copied, nanoseconds included, so with seconds = 0 the two files cannot
    // be told apart by modification time. With seconds = 5 a time of 100.25 s becomes 105.25 s.
    struct stat st {};
    if (::stat(QFile::encodeName(from).constData(), &st) != 0)
        return false;
    // utimensat sets the access time and the modification time together, in this order, so the
    // source's access time has to be passed along too. Only the second entry is moved by seconds.
    timespec times[2] = {st.st_atim, st.st_mtim};
    times[1].tv_sec += seconds;
    return ::utimensat(AT_FDCWD, QFile::encodeName(to).constData(), times, 0) == 0;
}

// Drags the files onto the frame and drops them there; returns whether both were taken.
bool dropFiles(QWidget *frame, const QList<QUrl> &urls)
{
    // Both events hold just a pointer to this object. sendEvent returns after the event has been
    // handled, so data on the stack lives long enough; posted events would outlive it.
    QMimeData data;
    data.setUrls(urls);
    const QPoint at = frame->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(frame, &enter);
    // A widget that refuses the drag never gets a drop from the window system, so none is sent
    // here either. A refusal at either step makes the result false.
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(frame, &drop);
    return drop.isAccepted();
}

// Answers the next modal file dialog with a file name (and a file type), then OK.
void answerDialog(const QString &fileName, const QString &filter = QString())
{
    // Call this before the command that opens the dialog. That command blocks in the dialog's own
    // event loop, and it is this loop that fires the zero timer, when the dialog is already the
    // active modal widget. The lambda holds copies of both strings because this function has
    // returned by then.
    QTimer::singleShot(0, [fileName, filter] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        // An empty filter leaves the file type the dialog came up with. For Save As that is the
        // *.zlg type, so the answer "new" ends up as new.zlg.
        if (!filter.isEmpty())
            dialog->selectNameFilter(filter);
        dialog->selectFile(fileName);
        // What the dialog's OK button does.
        QMetaObject::invokeMethod(dialog, "accept");
    });
}

} // namespace

// The tests share one fixture but no windows or files by intent: each runs a command of the frame,
// then compares windows, tabs and the bytes on disk. messageOf gives the text of the exception a
// command threw, or an empty string when it went through. f.idle() stands between a command and
// checks on window counts, because closed windows leave the list only after events have run.
class TestOpenSaveClose : public QObject {
    Q_OBJECT
    FrameFixture f;

private slots:
    // Qt Test calls init before and cleanup after every test function and every data row, also
    // when a check has failed. State kept outside the fixture, such as the quiet times, the
    // working directory or the process limits, is not covered by this, and each test puts it back
    // itself.
    void init() { f.setUp(); }
    void cleanup() { f.tearDown(); }

    // --- open ---------------------------------------------------------------------------

    void openMakesAViewerWithItsTab()
    {
        LogViewer *viewer = f.open("server.log", ThreeLines);
        QVERIFY(viewer);
        QCOMPARE(f.main->childWindows()->count(), 1);
        QCOMPARE(viewer->filePath(), f.path("server.log"));
        QCOMPARE(viewer->windowTitle(), QStringLiteral("server.log"));
        QCOMPARE(f.tabTexts(), QStringList({"server.log"}));
        QCOMPARE(f.tabs()->selectedViewer(), viewer);
        QCOMPARE(f.main->files()->selectedViewer(), viewer);
        QCOMPARE(viewer->textView()->lines().count(), 3);
        // Two right-aligned numbers, six and four characters wide, with a colon between them. Both
        // start at zero for a caret at the beginning of the text; an empty file gives an empty
        // string instead, see emptyFile.
        QCOMPARE(viewer->caretReadOut(), QStringLiteral("     0:   0"));
        QVERIFY(FramePeek::documentCommandsEnabled(*f.main));
    }

    void threeOpensGiveThreeTabsInOrder()
    {
        LogViewer *a = f.open("a.log");
        LogViewer *b = f.open("b.zlg");
        LogViewer *c = f.open("c.txt");
        QVERIFY(a && b && c);
        QCOMPARE(f.tabTexts(), QStringList({"a.log", "b.zlg", "c.txt"}));
        // The viewer opened last is the active one, and the tab selection follows it: three opens
        // leave index 2.
        QCOMPARE(f.activeViewer(), c);
        QCOMPARE(f.tabs()->selectedIndex(), 2);
        QCOMPARE(f.tabs()->viewer(0), a);
        QCOMPARE(f.tabs()->viewer(1), b);
    }

    void sameNameFromAnotherFolderOpensASecondViewer()
    {
        LogViewer *first = f.open("server.log", "first\r\n");
        LogViewer *other = f.open("other.log");
        QVERIFY(first && other);
        QVERIFY(writeBytes(f.path("sub/server.log"), "second\r\n"));
        // The fixture's open is not used here; the file was written by hand so that the second
        // server.log lies in a folder of its own. Viewers are told apart by their full path, so an
        // equal title must not bring the first one forward.
        openNow(f.main->files(), f.path("sub/server.log"));
        f.idle();
        QCOMPARE(f.main->childWindows()->count(), 3);
        LogViewer *second = f.activeViewer();
        QVERIFY(second && second != first);
        QCOMPARE(second->filePath(), f.path("sub/server.log"));
        QCOMPARE(second->windowTitle(), QStringLiteral("server.log"));
        // Eight bytes are the whole text: six letters, CR and LF. The string from textOf is a
        // temporary which lives to the end of this statement, and QByteArray copies the bytes out
        // of it.
        QCOMPARE(QByteArray(textOf(second->textView()->lines()).data(), 8), QByteArray("second\r\n"));
        QCOMPARE(f.tabTexts(), QStringList({"server.log", "other.log", "server.log"}));
        QCOMPARE(first->filePath(), f.path("server.log"));

        // Each name still finds its own viewer.
        openNow(f.main->files(), f.path("server.log"));
        f.idle();
        QCOMPARE(f.main->childWindows()->count(), 3);
        QCOMPARE(f.activeViewer(), first);
        QCOMPARE(f.tabs()->selectedIndex(), 0);
    }

    void sameFileByAnotherNameComesForward_data()
    {
        QTest::addColumn<QString>("name");
        // The first two rows can be settled by tidying the path text alone. The two link rows
        // cannot: only the file system knows that those names lead to the same file.
        QTest::newRow("through ..") << "logs/../logs/server.log";
        QTest::newRow("through .") << "logs/./server.log";
        QTest::newRow("through a linked file") << "link.log";
        QTest::newRow("through a linked folder") << "linked/server.log";
    }
    void sameFileByAnotherNameComesForward()
    {
        QFETCH(QString, name);
        LogViewer *first = f.open("logs/server.log");
        // A second log is opened so that the first is no longer active. Otherwise the check for
        // the active viewer below would hold even if the last open did nothing.
        QVERIFY(first && f.open("other.log"));
        QVERIFY(QFile::link(f.path("logs/server.log"), f.path("link.log")));
        QVERIFY(QFile::link(f.path("logs"), f.path("linked")));
        openNow(f.main->files(), f.path(name));
        f.idle();
        QCOMPARE(f.main->childWindows()->count(), 2);
        QCOMPARE(f.activeViewer(), first);
        // The viewer keeps the name it was first opened by; the other spelling only finds it.
        QCOMPARE(first->filePath(), f.path("logs/server.log"));
        QCOMPARE(f.tabs()->selectedIndex(), 0);
    }

    void nameDifferingInCaseOpensASecondViewer()
    {
        // This needs a file system that tells upper from lower case, where the two names are two
        // files. On one that does not, both opens would reach the same file.
        QVERIFY(f.open("Server.log"));
        QVERIFY(f.open("server.log"));
        QCOMPARE(f.main->childWindows()->count(), 2);
        QCOMPARE(f.tabTexts(), QStringList({"Server.log", "server.log"}));
    }

    void fileNamedLikeAResultWindowOpensAViewer()
    {
        QVERIFY(f.open("a.log"));
        // A result window is a child window without a tab. That is why the counts below differ:
        // four windows, but only three tab texts.
        StandInResult *result = f.addResult("Players - a.log");
        QVERIFY(f.open("b.log"));
        QVERIFY(writeBytes(f.path("Players - a.log"), ThreeLines));
        openNow(f.main->files(), f.path("Players - a.log"));
        f.idle();
        // The file has the same name as the result window. The search for an already open document
        // must look at viewers by path, not at window names, or the result window would come
        // forward and the log would never open.
        QVERIFY(f.main->childWindows()->active() != result);
        QCOMPARE(f.main->childWindows()->count(), 4);
        QCOMPARE(f.tabTexts(), QStringList({"a.log", "b.log", "Players - a.log"}));
        QCOMPARE(f.activeViewer()->filePath(), f.path("Players - a.log"));
    }

    void openingShowsTheWaitCursor()
    {
        QVERIFY(writeBytes(f.path("a.log"), ThreeLines));
        bool waiting = false;
        // The cursor has to be sampled while the open is under way, because it is already gone
        // when openNow returns. The activated signal arrives in between, and the second check
        // makes sure that no override cursor is left on the stack.
        auto seen = connect(f.main->childWindows(), &ChildWindows::activated, this, [&waiting] {
            waiting = QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
        });
        openNow(f.main->files(), f.path("a.log"));
        disconnect(seen);
        QVERIFY(waiting);
        QVERIFY(!QApplication::overrideCursor());
    }

    // --- files from the command line and dropped on the frame ---------------------------

    void commandLineFilesOpenInOrder()
    {
        QVERIFY(writeBytes(f.path("a.log"), ThreeLines));
        QVERIFY(writeBytes(f.path("-b.zlg"), ThreeLines));
        const QString current = QDir::currentPath();
        // The working folder belongs to the whole process, and the relative names are resolved
        // against it. It is put back right after the call and before the first check, since a
        // failed check returns at once and would leave later tests in a folder that gets removed.
        QVERIFY(QDir::setCurrent(f.dir->path()));
        // The program name is dropped, and "-b.zlg" counts as a file although it begins with a
        // dash. The missing file stays in the list, so that the open can report it.
        const QStringList files = FileCommands::commandLineFiles({"zarv-viewer", "a.log", "missing.log", "-b.zlg"});
        QDir::setCurrent(current);
        QCOMPARE(files, QStringList({f.path("a.log"), f.path("missing.log"), f.path("-b.zlg")}));

        ErrorBoxRecorder boxes;
        // A file that cannot be opened costs one error box and does not stop those after it: of
        // three names, two get tabs and the last one is active. The recorder must exist before
        // this call and stay alive through waitOpened, as the box comes up in between.
        f.main->files()->openFiles(files);
        f.waitOpened();
        QCOMPARE(boxes.texts, QStringList({openError(f.path("missing.log")) + "."}));
        QCOMPARE(f.tabTexts(), QStringList({"a.log", "-b.zlg"}));
        QCOMPARE(f.activeViewer()->filePath(), f.path("-b.zlg"));
    }

    // A name that is not UTF-8 opens its own file, never the one its lossy decoding names, and
    // Save writes that same file.
    void nameThatIsNotUtf8OpensItsOwnFile_data()
    {
        QTest::addColumn<bool>("fromList");
        QTest::addColumn<bool>("lookAlike");  // the file of the decoded name is there too
        QTest::newRow("command line") << false << false;
        QTest::newRow("command line, look-alike beside it") << false << true;
        QTest::newRow("file list") << true << false;
        QTest::newRow("file list, look-alike beside it") << true << true;
    }

    void nameThatIsNotUtf8OpensItsOwnFile()
    {
        QFETCH(bool, fromList);
        QFETCH(bool, lookAlike);
        const QByteArray folder = QFile::encodeName(f.dir->path());
        // The byte e4 followed by "i" is not valid UTF-8. Decoding replaces it by U+FFFD, which is
        // ef bf bd when encoded again, so the round trip through plain text ends at a different
        // file name. Both hex escapes end at the "i", which is no hex digit.
        const QByteArray name = "lat\xe4in.log", decoded = "lat\xef\xbf\xbdin.log";
        // The guard runs on every way out, including the early return of a failed check, and
        // before cleanup() takes the fixture down. It refers to folder, which is declared earlier
        // and so is destroyed after it.
        const auto removeNames = qScopeGuard([&folder] { namesIn(folder, true); });
        QVERIFY(writeNamed(folder + '/' + name, "own\r\n"));
        if (lookAlike)
            QVERIFY(writeNamed(folder + '/' + decoded, "other\r\n"));

        QString path;
        if (fromList) {
            FileList list;
            // With the look-alike present both entries show the same text, lat, U+FFFD, in.log.
            // The right one can only be found by its bytes, which is why the loop compares
            // localPath of the item and not the text shown.
            list.changeDirectory(f.dir->path());
            QCOMPARE(list.items().size(), lookAlike ? 2 : 1);
            for (int i = 0; i < list.items().size(); ++i)
                if (localPath(list.items()[i]) == name.toStdString())
                    list.setItemIndex(i);
            path = list.selectedPath();
            QCOMPARE(list.model()->index(list.itemIndex(), 0).data().toString(), QStringLiteral("lat\uFFFDin.log"));
        } else {
            const QString current = QDir::currentPath();
            QVERIFY(QDir::setCurrent(f.dir->path()));
            const char *argv[] = {"zarv-viewer", name.constData()};
            // The raw argv bytes are handed over directly. A QString list made by ordinary
            // decoding would already have lost the byte e4, and nothing after it could find the
            // file again.
            const QStringList files = FileCommands::commandLineFiles(FileCommands::commandLineArguments(2, argv));
            QDir::setCurrent(current);
            QCOMPARE(files.size(), 1);
            path = files.first();
        }
        // The path travels as a QString, yet it must lead back to the exact bytes on disk. This
        // holds for both sources, and everything below rests on it.
        QCOMPARE(QByteArray::fromStdString(localPath(path)), folder + '/' + name);

        f.main->files()->openFiles({path});
        f.waitOpened();
        QVERIFY(f.activeViewer());
        QCOMPARE(textOf(f.activeViewer()->textView()->lines()), std::string("own\r\n"));
        QCOMPARE(f.tabTexts(), QStringList{QStringLiteral("lat\uFFFDin.log")});

        f.main->files()->save();
        QCOMPARE(readNamed(folder + '/' + name), QByteArray("own\r\n"));
        // Save must not touch the file of the decoded name: one that was there keeps its "other"
        // text, and one that was not there must not appear. readNamed answers "(missing)" for a
        // file that does not exist.
        QCOMPARE(readNamed(folder + '/' + decoded), lookAlike ? QByteArray("other\r\n") : QByteArray("(missing)"));
        // No other file made or left behind.
        QCOMPARE(namesIn(folder, true), (lookAlike ? QByteArrayList{name, decoded} : QByteArrayList{name}));
    }

    void droppedFilesOpenInOrder()
    {
        QVERIFY(writeBytes(f.path("a.log"), ThreeLines));
        QVERIFY(writeBytes(f.path("b.zlg"), ThreeLines));
        ErrorBoxRecorder boxes;
        QVERIFY(dropFiles(f.main, {QUrl::fromLocalFile(f.path("a.log")), QUrl::fromLocalFile(f.path("missing.log")),
                                   QUrl::fromLocalFile(f.path("b.zlg"))}));
        f.waitOpened();
        QCOMPARE(boxes.texts, QStringList({openError(f.path("missing.log")) + "."}));
        QCOMPARE(f.tabTexts(), QStringList({"a.log", "b.zlg"}));
        QCOMPARE(f.activeViewer()->filePath(), f.path("b.zlg"));

        // Drops over the child area and the viewers land on the frame; what is not a local
        // file is not taken.
        QWidget *target = f.activeViewer()->textView();
        // Qt offers a drag to the widget under the pointer and then to its parents until it meets
        // one that accepts drops. The loop walks the same way up, so a child that began to accept
        // drops would be found here before the frame.
        while (target && !target->acceptDrops())
            target = target->parentWidget();
        QCOMPARE(target, f.main);
        QVERIFY(!dropFiles(f.main, {QUrl("https://example.org/server.log")}));
    }

    // Many logs open one after the other between the frame's events: the frame takes input
    // and shows how far it got meanwhile, and Esc stops the rest.
    void manyLogsOpenBetweenEvents_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::newRow("all") << false;
        QTest::newRow("Esc stops") << true;
    }
    void manyLogsOpenBetweenEvents()
    {
        QFETCH(bool, escape);
        QStringList paths;
        for (int i = 0; i < 40; ++i) {
            paths.append(f.path(QStringLiteral("log%1.log").arg(i)));
            QVERIFY(writeBytes(paths.last(), ThreeLines));
        }
        // With no quiet time the progress text is there from the start; 40 tiny logs could
        // otherwise be done before it is shown. The value is set on the class and outlasts this
        // test, so it goes back to 300 before the first check that can return early.
        OpenQueue::setQuietTime(0);
        int openWhenAnEventRan = -1;
        QString progress;
        QMetaObject::Connection first;
        // Only the first opened log sets the probe, which is why the slot disconnects itself
        // before anything else. The captured locals stay valid because waitOpened below runs the
        // events inside this function.
        first = connect(f.main->files(), &FileCommands::opened, this, [&] {
            disconnect(first);
            if (escape)
                QCoreApplication::postEvent(f.main, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
            // A zero timer fires only when control is back in the event loop. If the queue opened
            // everything in one go, the probe would run after the last log and count 40; a number
            // between 1 and 39 shows that events got their turn in between.
            QTimer::singleShot(0, this, [&] {
                openWhenAnEventRan = f.main->childWindows()->count();
                progress = f.main->files()->openQueue()->progressText();
            });
        });
        ErrorBoxRecorder boxes;
        f.main->files()->openFiles(paths);
        f.waitOpened();
        OpenQueue::setQuietTime(300);
        QVERIFY2(openWhenAnEventRan > 0 && openWhenAnEventRan < paths.size(), qPrintable(QString::number(openWhenAnEventRan)));
        if (!escape)
            QVERIFY2(progress.startsWith(QStringLiteral("Opening logs: ")) && progress.contains(QStringLiteral("of 40")),
                     qPrintable(progress));
        QCOMPARE(f.main->files()->openQueue()->progressText(), QString());
        QCOMPARE(boxes.texts, QStringList());
        const int open = f.main->childWindows()->count();
        // Esc is posted when the first log has opened, so at least one viewer stays, and fewer
        // than 40 do.
        if (escape)
            QVERIFY2(open > 0 && open < paths.size(), qPrintable(QString::number(open)));
        else
            QCOMPARE(open, paths.size());
        QStringList names;
        // The tabs must be an unbroken beginning of the list. If the queue stopped after 7 logs,
        // they are log0.log to log6.log, with none left out and none out of order.
        for (int i = 0; i < open; ++i)
            names.append(QStringLiteral("log%1.log").arg(i));
        QCOMPARE(f.tabTexts(), names);
    }

    void emptyFile()
    {
        LogViewer *viewer = f.open("empty.log", QByteArray());
        QVERIFY(viewer);
        QCOMPARE(viewer->textView()->lines().count(), 0);
        QCOMPARE(viewer->caretReadOut(), QString());
        QCOMPARE(f.tabTexts(), QStringList({"empty.log"}));
    }

    // A long open shows its progress in the frame's status bar; Esc cancels it, and then
    // nothing of it is left: no viewer, no tab, no message.
    void escCancelsALongOpen()
    {
        QVERIFY(f.open("a.log"));
        // 9 << 20 is 9,437,184 bytes, all in one line without a break. The size gives the open
        // enough work to report progress and to be cancelled half-way.
        QVERIFY(writeBytes(f.path("big.log"), QByteArray(qsizetype(9) << 20, 'x')));
        OpenProgress::setQuietTime(0);
        QString shown;
        // Only the first message that is not empty is kept, because the status line changes with
        // the progress and is cleared at the end.
        auto first = connect(FramePeek::child<QStatusBar>(*f.main, "statusLine"), &QStatusBar::messageChanged, this,
                             [&](const QString &text) {
                                 if (shown.isEmpty())
                                     shown = text;
                             });
        // Pressed before the open ends: it comes before the worker's word that it is done.
        QCoreApplication::postEvent(f.main, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
        LogViewer *viewer = nullptr;
        // The posted key waits in the event queue until openNow runs the loop. A cancelled open is
        // no failure: it gives a null viewer and no exception, so the message stays empty.
        const QString message = messageOf([&] { viewer = openNow(f.main->files(), f.path("big.log")); });
        disconnect(first);
        // This goes back before the checks, since a failed check leaves the function and the quiet
        // time applies to every later open.
        OpenProgress::setQuietTime(500);
        QCOMPARE(message, QString());
        QVERIFY(!viewer);
        QVERIFY2(shown.startsWith(QStringLiteral("Opening big.log: ")), qPrintable(shown));
        f.idle();
        QCOMPARE(f.main->childWindows()->count(), 1);
        QCOMPARE(f.tabTexts(), QStringList({"a.log"}));
        QCOMPARE(FramePeek::child<QStatusBar>(*f.main, "statusLine")->currentMessage(), QString());
        // Without Esc the same file opens.
        openNow(f.main->files(), f.path("big.log"));
        f.idle();
        QCOMPARE(f.main->childWindows()->count(), 2);
    }

    // The log is indexed on a worker: the open returns at once, the frame's events run on its
    // own loop meanwhile, never inside the open, and the viewer comes when the index is done.
    void anOpenRunsNoEventsInsideItself()
    {
        QVERIFY(writeBytes(f.path("big.log"), QByteArray(qsizetype(9) << 20, 'x')));
        OpenProgress::setQuietTime(0);
        // The flags are shared with the timer and the callback instead of captured by reference.
        // If a check below fails, this function returns while both may still be waiting to run.
        auto ran = std::make_shared<bool>(false);
        QTimer::singleShot(0, this, [ran] { *ran = true; });
        auto opened = std::make_shared<bool>(false);
        f.main->files()->openFile(f.path("big.log"), [opened](LogViewer *viewer, std::exception_ptr failure) {
            *opened = viewer && !failure;
        });
        OpenProgress::setQuietTime(500);
        // Nothing has run the event loop since openFile was called. A timer that had fired by now
        // would mean that the open processed events itself, and a window in the list would mean
        // that it did not wait for the index.
        QVERIFY(!*ran);
        QCOMPARE(f.main->childWindows()->count(), 0);
        // QTRY_VERIFY runs the event loop until the flag is set or its time is up. The callback
        // counts as success only with a viewer and without an exception.
        QTRY_VERIFY(*opened);
        QVERIFY(*ran);
        QCOMPARE(f.tabTexts(), QStringList({"big.log"}));
    }

    void missingFileLeavesNothing()
    {
        QVERIFY(f.open("a.log"));
        const QString missing = f.path("missing.log");
        QCOMPARE(messageOf([&] { openNow(f.main->files(), missing); }),
                 openError(missing));
        f.idle();
        QCOMPARE(f.main->childWindows()->count(), 1);
        QCOMPARE(f.tabTexts(), QStringList({"a.log"}));
        QCOMPARE(f.tabs()->selectedIndex(), 0);
    }

    void textTooBigForTheViewClosesTheViewer()
    {
        QVERIFY(f.open("a.log"));
        QVERIFY(writeBytes(f.path("big.log"), ThreeLines));
        // The view's capacity is set as the new viewer is activated, before its text comes.
        auto shrink = connect(f.main->childWindows(), &ChildWindows::activated, this, [](MdiChild *form) {
            // Four bytes of room against a text of 17 make the load fail after the viewer has been
            // created and activated. This is the late kind of failure: unlike with a missing file,
            // there is a window and it has to be taken away again.
            if (auto *viewer = qobject_cast<LogViewer *>(form))
                viewer->textView()->lines().setLoadOptions({.capacity = 4});
        });
        const QString message = messageOf([&] { openNow(f.main->files(), f.path("big.log")); });
        disconnect(shrink);
        QCOMPARE(message, QStringLiteral("Text überschreitet Memo-Kapazität"));
        // The tab is gone as soon as the open has failed. The window itself is counted only after
        // idle(), when its deletion has run.
        QCOMPARE(f.tabTexts(), QStringList({"a.log"}));
        f.idle();
        QCOMPARE(f.main->childWindows()->count(), 1);
        QCOMPARE(f.activeViewer()->windowTitle(), QStringLiteral("a.log"));
        QCOMPARE(readBytes(f.path("big.log")), ThreeLines);
    }

    // --- save ---------------------------------------------------------------------------

    void saveWritesEightBitText()
    {
        LogViewer *viewer = f.open("wide.log", Wide);
        QVERIFY(viewer);
        f.main->files()->save();
        // The eight bytes of 16-bit text become four of 8-bit text. No line break is added behind
        // the "B", so a last line without an end stays that way.
        QCOMPARE(readBytes(f.path("wide.log")), QByteArray("A\r\nB"));
        QCOMPARE(viewer->filePath(), f.path("wide.log"));
        QCOMPARE(viewer->windowTitle(), QStringLiteral("wide.log"));
    }

    void saveWritesLineBreaksAsCrLf()
    {
        // The text has one break of each kind: LF, a lone CR, and CR LF. Each counts as one line
        // end and is written as CR LF, which turns 7 bytes into 9.
        QVERIFY(f.open("lf.log", "a\nb\rc\r\n"));
        f.main->files()->save();
        QCOMPARE(readBytes(f.path("lf.log")), QByteArray("a\r\nb\r\nc\r\n"));
    }

    void saveWithNoTabSelected()
    {
        LogViewer *a = f.open("a.log", Wide);
        QVERIFY(a);
        // Closing takes the tab away at once, even before events run. Save finds its document by
        // the selected tab, so it now asks for index -1, which is the number in the message.
        f.main->childWindows()->close(a);
        QCOMPARE(messageOf([&] { f.main->files()->save(); }),
                 QStringLiteral("Objekt mit Index -1 konnte nicht gelesen werden"));
        QCOMPARE(readBytes(f.path("a.log")), Wide);
    }

    void saveAsRenamesTheDocument()
    {
        QVERIFY(f.open("first.log"));
        LogViewer *viewer = f.open("wide.log", Wide);
        QVERIFY(viewer);
        const QString renamed = f.path("new.zlg");
        f.main->files()->saveAs(renamed);
        QCOMPARE(readBytes(renamed), QByteArray("A\r\nB"));
        QCOMPARE(readBytes(f.path("wide.log")), Wide);
        QCOMPARE(viewer->filePath(), renamed);
        QCOMPARE(viewer->windowTitle(), QStringLiteral("new.zlg"));
        QCOMPARE(f.tabTexts(), QStringList({"first.log", "new.zlg"}));

        // Save now writes to the new name.
        QVERIFY(QFile::remove(renamed));
        // The file was removed first, so that finding it again proves that this Save wrote it. A
        // deleted file does not count as changed on disk and is written anew.
        f.main->files()->save();
        QCOMPARE(readBytes(renamed), QByteArray("A\r\nB"));
        QCOMPARE(readBytes(f.path("wide.log")), Wide);

        // The new name brings the viewer forward; the old one opens a second viewer.
        f.main->childWindows()->show(f.tabs()->viewer(0));
        f.idle();
        openNow(f.main->files(), renamed);
        f.idle();
        // The first tab was brought forward beforehand, so this holds only if the new name found
        // the renamed viewer. The count of 2 shows that no second viewer was made for it.
        QCOMPARE(f.activeViewer(), viewer);
        QCOMPARE(f.main->childWindows()->count(), 2);
        openNow(f.main->files(), f.path("wide.log"));
        f.idle();
        QCOMPARE(f.main->childWindows()->count(), 3);
        QCOMPARE(f.activeViewer()->windowTitle(), QStringLiteral("wide.log"));
    }

    // The server kept writing after the log was read: saving the older text over it would
    // lose the new lines, so the save is refused and the file left as it is.
    void saveRefusesAFileThatChangedOnDisk_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("refused");
        QTest::newRow("grew, Save") << "grew" << "Save" << true;
        QTest::newRow("grew, Save All") << "grew" << "Save All" << true;
        QTest::newRow("grew, Save As onto its name") << "grew" << "Save As" << true;
        QTest::newRow("grew, Save As onto another name of it") << "grew" << "Save As, other name" << true;
        QTest::newRow("rewritten at the same size") << "rewritten" << "Save" << true;
        QTest::newRow("another file put in its place") << "replaced" << "Save" << true;
        QTest::newRow("deleted: written anew") << "deleted" << "Save" << false;
    }
    void saveRefusesAFileThatChangedOnDisk()
    {
        QFETCH(QString, change);
        QFETCH(QString, command);
        QFETCH(bool, refused);
        const QString file = f.path("logs/server.log");
        LogViewer *viewer = f.open("logs/server.log", "one\ntwo\n");
        QVERIFY(viewer);
        if (change == "grew") {
            QVERIFY(appendBytes(file, "three\n"));
        } else if (change == "rewritten") {
            // The helper file only serves to remember the old modification time across the
            // rewrite.
            QVERIFY(writeBytes(file + ".old", readBytes(file)));
            QVERIFY(copyModificationTime(file, file + ".old"));
            // The new text has the same 8 bytes in length as the old, so the size gives nothing
            // away. The time is then set to the old one plus 5 seconds, which makes the difference
            // certain even when both writes fall into one tick of the file system's clock.
            QVERIFY(writeBytes(file, "ONE\nTWO\n"));
            QVERIFY(copyModificationTime(file + ".old", file, 5));
            QVERIFY(QFile::remove(file + ".old"));
        } else if (change == "replaced") {
            // The replacement has equal bytes, size and modification time, so it differs in being
            // another file. ::rename is used because it replaces an existing target, which
            // QFile::rename refuses to do.
            QVERIFY(writeBytes(file + ".new", readBytes(file)));
            QVERIFY(copyModificationTime(file, file + ".new"));
            QVERIFY(::rename(QFile::encodeName(file + ".new").constData(), QFile::encodeName(file).constData()) == 0);
        } else if (change == "deleted") {
            QVERIFY(QFile::remove(file));
        }
        // This is read after the change, since a refused save must keep what the other program
        // wrote and not the text as it was opened. The folder listing includes hidden files, so a
        // temporary file left behind by the refused save would show up too.
        const QByteArray onDisk = readBytes(file);
        const QStringList before = QDir(f.path("logs")).entryList(QDir::Files | QDir::Hidden);

        const QString message = messageOf([&] {
            if (command == "Save")
                f.main->files()->save();
            else if (command == "Save All")
                f.main->files()->saveAll();
            else if (command == "Save As")
                f.main->files()->saveAs(file);
            else
                f.main->files()->saveAs(f.path("logs/../logs/server.log"));
        });
        if (refused) {
            QCOMPARE(message, changedError(command == "Save As, other name" ? f.path("logs/../logs/server.log") : file));
            QCOMPARE(readBytes(file), onDisk);
            QCOMPARE(QDir(f.path("logs")).entryList(QDir::Files | QDir::Hidden), before);
        } else {
            QCOMPARE(message, QString());
            // The viewer still gives the full text although its file is gone: 8 bytes with LF ends
            // come out as 10 with CR LF.
            QCOMPARE(readBytes(file), QByteArray("one\r\ntwo\r\n"));
        }
        QCOMPARE(viewer->filePath(), file);
        QCOMPARE(f.tabTexts(), QStringList({"server.log"}));
    }

    // A file with a second name (a hard link) is written in place: both names keep naming one
    // file, which holds the new text. Also when it is the target of Save As, and when the text
    // comes out shorter than the file.
    void saveKeepsEveryNameOfTheFile_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QByteArray>("old");
        QTest::addColumn<QByteArray>("saved");
        // The two rows go in opposite directions. Here 4 bytes grow to 6; in the next row 6 bytes
        // replace 26, and a write in place that did not cut the file would leave 20 old bytes at
        // its end.
        QTest::newRow("Save, text longer than the file") << "Save" << QByteArray("a\nb\n") << QByteArray("a\r\nb\r\n");
        QTest::newRow("Save As onto a file with two names")
            << "Save As" << QByteArray("someone else's long text\r\n") << QByteArray("x\r\ny\r\n");
    }
    void saveKeepsEveryNameOfTheFile()
    {
        QFETCH(QString, command);
        QFETCH(QByteArray, old);
        QFETCH(QByteArray, saved);
        const QString file = f.path("logs/server.log"), other = f.path("other.log");
        QVERIFY(writeBytes(file, old));
        // ::link makes a hard link, a second name with equal rights to the same file. QFile::link
        // would make a symbolic link, which is another case.
        QVERIFY(::link(QFile::encodeName(file).constData(), QFile::encodeName(other).constData()) == 0);
        struct stat before {};
        QVERIFY(::stat(QFile::encodeName(file).constData(), &before) == 0);
        if (command == "Save") {
            QVERIFY(f.open("logs/server.log"));
            f.main->files()->save();
        } else {
            QVERIFY(f.open("x.log", "x\ny\n"));
            f.main->files()->saveAs(file);
        }
        QCOMPARE(readBytes(file), saved);
        QCOMPARE(readBytes(other), saved);
        struct stat after {};
        QVERIFY(::stat(QFile::encodeName(file).constData(), &after) == 0);
        // The same inode and a link count of 2 prove the write in place. Putting a new file under
        // the name would give a new inode with one link, and other.log would go on holding the old
        // text.
        QCOMPARE(after.st_ino, before.st_ino);
        QCOMPARE(after.st_nlink, nlink_t(2));
        QCOMPARE(QDir(f.path("logs")).entryList(QDir::Files | QDir::Hidden), QStringList({"server.log"}));
        // The viewer's text is read from the file as it now is.
        QCOMPARE(QByteArray::fromStdString(textOf(f.activeViewer()->textView()->lines())), saved);
        // Saving again must also work after a write in place, so the viewer has to know the file
        // by its new size and time. The bytes do not change, since all breaks are CR LF by now.
        f.main->files()->save();
        QCOMPARE(readBytes(other), saved);
    }

    // After a save the file just written is the viewer's: Save again works, and lines that
    // arrive after it are kept. Save As to another file does not look at what is there.
    void saveTakesTheWrittenFileAsItsOwn()
    {
        LogViewer *viewer = f.open("a.log", "a\nb\n");
        QVERIFY(viewer);
        f.main->files()->save();
        QCOMPARE(readBytes(f.path("a.log")), QByteArray("a\r\nb\r\n"));
        // The first save changed the file, which went from 4 bytes to 6. This one would be refused
        // if the viewer still compared against what it saw at open.
        f.main->files()->save();
        QVERIFY(appendBytes(f.path("a.log"), "c\r\n"));
        QCOMPARE(messageOf([&] { f.main->files()->save(); }), changedError(f.path("a.log")));
        QCOMPARE(readBytes(f.path("a.log")), QByteArray("a\r\nb\r\nc\r\n"));

        QVERIFY(writeBytes(f.path("new.zlg"), "someone else's\r\n"));
        f.main->files()->saveAs(f.path("new.zlg"));
        QCOMPARE(readBytes(f.path("new.zlg")), QByteArray("a\r\nb\r\n"));
        // This goes through only if Save As took the new file as the viewer's own. The change
        // check then guards new.zlg just as it guarded a.log, which the append below shows.
        f.main->files()->save();
        QVERIFY(appendBytes(f.path("new.zlg"), "c\r\n"));
        QCOMPARE(messageOf([&] { f.main->files()->save(); }), changedError(f.path("new.zlg")));
        QCOMPARE(readBytes(f.path("new.zlg")), QByteArray("a\r\nb\r\nc\r\n"));
    }

    void saveAllStopsAtAFileThatChanged()
    {
        QVERIFY(f.open("a.log", Wide));
        QVERIFY(f.open("b.log", Wide));
        QVERIFY(f.open("c.log", Wide));
        // The append doubles b.log to 16 bytes. Save All works in tab order and ends at the first
        // exception: a.log is already written and stays so, and c.log is not reached.
        QVERIFY(appendBytes(f.path("b.log"), Wide));
        QCOMPARE(messageOf([&] { f.main->files()->saveAll(); }), changedError(f.path("b.log")));
        QCOMPARE(readBytes(f.path("a.log")), QByteArray("A\r\nB"));
        QCOMPARE(readBytes(f.path("b.log")), Wide + Wide);
        QCOMPARE(readBytes(f.path("c.log")), Wide);
    }

    void aFailedSaveTakesTheWaitCursorAway()
    {
        QVERIFY(f.open("a.log"));
        QVERIFY(appendBytes(f.path("a.log"), "four\r\n"));
        ErrorBoxRecorder boxes;
        // guard catches the exception, shows it in the error box and returns false. The wait
        // cursor must be gone before the box comes up, not merely afterwards, so the recorder
        // notes its state while the box is showing.
        QVERIFY(!guard([&] { f.main->files()->save(); }));
        QCOMPARE(boxes.texts, QStringList({changedError(f.path("a.log")) + "."}));
        QVERIFY(!boxes.waitCursorDuringBox);
        QVERIFY(!QApplication::overrideCursor());
    }

    void saveAllInTabOrderStopsAtTheFirstFailure()
    {
        QVERIFY(f.open("a.log", Wide));
        QVERIFY(f.open("gone/b.log", Wide));
        QVERIFY(f.open("c.log", Wide));
        // The whole folder goes, not just the file. A missing file alone would simply be written
        // anew, but without its folder it cannot be created.
        QVERIFY(QDir(f.path("gone")).removeRecursively());
        QCOMPARE(messageOf([&] { f.main->files()->saveAll(); }),
                 QStringLiteral("Datei %1 kann nicht erstellt werden").arg(f.path("gone/b.log")));
        QCOMPARE(readBytes(f.path("a.log")), QByteArray("A\r\nB"));
        QCOMPARE(readBytes(f.path("c.log")), Wide);

        QVERIFY(QDir().mkpath(f.path("gone")));
        // With the folder back the same command goes through all three. This also saves a.log a
        // second time, which works because the first pass made the written file the viewer's own.
        f.main->files()->saveAll();
        QCOMPARE(readBytes(f.path("gone/b.log")), QByteArray("A\r\nB"));
        QCOMPARE(readBytes(f.path("c.log")), QByteArray("A\r\nB"));
    }

    void saveAsIntoAMissingFolderChangesNothing()
    {
        LogViewer *viewer = f.open("wide.log", Wide);
        QVERIFY(viewer);
        const QString target = f.path("missing/new.zlg");
        QCOMPARE(messageOf([&] { f.main->files()->saveAs(target); }),
                 QStringLiteral("Datei %1 kann nicht erstellt werden").arg(target));
        QVERIFY(!QFileInfo::exists(target));
        // Name, title and tab change only after a successful write. If they changed earlier, the
        // viewer would be left pointing at a file that does not exist.
        QCOMPARE(viewer->filePath(), f.path("wide.log"));
        QCOMPARE(viewer->windowTitle(), QStringLiteral("wide.log"));
        QCOMPARE(f.tabTexts(), QStringList({"wide.log"}));
    }

    void saveIntoAReadOnlyPlaceKeepsTheOldFile_data()
    {
        QTest::addColumn<bool>("folderReadOnly");
        QTest::newRow("read-only folder") << true;
        QTest::newRow("read-only file") << false;
    }
    void saveIntoAReadOnlyPlaceKeepsTheOldFile()
    {
        QFETCH(bool, folderReadOnly);
        if (runningAsRoot())
            QSKIP("Running as root: permissions do not stop root from writing.");
        LogViewer *viewer = f.open("locked/wide.log", Wide);
        QVERIFY(viewer);
        const QString file = f.path("locked/wide.log");
        const QString folder = f.path("locked");
        // The old permissions are kept so that the folder can be opened up again; without write
        // permission on it, its files could not be deleted later.
        const auto folderPermissions = QFile::permissions(folder);
        // In a folder that is only readable the file itself stays writable, but nothing new can be
        // created beside it. In the other row it is the reverse: the folder would allow the file
        // to be replaced, and the save must still respect that the file is read-only. Both are
        // expected to give the same message.
        if (folderReadOnly)
            QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
        else
            QVERIFY(QFile::setPermissions(file, QFile::ReadOwner));
        const QString message = messageOf([&] { f.main->files()->save(); });
        // Permissions are restored before the checks, because a failed one would return and leave
        // a folder that cannot be emptied.
        QFile::setPermissions(folder, folderPermissions);
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
        QCOMPARE(message, QStringLiteral("Datei %1 kann nicht erstellt werden").arg(file));
        QCOMPARE(readBytes(file), Wide);
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList({"wide.log"}));
        QCOMPARE(viewer->filePath(), file);
    }

    void writeFailingPartWayKeepsTheOldFile()
    {
        // A file size limit makes the disk take fewer bytes than the text holds.
        const QString file = f.path("limited.log");
        QVERIFY(writeBytes(file, "old bytes\r\n"));
        // 256 KiB of text against a limit of 64 KiB, so the write starts well and fails part of
        // the way.
        const std::string text(256 * 1024, 'x');
        rlimit saved{};
        QVERIFY(::getrlimit(RLIMIT_FSIZE, &saved) == 0);
        // By default SIGXFSZ ends the process when a write passes the limit. Ignored, it lets the
        // write fail with an error, which the save can then report.
        auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = saved;
        // Only the soft limit is lowered. A process may raise that again up to its hard limit
        // without special rights, so the old value can be restored. That happens before the
        // checks, as the limit holds for every file the process writes.
        small.rlim_cur = 64 * 1024;
        QVERIFY(::setrlimit(RLIMIT_FSIZE, &small) == 0);
        const QString message = messageOf([&] { writeDocumentFile(file, text); });
        ::setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, oldHandler);
        QCOMPARE(message, QStringLiteral("Stream-Schreibfehler"));
        // The old bytes are still there although writing had begun, so the new text must not go
        // over the old file before it is complete. The listing shows that the unfinished part was
        // removed as well.
        QCOMPARE(readBytes(file), QByteArray("old bytes\r\n"));
        QCOMPARE(QDir(f.dir->path()).entryList(QDir::Files), QStringList({"limited.log"}));
    }

    // A text of many read pieces is written whole.
    void saveWritesATextOfManyPieces()
    {
        QByteArray bytes;
        // The running number makes each line different, so a piece that is lost, doubled or out of
        // order changes the result.
        for (int i = 0; bytes.size() < 9 * 1024 * 1024; ++i)
            bytes += "12:00:01 line " + QByteArray::number(i) + '\n';
        QVERIFY(f.open("big.log", bytes));
        f.main->files()->save();
        QVERIFY(readBytes(f.path("big.log")) == crLfText(bytes));
    }

    // The text is read while the new file is written, here from the very file it replaces.
    // When fewer bytes come than the text holds (its log shrank under the viewer), the save
    // is refused and the old file kept.
    void saveOfATextReadShortKeepsTheOldFile_data()
    {
        QTest::addColumn<qint64>("limit");  // bytes the text gives, -1 all
        QTest::addColumn<bool>("ownFile");  // the identity read at open is checked
        QTest::addColumn<bool>("refused");
        QTest::newRow("read whole") << qint64(-1) << true << false;
        QTest::newRow("read whole, as another file") << qint64(-1) << false << false;
        QTest::newRow("read short") << qint64(5) << true << true;
        QTest::newRow("read short, as another file") << qint64(5) << false << true;
        QTest::newRow("nothing read") << qint64(0) << true << true;
    }
    void saveOfATextReadShortKeepsTheOldFile()
    {
        QFETCH(qint64, limit);
        QFETCH(bool, ownFile);
        QFETCH(bool, refused);
        const QString file = f.path("logs/server.log");
        const QByteArray old = "old\nbytes\n";
        QVERIFY(writeBytes(file, old));
        zarv::FileIdentity opened;
        // The identity is taken before the write, as a viewer would have it from its open, and it
        // matches the file in every row. A refusal here therefore comes from the short read alone.
        QVERIFY(zarv::identityOfPath(QFile::encodeName(file).toStdString(), opened));
        const QByteArray text = crLfText(old);
        // Minus one becomes the largest 64-bit number, a limit no text reaches.
        const std::uint64_t given = limit < 0 ? std::numeric_limits<std::uint64_t>::max() : std::uint64_t(limit);

        const QString message = messageOf([&] {
            // The size announced is that of the finished text: 10 bytes with two LF ends become 12
            // with CR LF. With a limit of 5 the source runs dry before that, and the save is
            // refused. A null identity switches off the comparison with the file, but not this
            // count.
            writeDocumentFile(file, std::uint64_t(text.size()), readWhileWriting(file, given),
                              ownFile ? &opened : nullptr);
        });
        QCOMPARE(message, refused ? changedError(file) : QString());
        QCOMPARE(readBytes(file), refused ? old : text);
        QCOMPARE(QDir(f.path("logs")).entryList(QDir::Files | QDir::Hidden), QStringList({"server.log"}));
    }

    // The log the viewer reads its text from shrank under it: the text cannot all be read,
    // and Save As onto another file refuses to write part of it.
    void saveOfLogLinesWhoseFileShrankKeepsTheTarget_data()
    {
        QTest::addColumn<int>("keep");  // bytes left in the log, -1 all
        QTest::newRow("log as it was") << -1;
        QTest::newRow("log cut short") << 100;
        QTest::newRow("log emptied") << 0;
    }
    void saveOfLogLinesWhoseFileShrankKeepsTheTarget()
    {
        QFETCH(int, keep);
        QByteArray bytes;
        for (int i = 0; i < 2000; ++i)
            bytes += "line " + QByteArray::number(i) + '\n';
        const QString log = f.path("server.log"), target = f.path("copy.log");
        QVERIFY(writeBytes(log, bytes));
        QVERIFY(writeBytes(target, "old bytes\r\n"));
        zarv::LogLines lines;
        lines.loadFromFile(QFile::encodeName(log).toStdString());
        // truncate shortens the same file in place, so the loaded lines meet the shorter file when
        // they read. The log holds 2000 lines, and a cut at 100 bytes falls within the first few
        // of them.
        if (keep >= 0)
            QVERIFY(::truncate(QFile::encodeName(log).constData(), keep) == 0);

        const QString message = messageOf([&] { writeDocumentFile(target, lines); });
        // The message names the file being written, although it is the log that shrank. Look at
        // the source of the text as well when this error turns up.
        QCOMPARE(message, keep < 0 ? QString() : changedError(target));
        QCOMPARE(readBytes(target), keep < 0 ? crLfText(bytes) : QByteArray("old bytes\r\n"));
        QCOMPARE(QDir(f.dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList({"copy.log", "server.log"}));
    }

    void saveKeepsNulBytes()
    {
        // The length is given because QByteArray would otherwise end the text at the first NUL and
        // keep just the "a". The five bytes must come back unchanged: the NUL neither ends the
        // line nor gets dropped.
        const QByteArray bytes("a\0b\r\n", 5);
        QVERIFY(f.open("nul.log", bytes));
        f.main->files()->save();
        QCOMPARE(readBytes(f.path("nul.log")), bytes);
    }

    // --- close --------------------------------------------------------------------------

    void closeClosesTheActiveWindow()
    {
        LogViewer *a = f.open("a.log");
        StandInResult *result = f.addResult("Players - a.log");
        // The result window was added last and so is the active one, which makes it the first to
        // close. isClosed() may still be asked here because the object is deleted only when events
        // run; after idle() the log has become active again.
        f.main->files()->closeActive();
        QVERIFY(result->isClosed());
        QVERIFY(!a->isClosed());
        f.idle();
        QCOMPARE(f.activeViewer(), a);
        f.main->files()->closeActive();
        QVERIFY(a->isClosed());
        f.idle();
        QCOMPARE(f.main->childWindows()->count(), 0);
        QCOMPARE(f.tabs()->count(), 0);
        f.main->files()->closeActive();   // no window: nothing
    }

    void closeAllClosesViewersAndResultWindows()
    {
        // QPointer turns null when its object is deleted. The closed state is read before idle()
        // and the deletion is checked after it; plain pointers could not show the second.
        QPointer<LogViewer> a = f.open("a.log");
        QPointer<StandInResult> result = f.addResult("Players - a.log");
        QPointer<LogViewer> b = f.open("b.log");
        f.main->files()->closeAll();
        QVERIFY(a->isClosed() && b->isClosed() && result->isClosed());
        QCOMPARE(f.tabs()->count(), 0);
        f.idle();
        QCOMPARE(f.main->childWindows()->count(), 0);
        QVERIFY(!a && !b && !result);
        QVERIFY(!FramePeek::documentCommandsEnabled(*f.main));
        f.main->files()->closeAll();   // no window: nothing
    }

    // --- the dialogs --------------------------------------------------------------------

    void openDialog()
    {
        // The caller owns the dialog that is returned, here and in the tests below. The dialog is
        // only inspected and never shown.
        std::unique_ptr<QFileDialog> dialog(f.main->files()->makeOpenDialog());
        QCOMPARE(dialog->nameFilters(), QStringList({"ZARV Logfiles (*.zlg)", "Logfiles (*.log)",
                                                     "Textfiles (*.txt)", "All files (*.*)"}));
        QCOMPARE(dialog->selectedNameFilter(), QStringLiteral("ZARV Logfiles (*.zlg)"));
        QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptOpen);
        // AnyFile lets a name through that does not exist. The open then reports it in its own
        // words, as openDialogAcceptsAMissingName checks.
        QCOMPARE(dialog->fileMode(), QFileDialog::AnyFile);
        QVERIFY(dialog->isSizeGripEnabled());
    }

    void saveAsDialog()
    {
        std::unique_ptr<QFileDialog> dialog(f.main->files()->makeSaveAsDialog());
        QCOMPARE(dialog->nameFilters(), QStringList({"ZARV Logfile (*.zlg)", "Textfile (*.txt)"}));
        QCOMPARE(dialog->selectedNameFilter(), QStringLiteral("ZARV Logfile (*.zlg)"));
        QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptSave);
        QCOMPARE(dialog->defaultSuffix(), QStringLiteral("zlg"));
        // The dialog itself does not ask before an existing file is chosen, so the name is
        // accepted at once.
        QVERIFY(dialog->testOption(QFileDialog::DontConfirmOverwrite));
    }

    // A log that opens and comes forward while the Save As dialog is up (a hand-over, a
    // timer) does not take the place of the log the dialog was asked for.
    void saveAsSavesTheLogItWasAskedFor()
    {
        LogViewer *asked = f.open("a.log", Wide);
        QVERIFY(asked);
        QVERIFY(writeBytes(f.path("b.zlg"), "old\r\n"));
        QVERIFY(writeBytes(f.path("c.log"), ThreeLines));
        // The timer fires inside the modal loop that saveAsWithDialog runs further down. At that
        // moment a.log is still the selected viewer, and the dialog has already been asked for.
        QTimer::singleShot(0, [this] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            dialog->selectFile(f.path("b.zlg"));
            // Another log opens while the dialog is up, and becomes the selected one.
            f.main->files()->openFile(f.path("c.log"), [this, dialog](LogViewer *, std::exception_ptr) {
                // The dialog is accepted only from this callback, when c.log is surely open and
                // selected. Accepting it earlier would let the save finish first and test nothing.
                QCOMPARE(f.main->files()->selectedViewer()->filePath(), f.path("c.log"));
                QMetaObject::invokeMethod(dialog, "accept");
            });
        });
        f.main->files()->saveAsWithDialog();
        f.idle();
        // The bytes come from a.log, whose 16-bit text is written as four bytes. Had the save
        // taken the viewer selected at OK, b.zlg would hold the three lines of c.log.
        QCOMPARE(readBytes(f.path("b.zlg")), QByteArray("A\r\nB"));
        QCOMPARE(asked->filePath(), f.path("b.zlg"));
        QCOMPARE(f.tabTexts(), QStringList({"b.zlg", "c.log"}));
        QCOMPARE(readBytes(f.path("c.log")), ThreeLines);
    }

    void openDialogOpensAndRemembers()
    {
        QVERIFY(writeBytes(f.path("logs/server.log"), ThreeLines));
        answerDialog(f.path("logs/server.log"), "Logfiles (*.log)");
        f.main->files()->openWithDialog();
        // The open goes on after the dialog has closed, so the viewer has to be waited for.
        QTRY_VERIFY(f.activeViewer());
        QCOMPARE(f.activeViewer()->filePath(), f.path("logs/server.log"));

        // A second dialog shows what the first one left behind: the file type, the folder and the
        // file itself.
        std::unique_ptr<QFileDialog> again(f.main->files()->makeOpenDialog());
        QCOMPARE(again->selectedNameFilter(), QStringLiteral("Logfiles (*.log)"));
        QCOMPARE(again->directory().absolutePath(), f.path("logs"));
        QCOMPARE(again->selectedFiles(), QStringList({f.path("logs/server.log")}));
    }

    void openDialogAcceptsAMissingName()
    {
        answerDialog(f.path("nothing.log"));
        ErrorBoxRecorder boxes;
        f.main->files()->openWithDialog();
        // The message comes in a box and not as an exception, because the open fails later from
        // the event loop, when openWithDialog has no caller left to throw to.
        QTRY_COMPARE(boxes.texts, QStringList({openError(f.path("nothing.log")) + "."}));
        f.idle();
        QCOMPARE(f.main->childWindows()->count(), 0);
    }

    void saveAsDialogAddsTheDefaultSuffixAndRemembers()
    {
        LogViewer *viewer = f.open("wide.log", Wide);
        QVERIFY(viewer);
        answerDialog(f.path("new"));
        f.main->files()->saveAsWithDialog();
        // There is no waiting here: unlike an open, the save is complete when saveAsWithDialog
        // returns. The name "new" has no suffix, so the dialog adds its default and gives new.zlg.
        QCOMPARE(viewer->filePath(), f.path("new.zlg"));
        QCOMPARE(viewer->windowTitle(), QStringLiteral("new.zlg"));
        QCOMPARE(readBytes(f.path("new.zlg")), QByteArray("A\r\nB"));

        std::unique_ptr<QFileDialog> again(f.main->files()->makeSaveAsDialog());
        // The remembered name is the one with the suffix added, that is, the file written and not
        // the text typed.
        QCOMPARE(again->selectedFiles(), QStringList({f.path("new.zlg")}));
    }
};

// The macro supplies main with a QApplication, which the widgets need. The moc output is included
// below it because a class with Q_OBJECT that is declared in a .cpp file has no header through
// which its meta-object code could be built.
QTEST_MAIN(TestOpenSaveClose)
#include "tst_open_save_close.moc"
