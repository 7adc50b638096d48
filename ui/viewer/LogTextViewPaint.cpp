// Painting: only the visible slice of each visible line, straight from the bytes.
#include "ui/viewer/LogTextViewImpl.h"

#include "ui/common/ErrorBox.h"

#include <QElapsedTimer>
#include <QGlyphRun>
#include <QPaintEvent>

namespace {

// Control bytes (NUL above all) are drawn as a small box in a dimmer green.
const QColor MarkColour(0, 150, 70);
// Under the matches of the Matching Lines pattern, and the bar of a marked line.
const QColor MatchColour(150, 95, 0);
const QColor MarkedColour(255, 200, 0);
constexpr int MarkedBarWidth = 2;  // within the left margin
// Under a find match while the find dialog has the focus: brighter than anything else in the
// text, and unlike the selection, which is not shown then.
const QColor FindMarkerColour(255, 215, 0);
// A marked line's whole row, laid over its background: light enough that the green text and a
// rule's colours still read, strong enough to find the line at a glance.
const QColor MarkedTint(255, 200, 0, 60);

} // namespace

void LogTextView::Impl::paintLine(QPainter &p, std::int64_t line, int y, int viewWidth,
                                  std::vector<GlyphRun> &runs, QList<QRect> &markRects)
{
    lineLook.clear();
    if (decorator) {
        const std::string_view bytes = lines.readLine(line, 0, zarv::LogLines::LineCut, lookBytes);
        // Once the frame has spent its time on matching, the rest of it paints unmarked.
        lineLook.mayMatch = matchSpentNs <= matchBudgetNs;
        QElapsedTimer clock;
        clock.start();
        decorator(line, bytes, lineLook);
        matchSpentNs += clock.nsecsElapsed();
        if (lineLook.background.isValid())
            p.fillRect(QRect(0, y, viewWidth, lineHeight), lineLook.background);
        if (lineLook.marked) {
            p.fillRect(QRect(0, y, viewWidth, lineHeight), MarkedTint);
            p.fillRect(QRect(0, y, MarkedBarWidth, lineHeight), MarkedColour);
        }
    }
    // Run 0 is the text, run 1 the selected text; a rule's colour gets a run of its own.
    std::size_t textRun = 0;
    if (lineLook.text.isValid()) {
        while (textRun < runs.size() && runs[textRun].pen != lineLook.text)
            ++textRun;
        if (textRun == runs.size())
            runs.push_back({lineLook.text, {}, {}});
    }
    const QColor &pen = runs[textRun].pen;
    QList<QRect> matchRects;
    std::size_t span = 0;
    LineReader r(lines, line);
    const std::uint64_t ls = lines.lineStart(line);
    // A selection that is not shown paints as an empty one at the caret.
    const bool selShown = q->selectionShown();
    const std::uint64_t s0 = selShown ? std::min(anchor, caret) : caret;
    const std::uint64_t s1 = selShown ? std::max(anchor, caret) : caret;
    const std::uint64_t len = r.size();
    const std::uint64_t sel0 = std::clamp(s0, ls, ls + len) - ls;
    const std::uint64_t sel1 = std::clamp(s1, ls, ls + len) - ls;
    std::uint64_t found0 = 0, found1 = 0;
    if (findMarker) {
        found0 = std::clamp(findMarker->start, ls, ls + len) - ls;
        found1 = std::clamp(findMarker->start + findMarker->length, ls, ls + len) - ls;
    }
    QRect foundRect;

    const std::int64_t left = h.pos - LeftMargin;  // line x at the viewport's left edge
    auto [b, x] = locate(r, left);
    std::int64_t selFrom = -1, selTo = -1;
    const qreal baseline = y + ascent;
    for (; b < len && r.has(b); ++b) {
        const unsigned char c = r.at(b);
        const std::int64_t next = advance(x, c);
        const std::int64_t vx = x - left;
        if (vx >= viewWidth)
            break;
        const bool selected = b >= sel0 && b < sel1;
        // The marker's text is drawn dark on it, as the selection's is.
        const bool found = !selected && b >= found0 && b < found1;
        if (found) {
            foundRect = foundRect.united(QRect(int(vx), y, int(next - x), lineHeight));
            if (!useRaw)
                p.fillRect(QRect(int(vx), y, int(next - x), lineHeight), FindMarkerColour);
        }
        if (selected) {
            if (selFrom < 0)
                selFrom = vx;
            selTo = next - left;
        }
        while (span < lineLook.spans.size() && lineLook.spans[span].end <= b)
            ++span;
        if (!selected && !found && span < lineLook.spans.size() && lineLook.spans[span].start <= b) {
            const QRect cell(int(vx), y, int(next - x), lineHeight);
            if (!matchRects.isEmpty() && matchRects.back().right() + 1 == cell.left())
                matchRects.back() = matchRects.back().united(cell);
            else
                matchRects.append(cell);
            if (!useRaw)
                p.fillRect(cell, MatchColour);
        }
        if (mark[c]) {
            const int w = int(next - x);
            markRects.append(QRect(int(vx) + 1, y + lineHeight / 4, std::max(2, w - 3), lineHeight / 2));
        } else if (c != '\t') {
            if (useRaw) {
                GlyphRun &run = runs[selected || found ? 1 : textRun];
                run.glyphs.append(glyph[c]);
                run.positions.append(QPointF(qreal(vx), baseline));
            } else {
                p.setPen(selected || found ? Background : pen);
                if (selected)
                    p.fillRect(QRect(int(vx), y, int(next - x), lineHeight), Foreground);
                p.drawText(QPointF(qreal(vx), baseline), QString(shown[c]));
            }
        }
        x = next;
    }
    if (b >= len) {
        if (!extentExact)
            growExtent(x);
        // A selected line break shows as a blank cell after the line.
        const bool hasBreak = ls + len + 2 <= size();
        if (hasBreak && s0 <= ls + len && s1 > ls + len) {
            if (selFrom < 0)
                selFrom = x - left;
            selTo = x - left + blankWidth;
            if (!useRaw)
                p.fillRect(QRect(int(x - left), y, blankWidth, lineHeight), Foreground);
        }
    }
    if (useRaw) {
        for (const QRect &m : matchRects)
            p.fillRect(m, MatchColour);
        if (!foundRect.isEmpty())
            p.fillRect(foundRect, FindMarkerColour);
    }
    if (selFrom >= 0 && useRaw) {
        const std::int64_t from = std::max<std::int64_t>(selFrom, -1);
        const std::int64_t to = std::min<std::int64_t>(selTo, viewWidth + 1);
        p.fillRect(QRect(int(from), y, int(to - from), lineHeight), Foreground);
    }
}

