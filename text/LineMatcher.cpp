#include "text/LineMatcher.h"

#include "text/ByteFinder.h"
#include "text/LogSearch.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <cstring>
#include <stdexcept>

namespace zarv {

namespace {

// Steps one match may take before the search gives up on the expression: far more than any
// sensible expression needs on a log line, far fewer than a runaway one would take.
constexpr std::uint32_t MatchLimit = 10'000'000;

std::string pcreMessage(int code)
{
    PCRE2_UCHAR buffer[256];
    if (pcre2_get_error_message(code, buffer, sizeof buffer) < 0)
        return "error " + std::to_string(code);
    return reinterpret_cast<const char *>(buffer);
}

// Whether an expression can only match within a line of a text whose breaks are CR LF (with
// . stopping at them): no negated class, no escape that stands for a break or for the text's
// ends, no inline option, no verb. Others are matched line by line: over a whole piece of text,
// [^x]* would run to the piece's end from every start. A possessive repeat over a class that may
// hold CR or LF swallows the break and never gives it back, so $ after it fails where the line
// alone matches.
bool staysInLine(std::string_view pattern)
{
    if (pattern.find("[^") != std::string_view::npos || pattern.find("(?") != std::string_view::npos ||
        pattern.find("(*") != std::string_view::npos)
        return false;
    const bool breakInClass = pattern.find_first_of("[\r\n") != std::string_view::npos;
    for (std::size_t i = 0; i + 1 < pattern.size(); ++i) {
        if (pattern[i] != '\\') {
            if (breakInClass && std::string_view("*+?}").find(pattern[i]) != std::string_view::npos &&
                pattern[i + 1] == '+')
                return false;
            continue;
        }
        const char c = pattern[++i];
        const bool punctuation = !((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'));
        if (!punctuation && std::string_view("dwbBt").find(c) == std::string_view::npos)
            return false;
    }
    return true;
}

// Options at the start of an expression, such as (*CRLF) or (*LIMIT_MATCH=9), would change where
// lines break or how long a match may run; backtracking verbs such as (*FAIL) are no options.
void refuseLeadingOptions(std::string_view pattern)
{
    if (pattern.substr(0, 2) != "(*")
        return;
    std::size_t n = 2;
    while (n < pattern.size() && ((pattern[n] >= 'A' && pattern[n] <= 'Z') || pattern[n] == '_'))
        ++n;
    const std::string_view name = pattern.substr(2, n - 2);
    if (name.empty() || n == pattern.size() || (pattern[n] != ')' && pattern[n] != '='))
        return;
    for (const std::string_view verb : {"ACCEPT", "FAIL", "F", "COMMIT", "PRUNE", "SKIP", "THEN"})
        if (name == verb && pattern[n] == ')')
            return;
    throw PatternError("Regular expression: options such as (*" + std::string(name) +
                       ") at the start of an expression are not accepted");
}

} // namespace

struct LineMatcher::Compiled {
    std::string pattern;
    MatchOptions options;
    bool lineByLine = false;
    pcre2_code *code = nullptr;  // an expression's
    bool jit = false;

    Compiled(std::string p, const MatchOptions &o) : pattern(std::move(p)), options(o)
    {
        if (pattern.empty() || !options.regex)
            return;
        refuseLeadingOptions(pattern);
        code = compile(pattern, options.matchCase);
        if (options.wholeWord) {
            // Checked on its own first, so that the error names the user's own characters.
            pcre2_code_free(code);
            code = compile("(?<![A-Za-z0-9])(?:" + pattern + ")(?![A-Za-z0-9])", options.matchCase);
        }
        jit = pcre2_jit_compile(code, PCRE2_JIT_COMPLETE) == 0;
        lineByLine = !staysInLine(pattern);
    }
    ~Compiled() { pcre2_code_free(code); }
    Compiled(const Compiled &) = delete;
    Compiled &operator=(const Compiled &) = delete;

    static pcre2_code *compile(const std::string &pattern, bool matchCase)
    {
        pcre2_compile_context *cc = pcre2_compile_context_create(nullptr);
        // The text's every break is CR LF: ^ and $ stand at line starts and ends, and . never runs into a break.
        pcre2_set_newline(cc, PCRE2_NEWLINE_CRLF);
        int error = 0;
        PCRE2_SIZE where = 0;
        const std::uint32_t options = PCRE2_MULTILINE | PCRE2_NEVER_UTF | PCRE2_NEVER_UCP | (matchCase ? 0 : PCRE2_CASELESS);
        pcre2_code *code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), options,
                                         &error, &where, cc);
        pcre2_compile_context_free(cc);
        if (!code)
            throw PatternError("Regular expression: " + pcreMessage(error) + " (at character " +
                               std::to_string(where + 1) + ")");
        return code;
    }
};

// What one matcher of an expression needs for itself: the code is shared, match data and the
// machine code's stack are not.
struct LineMatcher::Regex {
    const Compiled &compiled;
    pcre2_match_data *data = nullptr;
    pcre2_match_context *context = nullptr;
    pcre2_jit_stack *stack = nullptr;

