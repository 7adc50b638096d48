/*
 * Shows a text of one-byte characters in a scrolling viewport and turns keys, mouse and wheel into
 * caret, selection and scroll changes. Places in the text are byte offsets, and the scroll
 * position is a line number down and a pixel count across, held in 64 bits while the scroll bars
 * show an int copy. Painting, hit tests and caret moves all take their x positions from the same
 * per-byte width tables, so they agree. When the text changes, a handler resets caret, scroll
 * position and cached line measurements before listeners are told. Most input paths change the
 * caret or a position, sync the bars and ask for a repaint.
 */
#include "documents/LogTextView.h"

#include "documents/Guard.h"
#include "documents/ViewerStyle.h"

#include "text/AnsiCodePage.h"
#include "text/Errors.h"

#include <QApplication>
#include <QClipboard>
#include <QFocusEvent>
#include <QGlyphRun>
#include <QKeyEvent>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPainter>
#include <QRawFont>
#include <QScrollBar>
#include <QTimerEvent>
#include <QWheelEvent>

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

namespace {

const QColor &Background = ViewerBackground;
const QColor &Foreground = ViewerText;
// Control bytes (NUL above all) are drawn as a small box in a dimmer green.
const QColor MarkColour(0, 150, 70);

constexpr int LeftMargin = 2;
constexpr int TopMargin = 1;
constexpr int TabColumns = 8;
// Long lines keep the x position of every Step-th byte, so that finding the visible
// slice of a line of gigabytes does not walk it from its start on every paint.
constexpr std::size_t Step = 4096;
// Below this much text the widest line is measured exactly at load; above it the scroll
// range starts from an upper bound and grows as wider lines are seen.
constexpr std::size_t ExactWidthLimit = 16u << 20;
// A longest line above this size is measured over its first 64 MiB, and that width is scaled up to
// the full length.
constexpr std::size_t ExactLineLimit = 64u << 20;

// A scroll bar over a 64-bit position. QScrollBar ranges are int: beyond BarMax the bar
// shows a scaled position while the view keeps the exact one.
struct ScrollAxis {
    // The largest value handed to the bar, so it has to fit an int. A range above it switches the
    // axis to scaled mode.
    std::int64_t BarMax = LogTextView::DefaultScrollBarLimit;
    QScrollBar *bar = nullptr;
    // The true position: a line number on the vertical axis, pixels on the horizontal one. The
    // bar's own value is derived from it and may be coarser.
    std::int64_t pos = 0;
    std::int64_t max = 0;
    std::int64_t page = 1;
    std::int64_t step = 1;

    bool scaled() const { return max > BarMax; }
    // Scaled, the result rounds down: with BarMax 1000 and max 5000, position 1234 shows as 246.
    // The product is taken in 128 bits because a 64-bit position times BarMax can overflow 64
    // bits.
    int toBar(std::int64_t p) const
    {
        if (!scaled())
            return int(p);
        return int((unsigned __int128)p * BarMax / (unsigned __int128)max);
    }
    // The inverse of toBar, but not an exact one: with BarMax 1000 and max 5000, bar value 246
    // gives 1230, although the bar may have stood for 1234. For this reason a bar value is mapped
    // back only when it differs from toBar(pos).
    std::int64_t fromBar(int v) const
    {
        if (!scaled())
            return v;
        return std::int64_t((unsigned __int128)v * (unsigned __int128)max / BarMax);
    }
    // Clamps to the range and returns true only if the position changed. The bar is not touched,
    // so callers follow up with sync().
    bool setPos(std::int64_t p)
    {
        p = std::clamp<std::int64_t>(p, 0, max);
        if (p == pos)
            return false;
        pos = p;
        return true;
    }
    // Pushes range, page, step and position to the bar. Call it after max, page or pos has
    // changed.
    void sync()
    {
        // setRange and setValue can emit valueChanged, whose handler writes the bar's rounded or
        // clamped value back into pos. Blocking the signals keeps the exact position.
        const QSignalBlocker block(bar);
        // max may have shrunk since pos was set, for instance after the viewport grew.
        pos = std::clamp<std::int64_t>(pos, 0, max);
        if (scaled()) {
            bar->setRange(0, int(BarMax));
            const std::int64_t scaledPage =
                std::int64_t((unsigned __int128)page * BarMax / (unsigned __int128)max);
            // A page that is small against max scales down to 0, so it is held at 1 or more.
            bar->setPageStep(int(std::max<std::int64_t>(1, scaledPage)));
            // In scaled mode one bar unit can stand for many lines or pixels. The real step is
            // applied in the actionTriggered handler, which works on pos itself.
            bar->setSingleStep(1);
        } else {
            bar->setRange(0, int(max));
            bar->setPageStep(int(std::clamp<std::int64_t>(page, 1, BarMax)));
            bar->setSingleStep(int(std::clamp<std::int64_t>(step, 1, BarMax)));
        }
        bar->setValue(toBar(pos));
    }
};

// Cached x positions for one line. A line of -1 marks a free slot. x holds at least the entry 0
// for byte 0, and the code that reads size() - 1 or back() relies on that.
struct LineMarks {
    std::int64_t line = -1;
    std::vector<std::int64_t> x{0};  // x[k]: pixel x of byte k * Step
};

enum class CharClass { Word, Blank, Other };

// Far-off lines and columns still give a rectangle that QRect can hold.
int clampInt(std::int64_t n) { return int(std::clamp<std::int64_t>(n, -(1 << 24), 1 << 24)); }

} // namespace

struct LogTextView::Impl {
    LogTextView *q;
    zarv::LogLines lines;
    std::uint64_t capacity = DefaultCapacity;
    // Both are byte offsets into the text. The selection runs between them in either order; the
    // caret is the end that moves, and equal values mean no selection.
    std::uint64_t anchor = 0;
    std::uint64_t caret = 0;
    std::int64_t desiredX = -1;  // kept across up / down moves
    ScrollAxis v, h;
    std::int64_t extent = 0;     // widest line known, in pixels
    // False when the extent is an estimate or comes from one line only; painting then widens it
    // when it reaches the end of a wider line.
    bool extentExact = true;
    bool rangeUpdatePending = false;

    // Metrics, per byte.
    QFont font;
    QRawFont raw;
    // True when glyph indexes of the raw font are drawn as whole glyph runs; false when each
    // character is drawn with drawText.
    bool useRaw = false;
    std::array<quint32, 256> glyph{};
    std::array<int, 256> width{};
    std::array<bool, 256> mark{};
    std::array<QChar, 256> shown{};
    int tabStop = 48;
    int lineHeight = 13;
    int ascent = 10;
    int maxWidth = 8;
    int blankWidth = 3;

