// A log indexed where it lies, then cut short, grown and overwritten between reads, as a
// server may do to it while it is open: no read may crash, run outside the text, or hand
// out more than was asked; while the indexed part is untouched, reads give the text. A
// followed log is indexed on as it grows and loaded anew after a rotation. After every look
// its text is the file's: a change to the first or last 4 KiB indexed (or a cut) is a
// rotation, and the text stays as it was until the log is loaded anew; only a change between
// them may go unseen. A look where the file's size and time are as before may see nothing.
#include "tests/support/LinesText.h"
#include "FuzzSupport.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <string>

namespace {

struct Input {
    const std::uint8_t *p;
    std::size_t n;
    std::uint32_t take(std::uint32_t below)
    {
        std::uint32_t v = 0;
        for (int k = 0; k < 3 && n; ++k, ++p, --n)
            v = v << 8 | *p;
        return below ? v % below : 0;
    }
};

// The text a fresh load of the file gives.
std::string textOfFile(const std::string &file)
{
    if (file.size() < 4 || file[3] != 0)
        return crLfText(file);
    std::string narrow;
    for (std::size_t i = 0; i + 1 < file.size(); i += 2)
        narrow += file[i];
    return crLfText(narrow);
}

enum class Change { None, Unseen, Seen };

// How file differs from the bytes indexed: not at all (it may have more), only between the
// first and the last 4 KiB of the text's source (which a look need not see), or where a look
// must see it.
Change changeOf(const std::string &indexed, const std::string &file)
{
    if (file.size() < indexed.size())
        return Change::Seen;
    const bool wide = indexed.size() >= 4 && indexed[3] == 0;
    if (wide && file[3] != 0)
        return Change::Seen;
    const std::size_t step = wide ? 2 : 1;
    const std::size_t n = indexed.size() / step;  // source bytes
    const std::size_t ends = std::min<std::size_t>(n, 4096);
    Change change = Change::None;
    for (std::size_t k = 0; k < n; ++k) {
        if (indexed[k * step] == file[k * step])
            continue;
        if (k < ends || k >= n - ends)
            return Change::Seen;
        change = Change::Unseen;
    }
    // A text taken as 8-bit cannot go on as a 16-bit one.
    if (!indexed.empty() && indexed.size() < 4 && file.size() >= 4 && file[3] == 0)
        return Change::Seen;
    return change;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 2)
        return 0;
    // The first byte says how much of the input is the file; the rest drives the changes.
    const std::size_t fileBytes = std::min<std::size_t>(size - 1, std::size_t(data[0]) * (size - 1) / 255);
    std::string source(reinterpret_cast<const char *>(data + 1), fileBytes);
    Input steps{data + 1 + fileBytes, size - 1 - fileBytes};

    const int fd = ::memfd_create("log", 0);
    if (fd < 0)
        return 0;
    if (::write(fd, source.data(), source.size()) != static_cast<ssize_t>(source.size())) {
        ::close(fd);
        return 0;
    }
    zarv::LogLines lines;
    lines.setLoadOptions(smallPieces(slowShare(data, size)));
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    lines.loadFromFile(path);
    std::string expected = textOfFile(source);
    std::uint64_t size64 = lines.size();
    FUZZ_CHECK(size64 == expected.size());
    std::string indexed = source;  // the file as the text was last made from it
    bool trusted = true;           // the text is what those bytes give
    bool intact = true;            // and they are still in the file as they were

