#pragma once
// How the text view dresses one line: a highlight rule's colours, the matches of the
// Matching Lines pattern, and the user's mark.
#include "text/LineMatcher.h"

#include <QColor>

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

struct LineLook {
    QColor text;        // invalid: the view's own
    QColor background;  // invalid: the view's own
    std::vector<zarv::MatchSpan> spans;  // bytes of the line shown as matches
    bool marked = false;

    void clear()
    {
        text = background = QColor();
        spans.clear();
        marked = false;
    }
};

// Fills look for a line from its first bytes (up to LogLines::LineCut of them).
using LineDecorator = std::function<void(std::int64_t line, std::string_view bytes, LineLook &look)>;
