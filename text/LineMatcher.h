#pragma once
// What the matching lines look for: a plain text (the same byte rules as Find) or a regular
// expression (PCRE2, compiled to machine code where the platform allows), matched against the
// lines of a log. A pattern is compiled once; a matcher is not thread-safe, so every thread
// makes its own from the same compiled pattern.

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
    // A pattern as compiled: an expression's code is made (and compiled to machine code) once,
    // and matchers on any number of threads share it, each with its own match state.
    struct Compiled;
    using Shared = std::shared_ptr<const Compiled>;
    // Throws PatternError for an expression that does not compile (its message names the
    // place) or that starts with options such as (*LF). An empty pattern matches every line.
    static Shared compile(std::string pattern, const MatchOptions &options);

    // Compiles pattern for this matcher alone.
    LineMatcher(std::string pattern, const MatchOptions &options);
    // Matches with a shared compiled pattern; stepLimit (0: the options' own) is this matcher's.
    explicit LineMatcher(Shared compiled, std::uint32_t stepLimit = 0);
    ~LineMatcher();
    LineMatcher(const LineMatcher &) = delete;
    LineMatcher &operator=(const LineMatcher &) = delete;

    const Shared &compiled() const { return compiled_; }
    bool empty() const;
    const std::string &pattern() const;
    const MatchOptions &options() const;

    // Whether some match lies in line (its bytes without the break).
    bool matchesLine(std::string_view line);
    // The first match in line at or after from, an empty one too: whether there is one.
    bool firstMatch(std::string_view line, MatchSpan &span, std::size_t from = 0);
    // Plain text only: where in bytes, a part of one line, the first match starts (npos: none;
    // it is pattern().size() long). A whole word needs its edges inside bytes, or at the line's
    // own start (atStart) or end (atEnd). Parts that overlap by the pattern's length and a byte
    // more find every match of a line too long to read.
    std::size_t findInLinePart(std::string_view bytes, bool atStart, bool atEnd);
    // Every match in line from from on, left to right, none overlapping (an empty match is skipped).
    void spansInLine(std::string_view line, std::vector<MatchSpan> &out, std::size_t from = 0);

    // Calls hit(start, length, first) for every line of text (whole lines, every break CR LF,
    // the last one may lack it) that holds a match, in order; start and length are the line's
    // bytes within text, without the break, and first is the line's first match (from the
    // line's start; empty for an empty match, or for every line with an empty pattern). Stops
    // when hit returns false; returns false then.
    template <class Hit>
    bool forEachMatchingLine(std::string_view text, Hit &&hit);

private:
    // Start of the first line at or after from that holds a match, with its length and its
    // first match; npos when there is none.
    std::size_t nextMatchingLine(std::string_view text, std::size_t from, std::size_t &length, MatchSpan &first);
    std::size_t nextCandidate(std::string_view text, std::size_t from, std::size_t &end);
    bool startsByLine() const;

    Shared compiled_;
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
    MatchSpan first;
    byLine_ = startsByLine();
    while (at < text.size()) {
        const std::size_t start = nextMatchingLine(text, at, length, first);
        if (start == std::string_view::npos)
            return true;
        if (!hit(start, length, first))
            return false;
        at = start + length + 2;
    }
    return true;
}

} // namespace zarv
