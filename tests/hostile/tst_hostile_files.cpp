// Files that are not what a log viewer expects: folders, pipes and sockets under a log's name,
// unreadable and vanished files, empty, huge, sparse and binary files, and a file that grows
// while it is read. Each goes through the open sequence of a real main frame.

#include "tests/support/LinesText.h"
#include "tests/support/FileFixtures.h"

#include "ui/reports/ReportWindow.h"
#include "ui/frame/Application.h"
#include "ui/frame/FileList.h"
#include "text/Errors.h"
#include "tests/support/ImageLoad.h"
#include "tests/support/FramePeek.h"
#include "ui/frame/FileCommands.h"
#include "ui/frame/ReportCommands.h"
#include "ui/frame/FolderBrowser.h"
#include "ui/frame/Session.h"
#include "ui/common/LocalPath.h"
#include "ui/common/ErrorBox.h"
#include "analysis/ReportKind.h"

#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSettings>
#include <QScrollBar>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {

QString openError(const QString &path)
{
    return QStringLiteral("Datei %1 kann nicht geöffnet werden").arg(path);
}

bool makeSocket(const QString &path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    if (std::size_t(name.size()) >= sizeof addr.sun_path) {
        ::close(fd);
        return false;
    }
    std::memcpy(addr.sun_path, name.constData(), std::size_t(name.size()));
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0;
    // Listening, so that a reader that did connect would wait for ever: the open must not try.
    const bool listening = bound && ::listen(fd, 1) == 0;
    if (!listening)
        ::close(fd);
    return listening;
}

// A file of the given size that holds no data blocks: every byte reads as zero.
bool makeSparse(const QString &path, qint64 size)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.resize(size);
}

// MemAvailable of /proc/meminfo, in bytes (0 when unknown).
qint64 availableMemory()
{
    QFile info(QStringLiteral("/proc/meminfo"));
    if (!info.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : info.readAll().split('\n'))
        if (line.startsWith("MemAvailable:"))
            return line.mid(13).trimmed().split(' ').first().toLongLong() * 1024;
    return 0;
}

// Writes count copies of piece, in large blocks.
bool writeRepeated(const QString &path, const QByteArray &piece, qint64 count)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const qint64 perBlock = std::max<qint64>(1, (1 << 20) / piece.size());
    const QByteArray block = piece.repeated(int(perBlock));
    qint64 left = count;
    for (; left >= perBlock; left -= perBlock)
        if (file.write(block) != block.size())
            return false;
    const QByteArray rest = piece.repeated(int(left));
    return file.write(rest) == rest.size();
}

} // namespace

class TestHostileFiles : public QObject {
    Q_OBJECT
    FrameFixture f;
    QStringList information;
    QStringList errorBoxes;

    // Scrolls the view all the way right and paints it there.
    void scrollToTheRightEnd(LogTextView *view)
    {
        QScrollBar *bar = view->horizontalScrollBar();
        bar->triggerAction(QAbstractSlider::SliderToMaximum);
        f.idle();
        bar->triggerAction(QAbstractSlider::SliderToMaximum);
        QVERIFY(view->horizontalOffset() > 0);
        QCOMPARE(view->horizontalOffset(), view->contentWidth() - view->viewport()->width());
        QVERIFY(!view->viewport()->grab().isNull());
    }

    void runBothReports()
    {
        information.clear();
        const int windows = f.main->childWindows()->count();
        f.main->reports()->extract(zarv::PlayersReport);
        f.main->reports()->extract(zarv::CheatersReport);
        f.idle();
        QCOMPARE(information, QStringList({"No players have been connected to this game ...",
                                           "No cheaters have been found ..."}));
        QCOMPARE(f.main->childWindows()->count(), windows);
    }

    // Opening path fails with its open error and leaves the one viewer of a.log as it was.
    void expectOpenErrorLeavesNothing(const QString &path)
    {
        QCOMPARE(messageOf([&] { openNow(f.main->files(), path); }), openError(path));
        f.idle();
        QCOMPARE(f.main->childWindows()->count(), 1);
        QCOMPARE(f.tabTexts(), QStringList({"a.log"}));
        QCOMPARE(f.tabs()->selectedIndex(), 0);
        QCOMPARE(f.activeViewer()->windowTitle(), QStringLiteral("a.log"));
    }

private slots:
    void initTestCase()
    {
        setInformationBox([this](const QString &text) { information << text; });
        ErrorBox::setShow([this](const QString &, const QString &text) { errorBoxes << text; });
    }
    void cleanupTestCase()
    {
        setInformationBox({});
        ErrorBox::setShow({});
    }
    void init()
    {
        f.setUp();
        information.clear();
        errorBoxes.clear();
    }
    void cleanup() { f.tearDown(); }