void LogTextView::paintEvent(QPaintEvent *event)
{
    guard([&] { paintFrame(event->rect()); });
}

void LogTextView::paintFrame(const QRect &area)
{
    QPainter p(viewport());
    p.fillRect(area, Background);
    d->matchSpentNs = 0;
    p.setFont(d->font);
    const int w = viewport()->width(), hgt = viewport()->height();
    const std::int64_t total = d->displayLines();

    std::vector<Impl::GlyphRun> runs{{Foreground, {}, {}}, {Background, {}, {}}};
    QList<QRect> marks;
    for (std::int64_t row = 0;; ++row) {
        const std::int64_t line = d->v.pos + row;
        const std::int64_t y = TopMargin + row * d->lineHeight;
        if (line >= total || y >= hgt)
            break;
        d->paintLine(p, line, int(y), w, runs, marks);
    }
    if (d->useRaw) {
        QGlyphRun run;
        run.setRawFont(d->raw);
        for (const Impl::GlyphRun &glyphs : runs) {
            if (glyphs.glyphs.isEmpty())
                continue;
            run.setGlyphIndexes(glyphs.glyphs);
            run.setPositions(glyphs.positions);
            p.setPen(glyphs.pen);
            p.drawGlyphRun(QPointF(0, 0), run);
        }
    }
    p.setPen(MarkColour);
    p.setBrush(Qt::NoBrush);
    for (const QRect &r : marks)
        p.drawRect(r.adjusted(0, 0, -1, -1));

    d->noticeFileChange();
    if (hasFocus()) {
        const QRect caret = caretRect();
        if (caret.intersects(viewport()->rect()))
            p.fillRect(caret, hasSelectedText() ? QColor(Qt::white) : Foreground);
    }
}

QColor LogTextView::findMarkerColour() { return FindMarkerColour; }

void LogTextView::setMatchBudget(qint64 nsecs) { d->matchBudgetNs = nsecs; }

void LogTextView::setDecorator(LineDecorator decorator)
{
    d->decorator = std::move(decorator);
    viewport()->update();
}