    Regex(const Compiled &c, std::uint32_t stepLimit) : compiled(c)
    {
        data = pcre2_match_data_create_from_pattern(compiled.code, nullptr);
        context = pcre2_match_context_create(nullptr);
        const std::uint32_t limit = stepLimit ? stepLimit : compiled.options.stepLimit ? compiled.options.stepLimit : MatchLimit;
        pcre2_set_match_limit(context, limit);
        pcre2_set_depth_limit(context, limit);
        if (compiled.jit) {
            stack = pcre2_jit_stack_create(32 * 1024, 1024 * 1024, nullptr);
            pcre2_jit_stack_assign(context, nullptr, stack);
        }
    }
    ~Regex()
    {
        pcre2_match_data_free(data);
        pcre2_match_context_free(context);
        pcre2_jit_stack_free(stack);
    }

    // First match in text at or after from: its start, and its end in end; npos when none.
    std::size_t find(std::string_view text, std::size_t from, std::size_t &end)
    {
        const auto subject = reinterpret_cast<PCRE2_SPTR>(text.data());
        const int rc = compiled.jit ? pcre2_jit_match(compiled.code, subject, text.size(), from, 0, data, context)
                                    : pcre2_match(compiled.code, subject, text.size(), from, 0, data, context);
        if (rc == PCRE2_ERROR_NOMATCH)
            return std::string_view::npos;
        if (rc < 0) {
            if (rc == PCRE2_ERROR_MATCHLIMIT || rc == PCRE2_ERROR_DEPTHLIMIT || rc == PCRE2_ERROR_HEAPLIMIT ||
                rc == PCRE2_ERROR_JIT_STACKLIMIT)
                throw StepLimitError("The regular expression needs too many steps to match; the search stopped. "
                                   "Nested repeats such as (a+)+ are the usual cause.");
            throw PatternError("Regular expression: " + pcreMessage(rc));
        }
        const PCRE2_SIZE *v = pcre2_get_ovector_pointer(data);
        end = v[1];
        return v[0];
    }
};

struct LineMatcher::Plain {
    const std::string &pattern;
    ByteFinder finder;
    bool wholeWord;

    explicit Plain(const Compiled &c) : pattern(c.pattern), finder(pattern, c.options.matchCase), wholeWord(c.options.wholeWord)
    {
    }

