// Caret and selection: moving by character, word and line, selecting.
#include "ui/viewer/LogTextViewImpl.h"

#include "ui/common/LogText.h"
#include "text/Errors.h"


#include <new>

namespace {

// Far-off lines and columns still give a rectangle that QRect can hold.
int clampInt(std::int64_t n) { return int(std::clamp<std::int64_t>(n, -(1 << 24), 1 << 24)); }

} // namespace

// A CR LF pair is one step, so the caret does not stop between its bytes: in "a\r\nb" offset 3
// goes back to 1, and nextPos takes 1 to 3.
std::uint64_t LogTextView::Impl::prevPos(std::uint64_t p) const
{
    if (p == 0)
        return 0;
    p = std::min<std::uint64_t>(p, size());
    if (p >= 2 && byteAt(p - 1) == '\n' && byteAt(p - 2) == '\r')
        return p - 2;
    return p - 1;
}

std::uint64_t LogTextView::Impl::nextPos(std::uint64_t p) const
{
    const std::uint64_t n = size();
    if (p >= n)
        return n;
    if (byteAt(p) == '\r' && p + 1 < n && byteAt(p + 1) == '\n')
        return p + 2;
    return p + 1;
}

// Judged by the character the byte is shown as, not by the raw byte, so letters beyond ASCII
// belong to words too.
CharClass LogTextView::Impl::classOf(unsigned char c) const
{
    if (c == ' ' || c == '\t')
        return CharClass::Blank;
    const QChar u(logChar(c, LogChars::Table));
    if (u.isLetterOrNumber() || c == '_')
        return CharClass::Word;
    return CharClass::Other;
}

// Stays within the line unless p is at its start, when it steps back over the line break. In "foo
// bar" offset 5 passes both blanks, then "foo", and ends at 0.
std::uint64_t LogTextView::Impl::wordLeft(std::uint64_t p) const
{
    p = std::min<std::uint64_t>(p, size());
    const std::int64_t line = lines.lineOfOffset(p);
    const std::uint64_t start = lines.lineStart(line);
    if (p == start)
        return prevPos(p);
    LineReader r(lines, line);
    const auto classAt = [&](std::uint64_t at) { return classOf(r.at(at - start)); };
    // Skip blanks, then the run of one class before them.
    while (p > start && classAt(p - 1) == CharClass::Blank)
        --p;
    // Only blanks stood before p. Without this return the next lookup would read before the line's
    // start, where the unsigned index wraps.
    if (p == start)
        return p;
    const CharClass c = classAt(p - 1);
    while (p > start && classAt(p - 1) == c)
        --p;
    return p;
}

// Goes to the start of the next word, not to the end of this one: in "foo  bar" offset 0 gives 5.
// From the line's end it steps over the break.
std::uint64_t LogTextView::Impl::wordRight(std::uint64_t p) const
{
    p = std::min<std::uint64_t>(p, size());
    const std::int64_t line = lines.lineOfOffset(p);
    const std::uint64_t start = lines.lineStart(line);
    const std::uint64_t end = lineEnd(line);
    if (p >= end)
        return nextPos(p);
    LineReader r(lines, line);
    const auto classAt = [&](std::uint64_t at) { return classOf(r.at(at - start)); };
    const CharClass c = classAt(p);
    if (c != CharClass::Blank)
        while (p < end && classAt(p) == c)
            ++p;
    while (p < end && classAt(p) == CharClass::Blank)
        ++p;
    return p;
}

void LogTextView::Impl::moveCaret(std::uint64_t p, bool extend, bool keepDesiredX)
{
    p = std::min<std::uint64_t>(p, size());
    caret = p;
    if (!extend)
        anchor = p;
    // A sideways move or a click forgets the column that moveVertically aims for; -1 means none is
    // remembered.
    if (!keepDesiredX)
        desiredX = -1;
    ensureVisible(caret);
    q->viewport()->update();
}

// The x of the first vertical step is kept in desiredX for those that follow, so that passing a
// short line does not pull the caret to the left for good.
void LogTextView::Impl::moveVertically(std::int64_t delta, bool extend, bool scrollToo)
{
    const std::int64_t line = lines.lineOfOffset(caret);
    if (desiredX < 0)
        desiredX = xOf(line, caret - lines.lineStart(line));
    const std::int64_t target = std::clamp<std::int64_t>(line + delta, 0, displayLines() - 1);
    // Scrolls by the lines the caret really moves, not by delta, so that it keeps its row: a page
    // of 30 with 5 lines left scrolls by 5.
    if (scrollToo && v.setPos(v.pos + (target - line)))
        v.sync();
    LineReader r(lines, target);
    moveCaret(lines.lineStart(target) + nearestIndex(r, desiredX), extend, true);
}

// Only sets the selection; scrolling and repainting are left to the caller. An empty line gives an
// empty selection at its start.
void LogTextView::Impl::selectWordAt(std::uint64_t p)
{
    const std::int64_t line = lines.lineOfOffset(p);
    const std::uint64_t start = lines.lineStart(line), end = lineEnd(line);
    if (start == end) {
        anchor = caret = start;
        return;
    }
    LineReader r(lines, line);
    const auto classAt = [&](std::uint64_t at) { return classOf(r.at(at - start)); };
    // A position at the line's end or in its break takes the last character; the line is not empty
    // here, so end - 1 is within it.
    std::uint64_t at = std::min(p, end - 1);
    const CharClass c = classAt(at);
    std::uint64_t a = at, b = at + 1;
    while (a > start && classAt(a - 1) == c)
        --a;
    while (b < end && classAt(b) == c)
        ++b;
    anchor = a;
    caret = b;
    desiredX = -1;
}

