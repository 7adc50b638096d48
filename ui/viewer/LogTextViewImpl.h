#pragma once
// The private state of LogTextView, shared by its geometry, caret and selection, painting
// and scrolling files.
#include "ui/viewer/LogTextView.h"
#include "ui/common/ViewerStyle.h"

#include <QFont>
#include <QList>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QRawFont>
#include <QScrollBar>

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Named, not anonymous: Impl holds these types and is one class in every file of the view.
namespace LogTextViewParts {

inline const QColor &Background = ViewerBackground;
inline const QColor &Foreground = ViewerText;

constexpr int LeftMargin = 2;
constexpr int TopMargin = 1;
constexpr int TabColumns = 8;
// Long lines keep the x position of every Step-th byte, so that finding the visible
// slice of a line of gigabytes does not walk it from its start on every paint.
constexpr std::size_t Step = 4096;
// Below this much text the widest line is measured exactly at load; above it the scroll
// range starts from an upper bound and grows as wider lines are seen.
constexpr std::size_t ExactWidthLimit = 16u << 20;
constexpr std::size_t ExactLineLimit = 64u << 20;

// A scroll bar over a 64-bit position. QScrollBar ranges are int: beyond BarMax the bar
// shows a scaled position while the view keeps the exact one.
struct ScrollAxis {
    std::int64_t BarMax = LogTextView::DefaultScrollBarLimit;
    QScrollBar *bar = nullptr;
    std::int64_t pos = 0;
    std::int64_t max = 0;
    std::int64_t page = 1;
    std::int64_t step = 1;

    bool scaled() const { return max > BarMax; }
    int toBar(std::int64_t p) const
    {
        if (!scaled())
            return int(p);
        return int((unsigned __int128)p * BarMax / (unsigned __int128)max);
    }
    std::int64_t fromBar(int v) const
    {
        if (!scaled())
            return v;
        return std::int64_t((unsigned __int128)v * (unsigned __int128)max / BarMax);
    }
    bool setPos(std::int64_t p)
    {
        p = std::clamp<std::int64_t>(p, 0, max);
        if (p == pos)
            return false;
        pos = p;
        return true;
    }
    void sync()
    {
        const QSignalBlocker block(bar);
        pos = std::clamp<std::int64_t>(pos, 0, max);
        if (scaled()) {
            bar->setRange(0, int(BarMax));
            const std::int64_t scaledPage =
                std::int64_t((unsigned __int128)page * BarMax / (unsigned __int128)max);
            bar->setPageStep(int(std::max<std::int64_t>(1, scaledPage)));
            bar->setSingleStep(1);
        } else {
            bar->setRange(0, int(max));
            bar->setPageStep(int(std::clamp<std::int64_t>(page, 1, BarMax)));
            bar->setSingleStep(int(std::clamp<std::int64_t>(step, 1, BarMax)));
        }
        bar->setValue(toBar(pos));
    }
};

struct LineMarks {
    std::int64_t line = -1;
    std::vector<std::int64_t> x{0};  // x[k]: pixel x of byte k * Step
};

enum class CharClass { Word, Blank, Other };

// The bytes of one line, read from the text a window at a time: walking along a line costs
// one read per window, not one per byte, and a line of gigabytes is never read whole.
class LineReader {
public:
    static constexpr std::uint64_t Window = std::uint64_t(1) << 20;

    LineReader(const zarv::LogLines &lines, std::int64_t line)
        : lines_(lines), line_(line), size_(lines.lineLength(line)) {}

    std::int64_t line() const { return line_; }
    std::uint64_t size() const { return size_; }
    // Whether byte i is there: within the line, and still in the file.
    bool has(std::uint64_t i)
    {
        if (i >= size_)
            return false;
        if (i < from_ || i - from_ >= buf_.size())
            load(i > Window / 2 ? i - Window / 2 : 0);
        return i >= from_ && i - from_ < buf_.size();
    }
    // Byte i; a blank where the file no longer has it.
    unsigned char at(std::uint64_t i) { return has(i) ? static_cast<unsigned char>(buf_[i - from_]) : ' '; }
    // Bytes [i, i + n) in one piece (n at most half a window); nullptr when they are not all there.
    const unsigned char *span(std::uint64_t i, std::size_t n)
    {
        // Spans are walked forward: the next window starts here.
        if (i < from_ || i + n > from_ + buf_.size())
            load(i);
        if (i < from_ || i + n > from_ + buf_.size())
            return nullptr;
        return reinterpret_cast<const unsigned char *>(buf_.data()) + (i - from_);
    }

private:
    void load(std::uint64_t from)
    {
        from_ = from;
        lines_.readLine(line_, from_, std::size_t(Window), buf_);
    }

    const zarv::LogLines &lines_;
    std::int64_t line_;
    std::uint64_t size_;
    std::uint64_t from_ = 0;
    std::string buf_;
};

} // namespace LogTextViewParts

using namespace LogTextViewParts;

