#pragma once
// Shared by the fuzz targets: bytes -> loaded log lines, the way the viewer loads a file,
// and a hard stop when an invariant breaks.

#include "text/FileImage.h"
#include "text/LogLines.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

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
