#pragma once
// A test oracle for the matching lines: a regular expression matched by PCRE2 against each line
// alone, as grep -P matches a line, compiled once.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <cstdint>
#include <string>
#include <string_view>

class LineRegex {
public:
    enum Result { NoMatch, Match, TooManySteps };

    // Whole words under Find's rule: A-Z, a-z and 0-9 are word bytes.
    LineRegex(const std::string &pattern, bool matchCase, bool wholeWord, std::uint32_t stepLimit = 10'000'000)
    {
        const std::string p = wholeWord ? "(?<![A-Za-z0-9])(?:" + pattern + ")(?![A-Za-z0-9])" : pattern;
        int error = 0;
        PCRE2_SIZE where = 0;
        // A line alone holds no break, so multiline and the kind of break change no result; they
        // keep the steps a match takes the same as in the search, whose limit the caller may set.
        pcre2_compile_context *cc = pcre2_compile_context_create(nullptr);
        pcre2_set_newline(cc, PCRE2_NEWLINE_CRLF);
        code_ = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(p.data()), p.size(),
                              PCRE2_MULTILINE | PCRE2_NEVER_UTF | PCRE2_NEVER_UCP | (matchCase ? 0 : PCRE2_CASELESS),
                              &error, &where, cc);
        pcre2_compile_context_free(cc);
        if (!code_)
            return;
        data_ = pcre2_match_data_create_from_pattern(code_, nullptr);
        context_ = pcre2_match_context_create(nullptr);
        pcre2_set_match_limit(context_, stepLimit);
        pcre2_set_depth_limit(context_, stepLimit);
        if (pcre2_jit_compile(code_, PCRE2_JIT_COMPLETE) == 0) {
            stack_ = pcre2_jit_stack_create(32 * 1024, 1024 * 1024, nullptr);
            pcre2_jit_stack_assign(context_, nullptr, stack_);
        }
    }
    ~LineRegex()
    {
        pcre2_match_data_free(data_);
        pcre2_match_context_free(context_);
        pcre2_jit_stack_free(stack_);
        pcre2_code_free(code_);
    }
    LineRegex(const LineRegex &) = delete;
    LineRegex &operator=(const LineRegex &) = delete;

    bool compiled() const { return code_ != nullptr; }

    Result match(std::string_view line) const
    {
        const int rc = pcre2_match(code_, reinterpret_cast<PCRE2_SPTR>(line.data()), line.size(), 0, 0, data_,
                                   context_);
        if (rc >= 0)
            return Match;
        if (rc == PCRE2_ERROR_NOMATCH)
            return NoMatch;
        return TooManySteps;
    }
    // After a Match: where it starts and ends in the line.
    std::size_t matchStart() const { return pcre2_get_ovector_pointer(data_)[0]; }
    std::size_t matchEnd() const { return pcre2_get_ovector_pointer(data_)[1]; }

private:
    pcre2_code *code_ = nullptr;
    pcre2_match_data *data_ = nullptr;
    pcre2_match_context *context_ = nullptr;
    pcre2_jit_stack *stack_ = nullptr;
};
