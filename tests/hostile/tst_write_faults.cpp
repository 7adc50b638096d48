// Save and Save As when the disk says no: a folder that vanished, a parent that is a file,
// a read-only file system and a full one. The old file keeps its bytes, the viewer its name.
// And a folder that takes no new file, as an ordinary user meets it: its files are saved in place.
//
// The read-only and full file systems are small tmpfs mounts in a mount namespace of this
// process alone (as root), so nothing is left mounted when the test ends, however it ends.

#include "tests/support/LinesText.h"
#include "tests/support/FileFixtures.h"
#include "tests/support/SaveSources.h"

#include "ui/frame/Application.h"
#include "text/Errors.h"
#include "text/LogLines.h"
#include "ui/frame/FileCommands.h"

#include <csignal>
#include <cstring>
#include <optional>

#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

bool privateMounts = false;

QString createError(const QString &path)
{
    return QStringLiteral("Datei %1 kann nicht erstellt werden").arg(path);
}

QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// A tmpfs of the given size on folder (created), for this process only.
bool mountTmpfs(const QString &folder, const QByteArray &size)
{
    if (!QDir().mkpath(folder))
        return false;
    const QByteArray options = "size=" + size;
    return ::mount("zarv-test", QFile::encodeName(folder).constData(), "tmpfs", 0, options.constData()) == 0;
}

// A ramfs on folder (created), for this process only: a file system that reserves no room
// ahead (fallocate is not supported) and has no size limit.
bool mountRamfs(const QString &folder)
{
    return QDir().mkpath(folder)
           && ::mount("zarv-test", QFile::encodeName(folder).constData(), "ramfs", 0, nullptr) == 0;
}

// The limit on the size of a file this process writes, for as long as it lives.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        handler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = saved_;
        small.rlim_cur = bytes;
        set_ = ::setrlimit(RLIMIT_FSIZE, &small) == 0;
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, handler_);
    }
    bool set() const { return set_; }

private:
    rlimit saved_{};
    void (*handler_)(int) = nullptr;
    bool set_ = false;
};

QString roomError(const QString &path, int error)
{
    return QStringLiteral("The file %1 was not saved and is as it was: %2")
        .arg(path, QString::fromLocal8Bit(std::strerror(error)));
}

QByteArray numberedLines(int bytes, const char *lineBreak = "\n")
{
    QByteArray text;
    for (int i = 0; text.size() < bytes; ++i)
        text += "line " + QByteArray::number(i) + lineBreak;
    return text;
}

bool remountReadOnly(const QString &folder)
{
    return ::mount(nullptr, QFile::encodeName(folder).constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}

// Fills the file system that holds folder until no byte more fits.
void fill(const QString &folder)
{
    QFile filler(folder + "/filler");
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return;
    const QByteArray block(4096, 'f');
    while (filler.write(block) == block.size()) {
    }
    for (const QByteArray one(1, 'f'); filler.write(one) == 1;) {
    }
}

// Runs the code in a child process as the ordinary user nobody and gives what it returned;
// nothing when the child could not become that user.
std::optional<QString> asOrdinaryUser(const std::function<QString()> &code)
{
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return std::nullopt;
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeFds[0]);
        QByteArray answer = "\x01";
        if (::setgroups(0, nullptr) == 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0)
            answer = code().toUtf8();
        (void)!::write(pipeFds[1], answer.constData(), size_t(answer.size()));
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    QByteArray answer;
    char buffer[4096];
    for (ssize_t n; child > 0 && (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        answer.append(buffer, n);
    ::close(pipeFds[0]);
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || answer == "\x01")
        return std::nullopt;
    return QString::fromUtf8(answer);
}

} // namespace

class TestWriteFaults : public QObject {
    Q_OBJECT
    FrameFixture f;
    QStringList mounted;

    void needMounts()
    {
        if (!privateMounts)
            QSKIP("Needs a mount namespace of its own (root): the test mounts small tmpfs file systems.");
    }
    QString tmpfs(const QString &name, const QByteArray &size)
    {
        const QString folder = f.path(name);
        if (!mountTmpfs(folder, size))
            return QString();
        mounted << folder;
        return folder;
    }

private slots:
    void init() { f.setUp(); }
    void cleanup()
    {
        for (const QString &folder : std::as_const(mounted))
            ::umount2(QFile::encodeName(folder).constData(), MNT_DETACH);
        mounted.clear();
        f.tearDown();
    }

