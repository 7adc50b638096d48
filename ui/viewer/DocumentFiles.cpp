#include "ui/viewer/DocumentFiles.h"
#include "ui/common/LocalPath.h"

#include "text/LogLines.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <limits>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

FileChangedError::FileChangedError(const QString &path)
    : zarv::ZarvError(QStringLiteral("The file %1 changed on disk since it was opened and was not saved")
                          .arg(shownPath(path))
                          .toStdString())
{
}

FileRoomError::FileRoomError(const QString &path, int error)
    : zarv::ZarvError(QStringLiteral("The file %1 was not saved and is as it was: %2")
                          .arg(shownPath(path), QString::fromLocal8Bit(std::strerror(error)))
                          .toStdString())
{
}

QString fileKey(const QString &path)
{
    char resolved[PATH_MAX];
    if (::realpath(localPath(path).c_str(), resolved))
        return pathFromLocal(resolved);
    return QDir::cleanPath(QDir::isAbsolutePath(path) ? path : currentLocalFolder() + u'/' + path);
}

namespace {

std::string messagePath(const QString &path) { return shownPath(path).toStdString(); }

// QSaveFile's steps for a name that Qt cannot spell (it writes file names as UTF-8): a new file
// beside the target, with the target's permissions, synced and renamed over it.
class RenamedNewFile : public QFile {
public:
    explicit RenamedNewFile(const QString &path) : target_(localPath(path)) {}
    ~RenamedNewFile() override { cancelWriting(); }

    bool open(OpenMode mode) override
    {
        int fd = -1;
        for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
            temp_ = target_ + '.' + QByteArray::number(QRandomGenerator::global()->generate(), 36).toStdString();
            fd = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666);
            if (fd < 0 && errno != EEXIST)
                break;
        }
        if (fd < 0) {
            temp_.clear();
            return false;
        }
        struct stat old {};
        if (::stat(target_.c_str(), &old) == 0)
            (void)::fchmod(fd, old.st_mode & 07777);
        if (!QFile::open(fd, mode, QFileDevice::AutoCloseHandle)) {
            ::close(fd);
            cancelWriting();
            return false;
        }
        return true;
    }
    void cancelWriting()
    {
        if (temp_.empty())
            return;
        close();
        ::unlink(temp_.c_str());
        temp_.clear();
    }
    // Throws WriteError when the bytes did not all reach the disk, FileCreateError when the new
    // file could not take the target's place.
    void commit(const QString &path)
    {
        if (!flush() || ::fsync(handle()) != 0) {
            cancelWriting();
            throw zarv::WriteError();
        }
        close();
        if (::rename(temp_.c_str(), target_.c_str()) != 0) {
            cancelWriting();
            throw zarv::FileCreateError(messagePath(path));
        }
        temp_.clear();
    }

private:
    std::string target_, temp_;
};

void commit(QSaveFile &file, const QString &path)
{
    if (file.commit())
        return;
    if (file.error() == QFileDevice::WriteError)
        throw zarv::WriteError();
    throw zarv::FileCreateError(messagePath(path));
}

void commit(RenamedNewFile &file, const QString &path) { file.commit(path); }

// The new file takes the place of the old one: give it the old one's owner and group, so that
// root saving a game server's log does not take the log away from the server. Where that is
// not allowed (an ordinary user), the file stays the writer's, as any new file would.
void keepOwner(QFileDevice &file, const QString &path)
{
    struct stat old {};
    if (::stat(localPath(path).c_str(), &old) != 0 || !S_ISREG(old.st_mode))
        return;
    if (::fchown(file.handle(), old.st_uid, old.st_gid) != 0)
        (void)::fchown(file.handle(), static_cast<uid_t>(-1), old.st_gid);
}

// QSaveFile needs a new file beside the target; a folder that refuses one leaves only the
// target itself to write.
bool folderRefusesNewFiles(const QString &path)
{
    const QString folder = QFileInfo(fileKey(path)).absolutePath();
    return ::faccessat(AT_FDCWD, localPath(folder).c_str(), W_OK | X_OK, AT_EACCESS) != 0
           && errno == EACCES;
}

// Big pieces go in slices: QIODevice::write takes a qint64 but the file engine may write
// less at once.
bool writeBytes(QFileDevice &file, std::string_view bytes)
{
    constexpr std::size_t Slice = std::size_t(64) << 20;
    for (std::size_t done = 0; done < bytes.size();) {
        const std::size_t n = std::min(Slice, bytes.size() - done);
        const qint64 written = file.write(bytes.data() + done, static_cast<qint64>(n));
        if (written <= 0)
            return false;
        done += static_cast<std::size_t>(written);
    }
    return true;
}