    // Small cache of x positions along long lines.
    mutable std::array<LineMarks, 4> marks;
    // The slot to be reused next. Slots are taken in turn, whichever was used last.
    mutable std::size_t nextMarks = 0;

    // Mouse.
    bool dragging = false;
    QPoint dragPoint;
    // 0 means that no timer runs. It is set while a drag is held outside the viewport.
    int autoScrollTimer = 0;

    explicit Impl(LogTextView *view) : q(view) {}

    std::string_view text() const { return lines.Text(); }
    std::uint64_t size() const { return lines.Text().size(); }
    // Lines the caret can stand on: the empty piece after a final CR LF is one of them.
    std::int64_t displayLines() const { return lines.LineOfOffset(size()) + 1; }
    // Counts whole rows only: a viewport 300 pixels high with 13-pixel lines has (300 - 1) / 13 =
    // 23. The result is at least 1, so paging and scrolling work in a tiny window too. A row cut
    // off at the bottom is painted but not counted.
    int rows() const
    {
        return std::max(1, (q->viewport()->height() - TopMargin) / std::max(1, lineHeight));
    }

    void setUpMetrics();
    // Gives the x after byte c when it starts at x. A tab goes to the next stop strictly to the
    // right: with stops every 48 pixels, both 48 and 50 lead to 96. A tab's width thus depends on
    // where it starts, and text with tabs has to be walked in order.
    std::int64_t advance(std::int64_t x, unsigned char c) const
    {
        if (c == '\t')
            return (x / tabStop + 1) * tabStop;
        return x + width[c];
    }
    LineMarks &marksFor(std::int64_t line) const;
    void extendMarks(LineMarks &m, std::string_view s, std::int64_t xTarget, std::size_t byteTarget) const;
    std::int64_t xOf(std::int64_t line, std::string_view s, std::size_t index) const;
    // The byte that holds pixel x (its index and its own x); s.size() past the end.
    std::pair<std::size_t, std::int64_t> locate(std::int64_t line, std::string_view s, std::int64_t x) const;
    std::size_t nearestIndex(std::int64_t line, std::string_view s, std::int64_t x) const;

    void textChanged();
    void measureExtent();
    void growExtent(std::int64_t width);
    void updateRanges();
    void scheduleRangeUpdate();

    // The offset just after the line's last byte and before its CR LF, so it is a place where the
    // caret can stand.
    std::uint64_t lineEnd(std::int64_t line) const
    {
        return lines.LineStart(line) + lines.FullLine(line).size();
    }
    std::uint64_t prevPos(std::uint64_t p) const;
    std::uint64_t nextPos(std::uint64_t p) const;
    CharClass classOf(unsigned char c) const;
    std::uint64_t wordLeft(std::uint64_t p) const;
    std::uint64_t wordRight(std::uint64_t p) const;
    void moveCaret(std::uint64_t p, bool extend, bool keepDesiredX = false);
    void moveVertically(std::int64_t delta, bool extend, bool scrollToo);
    void ensureVisible(std::uint64_t p);
    std::uint64_t offsetAt(QPoint point) const;
    void selectWordAt(std::uint64_t p);
    // Viewport coordinates of text offset p on its line, and of the top of a line.
    std::int64_t viewX(std::int64_t line, std::uint64_t p) const
    {
        return LeftMargin + xOf(line, lines.FullLine(line), p - lines.LineStart(line)) - h.pos;
    }
    std::int64_t viewY(std::int64_t line) const { return TopMargin + (line - v.pos) * lineHeight; }
    void dragTo(QPoint point);

    void paintLine(QPainter &p, std::int64_t line, int y, int viewWidth, QList<quint32> &glyphs,
                   QList<QPointF> &positions, QList<quint32> &selGlyphs, QList<QPointF> &selPositions,
                   QList<QRect> &markRects);
};

// Fills the per-byte tables that all layout uses. Widths come from the raw font if it can supply a
// glyph for each byte, otherwise from QFontMetrics. They are whole pixels, so positions add up
// without rounding drift.
void LogTextView::Impl::setUpMetrics()
{
    font = ViewerFont();
    // Glyphs are placed at our own per-byte positions, so caret and hit tests agree with them.
    font.setKerning(false);
    q->setFont(font);

    const QFontMetrics fm(font);
    lineHeight = std::max(1, fm.height());
    ascent = fm.ascent();

    QString all;
    all.reserve(256);
    for (int b = 0; b < 256; ++b) {
        QChar c(zarv::Cp1252ToUnicode[b]);
        const char16_t u = zarv::Cp1252ToUnicode[b];
        // The test is on the mapped character, not on the byte. Characters below U+0020 and from
        // U+007F to U+009F get a box, apart from the tab, which is laid out by advance.
        mark[b] = b != '\t' && (u < 0x20 || (u >= 0x7F && u < 0xA0));
        if (u == 0xAD)  // a soft hyphen is shown, as the platform's text control does
            c = QLatin1Char('-');
        shown[b] = c;
        // One character goes in for each byte value, so that index b in this string, in the glyph
        // list and in the width table means the same byte. Boxed bytes hold their place with a
        // blank.
        all.append(mark[b] ? QChar(u' ') : c);
    }

    raw = QRawFont::fromFont(font);
    useRaw = false;
    if (raw.isValid()) {
        const QList<quint32> indexes = raw.glyphIndexesForString(all);
        // The tables are indexed by byte, so a list of another length cannot be used. Glyph 0 is
        // the font's missing glyph; a font without an 'A' is left to the QFontMetrics path.
        if (indexes.size() == 256 && indexes['A'] != 0) {
            const QList<QPointF> advances = raw.advancesForGlyphIndexes(indexes);
            for (int b = 0; b < 256; ++b) {
                glyph[b] = indexes[b];
                // At least one pixel for each byte keeps x growing along a line, which the
                // searches by pixel depend on.
                width[b] = std::max(1, qRound(advances[b].x()));
            }
            useRaw = true;
        }
    }
    if (!useRaw) {
        for (int b = 0; b < 256; ++b)
            width[b] = std::max(1, fm.horizontalAdvance(all[b]));
    }
    // All boxes share the width of a digit, with a minimum that leaves room for the gaps paintLine
    // puts around a box.
    const int markWidth = std::max(5, width['0']);
    maxWidth = 1;
    for (int b = 0; b < 256; ++b) {
        if (mark[b])
            width[b] = markWidth;
        maxWidth = std::max(maxWidth, width[b]);
    }
    // The entry is a placeholder: advance deals with a tab before it looks at the table.
    width['\t'] = 0;
    blankWidth = std::max(2, width[' ']);
    // Held at 1 or more because advance divides by it.
    tabStop = std::max(1, TabColumns * std::max(1, fm.averageCharWidth()));
}

