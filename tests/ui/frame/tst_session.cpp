// The session kept between runs, the recent logs and the one frame per user and display:
// real frames and real settings, the settings in a temporary folder of their own. Settings and
// session entries that are no files of ours, lists and sizes beyond what is read.

#include "tests/support/FileFixtures.h"
#include "tests/support/FramePeek.h"

#include "analysis/ReportKind.h"
#include "ui/frame/ChildWindows.h"
#include "ui/frame/FolderTree.h"
#include "ui/frame/FrameLayout.h"
#include "ui/frame/OpenQueue.h"
#include "ui/frame/RecentLogs.h"
#include "ui/frame/ReportCommands.h"
#include "ui/reports/ReportWindow.h"
#include "ui/reports/ResultGrid.h"
#include "ui/frame/Session.h"
#include "ui/frame/SingleInstance.h"
#include "ui/viewer/HighlightRules.h"

#include <QDialog>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QProcess>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QUuid>

#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// 200 numbered lines: room to scroll.
QByteArray manyLines()
{
    QByteArray bytes;
    for (int i = 0; i < 200; ++i)
        bytes += "line " + QByteArray::number(i) + "\r\n";
    return bytes;
}

// Lets the logs waiting to open open.
void waitOpened(MainWindow *frame)
{
    // The queue is asked first because a queue that has already ended sends no further finished
    // signal, and the wait below would then run its full ten minutes and fail.
    OpenQueue *queue = frame->files()->openQueue();
    if (queue->isRunning()) {
        QSignalSpy done(queue, &OpenQueue::finished);
        // A failed QVERIFY returns from this helper and not from the test that called it: the test
        // is marked as failed but goes on with its next statement.
        QVERIFY(done.wait(600000));
    }
    QCoreApplication::processEvents();
}

// A frame as the program starts one: the session given back before it is shown.
MainWindow *startFrame()
{
    // The order matters: the session is restored before the frame is shown, and its logs are
    // reopened once the frame is visible and has its size. The caller owns the frame and ends it
    // with endFrame, or with a plain delete where the session need not be saved.
    auto *frame = new MainWindow;
    frame->restoreSession();
    // Set after the restore, so it overrides whatever size the session kept. Frames of equal size
    // make the places of their child windows comparable between two starts.
    frame->resize(900, 700);
    frame->show();
    frame->reopenSession();
    waitOpened(frame);
    return frame;
}

// Saves the session and destroys the frame, which stands for the user closing the program. The
// pointer is dangling afterwards, so what a test compares later has to be copied out before this
// call.
void endFrame(MainWindow *frame)
{
    frame->saveSession();
    delete frame;
    // Objects given to deleteLater are destroyed when an event loop gets to them, and none runs
    // between two frames of a test. Sending the events here keeps leftovers of one frame out of
    // the next.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The paths of the open logs in tab order. Tabs that hold something else, such as a report, fail
// the cast and are passed over.
QStringList openPaths(MainWindow *frame)
{
    QStringList paths;
    for (int i = 0; i < frame->fileTabs()->count(); ++i)
        if (auto *viewer = qobject_cast<LogViewer *>(frame->fileTabs()->viewer(i)))
            paths.append(viewer->filePath());
    return paths;
}

// Paths are compared as plain text, so the path must be spelled as it was when the log was opened.
// Without a match the result is null, and most callers use it unchecked: they have to be sure that
// the log is open.
LogViewer *viewerOf(MainWindow *frame, const QString &path)
{
    for (int i = 0; i < frame->fileTabs()->count(); ++i)
        if (auto *viewer = qobject_cast<LogViewer *>(frame->fileTabs()->viewer(i)))
            if (viewer->filePath() == path)
                return viewer;
    return nullptr;
}

// The caret is kept as an offset into the text; the view's line index turns it into a line number
// counted from zero.
std::int64_t caretLine(const LogViewer *viewer)
{
    const LogTextView *view = viewer->textView();
    return view->lines().lineOfOffset(view->caretPos());
}

// Selects folder in the tree from its "/" item, as a user clicking down to it would.
bool selectFolderFromRoot(FolderTree *tree, const QString &folder)
{
    // The walk goes down one level at a time: for "/tmp/x" it asks for "/", then "/tmp", then
    // "/tmp/x". The items below are asked for by their full path, not by their bare name.
    QTreeWidgetItem *item = tree->childFor(tree->rootItem(), QStringLiteral("/"));
    QString walked = QStringLiteral("/");
    for (const QString &name : folder.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        walked = QDir(walked).filePath(name);
        // Once a level is missing, item stays null for the rest of the walk, and the check after
        // the loop reports the failure.
        item = item ? tree->childFor(item, walked) : nullptr;
    }
    if (!item)
        return false;
    tree->setCurrentItem(item);
    return true;
}

// The child windows' captions from back to front.
QStringList stackedTitles(MainWindow *frame)
{
    QStringList titles;
    for (MdiChild *form : frame->childWindows()->stackingOrder())
        titles.append(form->windowTitle());
    return titles;
}

// What the settings keep of the session (the recent logs are every frame's).
QMap<QString, QVariant> sessionSettings()
{
    // Within the group, allKeys gives names without the "session/" prefix and goes down into
    // nested entries, so the array of logs is part of the comparison too. The map sorts by key,
    // which makes two snapshots comparable whatever order they were read in.
    QSettings settings;
    settings.beginGroup(QStringLiteral("session"));
    QMap<QString, QVariant> values;
    for (const QString &key : settings.allKeys())
        values.insert(key, settings.value(key));
    return values;
}

// True only if the file opened and took the whole of bytes. The QFile closes on return, so a
// viewer that checks the file afterwards finds the new text on disk.
bool appendBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::Append) && file.write(bytes) == bytes.size();
}

// QSettings derives this path from the organization and application names and from
// XDG_CONFIG_HOME, so main has to set them before the first call.
QString settingsFile() { return QSettings().fileName(); }

// The result of the removal is ignored because having no file to remove is a normal case.
void forgetSettings() { QFile::remove(settingsFile()); }

// An array as a settings file holds it: count entries of key=value<i>, and a size that may say more.
QByteArray arrayLines(const QByteArray &array, const QByteArray &key, const QByteArray &value, int count, qint64 size)
{
    // Writes the INI form that QSettings uses for arrays: entries count from 1 and a backslash
    // separates the levels. With "logs", "path", "/logs/", 3 and 2147483647 the text runs from
    // logs\1\path=/logs/1 to logs\3\path=/logs/3 and ends with logs\size=2147483647.
    QByteArray text;
    for (int i = 1; i <= count; ++i)
        text += array + '\\' + QByteArray::number(i) + '\\' + key + '=' + value + QByteArray::number(i) + '\n';
    return text + array + "\\size=" + QByteArray::number(size) + '\n';
}

