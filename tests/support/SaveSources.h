#pragma once
// A text to save that is read from a file while it is written, as a viewer reads its log
// from disk: the save must not cut the file before it has read what it needs of it.

#include "ui/viewer/DocumentFiles.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdint>
#include <limits>
#include <string_view>

#include <fcntl.h>
#include <unistd.h>

// The text of a file of lone LF breaks: the file's bytes with every LF made CR LF.
inline QByteArray crLfText(const QByteArray &bytes)
{
    QByteArray text = bytes;
    return text.replace("\n", "\r\n");
}

// Hands on the file's text (crLfText), reading it a byte at a time from the file as it goes,
// and stops after limit bytes, as a log that shrank under the reader gives fewer.
inline DocumentSource readWhileWriting(const QString &path,
                                       std::uint64_t limit = std::numeric_limits<std::uint64_t>::max())
{
    return [path, limit](const DocumentSink &sink) {
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return;
        char c = 0;
        std::uint64_t handed = 0;
        for (off_t at = 0; handed < limit && ::pread(fd, &c, 1, at) == 1; ++at) {
            const std::string_view piece = c == '\n' ? std::string_view("\r\n") : std::string_view(&c, 1);
            handed += piece.size();
            if (!sink(piece))
                break;
        }
        ::close(fd);
    };
}