// Returns the line's slot, or clears the next one in turn and hands it over with just the mark for
// byte 0. Slots are keyed by line number alone, so they must be dropped when the text changes. The
// reference is good until the slot is reused for another line.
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

// Adds marks until one lies beyond xTarget, one reaches byteTarget, or less than a full Step of
// text is left. A line of 10000 bytes gets marks for bytes 0, 4096 and 8192 at most. Callers pass
// the largest value for the limit they do not need. Marks already there are kept, so a line is
// measured once as long as it holds its slot.
void LogTextView::Impl::extendMarks(LineMarks &m, std::string_view s, std::int64_t xTarget,
                                    std::size_t byteTarget) const
{
    for (;;) {
        const std::size_t k = m.x.size() - 1;
        const std::size_t b = k * Step;
        if (b + Step > s.size() || b >= byteTarget || m.x.back() > xTarget)
            return;
        std::int64_t x = m.x.back();
        const auto *p = reinterpret_cast<const unsigned char *>(s.data()) + b;
        // Without a tab the width of a byte does not depend on its x, so the chunk can be summed
        // in any order.
        if (std::memchr(p, '\t', Step)) {
            for (std::size_t j = 0; j < Step; ++j)
                x = advance(x, p[j]);
        } else {
            // No tab stop in the chunk: a plain sum, in four independent parts.
            std::int64_t a0 = 0, a1 = 0, a2 = 0, a3 = 0;
            // Reads four bytes a turn without a check on the rest, so Step has to stay a multiple
            // of 4. The loop condition before it ensures that a full Step of bytes is there.
            for (std::size_t j = 0; j < Step; j += 4) {
                a0 += width[p[j]];
                a1 += width[p[j + 1]];
                a2 += width[p[j + 2]];
                a3 += width[p[j + 3]];
            }
            x += a0 + a1 + a2 + a3;
        }
        m.x.push_back(x);
    }
}

// Pixel x of the left edge of byte index, counted from the start of the line without margin or
// scrolling. An index past the end gives the full width. For byte 9000 of a 10000-byte line it
// starts at the mark for byte 8192 and walks the other 808 bytes.
std::int64_t LogTextView::Impl::xOf(std::int64_t line, std::string_view s, std::size_t index) const
{
    index = std::min(index, s.size());
    std::size_t b = 0;
    std::int64_t x = 0;
    // Shorter lines are walked from their start and take no slot, which leaves the few slots to
    // lines that gain from them.
    if (s.size() >= 2 * Step) {
        LineMarks &m = marksFor(line);
        extendMarks(m, s, std::numeric_limits<std::int64_t>::max(), index);
        const std::size_t k = std::min(index / Step, m.x.size() - 1);
        b = k * Step;
        x = m.x[k];
    }
    const auto *p = reinterpret_cast<const unsigned char *>(s.data());
    for (; b < index; ++b)
        x = advance(x, p[b]);
    return x;
}

// Finds the byte whose span from x up to, but not including, its right edge holds the target. With
// 7-pixel characters, target 15 gives byte 2 at x 14. A target at or left of 0 gives the first
// byte.
std::pair<std::size_t, std::int64_t> LogTextView::Impl::locate(std::int64_t line, std::string_view s,
                                                               std::int64_t target) const
{
    std::size_t b = 0;
    std::int64_t x = 0;
    if (target <= 0)
        return {0, 0};
    if (s.size() >= 2 * Step) {
        LineMarks &m = marksFor(line);
        extendMarks(m, s, target, std::numeric_limits<std::size_t>::max());
        // The last mark at or left of the target.
        const auto it = std::upper_bound(m.x.begin(), m.x.end(), target);
        // The marks rise from left to right, so a binary search is enough. The walk below then
        // covers less than two Steps.
        const std::size_t k = std::size_t(std::max<std::ptrdiff_t>(0, (it - m.x.begin()) - 1));
        b = k * Step;
        x = m.x[k];
    }
    const auto *p = reinterpret_cast<const unsigned char *>(s.data());
    for (; b < s.size(); ++b) {
        const std::int64_t next = advance(x, p[b]);
        if (next > target)
            break;
        x = next;
    }
    return {b, x};
}

// Turns a pixel into a caret place: the left half of a character gives the place before it, the
// right half the place after it. With 7-pixel characters, x 15 gives 2 and x 18 gives 3, since (18
// - 14) * 2 is at least 7.
std::size_t LogTextView::Impl::nearestIndex(std::int64_t line, std::string_view s, std::int64_t x) const
{
    if (x <= 0)
        return 0;
    const auto [b, bx] = locate(line, s, x);
    if (b >= s.size())
        return s.size();
    const std::int64_t next = advance(bx, static_cast<unsigned char>(s[b]));
    return (x - bx) * 2 >= next - bx ? b + 1 : b;
}

// Runs from the change handler of the lines. Offsets and scroll positions of the old text mean
// nothing in the new one, so all of them go back to the start.
void LogTextView::Impl::textChanged()
{
    anchor = caret = 0;
    desiredX = -1;
    v.pos = h.pos = 0;
    // This has to come before measureExtent, which may fill slots for the new text. A slot left
    // over would give the old line's widths under the same line number.
    for (LineMarks &m : marks)
        m = LineMarks();
    measureExtent();
    updateRanges();
    q->viewport()->update();
}

void LogTextView::Impl::measureExtent()
{
    const std::string_view t = text();
    if (t.size() <= ExactWidthLimit) {
        std::int64_t widest = 0, x = 0;
        const auto *p = reinterpret_cast<const unsigned char *>(t.data());
        for (std::size_t i = 0; i < t.size(); ++i) {
            // Only CR LF ends a line. A lone CR or LF is measured as a character, as it is when
            // painted.
            if (p[i] == '\r' && i + 1 < t.size() && p[i + 1] == '\n') {
                widest = std::max(widest, x);
                x = 0;
                ++i;
                continue;
            }
            x = advance(x, p[i]);
        }
        // The last line has no break after it, so its width is still in x and is compared here.
        extent = std::max(widest, x);
        extentExact = true;
    } else {
        // Too much text to measure every line at load: measure the longest line (by bytes)
        // and let wider lines found while painting or moving the caret grow the range.
        const std::uint64_t longest = lines.LongestLine();
        std::int64_t at = 0;
        // Stops at the first line of that length. Only lengths are compared, so no line's text is
        // read in this search.
        for (const std::int64_t n = lines.Count(); at < n; ++at)
            if (lines.FullLine(at).size() == longest)
                break;
        const std::string_view s = lines.FullLine(at);
        if (s.size() <= ExactLineLimit) {
            extent = xOf(at, s, s.size());
        } else {
            // A line of many megabytes: scale the width of its first part.
            const std::int64_t part = xOf(at, s, ExactLineLimit);
            // Assumes the rest of the line is as wide on average: 400,000,000 pixels for the first
            // 64 MiB of a 96 MiB line give 600,000,000. The product is taken in 128 bits to avoid
            // overflow.
            extent = std::int64_t((unsigned __int128)part * s.size() / ExactLineLimit);
        }
        extentExact = false;
    }
}