// Makes path a file that is no log: "fifo", "device" (a link to /dev/zero), "folder"; "missing"
// leaves it absent.
bool makeNoLog(const QString &kind, const QString &path)
{
    // Opening a FIFO for reading blocks until a writer comes, so code that opens the path without
    // looking at its type first would hang.
    if (kind == QLatin1String("fifo"))
        return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
    // The link is a small entry of its own, but reading through it yields zeros without end.
    if (kind == QLatin1String("device"))
        return QFile::link(QStringLiteral("/dev/zero"), path);
    if (kind == QLatin1String("folder"))
        return QDir().mkdir(path);
    // A kind that is not known here gives false, so a misspelt row fails its test instead of
    // passing as "missing".
    return kind == QLatin1String("missing");
}

// The test program started again in this mode starts one frame on the settings that
// XDG_CONFIG_HOME names, prints its note and ends it, as the program would.
const char StartOnce[] = "--start-frame-once";

// Gives a new name on each call, so that tests do not meet each other's sockets. The folder is
// static and lives until the program ends. The identifier is cut to 12 characters because a Unix
// socket path has to fit into the short sun_path array.
QString uniqueSocketName()
{
    static QTemporaryDir sockets;
    return sockets.filePath(QStringLiteral("zarv-") + QUuid::createUuid().toString(QUuid::Id128).left(12));
}

// A socket file left behind by a server that died: bound, never listened on, never removed.
bool makeStaleSocket(const QString &name)
{
    // Binding creates the file, and closing the descriptor does not remove it. What stays is a
    // path that exists but refuses connections, as after a crash.
    const QByteArray path = QFile::encodeName(name);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The comparison is >= because one byte has to be left for the terminating zero. The address
    // was zeroed when it was made, so the copy below needs to add none.
    if (size_t(path.size()) >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const bool bound = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    if (fd >= 0)
        ::close(fd);
    // Bound alone is not enough: the test needs the file still to be there after the close.
    return bound && QFileInfo::exists(QFile::decodeName(path));
}

} // namespace

