// Scrolling over 64-bit positions: the scroll ranges, keeping a place in view, the wheel.
#include "ui/viewer/LogTextViewImpl.h"

#include "ui/common/ErrorBox.h"

#include <QApplication>
#include <QMetaObject>
#include <QWheelEvent>

// Keeps the view's two 64-bit positions, v in lines and h in pixels, within ranges worked out from
// the text and the viewport. updateRanges sets page, step and maximum for both, and other code
// changes a position through setPos and calls sync when that reports a move. The ranges must match
// the current text before a position is set, so setFirstVisibleLine refreshes them first and
// ensureVisible widens the horizontal one itself. Requests from scheduleRangeUpdate merge into one
// queued update.
void LogTextView::Impl::scheduleRangeUpdate()
{
    if (rangeUpdatePending)
        return;
    rangeUpdatePending = true;
    QMetaObject::invokeMethod(
        q,
        guarded([this] {
            // Cleared before the work, so that a request made during the update queues another one
            // instead of being lost.
            rangeUpdatePending = false;
            updateRanges();
            q->viewport()->update();
        }),
        Qt::QueuedConnection);
}

void LogTextView::Impl::updateRanges()
{
    const int rowsShown = rows();
    v.page = rowsShown;
    v.step = 1;
    v.max = std::max<std::int64_t>(0, displayLines() - rowsShown);
    v.sync();

    const int w = q->viewport()->width();
    h.page = std::max(1, w);
    h.step = std::max(1, 2 * width['x']);
    // Room for the caret after the last character of the widest line.
    const std::int64_t content = extent + LeftMargin + 2;
    h.max = std::max<std::int64_t>(0, content - w);
    h.sync();
}

void LogTextView::Impl::ensureVisible(std::uint64_t p)
{
    const std::int64_t line = lines.lineOfOffset(p);
    const int rowsShown = rows();
    bool moved = false;
    if (line < v.pos)
        moved |= v.setPos(line);
    else if (line >= v.pos + rowsShown)
        moved |= v.setPos(line - rowsShown + 1);
    if (moved)
        v.sync();

    const std::int64_t x = xOf(line, p - lines.lineStart(line));
    growExtent(x);
    const int w = q->viewport()->width();
    const std::int64_t vx = LeftMargin + x - h.pos;
    std::int64_t target = h.pos;
    // Lands a third of the width in, or two thirds when coming from the right, so that the next
    // few caret steps need no scrolling.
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

void LogTextView::setScrollBarLimit(int limit)
{
    d->v.BarMax = d->h.BarMax = std::max(1, limit);
    d->updateRanges();
}

std::int64_t LogTextView::firstVisibleLine() const { return d->v.pos; }
void LogTextView::setFirstVisibleLine(std::int64_t line)
{
    d->updateRanges();
    if (d->v.setPos(line))
        d->v.sync();
    viewport()->update();
}

std::int64_t LogTextView::horizontalOffset() const { return d->h.pos; }
std::int64_t LogTextView::contentWidth() const { return d->h.max + d->h.page; }
int LogTextView::visibleLineCount() const { return d->rows(); }

void LogTextView::wheelEvent(QWheelEvent *event)
{
    guard([&] {
        const QPoint delta = event->angleDelta();
        if (event->modifiers() & Qt::ControlModifier) {
            // Ctrl and the wheel zoom every text view, a step a notch.
            d->zoomWheel += delta.y();
            // Fine-grained wheels send parts of a notch: three events of 50 make one step and
            // leave 30 for the next event.
            const int steps = d->zoomWheel / 120;
            d->zoomWheel -= steps * 120;
            if (steps != 0)
                setZoom(zoom() + steps);
            event->accept();
            return;
        }
        const bool sideways = delta.x() != 0 || (event->modifiers() & Qt::ShiftModifier);
        const int amount = sideways ? (delta.x() != 0 ? delta.x() : delta.y()) : delta.y();
        // A part of a notch counts as a whole one here: 30 gives 1, 240 gives 2, 0 gives none.
        const std::int64_t notches = amount / 120 != 0 ? amount / 120 : (amount > 0 ? 1 : amount < 0 ? -1 : 0);
        if (sideways) {
            if (d->h.setPos(d->h.pos - notches * d->h.step * 3)) d->h.sync();
        } else {
            const int lines = QApplication::wheelScrollLines();
            if (d->v.setPos(d->v.pos - notches * lines)) d->v.sync();
        }
        viewport()->update();
        event->accept();
    });
}