// Widens the range but does not narrow it; the extent goes down only when a changed text is
// measured. It is called during painting, so the scroll bars are not changed here but in a queued
// call.
void LogTextView::Impl::growExtent(std::int64_t w)
{
    if (w <= extent)
        return;
    extent = w;
    scheduleRangeUpdate();
}

// Queues one range update for the event loop. However many lines grow the extent in one paint, the
// pending flag lets a single call through.
void LogTextView::Impl::scheduleRangeUpdate()
{
    if (rangeUpdatePending)
        return;
    rangeUpdatePending = true;
    QMetaObject::invokeMethod(
        q,
        Guarded([this] {
            // Cleared first, so that growth noticed from here on can queue another update.
            rangeUpdatePending = false;
            updateRanges();
            q->viewport()->update();
        }),
        Qt::QueuedConnection);
}

// Works out page and range of both axes from the viewport size, the number of lines and the
// extent. It has to run after a change to any of these.
void LogTextView::Impl::updateRanges()
{
    const int rowsShown = rows();
    v.page = rowsShown;
    v.step = 1;
    // The last line stops at the bottom row: 100 lines with 23 rows give a maximum of 77. A text
    // that fits gives 0.
    v.max = std::max<std::int64_t>(0, displayLines() - rowsShown);
    v.sync();

    const int w = q->viewport()->width();
    h.page = std::max(1, w);
    h.step = std::max(1, 2 * width['x']);
    // Room for the caret after the last character of the widest line.
    const std::int64_t content = extent + LeftMargin + 2;
    // With an extent of 1000 and a viewport of 600 pixels the content is 1004 wide and the maximum
    // is 404.
    h.max = std::max<std::int64_t>(0, content - w);
    h.sync();
}

// One caret step back. CR LF counts as one step, so the caret does not stop between the two bytes:
// in "a", CR, LF, "b", offset 3 leads to 1, and nextPos leads from 1 back to 3.
std::uint64_t LogTextView::Impl::prevPos(std::uint64_t p) const
{
    const std::string_view t = text();
    if (p == 0)
        return 0;
    p = std::min<std::uint64_t>(p, t.size());
    if (p >= 2 && t[p - 1] == '\n' && t[p - 2] == '\r')
        return p - 2;
    return p - 1;
}

std::uint64_t LogTextView::Impl::nextPos(std::uint64_t p) const
{
    const std::string_view t = text();
    if (p >= t.size())
        return t.size();
    if (t[p] == '\r' && p + 1 < t.size() && t[p + 1] == '\n')
        return p + 2;
    return p + 1;
}

// Letters and digits are judged by their Unicode character, so letters beyond ASCII belong to
// words as well.
CharClass LogTextView::Impl::classOf(unsigned char c) const
{
    if (c == ' ' || c == '\t')
        return CharClass::Blank;
    const QChar u(zarv::Cp1252ToUnicode[c]);
    if (u.isLetterOrNumber() || c == '_')
        return CharClass::Word;
    return CharClass::Other;
}

// From the end of "foo  bar" it goes to 5, the start of "bar", and from there to 0. It stays
// within the line unless it starts at the line's first byte.
std::uint64_t LogTextView::Impl::wordLeft(std::uint64_t p) const
{
    const std::string_view t = text();
    p = std::min<std::uint64_t>(p, t.size());
    const std::uint64_t start = lines.LineStart(lines.LineOfOffset(p));
    // At the start of a line the step crosses the break to the end of the line before.
    if (p == start)
        return prevPos(p);
    // Skip blanks, then the run of one class before them.
    while (p > start && classOf(t[p - 1]) == CharClass::Blank)
        --p;
    if (p == start)
        return p;
    const CharClass c = classOf(t[p - 1]);
    while (p > start && classOf(t[p - 1]) == c)
        --p;
    return p;
}

// Skips the run of one class under the caret and then the blanks after it, so it lands on the
// start of the next word: from 0 in "foo  bar" it goes to 5. The end of the line stops it; from
// there the next call crosses the break.
std::uint64_t LogTextView::Impl::wordRight(std::uint64_t p) const
{
    const std::string_view t = text();
    p = std::min<std::uint64_t>(p, t.size());
    const std::uint64_t end = lineEnd(lines.LineOfOffset(p));
    if (p >= end)
        return nextPos(p);
    const CharClass c = classOf(t[p]);
    if (c != CharClass::Blank)
        while (p < end && classOf(t[p]) == c)
            ++p;
    while (p < end && classOf(t[p]) == CharClass::Blank)
        ++p;
    return p;
}

// Puts the caret at p and scrolls it into view. Without extend the anchor follows and the
// selection is gone; with it the anchor stays and the selection grows or shrinks. The remembered
// column is dropped unless the caller is a vertical move.
void LogTextView::Impl::moveCaret(std::uint64_t p, bool extend, bool keepDesiredX)
{
    p = std::min<std::uint64_t>(p, size());
    caret = p;
    if (!extend)
        anchor = p;
    if (!keepDesiredX)
        desiredX = -1;
    ensureVisible(caret);
    q->viewport()->update();
}

void LogTextView::Impl::moveVertically(std::int64_t delta, bool extend, bool scrollToo)
{
    const std::int64_t line = lines.LineOfOffset(caret);
    // Taken from the caret on the first of several vertical moves and then kept. Passing through a
    // short line therefore does not lose the column for the longer lines after it.
    if (desiredX < 0)
        desiredX = xOf(line, lines.FullLine(line), caret - lines.LineStart(line));
    const std::int64_t target = std::clamp<std::int64_t>(line + delta, 0, displayLines() - 1);
    if (scrollToo && v.setPos(v.pos + (target - line)))
        v.sync();
    const std::string_view s = lines.FullLine(target);
    moveCaret(lines.LineStart(target) + nearestIndex(target, s, desiredX), extend, true);
}