    // --- more logs than the process may have files open ---------------------------------

    // The logs that fit open; one message says how many did not, and the frame goes on: a
    // closed log makes room for another. At start the limit is raised as far as it goes.
    void moreLogsThanFilesMayBeOpen()
    {
        rlimit saved{};
        QVERIFY(::getrlimit(RLIMIT_NOFILE, &saved) == 0);
        const auto restore = qScopeGuard([&] { ::setrlimit(RLIMIT_NOFILE, &saved); });
        rlimit low = saved;
        low.rlim_cur = 256;
        QVERIFY(::setrlimit(RLIMIT_NOFILE, &low) == 0);
        ZarvApplication::raiseFileLimit();
        rlimit raised{};
        QVERIFY(::getrlimit(RLIMIT_NOFILE, &raised) == 0);
        QCOMPARE(raised.rlim_cur, saved.rlim_max);

        // Room for about 20 logs besides what is open now and the frame's reserve.
        const int lowestFree = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        QVERIFY(lowestFree >= 0);
        ::close(lowestFree);
        low.rlim_cur = rlim_t(lowestFree) + 64 + 20;
        QVERIFY(::setrlimit(RLIMIT_NOFILE, &low) == 0);
        QStringList paths;
        for (int i = 0; i < 120; ++i) {
            paths << f.path(QStringLiteral("log%1.log").arg(i));
            QVERIFY(writeBytes(paths.last(), "a line\r\n"));
        }
        f.main->files()->openFiles(paths);
        f.waitOpened();

        const int opened = f.main->childWindows()->count();
        QVERIFY(opened > 0 && opened < paths.size());
        QCOMPARE(errorBoxes, QStringList({QStringLiteral("Too many files are open: %1 logs were not opened. "
                                                         "Close some logs first.")
                                              .arg(paths.size() - opened)}));
        QCOMPARE(f.activeViewer()->filePath(), paths[opened - 1]);
        f.main->files()->closeActive();
        f.idle();
        openNow(f.main->files(), paths[opened]);
        f.idle();
        QCOMPARE(f.main->childWindows()->count(), opened);
        QCOMPARE(f.activeViewer()->filePath(), paths[opened]);
        QVERIFY(!f.main->grab().isNull());
    }

    // --- things that are not regular files -----------------------------------------------

