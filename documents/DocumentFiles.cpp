#include "documents/DocumentFiles.h"

#include "text/Errors.h"

#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>

namespace {

std::string messagePath(const QString &path) { return path.toStdString(); }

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
