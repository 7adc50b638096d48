#pragma once
// Shared by the fuzz targets: bytes -> loaded log lines, the way the viewer loads a file,
// and a hard stop when an invariant breaks.

#include "tests/support/ImageLoad.h"
#include "text/LogLines.h"

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include <sys/mman.h>
#include <unistd.h>

#define FUZZ_CHECK(cond)                                                        \
    do {                                                                        \
        if (!(cond)) {                                                          \
            std::fprintf(stderr, "invariant broken: %s (%s:%d)\n", #cond,       \
                         __FILE__, __LINE__);                                   \
            std::abort();                                                       \
        }                                                                       \
    } while (0)

// Loads in pieces of a few bytes, so that short inputs take the path of large logs; threads: the
// loads and long scans of a file use their second thread (starting it costs more than all else
// a short input does).
inline zarv::LogLines::LoadOptions smallPieces(bool threads)
{
    zarv::LogLines::LoadOptions options;
    options.loadPiece = options.markPiece = 256;
    options.threads = threads;
    return options;
}

inline std::unique_ptr<zarv::FileImage> imageOf(const std::uint8_t *data, std::size_t size)
{
    zarv::ByteBuffer bytes(size);
    if (size)
        std::memcpy(bytes.data(), data, size);
    return std::make_unique<zarv::FileImage>(std::move(bytes));
}

// Decodes and loads like the open sequence.
inline void loadBytes(zarv::LogLines &lines, const std::uint8_t *data, std::size_t size)
{
    auto image = zarv::decodeLogStream(imageOf(data, size));
    zarv::loadFromImage(lines, *image);
}

// One input in 32, chosen by its bytes (so that a found input does the same again), takes the
// slow roads: a real file, and the threads of loads and long scans. Starting threads costs more
// than all else an input does, so most inputs keep to one thread.
inline bool slowShare(const std::uint8_t *data, std::size_t size)
{
    std::uint32_t h = 2166136261u;
    for (std::size_t i = 0; i < size; ++i)
        h = (h ^ data[i]) * 16777619u;
    return h % 32 == 0;
}

// Loads the bytes as the viewer opens a log, indexed called as the index grows. For a share of
// the inputs from a file, in pieces of a few bytes on two threads;
// for the rest in memory, indexed given the text's first lines at a few cut points, the same
// contract without a thread or a file, so that most inputs run thousands a second.
inline void loadFileIndexing(zarv::LogLines &lines, const std::uint8_t *data, std::size_t size,
                             const zarv::LogLines::Indexed &indexed)
{
    if (!slowShare(data, size)) {
        loadBytes(lines, data, size);
        std::uint32_t state = 2166136261u ^ std::uint32_t(size);
        std::int64_t count = 0;
        for (int step = 0; step < 6 && count < lines.count(); ++step) {
            state = state * 1664525u + 1013904223u;
            count = std::min(lines.count(), count + 1 + std::int64_t((state >> 8) % std::uint32_t(lines.count() / 3 + 2)));
            if (count == lines.count())
                break;  // the load's hook never sees the whole text
            zarv::ByteBuffer text(lines.lineStart(count));
            FUZZ_CHECK(lines.read(0, text.data(), text.size()) == text.size());
            zarv::FileImage image(std::move(text));
            zarv::LogLines sofar;
            zarv::loadFromImage(sofar, image);
            indexed(sofar);
        }
        return;
    }
    const int fd = ::memfd_create("log", 0);
    FUZZ_CHECK(fd >= 0);
    lines.setLoadOptions(smallPieces(true));
    FUZZ_CHECK(::write(fd, data, size) == static_cast<ssize_t>(size));
    lines.loadFromFile("/proc/self/fd/" + std::to_string(fd), {}, indexed);
    ::close(fd);
}
