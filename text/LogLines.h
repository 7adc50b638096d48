#pragma once
// The log document lines: the text of one viewer, every break CR LF, lines numbered from 0.
// Held as one buffer plus a line-start index; the text never changes once loaded.

#include "text/FileImage.h"

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <string_view>

namespace zarv {

class LogLines {
public:
    static constexpr std::size_t LineCut = 4096;
    static constexpr std::uint64_t Unlimited = std::numeric_limits<std::uint64_t>::max();

    LogLines();
    ~LogLines();
    LogLines(const LogLines &) = delete;
    LogLines &operator=(const LogLines &) = delete;

    // Takes the image's bytes from its read position as the text, with every break made CR LF.
    // May adopt the image's buffer (the image is then empty); the caller still releases the image.
    // Throws CapacityError when the text is longer than capacity bytes (nothing changes then),
    // OutOfMemoryError when memory runs out. Calls the change handler once when the text changed.
    void LoadFromImage(FileImage &image, std::uint64_t capacity = Unlimited);
    // ReadFileImage, DecodeLogStream and LoadFromImage in one, with the same results and
    // errors, but 8-bit text is scanned while the rest of the file is still being read.
    void LoadFromFile(const std::string &path, std::uint64_t capacity = Unlimited);

    std::int64_t Count() const;
    // Line i cut to LineCut bytes; empty at or past Count.
    std::string_view Line(std::int64_t i) const;
    // The whole text with its CR LF breaks.
    std::string_view Text() const;

    // For the text view and find: uncut lines and offsets.
    std::string_view FullLine(std::int64_t i) const;
    // Byte offset of the first character of line i; Text().size() for i >= Count.
    std::uint64_t LineStart(std::int64_t i) const;
    // The line that holds byte offset pos (a position on a break belongs to the line before it;
    // a position at the very end after a final CR LF belongs to line Count).
    std::int64_t LineOfOffset(std::uint64_t pos) const;
    // Length in bytes of the longest line (without its break).
    std::uint64_t LongestLine() const;

    void setChangeHandler(std::function<void()> handler);

private:
    void adopt(ByteBuffer text, ByteBuffer index, std::size_t entries, std::uint64_t longest);

    struct Impl;
    Impl *d;
};

} // namespace zarv