    std::string buffer;
    while (steps.n) {
        const std::uint32_t what = steps.take(9);
        if (what == 0) {  // cut short
            const off_t to = steps.take(std::uint32_t(source.size() + 1));
            if (::ftruncate(fd, to) == 0 && std::size_t(to) < source.size()) {
                source.resize(std::size_t(to));
                intact = false;
            }
        } else if (what == 1) {  // grows
            const std::string more(steps.take(300), "ab\r\n"[steps.take(4)]);
            if (::pwrite(fd, more.data(), more.size(), off_t(source.size())) == ssize_t(more.size()))
                source += more;
        } else if (what == 2 && !source.empty()) {  // overwritten in place
            const std::size_t at = steps.take(std::uint32_t(source.size()));
            const char c = char(steps.take(256));
            if (::pwrite(fd, &c, 1, off_t(at)) == 1 && source[at] != c) {
                source[at] = c;
                intact = false;
            }
        } else if (what <= 4) {
            const std::uint64_t at = steps.take(std::uint32_t(size64 + 3));
            const std::size_t n = steps.take(5000);
            buffer.assign(n, '\x7f');
            const std::size_t got = lines.read(at, buffer.data(), n);
            FUZZ_CHECK(got <= n);
            FUZZ_CHECK(got == 0 || at + got <= size64);
            if (intact && at <= size64)
                FUZZ_CHECK(buffer.compare(0, got, expected, std::size_t(at), got) == 0
                           && got == std::min<std::uint64_t>(n, size64 - at));
        } else if (what == 5) {
            const std::int64_t i = std::int64_t(steps.take(std::uint32_t(lines.count() + 2)));
            const std::string line = lines.line(i);
            FUZZ_CHECK(line.size() <= std::min<std::uint64_t>(lines.lineLength(i), zarv::LogLines::LineCut));
            const std::uint64_t from = steps.take(100);
            lines.readLine(i, from, steps.take(200), buffer);
            FUZZ_CHECK(buffer.size() <= lines.lineLength(i));
        } else if (what == 8) {  // followed
            const zarv::FileIdentity seen = lines.identity();
            zarv::FileIdentity now;
            FUZZ_CHECK(zarv::identityOfDescriptor(fd, now));
            const std::uint64_t sizeBefore = lines.size();
            const std::int64_t countBefore = lines.count();
            const zarv::LogLines::Growth growth = lines.extend();
            const bool replaced = growth == zarv::LogLines::Growth::Replaced;
            FUZZ_CHECK(growth != zarv::LogLines::Growth::Gone);
            if (now == seen) {
                FUZZ_CHECK(growth == zarv::LogLines::Growth::Same && lines.size() == sizeBefore);
            } else {
                const Change change = changeOf(indexed, source);
                FUZZ_CHECK(replaced == (change == Change::Seen));
                if (replaced)  // nothing of the file's new bytes is taken
                    FUZZ_CHECK(lines.size() == sizeBefore && lines.count() == countBefore);
                else if (trusted && change == Change::None)
                    FUZZ_CHECK(textOf(lines) == textOfFile(source));
                else
                    trusted = false;
                indexed = source;
                intact = trusted;
            }
            if (replaced) {
                lines.loadFromFile(path);
                trusted = intact = true;
            }
            size64 = lines.size();
            if (intact)
                expected = textOfFile(source);
        } else {
            zarv::LogLines::ScanOptions options;
            options.chunk = 1 + steps.take(700);
            options.overlap = steps.take(std::uint32_t(options.chunk + 1));
            options.wholeLines = steps.take(2);
            options.backward = steps.take(2);
            const std::uint64_t from = steps.take(std::uint32_t(size64 + 1));
            const std::uint64_t to = from + steps.take(std::uint32_t(size64 + 2));
            std::size_t pieces = 0;
            lines.scan(from, to, [&](std::uint64_t at, std::string_view piece) {
                FUZZ_CHECK(at >= from && at + piece.size() <= std::min(to, size64));
                FUZZ_CHECK(piece.size() <= std::max(options.chunk, options.overlap + 1));
                if (intact)
                    FUZZ_CHECK(piece == std::string_view(expected).substr(std::size_t(at), piece.size()));
                return ++pieces < 10000;
            }, options);
        }
    }
    FUZZ_CHECK(lines.size() == size64);
    ::close(fd);
    return 0;
}
