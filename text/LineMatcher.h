#pragma once
// What the matching lines look for: a plain text (the same byte rules as Find) or a regular
// expression (PCRE2, compiled to machine code where the platform allows), matched against the
// lines of a log. Not thread-safe: every thread makes its own matcher from the same query.

#include "text/Errors.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zarv {

struct MatchOptions {
    bool matchCase = false;
    bool wholeWord = false;  // the word rule of Find: A-Z, a-z and 0-9 are word bytes
    bool regex = false;
    // Steps one match of an expression may take on one line; 0 takes the search's own limit.
    // Painting passes a small one, so that a runaway expression costs a frame little.
    std::uint32_t stepLimit = 0;
};

// An expression that does not compile, or one that needed more steps than allowed on some
// line (the search ends then rather than hang): what() says which, for the user.
class PatternError : public ZarvError {
public:
    using ZarvError::ZarvError;
};

// The expression compiled but a match needed more steps than allowed.
class StepLimitError : public PatternError {
public:
    using PatternError::PatternError;
};

struct MatchSpan {
    std::size_t start = 0, end = 0;  // [start, end) within the line
    bool operator==(const MatchSpan &) const = default;
};

class LineMatcher {
public:
    // Throws PatternError for an expression that does not compile (its message names the
    // place) or that starts with options such as (*LF). An empty pattern matches every line.
    LineMatcher(std::string pattern, const MatchOptions &options);
    ~LineMatcher();
    LineMatcher(const LineMatcher &) = delete;
    LineMatcher &operator=(const LineMatcher &) = delete;

    bool empty() const { return pattern_.empty(); }
    const std::string &pattern() const { return pattern_; }
    const MatchOptions &options() const { return options_; }

    // Whether some match lies in line (its bytes without the break).
    bool matchesLine(std::string_view line);
    // Plain text only: whether bytes, a part of one line, hold a match. A whole word needs its
    // edges inside bytes, or at the line's own start (atStart) or end (atEnd). Parts that
    // overlap by the pattern's length and a byte more find every match of a line too long to read.
    bool matchesLinePart(std::string_view bytes, bool atStart, bool atEnd);
    // Every match in line, left to right, none overlapping (an empty match is skipped).
    void spansInLine(std::string_view line, std::vector<MatchSpan> &out);

    // Calls hit(start, length) for every line of text (whole lines, every break CR LF, the
    // last one may lack it) that holds a match, in order; start and length are the line's
    // bytes within text, without the break. Stops when hit returns false; returns false then.
    template <class Hit>
    bool forEachMatchingLine(std::string_view text, Hit &&hit);

private:
    // Start of the first line at or after from that holds a match, with its length; npos when
    // there is none.
    std::size_t nextMatchingLine(std::string_view text, std::size_t from, std::size_t &length);
    std::size_t nextCandidate(std::string_view text, std::size_t from, std::size_t &end);

    std::string pattern_;
    MatchOptions options_;
    bool lineByLine_ = false;
    bool byLine_ = false;  // for the rest of the text that forEachMatchingLine is in
    struct Regex;
    std::unique_ptr<Regex> regex_;
    struct Plain;
    std::unique_ptr<Plain> plain_;
};

template <class Hit>
bool LineMatcher::forEachMatchingLine(std::string_view text, Hit &&hit)
{
    std::size_t at = 0, length = 0;
    byLine_ = lineByLine_;
    while (at < text.size()) {
        const std::size_t start = nextMatchingLine(text, at, length);
        if (start == std::string_view::npos)
            return true;
        if (!hit(start, length))
            return false;
        at = start + length + 2;
    }
    return true;
}

} // namespace zarv
