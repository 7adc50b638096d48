// Bytes -> log lines: every break is CR LF, the bytes are the decoded input with its breaks
// normalised, and Count / Line / LineStart / LineOfOffset agree with a split of Text.

#include "tests/support/LinesText.h"
#include "FuzzSupport.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

std::string decoded(const std::uint8_t *data, std::size_t size)
{
    std::string bytes(reinterpret_cast<const char *>(data), size);
    if (size < 4 || bytes[3] != 0)
        return bytes;
    // A 16-bit log's byte-order mark is no text.
    const std::size_t from = bytes[0] == '\xFF' && bytes[1] == '\xFE' ? 2 : 0;
    std::string narrow((size - from) / 2, '\0');
    for (std::size_t k = 0; k < narrow.size(); ++k)
        narrow[k] = bytes[from + 2 * k];
    return narrow;
}

std::string normalised(const std::string &in)
{
    std::string out;
    for (std::size_t i = 0; i < in.size(); ++i) {
        const char c = in[i];
        if (c == '\r') {
            out += "\r\n";
            if (i + 1 < in.size() && in[i + 1] == '\n')
                ++i;
        } else if (c == '\n') {
            out += "\r\n";
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    zarv::LogLines lines;
    int changes = 0;
    lines.setChangeHandler([&] { ++changes; });
    loadBytes(lines, data, size);

    const std::string whole = textOf(lines);
    const std::string_view text = whole;
    const std::string expected = normalised(decoded(data, size));
    FUZZ_CHECK(text == expected);
    FUZZ_CHECK(changes == (expected.empty() ? 0 : 1));

    // Split at CR LF.
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            FUZZ_CHECK(i + 1 < text.size() && text[i + 1] == '\n');
            pieces.push_back(text.substr(start, i - start));
            start = i + 2;
            ++i;
        } else {
            FUZZ_CHECK(text[i] != '\n');
        }
    }
    pieces.push_back(text.substr(start));
    const std::int64_t count =
        std::int64_t(pieces.size()) - (pieces.back().empty() ? 1 : 0);
    FUZZ_CHECK(lines.count() == count);

    std::uint64_t longest = 0;
    for (std::int64_t i = 0; i < count; ++i) {
        const std::string_view piece = pieces[std::size_t(i)];
        FUZZ_CHECK(fullLineOf(lines, i) == piece);
        FUZZ_CHECK(lines.line(i) == piece.substr(0, zarv::LogLines::LineCut));
        const std::uint64_t at = std::uint64_t(piece.data() - text.data());
        FUZZ_CHECK(lines.lineStart(i) == at);
        FUZZ_CHECK(lines.lineOfOffset(at) == i);
        FUZZ_CHECK(lines.lineOfOffset(at + piece.size()) == i);  // on its break
        longest = std::max<std::uint64_t>(longest, piece.size());
    }
    FUZZ_CHECK(lines.longestLine() == longest);
    FUZZ_CHECK(lines.line(count).empty());
    FUZZ_CHECK(lines.line(count + 7).empty());
    FUZZ_CHECK(lines.lineStart(count) == text.size());

    // Loading the same bytes again is no change.
    loadBytes(lines, data, size);
    FUZZ_CHECK(changes == (expected.empty() ? 0 : 1));

    // From a file, in pieces on two threads: the same text, and the indexed hook sees whole
    // lines of it, more at each call, read from the bytes held.
    zarv::LogLines fromFile;
    std::uint64_t before = 0;
    loadFileIndexing(fromFile, data, size, [&](const zarv::LogLines &sofar) {
        FUZZ_CHECK(sofar.size() >= before);
        FUZZ_CHECK(sofar.count() <= count);
        FUZZ_CHECK(lines.lineStart(sofar.count()) == sofar.size());
        // What the text gained since the call before (the part before it was checked then).
        std::string scanned;
        zarv::LogLines::ScanOptions options;
        options.chunk = 100;
        options.wholeLines = true;
        sofar.scan(before, sofar.size(), [&](std::uint64_t, std::string_view bytes) {
            scanned += bytes;
            return true;
        }, options);
        FUZZ_CHECK(scanned == text.substr(before, sofar.size() - before));
        before = sofar.size();
    });
    FUZZ_CHECK(textOf(fromFile) == expected);
    FUZZ_CHECK(fromFile.count() == count);
    FUZZ_CHECK(fromFile.longestLine() == longest);
    return 0;
}