void LogTextView::Impl::ensureVisible(std::uint64_t p)
{
    const std::int64_t line = lines.LineOfOffset(p);
    const int rowsShown = rows();
    bool moved = false;
    if (line < v.pos)
        moved |= v.setPos(line);
    else if (line >= v.pos + rowsShown)
        moved |= v.setPos(line - rowsShown + 1);
    if (moved)
        v.sync();

    const std::string_view s = lines.FullLine(line);
    const std::int64_t x = xOf(line, s, p - lines.LineStart(line));
    growExtent(x);
    const int w = q->viewport()->width();
    const std::int64_t vx = LeftMargin + x - h.pos;
    // If the caret is off to the left it is brought to a third of the width, if off to the right
    // to two thirds, so that text on both sides shows. In a 600-pixel view, x 900 scrolls to 502
    // and the caret stands at 400. A negative target is clamped to 0 by setPos.
    std::int64_t target = h.pos;
    if (vx < 0)
        target = LeftMargin + x - w / 3;
    else if (vx >= w - 1)
        target = LeftMargin + x - (2 * w) / 3;
    if (target != h.pos) {
        // The range may not know this width yet.
        h.max = std::max(h.max, LeftMargin + x + 2 - std::int64_t(w));
        if (h.setPos(target))
            h.sync();
    }
}

// The caret place nearest to a viewport point. Points above or below the text go to the first or
// last line, points beside a line to its start or end.
std::uint64_t LogTextView::Impl::offsetAt(QPoint point) const
{
    const int y = point.y() - TopMargin;
    // Integer division would round a small negative y to row 0. With -1 a point above the viewport
    // means the line above the first visible one.
    const std::int64_t row = y < 0 ? -1 : y / lineHeight;
    const std::int64_t line = std::clamp<std::int64_t>(v.pos + row, 0, displayLines() - 1);
    const std::string_view s = lines.FullLine(line);
    const std::int64_t x = std::int64_t(point.x()) + h.pos - LeftMargin;
    return lines.LineStart(line) + nearestIndex(line, s, x);
}

// Selects the run of one class around p, which may be blanks or punctuation as well as a word,
// without leaving the line. The caret goes to the right end. Scrolling and repainting are left to
// the caller.
void LogTextView::Impl::selectWordAt(std::uint64_t p)
{
    const std::string_view t = text();
    const std::int64_t line = lines.LineOfOffset(p);
    const std::uint64_t start = lines.LineStart(line), end = lineEnd(line);
    if (start == end) {
        anchor = caret = start;
        return;
    }
    // A click behind the last character has p at the line's end; the last character is taken then.
    std::uint64_t at = std::min(p, end - 1);
    const CharClass c = classOf(t[at]);
    std::uint64_t a = at, b = at + 1;
    while (a > start && classOf(t[a - 1]) == c)
        --a;
    while (b < end && classOf(t[b]) == c)
        ++b;
    anchor = a;
    caret = b;
    desiredX = -1;
}

// Moves only the caret, so the selection stretches from the place where the drag began.
void LogTextView::Impl::dragTo(QPoint point)
{
    const QRect r = q->viewport()->rect();
    // The point is held to the visible rows and to one pixel beyond the sides. A pointer far
    // outside therefore does not make the caret leap; the timer scrolls on in steps instead.
    const QPoint inside(std::clamp(point.x(), r.left() - 1, r.right() + 1),
                        std::clamp(point.y(), r.top(), r.bottom()));
    caret = offsetAt(inside);
    desiredX = -1;
    ensureVisible(caret);
    q->viewport()->update();
}

// Lays out the visible part of one line. With the raw font it fills the selection background and
// only collects glyphs, which paintEvent draws after all lines; otherwise it draws each character
// at once. Boxes are collected in both cases.
void LogTextView::Impl::paintLine(QPainter &p, std::int64_t line, int y, int viewWidth,
                                  QList<quint32> &glyphs, QList<QPointF> &positions,
                                  QList<quint32> &selGlyphs, QList<QPointF> &selPositions,
                                  QList<QRect> &markRects)
{
    const std::string_view s = lines.FullLine(line);
    const std::uint64_t ls = lines.LineStart(line);
    // A selection that is not shown paints as an empty one at the caret.
    const bool selShown = q->selectionShown();
    const std::uint64_t s0 = selShown ? std::min(anchor, caret) : caret;
    const std::uint64_t s1 = selShown ? std::max(anchor, caret) : caret;
    const std::uint64_t len = s.size();
    // The selection cut to this line, as byte indexes. For a line at 100 to 120 and a selection
    // from 90 to 110 they are 0 and 10; a line outside the selection gets two equal values.
    const std::uint64_t sel0 = std::clamp(s0, ls, ls + len) - ls;
    const std::uint64_t sel1 = std::clamp(s1, ls, ls + len) - ls;

    const std::int64_t left = h.pos - LeftMargin;  // line x at the viewport's left edge
    // Starts at the byte that crosses the left edge, so its own x may be negative in the viewport.
    // Together with the stop at the right edge this ties the work to the view's width, not to the
    // line's length.
    auto [b, x] = locate(line, s, left);
    const auto *bytes = reinterpret_cast<const unsigned char *>(s.data());
    std::int64_t selFrom = -1, selTo = -1;
    const qreal baseline = y + ascent;
    for (; b < len; ++b) {
        const unsigned char c = bytes[b];
        const std::int64_t next = advance(x, c);
        const std::int64_t vx = x - left;
        if (vx >= viewWidth)
            break;
        const bool selected = b >= sel0 && b < sel1;
        if (selected) {
            if (selFrom < 0)
                selFrom = vx;
            selTo = next - left;
        }
        if (mark[c]) {
            const int w = int(next - x);
            markRects.append(QRect(int(vx) + 1, y + lineHeight / 4, std::max(2, w - 3), lineHeight / 2));
        } else if (c != '\t') {
            if (useRaw) {
                (selected ? selGlyphs : glyphs).append(glyph[c]);
                (selected ? selPositions : positions).append(QPointF(qreal(vx), baseline));
            } else {
                // Character by character the background has to be filled just before the
                // character, or it would cover it.
                p.setPen(selected ? Background : Foreground);
                if (selected)
                    p.fillRect(QRect(int(vx), y, int(next - x), lineHeight), Foreground);
                p.drawText(QPointF(qreal(vx), baseline), QString(shown[c]));
            }
        }
        x = next;
    }
    // Reached only if the line ends within the view, and then x is the width of the whole line.
    if (b >= len) {
        if (!extentExact)
            growExtent(x);
        // A selected line break shows as a blank cell after the line.
        const bool hasBreak = ls + len + 2 <= size();
        // The break is selected if the selection starts at or before the line's end and goes
        // beyond it. For a line at 100 to 120, a selection from 110 to 122 shows the extra cell
        // and one from 110 to 120 does not.
        if (hasBreak && s0 <= ls + len && s1 > ls + len) {
            if (selFrom < 0)
                selFrom = x - left;
            selTo = x - left + blankWidth;
            if (!useRaw)
                p.fillRect(QRect(int(x - left), y, blankWidth, lineHeight), Foreground);
        }
    }
    if (selFrom >= 0 && useRaw) {
        // Cut to just outside the view, so that the rectangle's values fit an int. The glyphs are
        // drawn later, on top of this fill.
        const std::int64_t from = std::max<std::int64_t>(selFrom, -1);
        const std::int64_t to = std::min<std::int64_t>(selTo, viewWidth + 1);
        p.fillRect(QRect(int(from), y, int(to - from), lineHeight), Foreground);
    }
}