// Qt Test runs the private slots as tests. A slot whose name ends in _data fills the table for the
// test it is named after, which then runs once for each row. The tests share one settings file and
// the process-wide state of the program's classes, so a test prepares the settings it depends on
// by itself.
class TestSession : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before each test and each data row, so they begin without a settings
    // file, as on a first run.
    void init() { forgetSettings(); }

    // The other tests write, damage and remove the settings file, so it has to lie below the
    // folder that XDG_CONFIG_HOME names. The slash added to the prefix keeps a sibling such as
    // "/tmp/ab" from passing for "/tmp/a".
    void settingsStayInTheTestsFolder()
    {
        const QString config = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME"));
        QVERIFY(!config.isEmpty());
        QVERIFY2(settingsFile().startsWith(config + QLatin1Char('/')), qPrintable(settingsFile()));
    }

    // Three frames in a row: the first sets up a state, the second must show it again and then
    // turns reopening off, and the third must start without logs.
    void sessionRoundTrip()
    {
        QTemporaryDir dir;
        const QString a = dir.filePath(QStringLiteral("a.log"));
        const QString b = dir.filePath(QStringLiteral("b.log"));
        QVERIFY(writeBytes(a, manyLines()));
        QVERIFY(writeBytes(b, manyLines()));

        MainWindow *first = startFrame();
        first->files()->openFiles({a, b});
        waitOpened(first);
        LogTextView *view = viewerOf(first, a)->textView();
        view->setSelection(view->lines().lineStart(50), 0);
        // The top line differs from the caret's line, so a view that merely scrolled to the caret
        // on return would not pass for one that kept its place.
        view->setFirstVisibleLine(40);
        // Only b is followed, so the checks below see the flag come back both set and unset.
        viewerOf(first, b)->setFollowing(true);
        first->frameClient()->setTreeWidth(150);
        // The folder is selected by walking down from "/", and the second frame has to arrive at
        // the same path by itself.
        QVERIFY(selectFolderFromRoot(first->folderTree(), dir.path()));
        FramePeek::action(*first, "reopenLogsAction")->setChecked(true);
        endFrame(first);

        MainWindow *second = startFrame();
        QCOMPARE(openPaths(second), QStringList({a, b}));
        QCOMPARE(caretLine(viewerOf(second, a)), 50);
        QCOMPARE(viewerOf(second, a)->caretReadOut(), caretReadOutText(50, 0));
        QCOMPARE(viewerOf(second, a)->textView()->firstVisibleLine(), 40);
        QVERIFY(!viewerOf(second, a)->following());
        QVERIFY(viewerOf(second, b)->following());
        QCOMPARE(second->frameClient()->treeWidth(), 150);
        QCOMPARE(second->folderTree()->selectedPath(), dir.path());
        // A session that comes back whole has nothing to report.
        QCOMPARE(second->note(), QString());

        // Reopen Logs at Start off: the next start shows no logs, and remembers the choice.
        FramePeek::action(*second, "reopenLogsAction")->setChecked(false);
        endFrame(second);
        // The setting is read back from a session that was saved with it off, so both the missing
        // logs and the unchecked action come from the file.
        MainWindow *third = startFrame();
        QCOMPARE(openPaths(third), QStringList());
        QVERIFY(!FramePeek::action(*third, "reopenLogsAction")->isChecked());
        endFrame(third);
    }

    void windowPlacesComeBack_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<QRect>("place");
        // Only this row carries a place. The empty rectangles of the other two are not valid,
        // which makes the test leave out the comparison of geometry for them.
        QTest::newRow("normal") << int(Qt::WindowNoState) << QRect(37, 23, 411, 233);
        QTest::newRow("maximized") << int(Qt::WindowMaximized) << QRect();
        QTest::newRow("minimized") << int(Qt::WindowMinimized) << QRect();
    }
    void windowPlacesComeBack()
    {
        QFETCH(int, state);
        QFETCH(QRect, place);
        QTemporaryDir dir;
        const QString a = dir.filePath(QStringLiteral("a.log"));
        const QString b = dir.filePath(QStringLiteral("b.log"));
        QVERIFY(writeBytes(a, manyLines()));
        QVERIFY(writeBytes(b, manyLines()));
        MainWindow *first = startFrame();
        first->files()->openFiles({a, b});
        waitOpened(first);
        LogViewer *viewer = viewerOf(first, a);
        ChildWindows *children = first->childWindows();
        if (state == Qt::WindowMaximized)
            children->maximize(viewer);
        else if (state == Qt::WindowMinimized)
            children->minimize(viewer);
        else
            viewer->subWindow()->setGeometry(place);
        // Taken after the other window was changed and before the frame is gone: this is the place
        // at which b has to come back.
        const QRect otherPlace = viewerOf(first, b)->subWindow()->geometry();
        endFrame(first);

        MainWindow *second = startFrame();
        QCOMPARE(openPaths(second), QStringList({a, b}));
        const QMdiSubWindow *window = viewerOf(second, a)->subWindow();
        // The mask drops other flags, such as the one for the active window, so that the rest can
        // be compared with the row's state directly.
        QCOMPARE(int(window->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized)), state);
        if (place.isValid())
            QCOMPARE(window->geometry(), place);
        // With a maximized window in front, nothing is asked of b; in the other rows b must come
        // back as a normal window in its old place.
        if (state != Qt::WindowMaximized) {
            QVERIFY(!viewerOf(second, b)->subWindow()->isMaximized());
            QCOMPARE(viewerOf(second, b)->subWindow()->geometry(), otherPlace);
        }
        endFrame(second);
    }

    void hostilePlacesStayInTheArea_data()
    {
        QTest::addColumn<QByteArray>("place");
        // The y is the largest 32-bit int, so adding a height to it would overflow.
        QTest::newRow("far off") << QByteArray("x=-99999999\ny=2147483647\nwidth=300\nheight=200");
        // The width is one more than a 32-bit int can hold, and the height is 2 to the power of
        // 32, which would become 0 if it were cut to 32 bits.
        QTest::newRow("huge") << QByteArray("x=5\ny=5\nwidth=2147483648\nheight=4294967296");
        // Text, an empty value, an exponent far beyond the range of an int and a negative zero:
        // none of them gives a usable size.
        QTest::newRow("not numbers") << QByteArray("x=a\ny=\nwidth=1e99\nheight=-0");
    }
    void hostilePlacesStayInTheArea()
    {
        QFETCH(QByteArray, place);
        QTemporaryDir dir;
        const QString a = dir.filePath(QStringLiteral("a.log"));
        QVERIFY(writeBytes(a, manyLines()));
        // The session is written by hand, since a frame would not save such places itself. The
        // loop below puts the row's lines under the same array entry as the path.
        QByteArray text = "[session]\nlogs\\size=1\nlogs\\1\\path=" + a.toUtf8() + "\nlogs\\1\\stack=0\n";
        for (const QByteArray &line : place.split('\n'))
            text += "logs\\1\\" + line + '\n';
        QVERIFY(writeBytes(settingsFile(), text));
        MainWindow *frame = startFrame();
        QCOMPARE(openPaths(frame), QStringList({a}));
        // A child window's geometry is relative to the viewport of the area, so the rectangle to
        // compare with begins at 0, 0.
        const QRect area(QPoint(0, 0), FramePeek::child<QMdiArea>(*frame, "mdiArea")->viewport()->size());
        const QRect window = viewerOf(frame, a)->subWindow()->geometry();
        // The window has to lie inside as a whole, not just touch the area. QRect::contains is
        // also false for a null rectangle, so a window without any size fails too.
        QVERIFY2(area.contains(window), qPrintable(QStringLiteral("%1 %2 %3 %4").arg(window.x()).arg(window.y()).arg(window.width()).arg(window.height())));
        endFrame(frame);
    }

    void stackingOrderComesBack()
    {
        QTemporaryDir dir;
        QStringList paths;
        for (const char *name : {"a.log", "b.log", "c.log"}) {
            paths.append(dir.filePath(QLatin1String(name)));
            QVERIFY(writeBytes(paths.last(), manyLines()));
        }
        MainWindow *first = startFrame();
        first->files()->openFiles(paths);
        waitOpened(first);
        // Not the order they were opened in, with the active one in front.
        first->childWindows()->show(viewerOf(first, paths[2]));
        first->childWindows()->show(viewerOf(first, paths[1]));
        first->childWindows()->show(viewerOf(first, paths[0]));
        // Showing a window brings it to the front, and the list runs from back to front: shown in
        // the order c, b, a, the windows stack as c, b, a.
        const QStringList stacked = stackedTitles(first);
        QCOMPARE(stacked, QStringList({"c.log", "b.log", "a.log"}));
        endFrame(first);

        // Started with a log named on the command line: that one comes in front of them.
        const QString named = dir.filePath(QStringLiteral("named.log"));
        QVERIFY(writeBytes(named, manyLines()));
        // Written out instead of calling startFrame, which would wait until the session's logs are
        // open. Here the named log is asked for right after the session, as on a real start with a
        // file argument.
        auto *second = new MainWindow;
        second->restoreSession();
        second->show();
        second->reopenSession();
        second->files()->openFiles({named});
        waitOpened(second);
        // The four windows from back to front are c, b, a, named: the session keeps its order and
        // the new log is put on top.
        QCOMPARE(stackedTitles(second), stacked + QStringList{"named.log"});
        QCOMPARE(second->childWindows()->active(), viewerOf(second, named));
        endFrame(second);
    }

    void followedLogAtItsEndComesBackTailing()
    {
        QTemporaryDir dir;
        const QString a = dir.filePath(QStringLiteral("a.log"));
        // The last line unfinished: the end of the text is not the start of a line.
        QVERIFY(writeBytes(a, manyLines() + "line 200"));
        MainWindow *first = startFrame();
        first->files()->openFiles({a});
        waitOpened(first);
        LogViewer *viewer = viewerOf(first, a);
        viewer->setFollowing(true);
        viewer->textView()->setSelection(viewer->textView()->lines().size(), 0);
        endFrame(first);

        MainWindow *second = startFrame();
        viewer = viewerOf(second, a);
        QVERIFY(viewer->following());
        const LogTextView *view = viewer->textView();
        QCOMPARE(view->caretPos(), view->lines().size());
        QVERIFY(appendBytes(a, "\r\nline 201\r\nline 202"));
        // Called directly so that the test does not depend on when the viewer would notice the
        // change by itself.
        viewer->checkFile();
        QCOMPARE(view->lines().count(), 203);
        QCOMPARE(view->caretPos(), view->lines().size());
        QCOMPARE(viewer->caretReadOut(), caretReadOutText(202, 8));
        endFrame(second);
    }

    void liveWindowComesBackLive()
    {
        QTemporaryDir dir;
        const QString a = dir.filePath(QStringLiteral("a.log"));
        // One player spawns in this log, so the players report begins with a single row.
        QVERIFY(writeBytes(a, "x\r\n[Al] Spawning ZARV\r\nAl @ 1\r\n"));
        MainWindow *first = startFrame();
        first->files()->openFiles({a});
        waitOpened(first);
        viewerOf(first, a)->setFollowing(true);
        first->reports()->extract(zarv::PlayersReport);
        // The window maximized is the active one, which the second frame must again find to be the
        // report.
        first->childWindows()->maximize(first->childWindows()->active());
        const QStringList stacked = stackedTitles(first);
        // The log and its report. Their titles and order are what the second start has to rebuild.
        QCOMPARE(stacked.size(), 2);
        endFrame(first);

        MainWindow *second = startFrame();
        QCOMPARE(stackedTitles(second), stacked);
        auto *result = qobject_cast<ReportWindow *>(second->childWindows()->active());
        QVERIFY(result);
        QVERIFY(result->subWindow()->isMaximized());
        QVERIFY2(result->liveNote().startsWith(QStringLiteral("Live since ")), qPrintable(result->liveNote()));
        // The report's rows must be there again as soon as the start is over, before anything is
        // added to the log.
        QCOMPARE(result->grid()->rows().rows(), std::size_t(1));
        QVERIFY(appendBytes(a, "[Bo] Spawning ZARV\r\n"));
        viewerOf(second, a)->checkFile();
        // The added line brings a second player. The row is polled for because a live result may
        // arrive some time after the log was checked, and the long limit allows for slow machines.
        QTRY_COMPARE_WITH_TIMEOUT(result->grid()->rows().rows(), std::size_t(2), 600000);
        endFrame(second);
    }

    // zarv-viewer --new-window FILES: only FILES, and the session stays the other frame's.
    void newWindowLeavesTheSession()
    {
        QTemporaryDir dir;
        const QString a = dir.filePath(QStringLiteral("a.log"));
        const QString b = dir.filePath(QStringLiteral("b.log"));
        QVERIFY(writeBytes(a, manyLines()));
        QVERIFY(writeBytes(b, manyLines()));
        MainWindow *first = startFrame();
        first->files()->openFiles({a});
        waitOpened(first);
        endFrame(first);
        // Taken after the first frame has ended, so it holds what that frame saved.
        const QMap<QString, QVariant> kept = sessionSettings();

        auto *alone = new MainWindow;
        // The argument false makes this a frame without a session: reopenSession below must then
        // bring back nothing, and b stays its sole log.
        alone->restoreSession(false);
        alone->show();
        alone->reopenSession();
        alone->files()->openFiles({b});
        waitOpened(alone);
        QCOMPARE(openPaths(alone), QStringList({b}));
        endFrame(alone);
        // endFrame calls saveSession on this frame as well, so the comparison shows that the call
        // left the stored session as it was.
        QCOMPARE(sessionSettings(), kept);

        MainWindow *again = startFrame();
        QCOMPARE(openPaths(again), QStringList({a}));
        endFrame(again);
    }

    void firstRunKeepsTheFirstState()
    {
        // A frame that is never restored or shown supplies the built-in sizes. They are compared
        // with those of a frame started without a settings file, so the test needs no fixed
        // numbers.
        MainWindow plain;
        MainWindow *restored = startFrame();
        QCOMPARE(restored->frameClient()->treeWidth(), plain.frameClient()->treeWidth());
        QCOMPARE(restored->frameClient()->panelHeight(), plain.frameClient()->panelHeight());
        QCOMPARE(restored->note(), QString());
        delete restored;
    }

    void missingLogsMakeOneNote()
    {
        QTemporaryDir dir;
        QStringList logs;
        for (const char *name : {"a.log", "b.log", "c.log"}) {
            logs.append(dir.filePath(QLatin1String(name)));
            QVERIFY(writeBytes(logs.last(), "x\r\n"));
        }
        MainWindow *first = startFrame();
        first->files()->openFiles(logs);
        waitOpened(first);
        endFrame(first);
        // Removed after the session was saved, so the entries are still in the settings. The first
        // and the last log go, and the one between them must still open.
        QVERIFY(QFile::remove(logs[0]));
        QVERIFY(QFile::remove(logs[2]));

        // Made before the start so that error boxes during it are caught. The list must stay
        // empty, because missing logs are reported in the note.
        ErrorBoxRecorder boxes;
        MainWindow *second = startFrame();
        QCOMPARE(openPaths(second), QStringList({logs[1]}));
        QCOMPARE(boxes.texts, QStringList());
        QVERIFY2(second->note().contains(logs[0]) && second->note().contains(logs[2]), qPrintable(second->note()));
        // Both missing logs share one note that begins with their count.
        QVERIFY(second->note().startsWith(QStringLiteral("2 logs")));
        delete second;
    }

    void damagedSettingsAreReplaced_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QByteArray noise;
        // The bytes are the same on each run. As 7919 is odd, 256 steps in a row reach each byte
        // value once: i = 0 gives 13 and i = 1 gives 7932 % 256 = 252. The 4096 steps make 16 such
        // rounds.
        for (int i = 0; i < 4096; ++i)
            noise += char((i * 7919 + 13) % 256);
        QTest::newRow("noise") << noise;
        // The length is passed because a QByteArray made from the literal alone would stop at the
        // zero byte behind "foo=".
        QTest::newRow("broken groups") << QByteArray("[session\nfoo=\0\1bar\n[[[\n=\n", 23);
        // This file is well-formed, but its key is not one that the program knows, and that too
        // counts as damaged.
        QTest::newRow("foreign keys") << QByteArray("[General]\nsomething=else\n");
    }
    void damagedSettingsAreReplaced()
    {
        QFETCH(QByteArray, bytes);
        QVERIFY(writeBytes(settingsFile(), bytes));
        MainWindow *frame = startFrame();
        QVERIFY2(frame->note().contains(QStringLiteral("damaged")), qPrintable(frame->note()));
        endFrame(frame);
        QVERIFY(readBytes(settingsFile()) != bytes);
        // A fresh object reads the file that the frame wrote. It must parse without error and hold
        // known keys only, so nothing of the old content may be carried over.
        QSettings written;
        QCOMPARE(written.status(), QSettings::NoError);
        for (const QString &key : written.allKeys())
            QVERIFY2(Session::knownKey(key), qPrintable(key));
        // The loop above would also pass on a file without keys; this makes sure that a session
        // was really saved.
        QVERIFY(written.contains(QStringLiteral("session/geometry")));
    }

    // Lists longer than the program reads are cut, with one note; a size far beyond the
    // entries costs no more than the entries.
    void longListsAreCut_data()
    {
        QTest::addColumn<int>("entries");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<int>("recent");
        QTest::addColumn<int>("read");
        // The one number in the last column is expected both for the logs and for the highlight
        // rules, so this row holds only while both lists are cut at the same length.
        QTest::newRow("more entries than read") << 1500 << qint64(1500) << 12 << Session::LogLimit;
        // The size claims 2147483647 entries where there are 3. Reading has to stop at the entries
        // that exist, yet the notes about cut lists are expected here too.
        QTest::newRow("a size beyond the entries") << 3 << qint64(2147483647) << 3 << 3;
    }
    void longListsAreCut()
    {
        QFETCH(int, entries);
        QFETCH(qint64, size);
        QFETCH(int, recent);
        QFETCH(int, read);
        QStringList recentPaths;
        for (int i = 0; i < recent; ++i)
            recentPaths.append(QStringLiteral("/logs/recent%1.log").arg(i));
        // With reopenLogs off, the frame does not try to open the made-up paths, so its note is
        // about the cut lists and not about missing logs.
        const QByteArray text = "[session]\nreopenLogs=false\n" + arrayLines("logs", "path", "/logs/", entries, size)
            + "[highlight]\n" + arrayLines("rules", "pattern", "rule ", entries, size)
            + "[recent]\nlogs=" + recentPaths.join(QStringLiteral(", ")).toUtf8() + '\n';
        QVERIFY(writeBytes(settingsFile(), text));

        MainWindow *frame = startFrame();
        // The session's logs are read once more here, before the note is looked at, so the counts
        // of 1 below also show that a repeated reading does not repeat the message.
        QCOMPARE(Session::savedLogs().size(), read);
        QCOMPARE(HighlightRules::shared().rules().size(), read);
        QCOMPARE(FramePeek::recentLogs(*frame)->paths().size(), std::min(recent, RecentLogs::Limit));
        const QString note = frame->note();
        QCOMPARE(note.count(QStringLiteral("the first %1 logs of the session").arg(Session::LogLimit)), 1);
        QCOMPARE(note.count(QStringLiteral("the first %1 highlight rules").arg(HighlightRules::Limit)), 1);
        // Unlike the other two lists, the recent logs carry no separate size, so the row with 3
        // paths must give no message about them.
        QCOMPARE(note.count(QStringLiteral("recent logs")), recent > RecentLogs::Limit ? 1 : 0);
        QVERIFY2(note.contains(settingsFile()), qPrintable(note));
        delete frame;
    }

    // Sizes from a file edited by hand stay within the screen and what the font dialog offers.
    void oversizedPlacesAreFitted_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::newRow("tree width") << "session/treeWidth" << "65536";
        QTest::newRow("panel height") << "session/panelHeight" << "65536";
        // In QFont's text form the first number is the size in points and the second the size in
        // pixels, with -1 for the one that is not set. This row and the next put the excess into
        // one of them each.
        QTest::newRow("font points") << "view/font" << "Monospace,100000,-1,5,400,0,0,0,0,0,0,0,0,0,0,1";
        QTest::newRow("font pixels") << "view/font" << "Monospace,-1,100000,5,400,0,0,0,0,0,0,0,0,0,0,1";
    }
    void oversizedPlacesAreFitted()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        endFrame(startFrame());  // a session to come back to
        // The temporary object writes the value out when it is destroyed at the end of the
        // statement, before the frame below starts.
        QSettings().setValue(key, value);
        MainWindow *frame = startFrame();
        const QSize screen = frame->screen()->availableVirtualGeometry().size();
        QVERIFY2(frame->frameClient()->treeWidth() < screen.width(), qPrintable(QString::number(frame->frameClient()->treeWidth())));
        QVERIFY(frame->frameClient()->panelHeight() < screen.height());
        const QFont font = LogTextView::chosenFont();
        // The size that is not in use reads as -1 and passes, so one condition covers fonts given
        // in points and in pixels.
        QVERIFY2(font.pointSizeF() <= 512 && font.pixelSize() <= 512, qPrintable(font.toString()));
        delete frame;
    }

    // Session entries that are no logs are named for what they are, and none is opened (a FIFO
    // would wait for a writer). The recent logs say the same.
    void sessionEntriesThatAreNoLogs_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("words");
        QTest::newRow("missing") << "missing" << "no longer exists";
        QTest::newRow("fifo") << "fifo" << "is not a regular file";
        QTest::newRow("link to /dev/zero") << "device" << "is not a regular file";
        QTest::newRow("folder") << "folder" << "is a folder";
    }
    void sessionEntriesThatAreNoLogs()
    {
        QFETCH(QString, kind);
        QFETCH(QString, words);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("entry.log"));
        QVERIFY(makeNoLog(kind, path));
        {
            // The block ends the settings object, and with it the writing, before the frame reads
            // the file.
            QSettings settings;
            // No size is passed, so endArray stores one that matches the highest index written,
            // here a size of 1.
            settings.beginWriteArray(QStringLiteral("session/logs"));
            settings.setArrayIndex(0);
            settings.setValue(QStringLiteral("path"), path);
            settings.endArray();
            settings.setValue(QStringLiteral("session/activeLog"), 0);
            // The same path also goes into the recent logs, so the menu further down can be tried
            // on it.
            settings.setValue(QStringLiteral("recent/logs"), QStringList{path});
        }
        ErrorBoxRecorder boxes;
        MainWindow *frame = startFrame();
        QCOMPARE(openPaths(frame), QStringList());
        QCOMPARE(boxes.texts, QStringList());
        // The whole note is compared, so a second message or a different wording fails.
        QCOMPARE(frame->note(), QStringLiteral("The log %1 of the last session %2").arg(path, words));

        // The user picks the entry himself this time, so the answer is a box and not a note, and
        // the entry leaves the list.
        FramePeek::menu(*frame, "recentLogsMenu")->actions().at(0)->trigger();
        QCOMPARE(boxes.texts, QStringList{QStringLiteral("The log %1 %2; it was taken off the recent logs.").arg(path, words)});
        QCOMPARE(FramePeek::recentLogs(*frame)->paths(), QStringList());
        delete frame;
    }

    // A settings file that is no file of ours: the program starts with the usual settings, says
    // so once and leaves the file as it was. In a child: a start that waits on the FIFO would
    // stop this test too.
    void unusableSettingsFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("words");
        QTest::newRow("fifo") << "fifo" << "is not a regular file";
        QTest::newRow("link to /dev/zero") << "device" << "is not a regular file";
        QTest::newRow("folder") << "folder" << "is a folder";
        // Shifting right by 20 bits divides by 1048576, which turns the limit in bytes into whole
        // MiB for the message.
        QTest::newRow("too large") << "large" << QStringLiteral("is larger than %1 MiB").arg(Session::FileLimit >> 20);
    }
    void unusableSettingsFile()
    {
        QFETCH(QString, kind);
        QFETCH(QString, words);
        // The folder is meant for the child process; the settings of this process are not touched
        // by the test.
        QTemporaryDir config;
        QVERIFY(QDir(config.path()).mkdir(QStringLiteral("zarv")));
        // This has to be the path that QSettings forms from the names set in main: the
        // organization as the folder and the application as the file name with .conf. With other
        // names the child would find no file and the test would miss its point.
        const QString file = config.filePath(QStringLiteral("zarv/zarv-viewer.conf"));
        // Settings of ours, only too many of them.
        const QByteArray large = "[highlight]\nrules\\1\\pattern=" + QByteArray(Session::FileLimit, 'x') + "\nrules\\size=1\n";
        QVERIFY(kind == QLatin1String("large") ? writeBytes(file, large) : makeNoLog(kind, file));
        // lstat looks at the entry itself and does not follow a link, so for the device row the
        // link is compared and not /dev/zero.
        struct stat before {};
        QCOMPARE(::lstat(QFile::encodeName(file).constData(), &before), 0);

        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(), {QLatin1String(StartOnce)});
        // Far beyond any start: the wait only ends a child that waits for ever.
        const bool ended = child.waitForFinished(180000);
        // The child is killed and waited for before the check below, since a failed check leaves
        // the test at once.
        if (!ended) {
            child.kill();
            child.waitForFinished();
        }
        QVERIFY2(ended, "the start waits on the settings file");
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        const QString note = QString::fromUtf8(child.readAllStandardOutput());
        // The message is counted in the output rather than compared with all of it, so it must
        // appear exactly once whatever else the child prints.
        QCOMPARE(note.count(QStringLiteral("The settings file %1 %2").arg(file, words)), 1);

        struct stat after {};
        QCOMPARE(::lstat(QFile::encodeName(file).constData(), &after), 0);
        QCOMPARE(after.st_mode, before.st_mode);
        // The same inode shows that the file was not replaced by a new one under its name; the
        // equal size and modification time show that it was not written to either.
        QCOMPARE(after.st_ino, before.st_ino);
        QCOMPARE(after.st_size, before.st_size);
        QCOMPARE(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
        QCOMPARE(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    }

    void recentCaptions_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("caption");
        // The index counts from zero while the caption counts from 1. The ampersand marks the key
        // for the entry: the first nine use their digit, and the tenth, shown as 10, uses the 0.
        QTest::newRow("first") << 0 << "/logs/a.log" << "&1 /logs/a.log";
        QTest::newRow("ninth") << 8 << "/logs/i.log" << "&9 /logs/i.log";
        QTest::newRow("tenth") << 9 << "/logs/j.log" << "1&0 /logs/j.log";
        // A single ampersand in a path would be taken as a key mark and vanish from the menu, so
        // it is doubled to be shown as one.
        QTest::newRow("ampersand shown") << 1 << "/logs/R&D.log" << "&2 /logs/R&&D.log";
    }
    void recentCaptions()
    {
        QFETCH(int, index);
        QFETCH(QString, path);
        QFETCH(QString, caption);
        QCOMPARE(RecentLogs::caption(index, path), caption);
    }

    void recentOrderAndLimit()
    {
        QMenu menu;
        RecentLogs recent(&menu);
        recent.load();
        QStringList expected;
        for (int i = 0; i < 12; ++i) {
            const QString path = QStringLiteral("/logs/%1.log").arg(i);
            recent.add(path);
            // The latest log comes first, so after the loop the list begins with 11.log and the
            // oldest ones fall off its end.
            expected.prepend(path);
        }
        expected = expected.mid(0, RecentLogs::Limit);
        QCOMPARE(recent.paths(), expected);
        // Opened again: first, once.
        recent.add(expected[5]);
        // The path moves from position 5 to the front and the five before it move down by one; the
        // length stays the same. This needs a limit of at least 6.
        expected.move(5, 0);
        QCOMPARE(recent.paths(), expected);

        QMenu again;
        // The first object still exists here, so the list must have been stored when the logs were
        // added and not only at the end.
        RecentLogs kept(&again);
        kept.load();
        QCOMPARE(kept.paths(), expected);
        const QList<QAction *> items = again.actions();
        // Two items follow the logs in the menu, and the last of them is the one that clears the
        // list.
        QCOMPARE(items.size(), RecentLogs::Limit + 2);
        QCOMPARE(items.first()->text(), RecentLogs::caption(0, expected.first()));
        QCOMPARE(items.last()->objectName(), QStringLiteral("clearRecentLogsAction"));
        items.last()->trigger();
        QCOMPARE(kept.paths(), QStringList());
        QMenu third;
        RecentLogs cleared(&third);
        // A third object shows that clearing also reached the settings and not just the menu.
        cleared.load();
        QCOMPARE(cleared.paths(), QStringList());
    }

    void recentFromOpenAndMissing()
    {
        QTemporaryDir dir;
        const QString a = dir.filePath(QStringLiteral("a.log"));
        const QString gone = dir.filePath(QStringLiteral("gone.log"));
        QVERIFY(writeBytes(a, "x\r\n"));
        QVERIFY(writeBytes(gone, "y\r\n"));
        MainWindow *frame = startFrame();
        frame->files()->openFiles({gone, a});
        waitOpened(frame);
        // The logs were opened as gone, then a, and the latest stands first: a has index 0 and
        // gone has index 1.
        QCOMPARE(FramePeek::recentLogs(*frame)->paths(), QStringList({a, gone}));
        frame->files()->closeAll();
        // Deferred deletions are carried out here, since the test itself runs no event loop that
        // would get to them.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(QFile::remove(gone));

        ErrorBoxRecorder boxes;
        FramePeek::menu(*frame, "recentLogsMenu")->actions().at(1)->trigger();  // "&2 gone.log"
        QCOMPARE(boxes.texts.size(), 1);
        QVERIFY2(boxes.texts.first().contains(gone) && boxes.texts.first().contains(QStringLiteral("no longer exists")),
                 qPrintable(boxes.texts.first()));
        QCOMPARE(FramePeek::recentLogs(*frame)->paths(), QStringList({a}));
        QCOMPARE(openPaths(frame), QStringList());

        // With the missing log taken off the list, index 0 is a. It exists, so it opens and the
        // count of boxes stays at 1.
        FramePeek::menu(*frame, "recentLogsMenu")->actions().at(0)->trigger();
        QTRY_COMPARE(openPaths(frame), QStringList({a}));
        QCOMPARE(boxes.texts.size(), 1);
        delete frame;
    }

    void acceptedPaths_data()
    {
        QTest::addColumn<QStringList>("sent");
        QTest::addColumn<QStringList>("accepted");
        QTest::newRow("absolute") << QStringList{"/logs/a.log", "/logs/b c.log"} << QStringList{"/logs/a.log", "/logs/b c.log"};
        // A relative path would be looked up in the working folder of the receiving frame, not in
        // that of the sender. Such paths are dropped and not resolved, while the others in the
        // list are kept.
        QTest::newRow("relative") << QStringList{"a.log", "../b.log", "/c.log"} << QStringList{"/c.log"};
        // System calls end a path at a zero character, so this one would open "/a.log" and not
        // what the text says.
        QTest::newRow("nul") << QStringList{QStringLiteral("/a.log") + QChar(0) + QStringLiteral("x")} << QStringList{};
        // The path has 5001 characters, more than the 4096 bytes that Linux allows for one.
        QTest::newRow("too long") << QStringList{QLatin1Char('/') + QString(5000, QLatin1Char('a'))} << QStringList{};
        QTest::newRow("empty") << QStringList{QString()} << QStringList{};
    }
    void acceptedPaths()
    {
        QFETCH(QStringList, sent);
        QFETCH(QStringList, accepted);
        QCOMPARE(SingleInstance::acceptedPaths(sent), accepted);
    }

    void newWindowOption_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("newWindow");
        QTest::addColumn<QStringList>("left");
        QTest::newRow("files only") << QStringList{"zarv-viewer", "a.log"} << false << QStringList{"zarv-viewer", "a.log"};
        QTest::newRow("option first") << QStringList{"zarv-viewer", "--new-window", "a.log"} << true << QStringList{"zarv-viewer", "a.log"};
        QTest::newRow("option last") << QStringList{"zarv-viewer", "a.log", "--new-window"} << true << QStringList{"zarv-viewer", "a.log"};
        // The first argument is the program's name and is left alone even if it reads like the
        // option.
        QTest::newRow("program name alone") << QStringList{"--new-window"} << false << QStringList{"--new-window"};
    }
    void newWindowOption()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, newWindow);
        QFETCH(QStringList, left);
        // The call takes the option out of the list it is given, so the next check looks at the
        // changed arguments: the rest has to stay in its order.
        QCOMPARE(SingleInstance::takeNewWindowOption(arguments), newWindow);
        QCOMPARE(arguments, left);
    }

    void secondStartHandsFilesOver()
    {
        const QString name = uniqueSocketName();
        SingleInstance running(name);
        QCOMPARE(running.start(false, {}), SingleInstance::Start::Serving);
        QSignalSpy received(&running, &SingleInstance::filesReceived);

        const QStringList files{"/logs/b.log", "/logs/a.log", "relative.log", "/logs/ä ü.log"};
        SingleInstance later(name);
        // Both ends live in this thread. The files must have arrived by the time start returns, as
        // the count below is checked without running events first.
        QCOMPARE(later.start(false, files), SingleInstance::Start::HandedOver);
        QCOMPARE(received.size(), 1);
        // The order is kept, a space and letters beyond ASCII come through, and the relative path
        // is left out.
        QCOMPARE(received.first().first().toStringList(), QStringList({"/logs/b.log", "/logs/a.log", "/logs/ä ü.log"}));

        // --new-window: a frame of its own, nothing handed over.
        SingleInstance separate(name);
        QCOMPARE(separate.start(true, files), SingleInstance::Start::Alone);
        QVERIFY(!separate.isListening());
        // Lets through whatever might still be on its way, so that the count below really means
        // that nothing was sent.
        QCoreApplication::processEvents();
        QCOMPARE(received.size(), 1);
        QVERIFY(running.isListening());
    }

    void staleSocketDoesNotBlock()
    {
        const QString name = uniqueSocketName();
        QVERIFY(makeStaleSocket(name));
        SingleInstance start(name);
        // The socket file exists but nobody answers behind it, so the start must take the name
        // over and serve there itself.
        QCOMPARE(start.start(false, {"/logs/a.log"}), SingleInstance::Start::Serving);
        QVERIFY(start.isListening());
    }

    // A frame that is busy does not lose its socket to the next start: that start waits, says
    // so and runs alone, and the frame is still reached by the starts after it.
    void silentFrameKeepsItsSocket()
    {
        const QString name = uniqueSocketName();
        // The system accepts connections for a listening server, but this one sends no answer,
        // which is how a busy frame looks from outside.
        QLocalServer silent;
        QVERIFY(silent.listen(name));
        SingleInstance start(name);
        // Shortens the wait for the answer that will not come, and with it the test.
        start.setTimeout(50);
        QCOMPARE(start.start(false, {"/logs/a.log"}), SingleInstance::Start::Alone);
        QVERIFY(!start.isListening());
        QVERIFY(!start.notice().isEmpty());
        // Unlike the stale socket, this file must stay, because its owner is still listening.
        QVERIFY(QFileInfo::exists(name));
        // Clears away the connection left by the start above. Otherwise waitForNewConnection at
        // the end would be true at once, without a new one.
        while (silent.hasPendingConnections())
            delete silent.nextPendingConnection();
        QLocalSocket later;
        later.connectToServer(name);
        QVERIFY(later.waitForConnected(10000));
        QVERIFY(silent.waitForNewConnection(10000));
    }

    // The socket lies in the user's runtime folder when that is closed to everyone else, else
    // in a folder of the user's own that is made so; never in the shared temporary folder.
    void socketLiesInAPrivateFolder_data()
    {
        QTest::addColumn<int>("runtimeMode");  // -1: no runtime folder
        QTest::addColumn<bool>("inRuntime");
        // With these permissions the folder is the user's alone and may be used. The next row lets
        // others read and enter it, which has to be enough to turn it down.
        QTest::newRow("runtime folder") << 0700 << true;
        QTest::newRow("runtime folder open to others") << 0755 << false;
        QTest::newRow("no runtime folder") << -1 << false;
    }
    void socketLiesInAPrivateFolder()
    {
        QFETCH(int, runtimeMode);
        QFETCH(bool, inRuntime);
        QTemporaryDir runtime, cache;
        // Both variables belong to the whole process, so their values are kept to be put back.
        const QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR"), savedCache = qgetenv("XDG_CACHE_HOME");
        if (runtimeMode >= 0) {
            // Checked before the environment is changed: a failure here leaves the test with
            // nothing to undo.
            QVERIFY(::chmod(QFile::encodeName(runtime.path()).constData(), mode_t(runtimeMode)) == 0);
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
        } else {
            qunsetenv("XDG_RUNTIME_DIR");
        }
        // Points the fallback at a temporary folder, so the user's own cache is not touched.
        qputenv("XDG_CACHE_HOME", QFile::encodeName(cache.path()));
        const QString name = SingleInstance::socketName();
        const QString folder = QFileInfo(name).absolutePath();
        // Put back before the first check on the result, because a failed check returns at once
        // and would leave the changed values to later tests.
        qputenv("XDG_RUNTIME_DIR", savedRuntime);
        qputenv("XDG_CACHE_HOME", savedCache);

        QVERIFY2(QDir::isAbsolutePath(name), qPrintable(name));
        QCOMPARE(folder == runtime.path(), inRuntime);
        // The slash asks for a folder below the cache folder, not for the cache folder itself.
        if (!inRuntime)
            QVERIFY2(folder.startsWith(cache.path() + QLatin1Char('/')), qPrintable(folder));
        // lstat does not follow links, so a link that leads to a folder would fail the check for a
        // directory.
        struct stat st {};
        QVERIFY(::lstat(QFile::encodeName(folder).constData(), &st) == 0);
        QVERIFY(S_ISDIR(st.st_mode));
        QCOMPARE(st.st_uid, ::geteuid());
        // The mask leaves the permission bits for the user, the group and others. They must be
        // exactly 0700, whatever the umask of the process is.
        QCOMPARE(int(st.st_mode & 0777), 0700);

        // The frame serves there, and the next start finds it.
        SingleInstance running(name);
        QCOMPARE(running.start(false, {}), SingleInstance::Start::Serving);
        SingleInstance later(name);
        // A true result means that the running instance was reached under the same name.
        QVERIFY(later.handOver({"/logs/a.log"}));
    }

    // Files handed over while a modal box is up wait until it is gone: opened behind it, they
    // would change what the box was about.
    void frameOpensHandedFiles_data()
    {
        QTest::addColumn<bool>("boxUp");
        QTest::newRow("nothing up") << false;
        QTest::newRow("modal box up") << true;
    }
    void frameOpensHandedFiles()
    {
        QFETCH(bool, boxUp);
        QTemporaryDir dir;
        const QString a = dir.filePath(QStringLiteral("a.log"));
        QVERIFY(writeBytes(a, "x\r\n"));
        const QString name = uniqueSocketName();
        MainWindow *frame = startFrame();
        SingleInstance running(name);
        QVERIFY(running.listen());
        frame->connectInstance(&running);
        QDialog *box = nullptr;
        if (boxUp) {
            box = new QDialog(frame);
            box->setWindowModality(Qt::ApplicationModal);
            // Shown and not executed: exec would run an event loop of its own and not return until
            // the box is closed.
            box->show();
            QCOMPARE(QApplication::activeModalWidget(), box);
        }
        QSignalSpy received(&running, &SingleInstance::filesReceived);
        SingleInstance later(name);
        QVERIFY(later.handOver({a}));
        // A fixed number of rounds, because with the box up the frame gives no sign to wait for.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        // The files reach the instance in both rows, so when they stay closed in the second one,
        // it is the frame that holds them back.
        QCOMPARE(received.size(), 1);
        if (boxUp) {
            QCOMPARE(openPaths(frame), QStringList());
            // With the box gone, the frame must open the files it held back without being asked
            // again.
            delete box;
        }
        waitOpened(frame);
        QCOMPARE(openPaths(frame), QStringList({a}));
        delete frame;
    }

    // Files of other starts that cannot be opened make one note, not one box each.
    void failedHandOversMakeOneNote()
    {
        QTemporaryDir dir;
        const QString name = uniqueSocketName();
        MainWindow *frame = startFrame();
        SingleInstance running(name);
        QVERIFY(running.listen());
        frame->connectInstance(&running);
        ErrorBoxRecorder boxes;
        QStringList missing;
        for (int i = 0; i < 5; ++i) {
            missing.append(dir.filePath(QStringLiteral("gone%1.log").arg(i)));
            // A separate, short-lived instance for each file stands for five starts one after the
            // other. Handing over succeeds even though the file does not exist, since opening it
            // is left to the frame.
            QVERIFY(SingleInstance(name).handOver({missing.last()}));
        }
        waitOpened(frame);
        QCOMPARE(boxes.texts, QStringList());
        QCOMPARE(openPaths(frame), QStringList());
        const QString note = frame->note();
        QVERIFY2(note.startsWith(QStringLiteral("5 logs could not be opened: ")), qPrintable(note));
        // Five files with "2 more" leave three named ones, and the last file handed over has to be
        // among them.
        QVERIFY2(note.contains(missing[4]) && note.contains(QStringLiteral("(and 2 more)")), qPrintable(note));
        delete frame;
    }
};

