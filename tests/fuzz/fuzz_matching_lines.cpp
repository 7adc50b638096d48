// The matching lines: every listed line, and only those, holds a match of the pattern (and none
// of the exclude pattern) when PCRE2 matches that line alone, whatever the pieces the search cuts
// the text into. Expressions are built from parts that reach past a line: possessive and
// atomic repeats, anchors, classes that hold CR or LF, verbs, lookarounds; logs have long lines.
// A plain text is checked as the expression that matches exactly its bytes. Each listed line
// carries the first match of the line alone, as far as a line is shown.

#include "FuzzSupport.h"

#include "tests/support/LineRegex.h"
#include "tests/support/LinesText.h"
#include "text/Errors.h"
#include "text/MatchingLines.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

const char *const Parts[] = {
    "a", "b", "x", " ", "A", "\t", "0", "ab", "x", "\r", "\n",
    "[[:space:]]", "[ab]", "[^a]", "[\\t-z]", "[a\\r\\n]", ".", "\\s", "\\S", "\\w", "\\W", "\\d", "\\R", "\\N",
    "\\h", "\\v", "\\b", "\\B", "\\t", "\\x0d", "\\n",
    "^", "$", "\\A", "\\z", "\\Z", "\\G",
    "(", ")", "(?:", "(?>", "(?=", "(?!", "(?<=a)", "(?<!b)", "(?m)", "(?s)", "(?i)", "|",
    "*", "+", "?", "{2}", "{1,3}", "{2,}",
    "++", "*+", "?+", "{1,2}+", "*?", "+?",
    "(*COMMIT)", "(*SKIP)", "(*PRUNE)", "(*THEN)", "(*FAIL)", "(*ACCEPT)",
    "(*LF)", "(*CR)", "(*NO_JIT)", "(*LIMIT_MATCH=5)",
};

const char Letters[] = {'a', 'b', 'A', 'B', 'x', ' ', '\r', '\n', '\t', '0', '_', 'a'};

// count parts from the bytes at data (as many as there are).
std::string takePattern(const std::uint8_t *&data, std::size_t &size, std::size_t count, bool regex)
{
    std::string pattern;
    for (; count && size; --count, ++data, --size) {
        if (regex)
            pattern += Parts[*data % std::size(Parts)];
        else
            pattern += Letters[*data % 6];  // no break in a plain text: it is one line's bytes
    }
    return pattern;
}