    // The target cannot be created: the message names it, nothing on disk or in the
    // viewer changes.
    void cannotCreate_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("saveAs");
        QTest::newRow("Save, own folder vanished") << "vanished" << false;
        QTest::newRow("Save As, own folder vanished") << "vanished" << true;
        QTest::newRow("Save As, parent is a file") << "parent file" << true;
        QTest::newRow("Save As, target is a folder") << "target folder" << true;
        QTest::newRow("Save As, target is a fifo") << "target fifo" << true;
        QTest::newRow("Save, read-only file system") << "read-only" << false;
        QTest::newRow("Save As, read-only file system") << "read-only" << true;
    }
    void cannotCreate()
    {
        QFETCH(QString, how);
        QFETCH(bool, saveAs);
        const QByteArray old = "old\nbytes\n";   // Save would write them with CR LF
        QString folder = f.path("logs");
        if (how == "read-only") {
            if (!privateMounts && ::geteuid() == 0)
                QSKIP("Running as root without a mount namespace of its own: permissions do not stop root.");
            if (privateMounts) {
                folder = tmpfs("logs", "1m");
                QVERIFY(!folder.isEmpty());
            }
        }
        QVERIFY(writeBytes(folder + "/server.log", old));
        QVERIFY(f.open("logs/server.log"));
        LogViewer *viewer = f.activeViewer();
        QVERIFY(viewer);
        const QString original = folder + "/server.log";

        QString target = saveAs ? folder + "/new.zlg" : original;
        if (how == "vanished") {
            QVERIFY(QDir(folder).removeRecursively());
        } else if (how == "parent file") {
            target = original + "/new.zlg";
        } else if (how == "target folder") {
            QVERIFY(QDir().mkpath(target));
        } else if (how == "target fifo") {
            QVERIFY(::mkfifo(QFile::encodeName(target).constData(), 0644) == 0);
        } else if (how == "read-only") {
            if (privateMounts)
                QVERIFY(remountReadOnly(folder));
            else
                QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        }
        const QStringList before = entries(folder);

        const QString message = messageOf([&] {
            if (saveAs)
                f.main->files()->saveAs(target);
            else
                f.main->files()->save();
        });
        if (how == "read-only" && !privateMounts)
            QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

        QCOMPARE(message, createError(target));
        QCOMPARE(entries(folder), before);
        if (how != "vanished")
            QCOMPARE(readBytes(original), old);
        QCOMPARE(viewer->filePath(), original);
        QCOMPARE(viewer->windowTitle(), QStringLiteral("server.log"));
        QCOMPARE(f.tabTexts(), QStringList({"server.log"}));
        QCOMPARE(f.main->childWindows()->count(), 1);
    }

    // The disk takes fewer bytes than the text holds: the write error, and the file that
    // was there keeps every byte (the new text goes to a side file that is dropped).
    void fullFileSystem_data()
    {
        QTest::addColumn<bool>("saveAs");
        QTest::newRow("Save") << false;
        QTest::newRow("Save As over an existing file") << true;
    }
    void fullFileSystem()
    {
        QFETCH(bool, saveAs);
        needMounts();
        const QString disk = tmpfs("disk", "1m");
        QVERIFY(!disk.isEmpty());
        // 256 KiB of LF lines: the viewer's text (CR LF) is bigger than the file.
        QByteArray text;
        for (int i = 0; text.size() < 256 * 1024; ++i)
            text += "line " + QByteArray::number(i) + '\n';
        const QByteArray old = "old bytes\r\n";
        QString original, target;
        if (saveAs) {
            original = f.path("big.log");
            target = disk + "/target.log";
            QVERIFY(writeBytes(original, text));
            QVERIFY(writeBytes(target, old));
            QVERIFY(f.open("big.log"));
        } else {
            original = target = disk + "/big.log";
            QVERIFY(writeBytes(original, text));
            QVERIFY(f.open("disk/big.log"));
        }
        LogViewer *viewer = f.activeViewer();
        QVERIFY(viewer);
        fill(disk);
        const QStringList before = entries(disk);
        const QByteArray targetBefore = readBytes(target);

        const QString message = messageOf([&] {
            if (saveAs)
                f.main->files()->saveAs(target);
            else
                f.main->files()->save();
        });

        QCOMPARE(message, QStringLiteral("Stream-Schreibfehler"));
        QCOMPARE(readBytes(target), targetBefore);
        QCOMPARE(readBytes(target), saveAs ? old : text);
        QCOMPARE(entries(disk), before);
        QCOMPARE(viewer->filePath(), original);
        QCOMPARE(f.tabTexts(), QStringList({bareFileName(original)}));

        // With room again the same command succeeds.
        QVERIFY(QFile::remove(disk + "/filler"));
        if (saveAs)
            f.main->files()->saveAs(target);
        else
            f.main->files()->save();
        QCOMPARE(readBytes(target), QByteArray::fromStdString(textOf(viewer->textView()->lines())));
        QCOMPARE(viewer->filePath(), target);
    }

    // What a Save keeps of the file it replaces: a symbolic link stays a link (the file it
    // points to gets the text), and the owner, group and permissions stay the file's.
    void saveKeepsLinkOwnerAndPermissions()
    {
        QVERIFY(writeBytes(f.path("real/server.log"), "a\nb\n"));
        QVERIFY(QFile::link(f.path("real/server.log"), f.path("server.log")));
        const QByteArray real = QFile::encodeName(f.path("real/server.log"));
        QVERIFY(::chmod(real.constData(), 0640) == 0);
        const bool root = ::geteuid() == 0;
        if (root)
            QVERIFY(::chown(real.constData(), 65534, 65534) == 0);
        struct stat before {};
        QVERIFY(::stat(real.constData(), &before) == 0);
        QVERIFY(f.open("server.log"));
        f.main->files()->save();
        QVERIFY(QFileInfo(f.path("server.log")).isSymLink());
        QCOMPARE(readBytes(f.path("real/server.log")), QByteArray("a\r\nb\r\n"));
        struct stat after {};
        QVERIFY(::stat(real.constData(), &after) == 0);
        QCOMPARE(after.st_mode, before.st_mode);
        QCOMPARE(after.st_uid, before.st_uid);
        QCOMPARE(after.st_gid, before.st_gid);
    }

    // A folder of root's where nobody may make a new file, holding a file that everybody
    // may write: an ordinary user's Save writes that file in place (no new file can be put
    // beside it), still refusing a read-only file and a file that grew since it was read.
    void saveInAFolderThatTakesNoNewFiles_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("grows");
        QTest::addColumn<QString>("expected");
        const QString path = "%1/locked/server.log";
        QTest::newRow("writable file") << 0666 << false << QString();
        QTest::newRow("read-only file") << 0444 << false << createError(path);
        QTest::newRow("writable file that grew")
            << 0666 << true
            << QStringLiteral("The file %1 changed on disk since it was opened and was not saved").arg(path);
    }
    void saveInAFolderThatTakesNoNewFiles()
    {
        QFETCH(int, mode);
        QFETCH(bool, grows);
        QFETCH(QString, expected);
        if (::geteuid() != 0)
            QSKIP("Needs root: the folder belongs to root and the save runs as another user.");
        const QString folder = f.path("locked");
        const QString file = folder + "/server.log";
        expected = expected.arg(f.dir->path());
        QVERIFY(writeBytes(file, "old\nbytes\n"));
        QVERIFY(f.open("locked/server.log"));
        QByteArray onDisk = readBytes(file);
        if (grows) {
            QFile log(file);
            QVERIFY(log.open(QIODevice::Append) && log.write("more\n") == 5);
            onDisk += "more\n";
        }
        QVERIFY(::chmod(QFile::encodeName(file).constData(), mode_t(mode)) == 0);
        QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0555) == 0);
        QVERIFY(::chmod(QFile::encodeName(f.dir->path()).constData(), 0755) == 0);
        struct stat before {};
        QVERIFY(::stat(QFile::encodeName(file).constData(), &before) == 0);

        // Twice: after the first save the file written is the viewer's own.
        const std::optional<QString> message = asOrdinaryUser([&] {
            const QString first = messageOf([&] { f.main->files()->save(); });
            return first.isEmpty() ? messageOf([&] { f.main->files()->save(); }) : first;
        });
        ::chmod(QFile::encodeName(folder).constData(), 0755);
        if (!message)
            QSKIP("Cannot become the ordinary user nobody here.");

        QCOMPARE(*message, expected);
        QCOMPARE(readBytes(file), expected.isEmpty() ? QByteArray("old\r\nbytes\r\n") : onDisk);
        // The viewer reads the file it wrote over as what it now is: the same text.
        QCOMPARE(textOf(f.activeViewer()->textView()->lines()), std::string("old\r\nbytes\r\n"));
        QCOMPARE(entries(folder), QStringList({"server.log"}));
        struct stat after {};
        QVERIFY(::stat(QFile::encodeName(file).constData(), &after) == 0);
        QCOMPARE(after.st_ino, before.st_ino);
        QCOMPARE(after.st_uid, before.st_uid);
    }

    // Written in place, the file may be the one the text is read from, and the text is
    // longer than the file: all of it is read before the file is cut. A text that comes
    // up short is refused with the file untouched.
    void saveInPlaceReadsTheTextBeforeCuttingTheFile_data()
    {
        QTest::addColumn<bool>("logLines");  // the text of the file's log lines, else a reader of it
        QTest::addColumn<qint64>("limit");   // bytes the reader gives, -1 all
        QTest::addColumn<bool>("ownFile");   // the identity read at open is checked
        QTest::addColumn<QString>("expected");
        const QString changed =
            QStringLiteral("The file %1/locked/server.log changed on disk since it was opened and was not saved");
        QTest::newRow("its own log lines") << true << qint64(-1) << true << QString();
        QTest::newRow("its own file") << false << qint64(-1) << true << QString();
        QTest::newRow("the same file under another name") << false << qint64(-1) << false << QString();
        QTest::newRow("read short") << false << qint64(7) << true << changed;
        QTest::newRow("read short, by another name") << false << qint64(7) << false << changed;
    }
    void saveInPlaceReadsTheTextBeforeCuttingTheFile()
    {
        QFETCH(bool, logLines);
        QFETCH(qint64, limit);
        QFETCH(bool, ownFile);
        QFETCH(QString, expected);
        if (::geteuid() != 0)
            QSKIP("Needs root: the folder belongs to root and the save runs as another user.");
        const QString folder = f.path("locked");
        const QString file = folder + "/server.log";
        if (!expected.isEmpty())
            expected = expected.arg(f.dir->path());
        QByteArray old;
        for (int i = 0; i < 200; ++i)
            old += "line " + QByteArray::number(i) + '\n';
        QVERIFY(writeBytes(file, old));
        zarv::LogLines lines;
        lines.loadFromFile(QFile::encodeName(file).toStdString());
        QVERIFY(::chmod(QFile::encodeName(file).constData(), 0666) == 0);
        QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0555) == 0);
        QVERIFY(::chmod(QFile::encodeName(f.dir->path()).constData(), 0755) == 0);
        zarv::FileIdentity opened;
        QVERIFY(zarv::identityOfPath(QFile::encodeName(file).toStdString(), opened));
        const QByteArray text = crLfText(old);
        const std::uint64_t given = limit < 0 ? std::numeric_limits<std::uint64_t>::max() : std::uint64_t(limit);

        const std::optional<QString> message = asOrdinaryUser([&] {
            return messageOf([&] {
                if (logLines)
                    writeDocumentFile(file, lines, ownFile ? &opened : nullptr);
                else
                    writeDocumentFile(file, std::uint64_t(text.size()), readWhileWriting(file, given),
                                      ownFile ? &opened : nullptr);
            });
        });
        ::chmod(QFile::encodeName(folder).constData(), 0755);
        if (!message)
            QSKIP("Cannot become the ordinary user nobody here.");

        QCOMPARE(*message, expected);
        QCOMPARE(readBytes(file), expected.isEmpty() ? text : old);
        QCOMPARE(entries(folder), QStringList({"server.log"}));
        zarv::FileIdentity now;
        QVERIFY(zarv::identityOfPath(QFile::encodeName(file).toStdString(), now));
        QCOMPARE(now.inode, opened.inode);
    }

    // A log written in place (here it has a second name; the folder that takes no new file
    // is the other way there) takes the room for its new text before a byte of it is
    // overwritten. Without room it is left whole, names the reason, and its viewer's text is
    // still the log's: with room again the same Save succeeds, for both names.
    void saveInPlaceTakesItsRoomFirst_data()
    {
        QTest::addColumn<QString>("fileSystem");
        QTest::addColumn<QString>("lack");
        QTest::addColumn<int>("error");
        QTest::newRow("full disk") << "tmpfs" << "full" << ENOSPC;
        QTest::newRow("file size limit, room reserved ahead") << "tmpfs" << "limit" << EFBIG;
        QTest::newRow("file size limit, a file system that reserves nothing") << "ramfs" << "limit" << EFBIG;
    }
    void saveInPlaceTakesItsRoomFirst()
    {
        QFETCH(QString, fileSystem);
        QFETCH(QString, lack);
        QFETCH(int, error);
        needMounts();
        QString disk = f.path("disk");
        if (fileSystem == "ramfs") {
            QVERIFY(mountRamfs(disk));
            mounted << disk;
        } else {
            disk = tmpfs("disk", "1m");
            QVERIFY(!disk.isEmpty());
        }
        // LF lines: the text (CR LF) is longer than the file.
        const QByteArray old = numberedLines(256 * 1024);
        const QString file = disk + "/server.log", other = disk + "/other-name.log";
        QVERIFY(writeBytes(file, old));
        QVERIFY(::link(QFile::encodeName(file).constData(), QFile::encodeName(other).constData()) == 0);
        LogViewer *viewer = f.open("disk/server.log");
        QVERIFY(viewer);
        std::optional<FileSizeLimit> limit;
        if (lack == "full")
            fill(disk);
        else
            QVERIFY(limit.emplace(old.size() + 1000).set());

        QCOMPARE(messageOf([&] { f.main->files()->save(); }), roomError(file, error));
        limit.reset();
        QCOMPARE(readBytes(file), old);
        QVERIFY(!viewer->textView()->changedOnDisk());

        QFile::remove(disk + "/filler");
        f.main->files()->save();
        QCOMPARE(readBytes(file), crLfText(old));
        QCOMPARE(readBytes(other), crLfText(old));
        QCOMPARE(textOf(viewer->textView()->lines()), crLfText(old).toStdString());
    }

    // A save in place that fails after it began to overwrite the log (here a file size limit
    // below the log's size) leaves a file that is neither: the viewer's index no longer fits
    // it, so the viewer says the log changed on disk and neither Save nor Save As writes its
    // text anywhere.
    void saveInPlaceFailingPartWayMarksTheText()
    {
        const QByteArray old = numberedLines(256 * 1024, "\r\n");
        const QString file = f.path("server.log");
        QVERIFY(writeBytes(file, old));
        QVERIFY(::link(QFile::encodeName(file).constData(), QFile::encodeName(f.path("other-name.log")).constData())
                == 0);
        LogViewer *viewer = f.open("server.log");
        QVERIFY(viewer);
        QString message;
        {
            FileSizeLimit limit(64 * 1024);
            QVERIFY(limit.set());
            message = messageOf([&] { f.main->files()->save(); });
        }
        QCOMPARE(message, QStringLiteral("Stream-Schreibfehler"));
        QCOMPARE(readBytes(file).size(), old.size());
        QVERIFY(viewer->textView()->changedOnDisk());
        f.idle();
        QVERIFY(viewer->fileNote().startsWith("Changed on disk"));

        const QString changed = QStringLiteral("The file %1 changed on disk since it was opened and was not saved");
        const QByteArray now = readBytes(file);
        QCOMPARE(messageOf([&] { f.main->files()->save(); }), changed.arg(file));
        const QString copy = f.path("copy.log");
        QCOMPARE(messageOf([&] { f.main->files()->saveAs(copy); }), changed.arg(copy));
        QCOMPARE(readBytes(file), now);
        QVERIFY(!QFileInfo::exists(copy));
        QCOMPARE(viewer->filePath(), file);
    }

    // Save All stops at the first viewer whose disk is full; the ones before are saved.
    void saveAllStopsAtTheFullDisk()
    {
        needMounts();
        const QString disk = tmpfs("disk", "1m");
        QVERIFY(!disk.isEmpty());
        QByteArray text;
        for (int i = 0; text.size() < 128 * 1024; ++i)
            text += "line " + QByteArray::number(i) + '\n';
        QVERIFY(writeBytes(f.path("a.log"), "a\n"));
        QVERIFY(writeBytes(disk + "/b.log", text));
        QVERIFY(writeBytes(f.path("c.log"), "c\n"));
        QVERIFY(f.open("a.log") && f.open("disk/b.log") && f.open("c.log"));
        fill(disk);

        QCOMPARE(messageOf([&] { f.main->files()->saveAll(); }), QStringLiteral("Stream-Schreibfehler"));
        QCOMPARE(readBytes(f.path("a.log")), QByteArray("a\r\n"));
        QCOMPARE(readBytes(disk + "/b.log"), text);
        QCOMPARE(readBytes(f.path("c.log")), QByteArray("c\n"));
    }
};

int main(int argc, char **argv)
{
    // Before any thread exists: a mount namespace of our own, whose mounts do not reach the
    // rest of the system and end with the process.
    if (::geteuid() == 0 && ::unshare(CLONE_NEWNS) == 0)
        privateMounts = ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    ZarvApplication app(argc, argv);
    TestWriteFaults test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_write_faults.moc"
