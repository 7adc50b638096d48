// Line geometry: per-byte metrics, x positions along a line, and the widest line.
#include "ui/viewer/LogTextViewImpl.h"

#include "ui/common/LogText.h"

#include <QFontMetrics>

#include <cstring>
#include <limits>

void LogTextView::Impl::setUpMetrics()
{
    font = q->textFont();
    // Glyphs are placed at our own per-byte positions, so caret and hit tests agree with them.
    font.setKerning(false);
    q->setFont(font);

    const QFontMetrics fm(font);
    lineHeight = std::max(1, fm.height());
    ascent = fm.ascent();

    QString all;
    all.reserve(256);
    for (int b = 0; b < 256; ++b) {
        // A marked byte is measured as a blank; its box is painted over it.
        mark[b] = isMarkedByte(static_cast<unsigned char>(b));
        shown[b] = QChar(logChar(static_cast<unsigned char>(b), LogChars::ViewGlyphs));
        all.append(shown[b]);
    }

    raw = QRawFont::fromFont(font);
    useRaw = false;
    if (raw.isValid()) {
        const QList<quint32> indexes = raw.glyphIndexesForString(all);
        if (indexes.size() == 256 && indexes['A'] != 0) {
            const QList<QPointF> advances = raw.advancesForGlyphIndexes(indexes);
            for (int b = 0; b < 256; ++b) {
                glyph[b] = indexes[b];
                width[b] = std::max(1, qRound(advances[b].x()));
            }
            useRaw = true;
        }
    }
    if (!useRaw) {
        for (int b = 0; b < 256; ++b)
            width[b] = std::max(1, fm.horizontalAdvance(all[b]));
    }
    const int markWidth = std::max(5, width['0']);
    maxWidth = 1;
    for (int b = 0; b < 256; ++b) {
        if (mark[b])
            width[b] = markWidth;
        maxWidth = std::max(maxWidth, width[b]);
    }
    width['\t'] = 0;
    blankWidth = std::max(2, width[' ']);
    tabStop = std::max(1, TabColumns * std::max(1, fm.averageCharWidth()));
}

LineMarks &LogTextView::Impl::marksFor(std::int64_t line) const
{
    for (LineMarks &m : marks)
        if (m.line == line)
            return m;
    LineMarks &m = marks[nextMarks];
    nextMarks = (nextMarks + 1) % marks.size();
    m.line = line;
    m.x.assign(1, 0);
    return m;
}

namespace {

// The widths of a chunk without a tab stop: a plain sum, in four independent parts of 32 bits
// (a chunk is far too short to overflow them). Not vectorised: the compiler's emulated gathers
// ran at half the speed of these loads.
#if defined(__GNUC__) && !defined(__clang__)
#define ZARV_SCALAR __attribute__((optimize("no-tree-vectorize")))
#else
#define ZARV_SCALAR
#endif
ZARV_SCALAR std::int64_t sumOfWidths(const int *width, const unsigned char *p)
{
    std::uint32_t a0 = 0, a1 = 0, a2 = 0, a3 = 0;
    for (std::size_t j = 0; j < Step; j += 4) {
        a0 += std::uint32_t(width[p[j]]);
        a1 += std::uint32_t(width[p[j + 1]]);
        a2 += std::uint32_t(width[p[j + 2]]);
        a3 += std::uint32_t(width[p[j + 3]]);
    }
    return std::int64_t(a0) + a1 + a2 + a3;
}

} // namespace

void LogTextView::Impl::extendMarks(LineMarks &m, LineReader &r, std::int64_t xTarget,
                                    std::uint64_t byteTarget) const
{
    for (;;) {
        const std::size_t k = m.x.size() - 1;
        const std::uint64_t b = std::uint64_t(k) * Step;
        if (b + Step > r.size() || b >= byteTarget || m.x.back() > xTarget)
            return;
        const unsigned char *p = r.span(b, Step);
        if (!p)
            return;  // the file no longer has these bytes
        std::int64_t x = m.x.back();
        if (std::memchr(p, '\t', Step)) {
            for (std::size_t j = 0; j < Step; ++j)
                x = advance(x, p[j]);
        } else {
            x += sumOfWidths(width.data(), p);
        }
        m.x.push_back(x);
    }
}

std::int64_t LogTextView::Impl::xOf(LineReader &r, std::uint64_t index) const
{
    index = std::min(index, r.size());
    std::uint64_t b = 0;
    std::int64_t x = 0;
    if (r.size() >= 2 * Step) {
        LineMarks &m = marksFor(r.line());
        extendMarks(m, r, std::numeric_limits<std::int64_t>::max(), index);
        const std::size_t k = std::size_t(std::min<std::uint64_t>(index / Step, m.x.size() - 1));
        b = std::uint64_t(k) * Step;
        x = m.x[k];
    }
    for (; b < index; ++b)
        x = advance(x, r.at(b));
    return x;
}