// Hands the source's pieces on to take, with where each starts in the text; false when take
// stopped it. Throws FileChangedError when the pieces are not exactly size bytes.
bool streamText(const QString &path, std::uint64_t size, const DocumentSource &source,
                const std::function<bool(std::uint64_t at, std::string_view bytes)> &take)
{
    std::uint64_t total = 0;
    bool stopped = false, tooLong = false;
    source([&](std::string_view bytes) {
        if (bytes.size() > size - total) {
            tooLong = true;
            return false;
        }
        stopped = !take(total, bytes);
        total += bytes.size();
        return !stopped;
    });
    if (stopped)
        return false;
    if (tooLong || total != size)
        throw FileChangedError(path);
    return true;
}

// Writes the text, flushed, not synced. Throws WriteError, FileChangedError.
void writeText(QFileDevice &file, const QString &path, std::uint64_t size, const DocumentSource &source)
{
    if (!streamText(path, size, source, [&](std::uint64_t, std::string_view bytes) { return writeBytes(file, bytes); })
        || !file.flush())
        throw zarv::WriteError();
}

// The whole text in memory. Throws OutOfMemoryError, FileChangedError.
zarv::ByteBuffer readText(const QString &path, std::uint64_t size, const DocumentSource &source)
{
    if (size > std::numeric_limits<std::size_t>::max())
        throw zarv::OutOfMemoryError();
    zarv::ByteBuffer text;
    try {
        text = zarv::ByteBuffer(static_cast<std::size_t>(size));
    } catch (const zarv::MemoryStreamError &) {
        throw zarv::OutOfMemoryError();
    }
    streamText(path, size, source, [&](std::uint64_t at, std::string_view bytes) {
        if (!bytes.empty())
            std::memcpy(text.data() + at, bytes.data(), bytes.size());
        return true;
    });
    return text;
}

// The file being written: its identity once every byte is written.
zarv::FileIdentity writtenIdentity(QFileDevice &file)
{
    zarv::FileIdentity written;
    if (!zarv::identityOfDescriptor(file.handle(), written))
        throw zarv::WriteError();
    return written;
}

// Writes all of bytes at offset at; false (errno says why) when the file takes fewer.
bool writeAt(int fd, std::string_view bytes, std::uint64_t at)
{
    constexpr std::size_t Slice = std::size_t(64) << 20;
    while (!bytes.empty()) {
        const ssize_t written = ::pwrite(fd, bytes.data(), std::min(Slice, bytes.size()), off_t(at));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            if (written == 0)
                errno = ENOSPC;
            return false;
        }
        bytes.remove_prefix(std::size_t(written));
        at += std::uint64_t(written);
    }
    return true;
}

// Takes the room the text needs before an old byte is overwritten: the blocks are reserved,
// and the part of the text past the file's end is written first, into them. A file system
// that reserves nothing (EOPNOTSUPP) has that write as its reservation. When either fails,
// the file is cut back to its old size: its old bytes were never touched.
// Throws FileRoomError.
void makeRoom(int fd, const QString &path, const zarv::FileIdentity &old, std::string_view text)
{
    if (!text.empty() && ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, off_t(text.size())) != 0 && errno != EOPNOTSUPP
        && errno != ENOSYS)
        throw FileRoomError(path, errno);
    const auto oldSize = std::uint64_t(std::max<std::int64_t>(old.size, 0));
    if (text.size() <= oldSize || writeAt(fd, text.substr(oldSize), oldSize))
        return;
    const int error = errno;
    (void)!::ftruncate(fd, off_t(oldSize));
    // The bytes are the old ones again; so is the time, where the file is ours to set it, so
    // that the next Save does not take the file for one that changed.
    const timespec times[2] = {{0, UTIME_OMIT}, {old.modifiedSeconds, long(old.modifiedNanoseconds)}};
    (void)::futimens(fd, times);
    throw FileRoomError(path, error);
}