struct LogTextView::Impl {
    LogTextView *q;
    zarv::LogLines lines;
    std::uint64_t anchor = 0;
    std::uint64_t caret = 0;
    std::int64_t desiredX = -1;  // kept across up / down moves
    std::optional<FindMarker> findMarker;
    ScrollAxis v, h;
    std::int64_t extent = 0;     // widest line known, in pixels
    bool extentExact = true;
    bool rangeUpdatePending = false;
    bool toldFileChanged = false;
    bool markedChanged = false;  // markChangedOnDisk: the file no longer holds the text
    std::uint64_t textCount = 0; // texts the view has had: a long copy notices a new one
    QPointer<QMimeData> offered; // the primary selection, while it is ours
    CopyJob *copying = nullptr;  // a big copy under way
    // Cancels the copy under way and ends its worker: before the text changes or ends.
    void endCopy();
    // Takes the offer back: nobody gets another text's bytes for it.
    void withdrawOffer();

    // Metrics, per byte.
    QFont font;
    QRawFont raw;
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
    mutable std::size_t nextMarks = 0;

    // Mouse.
    bool dragging = false;
    QPoint dragPoint;
    int autoScrollTimer = 0;

    explicit Impl(LogTextView *view) : q(view) {}

    std::uint64_t size() const { return lines.size(); }
    // Byte p of the text (a blank where there is none).
    unsigned char byteAt(std::uint64_t p) const
    {
        char c = ' ';
        lines.read(p, &c, 1);
        return static_cast<unsigned char>(c);
    }
    // Lines the caret can stand on: the empty piece after a final CR LF is one of them.
    std::int64_t displayLines() const { return lines.lineOfOffset(size()) + 1; }
    int rows() const
    {
        return std::max(1, (q->viewport()->height() - TopMargin) / std::max(1, lineHeight));
    }

    void setUpMetrics();
    // The shared font or zoom changed: new metrics, the same first line, the same columns.
    void applyLook();
    void joinLook();   // the view follows the shared look from now on
    void leaveLook();
    int zoomWheel = 0;  // a wheel's turn with Ctrl held, until it makes a whole notch
    std::int64_t advance(std::int64_t x, unsigned char c) const
    {
        if (c == '\t')
            return (x / tabStop + 1) * tabStop;
        return x + width[c];
    }
    LineMarks &marksFor(std::int64_t line) const;
    void extendMarks(LineMarks &m, LineReader &r, std::int64_t xTarget, std::uint64_t byteTarget) const;
    std::int64_t xOf(LineReader &r, std::uint64_t index) const;
    std::int64_t xOf(std::int64_t line, std::uint64_t index) const
    {
        LineReader r(lines, line);
        return xOf(r, index);
    }
    // The byte that holds pixel x (its index and its own x); r.size() past the end.
    std::pair<std::uint64_t, std::int64_t> locate(LineReader &r, std::int64_t x) const;
    std::uint64_t nearestIndex(LineReader &r, std::int64_t x) const;

    void textChanged();
    // Says once, after the reads of an event, that the file came up short.
    void noticeFileChange();
    void measureExtent();
    // Pixel width of the widest line from the line start from on; of the longest line by bytes.
    std::int64_t widestLine(std::uint64_t from) const;
    std::int64_t longestLineWidth() const;
    void textGrew(std::uint64_t oldSize);
    void growExtent(std::int64_t width);
    void updateRanges();
    void scheduleRangeUpdate();

    std::uint64_t lineEnd(std::int64_t line) const
    {
        return lines.lineStart(line) + lines.lineLength(line);
    }
    std::uint64_t prevPos(std::uint64_t p) const;
    std::uint64_t nextPos(std::uint64_t p) const;
    CharClass classOf(unsigned char c) const;
    std::uint64_t wordLeft(std::uint64_t p) const;
    std::uint64_t wordRight(std::uint64_t p) const;
    void moveCaret(std::uint64_t p, bool extend, bool keepDesiredX = false);
    void moveVertically(std::int64_t delta, bool extend, bool scrollToo);
    void ensureVisible(std::uint64_t p);
    // Scrolls line to stand about a third from the top, where the text allows.
    void standAThirdDown(std::int64_t line);
    std::uint64_t offsetAt(QPoint point) const;
    void selectWordAt(std::uint64_t p);
    // Viewport coordinates of text offset p on its line, and of the top of a line.
    std::int64_t viewX(std::int64_t line, std::uint64_t p) const
    {
        return LeftMargin + xOf(line, p - lines.lineStart(line)) - h.pos;
    }
    std::int64_t viewY(std::int64_t line) const { return TopMargin + (line - v.pos) * lineHeight; }
    void dragTo(QPoint point);

    // Glyphs of one colour, drawn in one call after every line has been laid out.
    struct GlyphRun {
        QColor pen;
        QList<quint32> glyphs;
        QList<QPointF> positions;
    };
    LineDecorator decorator;
    LineLook lineLook;         // the decorator's answer for the line being painted
    qint64 matchBudgetNs = PaintMatchBudgetNs;
    qint64 matchSpentNs = 0;   // by the decorator in the frame being painted
    std::string lookBytes;

    void paintLine(QPainter &p, std::int64_t line, int y, int viewWidth, std::vector<GlyphRun> &runs,
                   QList<QRect> &markRects);
};