// ---------------------------------------------------------------------------------------

LogTextView::LogTextView(QWidget *parent) : QAbstractScrollArea(parent), d(new Impl(this))
{
    // Both bars must be set before updateRanges runs at the end of the constructor, since sync
    // uses them.
    d->v.bar = verticalScrollBar();
    d->h.bar = horizontalScrollBar();
    // Bars that come and go would change the viewport's size, on which the ranges themselves
    // depend.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setCursor(Qt::IBeamCursor);
    // paintEvent fills the background itself, so a fill by Qt before it would be wasted.
    viewport()->setAutoFillBackground(false);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    QPalette pal = palette();
    pal.setColor(QPalette::Base, Background);
    pal.setColor(QPalette::Text, Foreground);
    setPalette(pal);
    d->setUpMetrics();

    for (ScrollAxis *axis : {&d->v, &d->h}) {
        // Steps and pages are computed on the exact position, because one unit of a scaled bar may
        // be many lines.
        connect(axis->bar, &QScrollBar::actionTriggered, this, [this, axis](int action) {
            Guard([&] {
                std::int64_t p = axis->pos;
                switch (action) {
                case QAbstractSlider::SliderSingleStepAdd: p += axis->step; break;
                case QAbstractSlider::SliderSingleStepSub: p -= axis->step; break;
                case QAbstractSlider::SliderPageStepAdd: p += axis->page; break;
                case QAbstractSlider::SliderPageStepSub: p -= axis->page; break;
                case QAbstractSlider::SliderToMinimum: p = 0; break;
                case QAbstractSlider::SliderToMaximum: p = axis->max; break;
                default: return;  // dragging: valueChanged maps the bar back
                }
                axis->setPos(p);
                // Qt emits actionTriggered before the new slider position becomes the bar's value,
                // so it can still be replaced here. The valueChanged that follows then carries
                // toBar(pos).
                axis->bar->setSliderPosition(axis->toBar(axis->pos));
                viewport()->update();
            });
        });
        connect(axis->bar, &QScrollBar::valueChanged, this, [this, axis](int value) {
            Guard([&] {
                // A value that already stands for the present position must not be mapped back:
                // with BarMax 1000 and max 5000, 246 would turn 1234 into 1230.
                if (value != axis->toBar(axis->pos))
                    axis->setPos(axis->fromBar(value));
                viewport()->update();
            });
        });
    }

    // The view is reset before changed() goes out, so listeners see caret, selection and ranges
    // that fit the new text.
    d->lines.setChangeHandler([this] {
        d->textChanged();
        emit changed();
    });
    d->updateRanges();
}

LogTextView::~LogTextView()
{
    // The handler uses this object and d, so it is taken off before d is deleted.
    d->lines.setChangeHandler({});
    delete d;
}

zarv::LogLines &LogTextView::lines() { return d->lines; }
const zarv::LogLines &LogTextView::lines() const { return d->lines; }

// Nothing is reset here: caret, scroll positions and measurements are reset by textChanged,
// through the change handler set in the constructor.
void LogTextView::loadFromImage(zarv::FileImage &image) { d->lines.LoadFromImage(image, d->capacity); }

std::uint64_t LogTextView::capacity() const { return d->capacity; }
// Takes effect at the next loadFromImage; a text already loaded is not touched.
void LogTextView::setCapacity(std::uint64_t capacity) { d->capacity = capacity; }

void LogTextView::setScrollBarLimit(int limit)
{
    // At least 1, because fromBar divides by it.
    d->v.BarMax = d->h.BarMax = std::max(1, limit);
    d->updateRanges();
}

std::uint64_t LogTextView::caretPos() const { return d->caret; }
std::uint64_t LogTextView::selStart() const { return std::min(d->anchor, d->caret); }
std::uint64_t LogTextView::selLength() const
{
    return std::max(d->anchor, d->caret) - std::min(d->anchor, d->caret);
}

void LogTextView::setSelection(std::uint64_t start, std::uint64_t length)
{
    const std::uint64_t size = d->size();
    start = std::min(start, size);
    // Compared with the bytes left after start, so a huge length cannot overflow: in 100 bytes,
    // start 90 with the largest length selects 10.
    length = std::min(length, size - start);
    d->anchor = start;
    d->caret = start + length;
    d->desiredX = -1;
    // The start is brought into view first and the caret second, so if both do not fit, the caret
    // is the end that shows.
    d->ensureVisible(start);
    d->ensureVisible(d->caret);
    viewport()->update();
}

QString LogTextView::selectedText() const
{
    const std::string_view t = d->text().substr(selStart(), selLength());
    try {
        // One UTF-16 unit for each byte, and the loop below writes every one of them, so the
        // buffer need not be cleared first. It takes twice the selection's size in memory, which
        // can fail for a large text.
        QString out(qsizetype(t.size()), Qt::Uninitialized);
        char16_t *to = reinterpret_cast<char16_t *>(out.data());
        for (const char c : t) {
            const auto b = static_cast<unsigned char>(c);
            // Many clipboards end a text at U+0000: a NUL goes out as a blank.
            *to++ = b == 0 ? u' ' : zarv::Cp1252ToUnicode[b];
        }
        return out;
    } catch (const std::bad_alloc &) {
        throw zarv::OutOfMemoryError();
    }
}

std::int64_t LogTextView::firstVisibleLine() const { return d->v.pos; }
std::int64_t LogTextView::horizontalOffset() const { return d->h.pos; }
// At least the viewport's width, even if the text is narrower: a maximum of 404 and a page of 600
// give 1004.
std::int64_t LogTextView::contentWidth() const { return d->h.max + d->h.page; }
int LogTextView::visibleLineCount() const { return d->rows(); }

