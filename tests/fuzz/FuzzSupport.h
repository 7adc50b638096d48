#pragma once
// Shared by the fuzz targets: bytes -> loaded log lines, the way the viewer loads a file,
// and a hard stop when an invariant breaks.

#include "text/FileImage.h"
#include "text/LogLines.h"

#include <cstdio>
#include <cstdlib>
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

inline std::unique_ptr<zarv::FileImage> ImageOf(const std::uint8_t *data, std::size_t size)
{
    zarv::ByteBuffer bytes(size);
    if (size)
        std::memcpy(bytes.data(), data, size);
    return std::make_unique<zarv::FileImage>(std::move(bytes));
}

// Decodes and loads like the open sequence.
inline void LoadBytes(zarv::LogLines &lines, const std::uint8_t *data, std::size_t size)
{
    auto image = zarv::DecodeLogStream(ImageOf(data, size));
    lines.LoadFromImage(*image);
}

// Loads the bytes from a file, the way the viewer opens a log: in pieces on two threads (the
// fuzz build makes them a few bytes long), indexed called as the index grows.
inline void LoadFileIndexing(zarv::LogLines &lines, const std::uint8_t *data, std::size_t size,
                             const zarv::LogLines::Indexed &indexed)
{
    const int fd = ::memfd_create("log", 0);
    FUZZ_CHECK(fd >= 0);
    FUZZ_CHECK(::write(fd, data, size) == static_cast<ssize_t>(size));
    lines.LoadFromFile("/proc/self/fd/" + std::to_string(fd), zarv::LogLines::Unlimited, {}, indexed);
    ::close(fd);
}
