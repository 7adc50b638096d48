#include "documents/DocumentFiles.h"

#include "text/Errors.h"

#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>

#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string messagePath(const QString &path) { return path.toStdString(); }

// The new file takes the place of the old one: give it the old one's owner and group, so that
// root saving a game server's log does not take the log away from the server. Where that is
// not allowed (an ordinary user), the file stays the writer's, as any new file would.
void keepOwner(QSaveFile &file, const QString &path)
{
    struct stat old {};
    if (::stat(QFile::encodeName(path).constData(), &old) != 0 || !S_ISREG(old.st_mode))
        return;
    if (::fchown(file.handle(), old.st_uid, old.st_gid) != 0)
        (void)::fchown(file.handle(), static_cast<uid_t>(-1), old.st_gid);
}

} // namespace

void WriteDocumentFile(const QString &path, std::string_view bytes)
{
    // Renaming a new file over a read-only one would succeed here; a read-only file is
    // not to be replaced.
    const QFileInfo target(path);
    if (target.exists() && (!target.isFile() || !target.isWritable()))
        throw zarv::FileCreateError(messagePath(path));

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw zarv::FileCreateError(messagePath(path));
    keepOwner(file, path);

    // Big texts go in slices: QIODevice::write takes a qint64 but the file engine may
    // write less at once.
    constexpr std::size_t Slice = std::size_t(64) << 20;
    for (std::size_t done = 0; done < bytes.size();) {
        const std::size_t n = std::min(Slice, bytes.size() - done);
        const qint64 written = file.write(bytes.data() + done, static_cast<qint64>(n));
        if (written <= 0) {
            file.cancelWriting();
            throw zarv::WriteError();
        }
        done += static_cast<std::size_t>(written);
    }
    if (!file.commit()) {
        if (file.error() == QFileDevice::WriteError)
            throw zarv::WriteError();
        throw zarv::FileCreateError(messagePath(path));
    }
}