zarv::FileIdentity writeInPlace(const QString &path, std::uint64_t size, const DocumentSource &source,
                                const zarv::FileIdentity *opened)
{
    const int fd = ::open(localPath(path).c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    QFile file;
    if (fd < 0 || !file.open(fd, QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        if (fd >= 0)
            ::close(fd);
        throw zarv::FileCreateError(messagePath(path));
    }
    // Checked on the descriptor that is written: no other file can come between.
    if (opened && writtenIdentity(file) != *opened)
        throw FileChangedError(path);
    // The text may be read from this very file (with an opened identity it is, and a hard
    // link has another name), and it can be longer than the file: every byte is read
    // before the first is overwritten. A short read then leaves the file as it was.
    const zarv::ByteBuffer text = readText(path, size, source);
    // Again after the reading, which may take a while, just before the first byte goes.
    const zarv::FileIdentity now = writtenIdentity(file);
    if (opened && now != *opened)
        throw FileChangedError(path);
    const std::string_view bytes(text.data(), text.size());
    makeRoom(fd, path, now, bytes);
    const auto oldSize = std::uint64_t(std::max<std::int64_t>(now.size, 0));
    // QSaveFile syncs its new file itself; the file written in place is synced here.
    if (!writeAt(fd, bytes.substr(0, std::min<std::uint64_t>(oldSize, bytes.size())), 0)
        || (bytes.size() < oldSize && ::ftruncate(fd, off_t(bytes.size())) != 0) || ::fsync(fd) != 0)
        throw InPlaceWriteError();
    return writtenIdentity(file);
}

} // namespace

namespace {

// Writes the text to a new file that takes the target's place once it is whole.
template <class NewFile>
zarv::FileIdentity writeNewFile(const QString &path, std::uint64_t size, const DocumentSource &source,
                                const zarv::FileIdentity *opened, bool exists)
{
    NewFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (exists && folderRefusesNewFiles(path))
            return writeInPlace(path, size, source, opened);
        throw zarv::FileCreateError(messagePath(path));
    }
    keepOwner(file, path);
    try {
        writeText(file, path, size, source);
    } catch (...) {
        file.cancelWriting();
        throw;
    }
    const zarv::FileIdentity written = writtenIdentity(file);

    // Checked last, just before the new file takes the old one's place, so that lines the
    // old file gained while the new one was written are noticed too.
    zarv::FileIdentity now;
    if (opened && zarv::identityOfPath(localPath(path), now) && now != *opened) {
        file.cancelWriting();
        throw FileChangedError(path);
    }
    commit(file, path);
    return written;
}

} // namespace

zarv::FileIdentity writeDocumentFile(const QString &path, std::uint64_t size, const DocumentSource &source,
                                     const zarv::FileIdentity *opened)
{
    // Renaming a new file over a read-only one would succeed here; a read-only file is
    // not to be replaced.
    const std::string local = localPath(path);
    struct stat old {};
    const bool exists = ::stat(local.c_str(), &old) == 0;
    if (exists && (!S_ISREG(old.st_mode) || ::access(local.c_str(), W_OK) != 0))
        throw zarv::FileCreateError(messagePath(path));

    // A new file put in the place of one with more names would part it from them: the other
    // names would keep the old bytes.
    if (exists && old.st_nlink > 1)
        return writeInPlace(path, size, source, opened);

    if (QFile::encodeName(path).toStdString() == local)
        return writeNewFile<QSaveFile>(path, size, source, opened, exists);
    return writeNewFile<RenamedNewFile>(path, size, source, opened, exists);
}

zarv::FileIdentity writeDocumentFile(const QString &path, std::string_view bytes, const zarv::FileIdentity *opened)
{
    return writeDocumentFile(
        path, bytes.size(), [bytes](const DocumentSink &sink) { sink(bytes); }, opened);
}

zarv::FileIdentity writeDocumentFile(const QString &path, const zarv::LogLines &lines, const zarv::FileIdentity *opened)
{
    const std::uint64_t size = lines.size();
    auto source = [&lines, size](const DocumentSink &sink) {
        const zarv::LogLines::ScanOptions options;
        std::uint64_t done = 0;
        lines.scan(
            0, size,
            [&](std::uint64_t offset, std::string_view bytes) {
                // The file shrank under us (a piece shorter than asked): the rest of the text
                // is not there to write.
                if (lines.truncated() || offset != done
                    || bytes.size() != std::min<std::uint64_t>(options.chunk, size - offset))
                    return false;
                done += bytes.size();
                return sink(bytes);
            },
            options);
    };
    return writeDocumentFile(path, size, source, opened);
}
