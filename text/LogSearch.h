#pragma once
// The byte search behind Find and Find next: one search from the current selection of a
// log text, down or up, without wrap-around, optionally ignoring case (through the ANSI
// upper-case table) and optionally for whole words only.
//
// The text is never copied: candidates are found by a vector scan for two bytes of the
// pattern and then compared in place, in the pieces that LogLines::scan hands out.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zarv {

class LogLines;

struct SearchOptions {
    bool down = true;        // from the selection's end towards the end of the text
    bool wholeWord = false;  // the match must start a word and end one
    bool matchCase = false;  // byte for byte; otherwise through AnsiUpper on both sides
};

// Word characters are A-Z, a-z and 0-9; every other byte (NUL included) separates words.
constexpr bool isWordChar(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// Searches text for pattern from the selection [selStart, selStart + selLength).
// Down, candidates run from selStart + selLength to size - m; up, from selStart - m to 0,
// so that a match ends at or before selStart. With wholeWord, searching down skips the word
// the search starts in or at (a word starting exactly at the selection's end is not found);
// searching up, the word it starts in is a candidate.
// Returns the start of the first match in search order, or nothing; an empty pattern
// never matches.
std::optional<std::uint64_t> searchText(std::string_view text, std::uint64_t selStart,
                                        std::uint64_t selLength, std::string_view pattern,
                                        const SearchOptions &options);

// The same search over a log's text, read in pieces of about chunk bytes (each repeating
// enough of the one before that a match with a byte of context on either side lies in
// one piece). Smaller chunks are for tests.
constexpr std::size_t SearchChunk = std::size_t(4) << 20;
std::optional<std::uint64_t> searchText(const LogLines &lines, std::uint64_t selStart,
                                        std::uint64_t selLength, std::string_view pattern,
                                        const SearchOptions &options, std::size_t chunk = SearchChunk);

// The search text as log bytes: every character through the Windows-1252 table. Nothing
// when a character has no byte there (such a text cannot occur in a log).
std::optional<std::string> toAnsiBytes(std::u16string_view text);

} // namespace zarv