    // cutStart / cutEnd: text is cut there inside a line, so a word may go on past it.
    std::size_t find(std::string_view text, std::size_t from, std::size_t &end, bool cutStart = false,
                     bool cutEnd = false)
    {
        const auto *t = reinterpret_cast<const unsigned char *>(text.data());
        const auto m = static_cast<ByteFinder::Pos>(pattern.size());
        const auto size = static_cast<ByteFinder::Pos>(text.size());
        finder.setText(t);
        for (auto q = static_cast<ByteFinder::Pos>(from);;) {
            q = finder.forward(q, size);
            if (q < 0)
                return std::string_view::npos;
            if (!wholeWord || ((q == 0 ? !cutStart : !isWordChar(t[q - 1])) &&
                               (q + m == size ? !cutEnd : !isWordChar(t[q + m])))) {
                end = static_cast<std::size_t>(q + m);
                return static_cast<std::size_t>(q);
            }
            ++q;
        }
    }
};

LineMatcher::Shared LineMatcher::compile(std::string pattern, const MatchOptions &options)
{
    return std::make_shared<const Compiled>(std::move(pattern), options);
}

LineMatcher::LineMatcher(std::string pattern, const MatchOptions &options)
    : LineMatcher(compile(std::move(pattern), options))
{
}

LineMatcher::LineMatcher(Shared compiled, std::uint32_t stepLimit) : compiled_(std::move(compiled))
{
    if (compiled_->pattern.empty())
        return;
    if (compiled_->code)
        regex_ = std::make_unique<Regex>(*compiled_, stepLimit);
    else
        plain_ = std::make_unique<Plain>(*compiled_);
}

LineMatcher::~LineMatcher() = default;

bool LineMatcher::empty() const { return compiled_->pattern.empty(); }
const std::string &LineMatcher::pattern() const { return compiled_->pattern; }
const MatchOptions &LineMatcher::options() const { return compiled_->options; }
bool LineMatcher::startsByLine() const { return compiled_->lineByLine; }

std::size_t LineMatcher::nextCandidate(std::string_view text, std::size_t from, std::size_t &end)
{
    return regex_ ? regex_->find(text, from, end) : plain_->find(text, from, end);
}

bool LineMatcher::matchesLine(std::string_view line)
{
    std::size_t end = 0;
    return empty() || nextCandidate(line, 0, end) != std::string_view::npos;
}

bool LineMatcher::firstMatch(std::string_view line, MatchSpan &span, std::size_t from)
{
    if (empty()) {
        span = {};
        return true;
    }
    std::size_t end = 0;
    const std::size_t start = nextCandidate(line, from, end);
    if (start == std::string_view::npos)
        return false;
    span = {start, end};
    return true;
}

std::size_t LineMatcher::findInLinePart(std::string_view bytes, bool atStart, bool atEnd)
{
    std::size_t end = 0;
    if (regex_)
        throw std::logic_error("findInLinePart: plain text only");
    return empty() ? 0 : plain_->find(bytes, 0, end, !atStart, !atEnd);
}

void LineMatcher::spansInLine(std::string_view line, std::vector<MatchSpan> &out, std::size_t from)
{
    if (empty())
        return;
    std::size_t at = from, end = 0;
    while (at <= line.size()) {
        const std::size_t start = nextCandidate(line, at, end);
        if (start == std::string_view::npos)
            return;
        if (end > start)
            out.push_back({start, end});
        at = end > start ? end : start + 1;
    }
}

std::size_t LineMatcher::nextMatchingLine(std::string_view text, std::size_t from, std::size_t &length,
                                          MatchSpan &first)
{
    const auto lineEnd = [&text](std::size_t at) {
        const void *lf = std::memchr(text.data() + at, '\n', text.size() - at);
        return lf ? static_cast<std::size_t>(static_cast<const char *>(lf) - text.data()) - 1 : text.size();
    };
    if (empty()) {
        length = lineEnd(from) - from;
        first = {};
        return from;
    }
    if (byLine_) {
        for (std::size_t at = from; at < text.size();) {
            const std::size_t stop = lineEnd(at);
            if (firstMatch(text.substr(at, stop - at), first)) {
                length = stop - at;
                return at;
            }
            at = stop + 2;
        }
        return std::string_view::npos;
    }
    for (std::size_t at = from; at < text.size();) {
        std::size_t end = 0, hit = 0;
        try {
            hit = nextCandidate(text, at, end);
        } catch (const StepLimitError &) {
            // Over many lines an expression can backtrack from every start where each line
            // alone is quick (a byte it needs lies only in a later line): the rest of the
            // piece goes line by line, each line with its own limit.
            byLine_ = true;
            return nextMatchingLine(text, at, length, first);
        }
        if (hit == std::string_view::npos)
            return hit;
        // After a final break there is no line: an empty match there, as $ makes, is none.
        if (hit == text.size() && hit > 0 && text[hit - 1] == '\n')
            return std::string_view::npos;
        // A match from a break's LF belongs to the line before.
        std::size_t start = hit;
        if (start > from) {
            const void *lf = memrchr(text.data() + from, '\n', start - from);
            start = lf ? std::size_t(static_cast<const char *>(lf) - text.data()) + 1 : from;
        }
        const std::size_t stop = lineEnd(hit);
        // A match that runs into or past the break is only a hint: the line alone decides.
        if (end > stop || hit >= stop) {
            if (!firstMatch(text.substr(start, stop - start), first)) {
                at = stop + 2;
                continue;
            }
        } else {
            // The leftmost match in the text is the line's own first one: nothing before it in
            // the line matched, and a match that stays in its line is the same alone.
            first = {hit - start, end - start};
        }
        length = stop - start;
        return start;
    }
    return std::string_view::npos;
}

} // namespace zarv