    void notARegularFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("folder") << "folder";
        QTest::newRow("fifo without a writer") << "fifo";
        QTest::newRow("unix socket") << "socket";
        QTest::newRow("link to /dev/zero") << "zero";
        QTest::newRow("dangling link") << "dangling";
    }
    void notARegularFile()
    {
        QFETCH(QString, kind);
        QVERIFY(f.open("a.log"));
        const QString path = f.path("x.log");
        const QByteArray native = QFile::encodeName(path);
        if (kind == "folder")
            QVERIFY(QDir().mkpath(path));
        else if (kind == "fifo")
            QVERIFY(::mkfifo(native.constData(), 0644) == 0);
        else if (kind == "socket")
            QVERIFY(makeSocket(path));
        else if (kind == "zero")
            QVERIFY(QFile::link("/dev/zero", path));
        else
            QVERIFY(QFile::link(f.path("nowhere.log"), path));
        // A blocking open or an endless read would hang here, and CTest's timeout would tell.
        expectOpenErrorLeavesNothing(path);
    }

    void fifoWithAWriterIsNotRead()
    {
        QVERIFY(f.open("a.log"));
        const QString path = f.path("x.log");
        QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0644) == 0);
        // A writer that keeps the pipe open and never writes: a reader would wait for ever.
        const int writer = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NONBLOCK);
        QVERIFY(writer >= 0);
        expectOpenErrorLeavesNothing(path);
        ::close(writer);
    }

    // The settings keep text as UTF-8: a log whose name is not UTF-8 comes back from the
    // session by its own bytes, and a saved name does not come back as another file's.
    void sessionKeepsANameThatIsNotUtf8()
    {
        const QByteArray folder = QFile::encodeName(f.dir->path());
        const QByteArray name = "lat\xe4in.log";
        const auto removeNames = qScopeGuard([&folder] { namesIn(folder, true); });
        QVERIFY(writeNamed(folder + '/' + name, "own\r\n"));
        QVERIFY(writeNamed(folder + "/lat\xef\xbf\xbdin.log", "other\r\n"));
        openNow(f.main->files(), pathFromLocal(std::string_view(folder + '/' + name)));

        QTemporaryDir saved, copy;
        QCoreApplication::setOrganizationName(QStringLiteral("zarv"));
        QCoreApplication::setApplicationName(QStringLiteral("zarv-viewer"));
        const auto restore = qScopeGuard([] {
            QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                               QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
        });
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, saved.path());
        Session::save(f.main);
        // Read from a copy of the file: QSettings would answer the one it wrote from memory.
        const QString file = QStringLiteral("/zarv/zarv-viewer.conf");
        QVERIFY(QDir(copy.path()).mkdir(QStringLiteral("zarv")));
        QVERIFY(QFile::copy(saved.path() + file, copy.path() + file));
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, copy.path());
        const QList<Session::OpenLog> logs = Session::savedLogs();
        QCOMPARE(logs.size(), 1);
        QCOMPARE(QByteArray::fromStdString(localPath(logs.first().path)), folder + '/' + name);
    }

    void unreadableFile()
    {
        QVERIFY(f.open("a.log"));
        const QString path = f.path("secret.log");
        QVERIFY(writeBytes(path, "hidden\r\n"));
        QVERIFY(QFile::setPermissions(path, QFileDevice::WriteOwner));
        // Root reads every file: look at it as an ordinary user does, and come back after.
        const bool root = ::geteuid() == 0;
        if (root) {
            QVERIFY(QFile::setPermissions(f.dir->path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                               | QFileDevice::ExeOwner | QFileDevice::ReadOther
                                                               | QFileDevice::ExeOther));
            if (::seteuid(65534) != 0)
                QSKIP("Running as root without the right to become another user: root reads every file.");
        }
        const QString message = messageOf([&] { openNow(f.main->files(), path); });
        if (root)
            QVERIFY(::seteuid(0) == 0);
        QCOMPARE(message, openError(path));
        f.idle();
        QCOMPARE(f.main->childWindows()->count(), 1);
        QCOMPARE(f.tabTexts(), QStringList({"a.log"}));
        QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        QCOMPARE(readBytes(path), QByteArray("hidden\r\n"));
    }

    void fileDeletedBetweenListingAndDoubleClick()
    {
        QVERIFY(writeBytes(f.path("a.log"), "a\r\n"));
        QVERIFY(writeBytes(f.path("b.log"), "b\r\n"));
        auto *list = qobject_cast<FileList *>(FramePeek::child<FileList>(*f.main, "fileList"));
        QVERIFY(list);
        list->changeDirectory(f.dir->path());
        QCOMPARE(list->items(), QStringList({"a.log", "b.log"}));
        QVERIFY(QFile::remove(f.path("b.log")));

        const QPoint row = list->visualRect(list->model()->index(1, 0)).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, row);
        QTRY_COMPARE(errorBoxes, QStringList({openError(f.path("b.log")) + "."}));
        QCOMPARE(f.main->childWindows()->count(), 0);
        QCOMPARE(f.tabs()->count(), 0);
        // The list is not read again behind the user's back.
        QCOMPARE(list->items(), QStringList({"a.log", "b.log"}));
        QCOMPARE(list->itemIndex(), 1);
    }

    // A file that says it is bigger than what it gives: sysfs files report a size of a page
    // and give a few bytes.
    void fileGivingFewerBytesThanItsSize()
    {
        const QString path = QStringLiteral("/sys/devices/system/cpu/online");
        const QFileInfo info(path);
        if (!info.isReadable() || info.size() <= 64)
            QSKIP("No sysfs file that reports more bytes than it gives on this system.");
        QVERIFY(f.open("a.log"));
        QCOMPARE(messageOf([&] { openNow(f.main->files(), path); }), QStringLiteral("Stream-Lesefehler"));
        f.idle();
        QCOMPARE(f.main->childWindows()->count(), 1);
        QCOMPARE(f.tabTexts(), QStringList({"a.log"}));
    }

    // A name whose bytes are not UTF-8 is shown with a stand-in character, and the double-click
    // opens the file by its own bytes.
    void nameThatIsNotUtf8()
    {
        const QByteArray folder = QFile::encodeName(f.dir->path());
        const auto removeNames = qScopeGuard([&folder] { namesIn(folder, true); });
        QVERIFY(writeNamed(folder + "/bad\xff.log", "x\r\n"));
        auto *list = qobject_cast<FileList *>(FramePeek::child<FileList>(*f.main, "fileList"));
        QVERIFY(list);
        list->changeDirectory(f.dir->path());
        QCOMPARE(list->items().size(), 1);
        QCOMPARE(list->model()->index(0, 0).data().toString(), QStringLiteral("bad\uFFFD.log"));
        list->setItemIndex(0);
        ErrorBoxRecorder boxes;
        FramePeek::folderBrowser(*f.main)->openSelectedListFile();
        QTRY_COMPARE(f.tabTexts(), QStringList({QStringLiteral("bad\uFFFD.log")}));
        QCOMPARE(boxes.texts, QStringList());
        QCOMPARE(textOf(f.activeViewer()->textView()->lines()), std::string("x\r\n"));
        QCOMPARE(list->items().size(), 1);
    }

    // --- unusual contents ----------------------------------------------------------------

    void emptyFile()
    {
        LogViewer *viewer = f.open("empty.log", QByteArray());
        QVERIFY(viewer);
        QCOMPARE(f.tabTexts(), QStringList({"empty.log"}));
        QCOMPARE(viewer->textView()->lines().count(), 0);
        QCOMPARE(viewer->caretReadOut(), QString());
        QVERIFY(!viewer->textView()->viewport()->grab().isNull());
        runBothReports();
    }

    void oneLineOf100MB()
    {
        constexpr qint64 Size = 100 << 20;
        QVERIFY(writeRepeated(f.path("long.log"), "0123456789abcdef", Size / 16));
        LogViewer *viewer = f.open("long.log");
        QVERIFY(viewer);
        const zarv::LogLines &lines = viewer->textView()->lines();
        QCOMPARE(lines.count(), 1);
        QCOMPARE(std::size_t(lines.size()), std::size_t(Size));
        QCOMPARE(lines.line(0).size(), zarv::LogLines::LineCut);
        scrollToTheRightEnd(viewer->textView());
        QTest::keyClick(viewer->textView(), Qt::Key_End);
        QCOMPARE(viewer->textView()->caretPos(), quint64(Size));
        QCOMPARE(viewer->caretReadOut(), QStringLiteral("     0:%1").arg(Size));
        runBothReports();
    }

    void tenMillionEmptyLines()
    {
        constexpr qint64 Lines = 10'000'000;
        QVERIFY(writeRepeated(f.path("empty-lines.log"), "\r\n", Lines));
        LogViewer *viewer = f.open("empty-lines.log");
        QVERIFY(viewer);
        LogTextView *view = viewer->textView();
        QCOMPARE(view->lines().count(), Lines);
        QCOMPARE(std::size_t(view->lines().size()), std::size_t(2 * Lines));
        QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
        f.idle();
        // The caret stands after the last break, on the empty piece below the last line.
        QCOMPARE(view->caretPos(), quint64(2 * Lines));
        QCOMPARE(viewer->caretReadOut(), QStringLiteral("%1:   0").arg(Lines));
        QVERIFY(view->firstVisibleLine() > Lines - view->visibleLineCount());
        QVERIFY(view->firstVisibleLine() <= Lines);
        QVERIFY(!view->viewport()->grab().isNull());
        QTest::keyClick(view, Qt::Key_Home, Qt::ControlModifier);
        QCOMPARE(view->caretPos(), quint64(0));
        QCOMPARE(view->firstVisibleLine(), 0);
        runBothReports();
    }

    void randomBinaryData_data()
    {
        QTest::addColumn<quint32>("seed");
        QTest::addColumn<bool>("wide");   // a zero fourth byte: taken for 16-bit text
        QTest::newRow("8-bit") << 1u << false;
        QTest::newRow("16-bit") << 2u << true;
        QTest::newRow("another 8-bit") << 3u << false;
    }
    void randomBinaryData()
    {
        QFETCH(quint32, seed);
        QFETCH(bool, wide);
        QByteArray bytes(4 << 20, Qt::Uninitialized);
        QRandomGenerator random(seed);
        random.fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
        bytes[3] = wide ? '\0' : 'x';
        LogViewer *viewer = f.open("noise.log", bytes);
        QVERIFY(viewer);
        const zarv::LogLines &lines = viewer->textView()->lines();
        QVERIFY(lines.count() > 0);
        QCOMPARE(std::size_t(lines.size()) >= std::size_t(bytes.size() / (wide ? 2 : 1)), true);
        QVERIFY(!viewer->textView()->viewport()->grab().isNull());
        QTest::keyClick(viewer->textView(), Qt::Key_End, Qt::ControlModifier);
        QVERIFY(!viewer->textView()->viewport()->grab().isNull());
        scrollToTheRightEnd(viewer->textView());
        runBothReports();
        QCOMPARE(readBytes(f.path("noise.log")), bytes);
    }

    // A 16-bit sniff on 3 GB of zero bytes: one line of 1.5 GB, every character a NUL mark.
    void bigSparseZeroFile3GB()
    {
        // Tens of seconds here: 3 GB of the file's (zero) pages pass through the page cache,
        // at open and again when the view walks the long line.
        if (qEnvironmentVariable("ZARV_BIG_TESTS") == QLatin1String("0"))
            QSKIP("ZARV_BIG_TESTS=0: the 3 GB file is left out.");
        if (availableMemory() < (qint64(8) << 30))
            QSKIP("Needs 8 GB of available memory (3 GB image, 3 GB page cache, headroom).");
        constexpr qint64 Size = qint64(3) << 30;
        QVERIFY(makeSparse(f.path("zeros.log"), Size));
        LogViewer *viewer = f.open("zeros.log");
        QVERIFY(viewer);
        LogTextView *view = viewer->textView();
        const zarv::LogLines &lines = view->lines();
        QCOMPARE(lines.count(), 1);
        QCOMPARE(std::size_t(lines.size()), std::size_t(Size / 2));
        char last = 'x';
        QCOMPARE(lines.read(lines.size() - 1, &last, 1), std::size_t(1));
        QCOMPARE(last, '\0');
        QCOMPARE(lines.line(0), std::string_view(std::string(zarv::LogLines::LineCut, '\0')));
        // Wider than any int: the scroll bar runs scaled, the view keeps exact positions.
        QVERIFY(view->contentWidth() > std::numeric_limits<int>::max());
        scrollToTheRightEnd(view);
        QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(view->caretPos(), quint64(Size / 2));
        QCOMPARE(viewer->caretReadOut(), QStringLiteral("     0:%1").arg(Size / 2));
        QVERIFY(view->horizontalOffset() > 0);
        runBothReports();
    }

    void fileGrowingWhileRead()
    {
        constexpr qint64 Start = 64 << 20;
        const QString path = f.path("growing.log");
        QVERIFY(writeRepeated(path, "line of a log\r\n", Start / 16));

        std::atomic<bool> stop{false};
        std::atomic<qint64> appended{0};
        std::atomic<bool> ended{false};
        std::thread writer([&] {
            const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND);
            if (fd < 0) {
                ended = true;
                return;
            }
            const std::string chunk(1 << 20, 'g');
            // Bounded, so that a read that followed the growth would still end.
            while (!stop && appended < (qint64(512) << 20)) {
                if (::write(fd, chunk.data(), chunk.size()) > 0)
                    appended += qint64(chunk.size());
                else
                    break;
            }
            ::close(fd);
            ended = true;
        });
        // Read once the file is already growing.
        while (appended < (qint64(4) << 20) && !ended)
            std::this_thread::yield();
        const bool growing = appended > 0;
        const qint64 atOpen = QFileInfo(path).size();
        std::unique_ptr<zarv::FileImage> image;
        const QString message = messageOf([&] { image = zarv::readFileImage(QFile::encodeName(path).toStdString()); });
        const QString openMessage = messageOf([&] { openNow(f.main->files(), path); });
        stop = true;
        writer.join();

        QVERIFY(growing);
        QCOMPARE(message, QString());
        QVERIFY(image);
        QVERIFY(image->size() >= std::size_t(atOpen));
        // The file only grew: what was read is the start of what is there now.
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(QByteArray::fromRawData(image->data(), qsizetype(image->size())) == file.read(qint64(image->size())));
        QCOMPARE(openMessage, QString());
        f.idle();
        LogViewer *viewer = f.activeViewer();
        QVERIFY(viewer);
        QCOMPARE(viewer->windowTitle(), QStringLiteral("growing.log"));
        QVERIFY(std::size_t(viewer->textView()->lines().size()) >= std::size_t(atOpen));
        QVERIFY(viewer->textView()->lines().count() >= Start / 16);
    }
};

int main(int argc, char **argv)
{
    ZarvApplication app(argc, argv);
    TestHostileFiles test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_hostile_files.moc"