std::int64_t LogTextView::lineWidth(std::int64_t line) const
{
    const std::string_view s = d->lines.FullLine(line);
    return d->xOf(line, s, s.size());
}

std::uint64_t LogTextView::offsetAt(QPoint viewportPoint) const { return d->offsetAt(viewportPoint); }

// May lie outside the viewport when the caret is scrolled away, so callers intersect it with the
// viewport's rectangle.
QRect LogTextView::caretRect() const
{
    const std::int64_t line = d->lines.LineOfOffset(d->caret);
    return QRect(QPoint(clampInt(d->viewX(line, d->caret)), clampInt(d->viewY(line))),
                 QSize(1, d->lineHeight));
}

QRect LogTextView::selectionRect() const
{
    // Without a selection the caret's place stands in; the result is empty if the caret is out of
    // view.
    if (!hasSelectedText())
        return caretRect().intersected(viewport()->rect());
    const std::uint64_t s0 = selStart(), s1 = selEnd();
    const std::int64_t first = d->lines.LineOfOffset(s0), last = d->lines.LineOfOffset(s1);
    std::int64_t left = d->viewX(first, s0), right = d->viewX(last, s1);
    if (first != last) {  // the box of the lines it covers, as wide as the view
        left = std::min<std::int64_t>(left, 0);
        right = std::max<std::int64_t>(right, viewport()->width());
    }
    // A QRect made from two points includes both corners, hence the 1 taken off right and bottom.
    // The bottom is the top of the line after the last.
    const QRect box(QPoint(clampInt(left), clampInt(d->viewY(first))),
                    QPoint(clampInt(right) - 1, clampInt(d->viewY(last + 1)) - 1));
    return box.intersected(viewport()->rect());
}

// The selection shows only while the view has the focus; the focus handlers repaint for that
// reason.
bool LogTextView::selectionShown() const { return hasFocus(); }

bool LogTextView::hasSelectedText() const { return d->anchor != d->caret; }
bool LogTextView::hasText() const { return d->size() > 0; }
bool LogTextView::canUndo() const { return false; }

void LogTextView::copy()
{
    if (!hasSelectedText())
        return;
    QGuiApplication::clipboard()->setText(selectedText());
}

// The caret goes to the end, but the view does not scroll there.
void LogTextView::selectAll()
{
    d->anchor = 0;
    d->caret = d->size();
    d->desiredX = -1;
    viewport()->update();
}

// Read-only: cut copies and leaves the text as it is; paste, undo and delete do nothing.
void LogTextView::cut() { copy(); }
void LogTextView::paste() {}
void LogTextView::undo() {}
void LogTextView::deleteSelection() {}

// Paints the lines from the first visible one down, then the collected glyphs, the boxes and last
// the caret, each on top of what came before.
void LogTextView::paintEvent(QPaintEvent *event)
{
    QPainter p(viewport());
    p.fillRect(event->rect(), Background);
    p.setFont(d->font);
    const int w = viewport()->width(), hgt = viewport()->height();
    const std::int64_t total = d->displayLines();

    QList<quint32> glyphs, selGlyphs;
    QList<QPointF> positions, selPositions;
    QList<QRect> marks;
    for (std::int64_t row = 0;; ++row) {
        const std::int64_t line = d->v.pos + row;
        const std::int64_t y = TopMargin + row * d->lineHeight;
        // Ends after the last line or below the viewport, so a row cut off at the bottom is still
        // painted.
        if (line >= total || y >= hgt)
            break;
        d->paintLine(p, line, int(y), w, glyphs, positions, selGlyphs, selPositions, marks);
    }
    if (d->useRaw) {
        // One run for each colour, whatever the number of lines. The selection fills are already
        // on the viewport by now.
        QGlyphRun run;
        run.setRawFont(d->raw);
        if (!glyphs.isEmpty()) {
            run.setGlyphIndexes(glyphs);
            run.setPositions(positions);
            p.setPen(Foreground);
            p.drawGlyphRun(QPointF(0, 0), run);
        }
        if (!selGlyphs.isEmpty()) {
            run.setGlyphIndexes(selGlyphs);
            run.setPositions(selPositions);
            p.setPen(Background);
            p.drawGlyphRun(QPointF(0, 0), run);
        }
    }
    p.setPen(MarkColour);
    p.setBrush(Qt::NoBrush);
    // A drawn rectangle with a one-pixel pen reaches one pixel beyond its width and height, so
    // both are reduced by 1.
    for (const QRect &r : marks)
        p.drawRect(r.adjusted(0, 0, -1, -1));

    if (hasFocus()) {
        const QRect caret = caretRect();
        if (caret.intersects(viewport()->rect()))
            p.fillRect(caret, hasSelectedText() ? QColor(Qt::white) : Foreground);
    }
}

void LogTextView::resizeEvent(QResizeEvent *event)
{
    Guard([&] {
        QAbstractScrollArea::resizeEvent(event);
        // A new size changes the number of rows and both pages, and may leave a scroll position
        // beyond the new maximum, which sync corrects.
        d->updateRanges();
    });
}