std::pair<std::uint64_t, std::int64_t> LogTextView::Impl::locate(LineReader &r, std::int64_t target) const
{
    std::uint64_t b = 0;
    std::int64_t x = 0;
    if (target <= 0)
        return {0, 0};
    if (r.size() >= 2 * Step) {
        LineMarks &m = marksFor(r.line());
        extendMarks(m, r, target, std::numeric_limits<std::uint64_t>::max());
        // The last mark at or left of the target.
        const auto it = std::upper_bound(m.x.begin(), m.x.end(), target);
        const std::size_t k = std::size_t(std::max<std::ptrdiff_t>(0, (it - m.x.begin()) - 1));
        b = std::uint64_t(k) * Step;
        x = m.x[k];
    }
    for (; b < r.size(); ++b) {
        const std::int64_t next = advance(x, r.at(b));
        if (next > target)
            break;
        x = next;
    }
    return {b, x};
}

std::uint64_t LogTextView::Impl::nearestIndex(LineReader &r, std::int64_t x) const
{
    if (x <= 0)
        return 0;
    const auto [b, bx] = locate(r, x);
    if (b >= r.size())
        return r.size();
    const std::int64_t next = advance(bx, r.at(b));
    return (x - bx) * 2 >= next - bx ? b + 1 : b;
}

void LogTextView::Impl::noticeFileChange()
{
    if (toldFileChanged || !lines.truncated())
        return;
    toldFileChanged = true;
    // Not from inside a paint: the listener may change what is shown.
    QMetaObject::invokeMethod(q, [view = q] { emit view->fileChangedOnDisk(); }, Qt::QueuedConnection);
}

void LogTextView::Impl::textChanged()
{
    toldFileChanged = false;
    markedChanged = false;
    ++textCount;
    withdrawOffer();
    anchor = caret = 0;
    desiredX = -1;
    findMarker.reset();
    v.pos = h.pos = 0;
    for (LineMarks &m : marks)
        m = LineMarks();
    measureExtent();
    updateRanges();
    q->viewport()->update();
}

void LogTextView::Impl::measureExtent()
{
    const std::uint64_t total = size();
    if (total <= ExactWidthLimit) {
        extent = widestLine(0);
        extentExact = true;
    } else {
        // Too much text to measure every line at load: measure the longest line (by bytes)
        // and let wider lines found while painting or moving the caret grow the range.
        extent = longestLineWidth();
        extentExact = false;
    }
}

std::int64_t LogTextView::Impl::widestLine(std::uint64_t from) const
{
    std::int64_t widest = 0, x = 0;
    bool crBefore = false;  // a CR ended the piece before: an LF now ends the line
    lines.scan(from, size(), [&](std::uint64_t, std::string_view piece) {
        const auto *p = reinterpret_cast<const unsigned char *>(piece.data());
        std::size_t i = 0;
        if (crBefore && !piece.empty() && p[0] == '\n') {
            widest = std::max(widest, x);
            x = 0;
            i = 1;
        } else if (crBefore) {
            x = advance(x, '\r');
        }
        crBefore = false;
        for (; i < piece.size(); ++i) {
            if (p[i] == '\r') {
                if (i + 1 == piece.size()) {
                    crBefore = true;
                    break;
                }
                if (p[i + 1] == '\n') {
                    widest = std::max(widest, x);
                    x = 0;
                    ++i;
                    continue;
                }
            }
            x = advance(x, p[i]);
        }
        return true;
    });
    if (crBefore)
        x = advance(x, '\r');
    return std::max(widest, x);
}

std::int64_t LogTextView::Impl::longestLineWidth() const
{
    LineReader r(lines, lines.longestLineIndex());
    if (r.size() <= ExactLineLimit)
        return xOf(r, r.size());
    // A line of many megabytes: scale the width of its first part.
    const std::int64_t part = xOf(r, ExactLineLimit);
    return std::int64_t((unsigned __int128)part * r.size() / ExactLineLimit);
}

void LogTextView::Impl::textGrew(std::uint64_t oldSize)
{
    // The caret at the end with nothing selected: the view tails the log.
    const bool tail = caret == oldSize && anchor == oldSize;
    for (LineMarks &m : marks)
        m = LineMarks();
    if (extentExact && size() <= ExactWidthLimit)
        extent = std::max(extent, widestLine(lines.lineStart(lines.lineOfOffset(oldSize))));
    else
        extent = std::max(extent, longestLineWidth());
    extentExact = extentExact && size() <= ExactWidthLimit;
    updateRanges();
    if (tail)
        moveCaret(size(), false);
    q->viewport()->update();
}

void LogTextView::Impl::growExtent(std::int64_t w)
{
    if (w <= extent)
        return;
    extent = w;
    scheduleRangeUpdate();
}

std::uint64_t LogTextView::Impl::offsetAt(QPoint point) const
{
    const int y = point.y() - TopMargin;
    const std::int64_t row = y < 0 ? -1 : y / lineHeight;
    const std::int64_t line = std::clamp<std::int64_t>(v.pos + row, 0, displayLines() - 1);
    LineReader r(lines, line);
    const std::int64_t x = std::int64_t(point.x()) + h.pos - LeftMargin;
    return lines.lineStart(line) + nearestIndex(r, x);
}

void LogTextView::textGrew(std::uint64_t oldSize) { d->textGrew(oldSize); }

std::int64_t LogTextView::lineWidth(std::int64_t line) const
{
    LineReader r(d->lines, line);
    return d->xOf(r, r.size());
}

std::uint64_t LogTextView::offsetAt(QPoint viewportPoint) const { return d->offsetAt(viewportPoint); }
