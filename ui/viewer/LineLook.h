#pragma once
// How the text view dresses one line: a highlight rule's colours, the matches of the
// Matching Lines pattern, and the user's mark.
#include "text/LineMatcher.h"

#include <QColor>
#include <QtGlobal>

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

// Steps one expression may take on one painted line: a runaway expression costs a frame a
// fraction of a millisecond before it is switched off, far more than a sensible rule needs.
constexpr std::uint32_t PaintStepLimit = 100'000;
// Time one frame may spend matching expressions; the lines after it paint unmarked.
constexpr qint64 PaintMatchBudgetNs = 8'000'000;

struct LineLook {
    // Set by the view before it asks: false once the frame has used its matching time, and
    // then nothing is matched for the line (its mark is still shown).
    bool mayMatch = true;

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