// The program has two modes: with the start option alone it acts as the child of
// unusableSettingsFile, otherwise it runs the tests on settings of their own.
int main(int argc, char *argv[])
{
    if (argc == 2 && qstrcmp(argv[1], StartOnce) == 0) {
        // A start that reads a device for ever ends here instead of taking the machine's memory.
        // AddressSanitizer reserves far more address space than that for itself and caps its heap
        // on its own.
#ifndef __SANITIZE_ADDRESS__
        const rlimit memory{rlim_t(4) << 30, rlim_t(4) << 30};
        ::setrlimit(RLIMIT_AS, &memory);
#endif
        QApplication app(argc, argv);
        // The same names as in the test mode below; the child finds the prepared settings file
        // only if they match the path built in unusableSettingsFile.
        QCoreApplication::setOrganizationName(QStringLiteral("zarv"));
        QCoreApplication::setApplicationName(QStringLiteral("zarv-viewer"));
        MainWindow *frame = startFrame();
        // Copied before endFrame, which destroys the frame that holds the note.
        const QByteArray note = frame->note().toUtf8();
        endFrame(frame);
        // An incomplete write gives exit code 1, which the parent tells apart from a note that
        // lacks the expected words.
        return std::fwrite(note.constData(), 1, size_t(note.size()), stdout) == size_t(note.size()) ? 0 : 1;
    }
    // Never the user's own settings.
    QTemporaryDir config;
    // Set before QApplication and before the first QSettings, so that no settings path can be
    // formed from the user's own folder.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("zarv"));
    QCoreApplication::setApplicationName(QStringLiteral("zarv-viewer"));
    TestSession test;
    // The result is the number of failed tests, so the exit code is 0 only if none failed.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_session.moc"