// The expression that matches exactly these bytes.
std::string quoted(const std::string &plain)
{
    std::string out;
    for (const char c : plain) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\x%02x", static_cast<unsigned char>(c));
        out += hex;
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // Layout: options byte, piece byte, pattern length, exclude length, the parts of both, then
    // the log: each byte one letter, or a byte from 0xf0 on repeats the letter before it.
    if (size < 4)
        return 0;
    zarv::LineQuery query;
    query.options.matchCase = data[0] & 1;
    query.options.wholeWord = data[0] & 2;
    query.options.regex = data[0] & 4;
    query.options.stepLimit = 20'000;
    const std::size_t piece = data[1] == 255 ? std::size_t(1) << 20 : 16 + std::size_t(data[1]) * 4;
    const std::size_t patternParts = data[2] % 12, excludeParts = data[0] & 8 ? data[3] % 6 : 0;
    data += 4;
    size -= 4;
    query.pattern = takePattern(data, size, patternParts, query.options.regex);
    query.exclude = takePattern(data, size, excludeParts, query.options.regex);

    // Lines far longer than a piece need no megabytes: a longer log only runs slower.
    std::string log;
    for (std::size_t i = 0; i < size && log.size() < 100'000; ++i) {
        if (data[i] < 0xf0)
            log += Letters[data[i] % std::size(Letters)];
        else if (!log.empty())
            log.append(std::size_t(data[i] - 0xef) * 40, log.back());
    }
    zarv::LogLines lines;
    loadBytes(lines, reinterpret_cast<const std::uint8_t *>(log.data()), log.size());

    const auto reference = [&query](const std::string &pattern) {
        return std::make_unique<LineRegex>(query.options.regex ? pattern : quoted(pattern), query.options.matchCase,
                                           query.options.wholeWord, query.options.stepLimit);
    };
    const auto include = reference(query.pattern), exclude = reference(query.exclude);

    zarv::LineList found;
    std::string error;
    try {
        zarv::findMatchingLines(lines, query, 0, lines.count(), found, {.threads = 1, .pieceLimit = piece});
    } catch (const zarv::PatternError &e) {
        error = e.what();
    }
    const bool runaway = error.find("too many steps") != std::string::npos;
    if (!error.empty() && !runaway) {
        // Refused or not compiled: the expression alone does not compile, or it starts with options.
        FUZZ_CHECK(query.options.regex);
        if (error.find("at the start of an expression are not accepted") != std::string::npos)
            FUZZ_CHECK(query.pattern.rfind("(*", 0) == 0 || query.exclude.rfind("(*", 0) == 0);
        else if (!query.options.wholeWord)
            FUZZ_CHECK(!include->compiled() || !exclude->compiled());
        return 0;
    }
    FUZZ_CHECK(include->compiled() && exclude->compiled());

    std::vector<std::int64_t> expected;
    bool lineRunsAway = false;
    for (std::int64_t i = 0; i < lines.count(); ++i) {
        const std::string line = fullLineOf(lines, i);
        const auto in = query.pattern.empty() ? LineRegex::Match : include->match(line);
        const auto out = query.exclude.empty() || in != LineRegex::Match ? LineRegex::NoMatch : exclude->match(line);
        lineRunsAway = lineRunsAway || in == LineRegex::TooManySteps || out == LineRegex::TooManySteps;
        if (in == LineRegex::Match && out == LineRegex::NoMatch)
            expected.push_back(i);
    }
    // The search stops only where a line alone needs too many steps.
    if (runaway) {
        FUZZ_CHECK(lineRunsAway);
        return 0;
    }
    if (lineRunsAway)
        return 0;
    bool same = found.size() == std::int64_t(expected.size());
    for (std::size_t i = 0; same && i < expected.size(); ++i)
        same = found[std::int64_t(i)] == expected[i];
    if (!same) {
        std::fprintf(stderr, "pattern \"%s\" exclude \"%s\" case %d word %d regex %d piece %zu; lines:",
                     query.pattern.c_str(), query.exclude.c_str(), query.options.matchCase, query.options.wholeWord,
                     query.options.regex, piece);
        for (std::int64_t i = 0; i < lines.count(); ++i)
            std::fprintf(stderr, " \"%s\"", fullLineOf(lines, i).c_str());
        std::fprintf(stderr, "\nlisted:");
        for (std::int64_t i = 0; i < found.size(); ++i)
            std::fprintf(stderr, " %lld", static_cast<long long>(found[i]));
        std::fprintf(stderr, "\nalone:");
        for (const std::int64_t line : expected)
            std::fprintf(stderr, " %lld", static_cast<long long>(line));
        std::fprintf(stderr, "\n");
    }
    FUZZ_CHECK(same);
    for (std::int64_t i = 0; i < found.size(); ++i) {
        const std::string line = fullLineOf(lines, found[i]);
        zarv::MatchSpan expected;
        if (!query.pattern.empty() && include->match(line) == LineRegex::Match && include->matchEnd() > include->matchStart() &&
            include->matchStart() < zarv::LogLines::LineCut)
            expected = {include->matchStart(), std::min(include->matchEnd(), zarv::LogLines::LineCut)};
        if (!(found.span(i) == expected))
            std::fprintf(stderr, "pattern \"%s\" line \"%s\": span %zu-%zu, alone %zu-%zu\n", query.pattern.c_str(),
                         line.c_str(), found.span(i).start, found.span(i).end, expected.start, expected.end);
        FUZZ_CHECK(found.span(i) == expected);
    }
    return 0;
}