void LogTextView::keyPressEvent(QKeyEvent *event)
{
    Guard([&] {
        // Sent before the key is handled, so listeners still see the old caret and selection.
        emit keyDown(event);
        const bool shift = event->modifiers() & Qt::ShiftModifier;
        const bool ctrl = event->modifiers() & Qt::ControlModifier;
        const zarv::LogLines &l = d->lines;
        switch (event->key()) {
        case Qt::Key_Left:
            d->moveCaret(ctrl ? d->wordLeft(d->caret) : d->prevPos(d->caret), shift);
            break;
        case Qt::Key_Right:
            d->moveCaret(ctrl ? d->wordRight(d->caret) : d->nextPos(d->caret), shift);
            break;
        case Qt::Key_Up:
            if (ctrl) {
                // With Ctrl the view scrolls by a line and the caret stays where it is, even if it
                // leaves the view.
                if (d->v.setPos(d->v.pos - 1)) d->v.sync();
                viewport()->update();
            } else {
                d->moveVertically(-1, shift, false);
            }
            break;
        case Qt::Key_Down:
            if (ctrl) {
                if (d->v.setPos(d->v.pos + 1)) d->v.sync();
                viewport()->update();
            } else {
                d->moveVertically(1, shift, false);
            }
            break;
        case Qt::Key_PageUp:
            // One row less than a page, so a line of the old view stays visible: 23 rows move by
            // 22. With a single row it still moves by 1.
            d->moveVertically(-std::max(1, d->rows() - 1), shift, true);
            break;
        case Qt::Key_PageDown:
            d->moveVertically(std::max(1, d->rows() - 1), shift, true);
            break;
        case Qt::Key_Home:
            d->moveCaret(ctrl ? 0 : l.LineStart(l.LineOfOffset(d->caret)), shift);
            break;
        case Qt::Key_End:
            d->moveCaret(ctrl ? d->size() : d->lineEnd(l.LineOfOffset(d->caret)), shift);
            break;
        case Qt::Key_C:
        case Qt::Key_Insert:
            if (ctrl && !shift)
                copy();
            else if (shift && !ctrl && event->key() == Qt::Key_Insert)
                paste();
            break;
        case Qt::Key_A:
            if (ctrl)
                selectAll();
            break;
        case Qt::Key_X:
            if (ctrl)
                cut();
            break;
        case Qt::Key_Delete:
            if (shift)
                cut();
            else
                deleteSelection();
            break;
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            if (ctrl) {  // Ctrl+Tab belongs to the frame's window switching
                event->ignore();
                return;
            }
            break;
        case Qt::Key_Escape:
            // Left unaccepted so that the parent can use it; the return skips the accept at the
            // end.
            event->ignore();
            return;
        default:
            break;  // typing and editing keys change nothing in a read-only text
        }
        event->accept();
    });
}

void LogTextView::keyReleaseEvent(QKeyEvent *event)
{
    Guard([&] {
        // A held key repeats as presses only, so the read-out lags one step until release.
        if (event->isAutoRepeat()) {
            event->accept();
            return;
        }
        QAbstractScrollArea::keyReleaseEvent(event);
        emit keyUp(event);
    });
}

void LogTextView::mousePressEvent(QMouseEvent *event)
{
    Guard([&] {
        if (!hasFocus())
            setFocus(Qt::MouseFocusReason);
        if (event->button() != Qt::LeftButton)
            return;
        const std::uint64_t p = d->offsetAt(event->position().toPoint());
        // With Shift the anchor stays and the click extends the selection; otherwise it starts a
        // new one here.
        d->moveCaret(p, event->modifiers() & Qt::ShiftModifier);
        d->dragging = true;
        d->dragPoint = event->position().toPoint();
    });
}

void LogTextView::mouseMoveEvent(QMouseEvent *event)
{
    Guard([&] {
        if (!d->dragging || !(event->buttons() & Qt::LeftButton))
            return;
        d->dragPoint = event->position().toPoint();
        d->dragTo(d->dragPoint);
        // No move events come while the pointer rests outside the view, so a timer of 50 ms keeps
        // the scrolling going. It ends when the pointer comes back or the button is released.
        const bool outside = !viewport()->rect().contains(d->dragPoint);
        if (outside && !d->autoScrollTimer)
            d->autoScrollTimer = startTimer(50);
        else if (!outside && d->autoScrollTimer) {
            killTimer(d->autoScrollTimer);
            d->autoScrollTimer = 0;
        }
    });
}

void LogTextView::mouseReleaseEvent(QMouseEvent *event)
{
    Guard([&] {
        if (event->button() == Qt::LeftButton) {
            d->dragging = false;
            if (d->autoScrollTimer) {
                killTimer(d->autoScrollTimer);
                d->autoScrollTimer = 0;
            }
        }
        // Sent for every button, after the drag has ended, so listeners see the final selection.
        emit mouseUp(event);
    });
}

void LogTextView::mouseDoubleClickEvent(QMouseEvent *event)
{
    Guard([&] {
        if (event->button() != Qt::LeftButton)
            return;
        // This does not start a drag: moving the mouse with the button still down leaves the word
        // selected as it is.
        d->selectWordAt(d->offsetAt(event->position().toPoint()));
        d->ensureVisible(d->caret);
        viewport()->update();
    });
}

void LogTextView::timerEvent(QTimerEvent *event)
{
    Guard([&] {
        // Timers other than the one for scrolling are passed to the base class.
        if (event->timerId() != d->autoScrollTimer) {
            QAbstractScrollArea::timerEvent(event);
            return;
        }
        const QRect r = viewport()->rect();
        const QPoint pt = d->dragPoint;
        bool moved = false;
        // Each tick scrolls one line, or one horizontal step, towards the side where the pointer
        // is. dragTo comes afterwards, so that the caret lands on the text that has just come into
        // view.
        if (pt.y() < r.top())
            moved |= d->v.setPos(d->v.pos - 1);
        else if (pt.y() > r.bottom())
            moved |= d->v.setPos(d->v.pos + 1);
        if (pt.x() < r.left())
            moved |= d->h.setPos(d->h.pos - d->h.step);
        else if (pt.x() > r.right())
            moved |= d->h.setPos(d->h.pos + d->h.step);
        if (moved) {
            d->v.sync();
            d->h.sync();
        }
        d->dragTo(pt);
    });
}

void LogTextView::wheelEvent(QWheelEvent *event)
{
    Guard([&] {
        const QPoint delta = event->angleDelta();
        const bool sideways = delta.x() != 0 || (event->modifiers() & Qt::ShiftModifier);
        const int amount = sideways ? (delta.x() != 0 ? delta.x() : delta.y()) : delta.y();
        // A wheel notch is 120 units. Finer devices send less, and that still counts as one notch:
        // 240 gives 2 and -40 gives -1.
        const std::int64_t notches = amount / 120 != 0 ? amount / 120 : (amount > 0 ? 1 : amount < 0 ? -1 : 0);
        if (sideways) {
            // A positive amount means towards the start, hence the minus. Sideways, one notch
            // moves three steps.
            if (d->h.setPos(d->h.pos - notches * d->h.step * 3)) d->h.sync();
        } else {
            const int lines = QApplication::wheelScrollLines();
            if (d->v.setPos(d->v.pos - notches * lines)) d->v.sync();
        }
        viewport()->update();
        event->accept();
    });
}

// The viewer's only focusable control: Tab stays in the text instead of walking the frame.
bool LogTextView::focusNextPrevChild(bool) { return false; }

void LogTextView::focusInEvent(QFocusEvent *event)
{
    Guard([&] {
        QAbstractScrollArea::focusInEvent(event);
        // Caret and selection are drawn only with the focus, so gaining or losing it needs a
        // repaint.
        viewport()->update();
    });
}

void LogTextView::focusOutEvent(QFocusEvent *event)
{
    Guard([&] {
        QAbstractScrollArea::focusOutEvent(event);
        viewport()->update();
    });
}