// The anchor stays, so the selection runs from where it began to the pointer. The point is held to
// the viewport, with one pixel to spare at each side, so that a pointer far outside does not throw
// the caret far off.
void LogTextView::Impl::dragTo(QPoint point)
{
    const QRect r = q->viewport()->rect();
    const QPoint inside(std::clamp(point.x(), r.left() - 1, r.right() + 1),
                        std::clamp(point.y(), r.top(), r.bottom()));
    caret = offsetAt(inside);
    desiredX = -1;
    ensureVisible(caret);
    q->viewport()->update();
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
    // Compared with what is left after start, because start + length could overflow: of 100 bytes,
    // start 90 and length 20 select 10.
    length = std::min(length, size - start);
    d->anchor = start;
    d->caret = start + length;
    d->desiredX = -1;
    // The caret's end comes second, so it is the one in view when both ends do not fit.
    d->ensureVisible(start);
    d->ensureVisible(d->caret);
    viewport()->update();
}

void LogTextView::selectLine(std::int64_t line)
{
    line = std::clamp<std::int64_t>(line, 0, std::max<std::int64_t>(d->lines.count() - 1, 0));
    // Selected backwards: the caret at the line's start keeps the beginning of a long line in
    // view, while selEnd still falls on this line.
    d->anchor = d->lineEnd(line);
    d->caret = d->lines.lineStart(line);
    d->desiredX = -1;
    d->standAThirdDown(line);
    d->ensureVisible(d->caret);
    viewport()->update();
}

void LogTextView::selectMatch(std::uint64_t start, std::uint64_t length)
{
    const std::int64_t line = d->lines.lineOfOffset(std::min(start, d->size()));
    const int rows = d->rows();
    // The rows at either edge of the view: a match there would show nothing past it.
    const int edge = std::min(2, (rows - 1) / 2);
    if (line < d->v.pos + edge || line >= d->v.pos + rows - edge)
        d->standAThirdDown(line);
    setSelection(start, length);
}

void LogTextView::Impl::standAThirdDown(std::int64_t line)
{
    updateRanges();  // the text may have grown since the ranges were last set
    if (v.setPos(line - rows() / 3))
        v.sync();
}

QString LogTextView::selectedText() const
{
    try {
        // Room for one UTF-16 unit per selected byte, filled piece by piece through the moving
        // pointer, then cut to what was written.
        QString out(qsizetype(selLength()), Qt::Uninitialized);
        char16_t *to = reinterpret_cast<char16_t *>(out.data());
        d->lines.scan(selStart(), selEnd(), [&](std::uint64_t, std::string_view piece) {
            to = writeLogText(piece, to, LogChars::Clipboard);
            return true;
        });
        // Bytes the file no longer has are not copied.
        out.truncate(qsizetype(to - reinterpret_cast<char16_t *>(out.data())));
        d->noticeFileChange();
        return out;
    } catch (const std::bad_alloc &) {
        throw zarv::OutOfMemoryError();
    }
}

// Not cut to the viewport: a caret scrolled out of view gives a rectangle outside it, which
// paintFrame tests before drawing.
QRect LogTextView::caretRect() const
{
    const std::int64_t line = d->lines.lineOfOffset(d->caret);
    return QRect(QPoint(clampInt(d->viewX(line, d->caret)), clampInt(d->viewY(line))),
                 QSize(1, d->lineHeight));
}

QRect LogTextView::selectionRect() const
{
    if (!hasSelectedText())
        return caretRect().intersected(viewport()->rect());
    const std::uint64_t s0 = selStart(), s1 = selEnd();
    const std::int64_t first = d->lines.lineOfOffset(s0), last = d->lines.lineOfOffset(s1);
    std::int64_t left = d->viewX(first, s0), right = d->viewX(last, s1);
    if (first != last) {  // the box of the lines it covers, as wide as the view
        left = std::min<std::int64_t>(left, 0);
        right = std::max<std::int64_t>(right, viewport()->width());
    }
    // A QRect made from two points includes the second, hence the - 1 on both axes. The bottom is
    // the top of the line after the last, less one pixel.
    const QRect box(QPoint(clampInt(left), clampInt(d->viewY(first))),
                    QPoint(clampInt(right) - 1, clampInt(d->viewY(last + 1)) - 1));
    return box.intersected(viewport()->rect());
}

// Without the focus paintLine treats the selection as empty; anchor and caret keep their values,
// so it shows again when the focus returns.
bool LogTextView::selectionShown() const { return hasFocus(); }

// Kept apart from anchor and caret, so marking a match leaves the selection alone. Both values are
// cut to the text as in setSelection.
void LogTextView::setFindMarker(std::uint64_t start, std::uint64_t length)
{
    start = std::min(start, d->size());
    d->findMarker = FindMarker{start, std::min(length, d->size() - start)};
    viewport()->update();
}

void LogTextView::clearFindMarker()
{
    if (!d->findMarker)
        return;
    d->findMarker.reset();
    viewport()->update();
}

std::optional<LogTextView::FindMarker> LogTextView::findMarker() const { return d->findMarker; }

bool LogTextView::hasSelectedText() const { return d->anchor != d->caret; }
bool LogTextView::hasText() const { return d->size() > 0; }
bool LogTextView::canUndo() const { return false; }

// Does not call ensureVisible, so the view stays where the reader is although the caret goes to
// the end.
void LogTextView::selectAll()
{
    d->anchor = 0;
    d->caret = d->size();
    d->desiredX = -1;
    viewport()->update();
    offerSelection();
}

// Read-only: cut copies and leaves the text as it is; paste, undo and delete do nothing.
void LogTextView::cut() { copy(); }
void LogTextView::paste() {}
void LogTextView::undo() {}
void LogTextView::deleteSelection() {}
