// Find: the fast search gives what the literal scan gives, and a match lies inside the
// text and equals the search text under the options.

#include "FuzzSupport.h"

#include "tests/support/SlowSearch.h"
#include "text/AnsiCodePage.h"
#include "text/LogSearch.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // Layout: options byte, pattern length byte, selection start and length (2 bytes
    // each), pattern, then the text.
    if (size < 6)
        return 0;
    zarv::SearchOptions options;
    options.down = data[0] & 1;
    options.wholeWord = data[0] & 2;
    options.matchCase = data[0] & 4;
    const std::size_t m = data[1] % 16;
    std::uint64_t selStart = data[2] | (data[3] << 8);
    std::uint64_t selLength = data[4] | (data[5] << 8);
    data += 6;
    size -= 6;
    if (m > size)
        return 0;
    const std::string pattern(reinterpret_cast<const char *>(data), m);
    const std::string_view text(reinterpret_cast<const char *>(data) + m, size - m);
    if (selStart > text.size())
        selStart = text.size();
    if (selLength > text.size() - selStart)
        selLength = text.size() - selStart;

    const auto found = zarv::searchText(text, selStart, selLength, pattern, options);
    const auto literal = zarv::searchTextSlow(text, selStart, selLength, pattern, options);
    FUZZ_CHECK(found == literal);
    if (found) {
        FUZZ_CHECK(!pattern.empty());
        FUZZ_CHECK(*found + m <= text.size());
        if (options.down)
            FUZZ_CHECK(*found >= selStart + selLength);
        else
            FUZZ_CHECK(*found + m <= selStart);
        for (std::size_t k = 0; k < m; ++k) {
            const auto a = static_cast<unsigned char>(text[*found + k]);
            const auto b = static_cast<unsigned char>(pattern[k]);
            FUZZ_CHECK(options.matchCase ? a == b : zarv::AnsiUpper[a] == zarv::AnsiUpper[b]);
        }
    }
    return 0;
}
