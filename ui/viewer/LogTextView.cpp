/*
 * Turns keys, mouse, scroll bars and the auto-scroll timer into changes of the caret, the anchor
 * and the scroll position, which live in d. The 64-bit positions of the two axes are the true
 * ones, and the int scroll bars mirror them through toBar and fromBar. A drag starts with a press,
 * follows the moves, goes on by timer while the pointer is outside the viewport, and ends with the
 * release. The user's selection is offered once a key has changed it or the left button comes up.
 */
#include "ui/viewer/LogTextViewImpl.h"

#include "ui/common/ErrorBox.h"
#include "text/Errors.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimerEvent>

LogTextView::LogTextView(QWidget *parent) : QAbstractScrollArea(parent), d(new Impl(this))
{
    // Each axis needs its bar before the loop below connects to it.
    d->v.bar = verticalScrollBar();
    d->h.bar = horizontalScrollBar();
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setCursor(Qt::IBeamCursor);
    // Qt then does not fill the viewport with the Base colour ahead of a paint, so the painting
    // lays down the background itself.
    viewport()->setAutoFillBackground(false);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    QPalette pal = palette();
    pal.setColor(QPalette::Base, Background);
    pal.setColor(QPalette::Text, Foreground);
    setPalette(pal);
    d->setUpMetrics();
    d->joinLook();

    for (ScrollAxis *axis : {&d->v, &d->h}) {
        // Clicks on the arrows and the trough are worked out on the true position, because on a
        // scaled bar one unit can stand for many positions and a single step would jump over them.
        connect(axis->bar, &QScrollBar::actionTriggered, this, [this, axis](int action) {
            guard([&] {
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
                // Qt has already moved the slider its own way but not yet set the value, so
                // placing the slider here decides which value the bar takes.
                axis->bar->setSliderPosition(axis->toBar(axis->pos));
                viewport()->update();
            });
        });
        connect(axis->bar, &QScrollBar::valueChanged, this, [this, axis](int value) {
            guard([&] {
                if (value != axis->toBar(axis->pos))
                    axis->setPos(axis->fromBar(value));
                viewport()->update();
            });
        });
    }

    d->lines.setChangeHandler([this] {
        // The view's own state follows the new text first, so slots on changed() find it up to
        // date.
        d->textChanged();
        emit changed();
    });
    d->updateRanges();
}

LogTextView::~LogTextView()
{
    d->endCopy();
    // The handler holds this and emits a signal, so it is removed before the rest is taken down. d
    // goes last, since each step here uses it.
    d->lines.setChangeHandler({});
    d->withdrawOffer();
    d->leaveLook();
    delete d;
}

zarv::LogLines &LogTextView::lines() { return d->lines; }
const zarv::LogLines &LogTextView::lines() const { return d->lines; }

void LogTextView::takeLines(zarv::LogLines &loaded)
{
    // The copy was of the text before.
    d->endCopy();
    d->lines.take(loaded);
    // Read from the file just now: whatever was marked was about the text before.
    d->markedChanged = false;
}

void LogTextView::markChangedOnDisk()
{
    d->markedChanged = true;
    if (d->toldFileChanged)
        return;
    // Set before the signal, so a slot that calls back into here does not raise it again.
    d->toldFileChanged = true;
    emit fileChangedOnDisk();
}

// Two independent causes: a mark set from outside, or lines that found the file cut short while
// reading.
bool LogTextView::changedOnDisk() const { return d->markedChanged || d->lines.truncated(); }

void LogTextView::resizeEvent(QResizeEvent *event)
{
    guard([&] {
        QAbstractScrollArea::resizeEvent(event);
        d->updateRanges();
    });
}

void LogTextView::keyPressEvent(QKeyEvent *event)
{
    guard([&] {
        emit keyDown(event);
        // Kept to tell at the end whether the key moved the caret or the anchor.
        const std::uint64_t anchorBefore = d->anchor, caretBefore = d->caret;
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
                // Ctrl with Up or Down scrolls by one line and leaves the caret where it is, even
                // if it goes out of view.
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
            // A page keeps one line of overlap: with 30 rows the caret moves 29. The lower bound
            // of 1 keeps the key working in a view one row high or less.
            d->moveVertically(-std::max(1, d->rows() - 1), shift, true);
            break;
        case Qt::Key_PageDown:
            d->moveVertically(std::max(1, d->rows() - 1), shift, true);
            break;
        case Qt::Key_Home:
            d->moveCaret(ctrl ? 0 : l.lineStart(l.lineOfOffset(d->caret)), shift);
            break;
        case Qt::Key_End:
            d->moveCaret(ctrl ? d->size() : d->lineEnd(l.lineOfOffset(d->caret)), shift);
            break;
        case Qt::Key_C:
        case Qt::Key_Insert:
            // Ctrl+C and Ctrl+Insert copy and Shift+Insert pastes. With both modifiers held,
            // neither happens.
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
            // Left ignored, so that Qt passes Escape on to the parent widget.
            event->ignore();
            return;
        default:
            break;  // typing and editing keys change nothing in a read-only text
        }
        // Keys without an effect here are accepted too, so they do not travel on to the parent.
        event->accept();
        // Keys such as Ctrl+C change neither end of the selection and make no new offer.
        if (d->anchor != anchorBefore || d->caret != caretBefore)
            offerSelection();
    });
}

void LogTextView::keyReleaseEvent(QKeyEvent *event)
{
    guard([&] {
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
    guard([&] {
        // Comes before the button test, so that any button brings the focus, while those other
        // than the left leave caret and selection alone.
        if (!hasFocus())
            setFocus(Qt::MouseFocusReason);
        if (event->button() != Qt::LeftButton)
            return;
        const std::uint64_t p = d->offsetAt(event->position().toPoint());
        d->moveCaret(p, event->modifiers() & Qt::ShiftModifier);
        d->dragging = true;
        // The timer reads this point, as it has to go on scrolling while the mouse rests and sends
        // no moves.
        d->dragPoint = event->position().toPoint();
    });
}

void LogTextView::mouseMoveEvent(QMouseEvent *event)
{
    guard([&] {
        // A double click does not set dragging, so moving the mouse with the button still down
        // after one does not change the selected word.
        if (!d->dragging || !(event->buttons() & Qt::LeftButton))
            return;
        d->dragPoint = event->position().toPoint();
        d->dragTo(d->dragPoint);
        const bool outside = !viewport()->rect().contains(d->dragPoint);
        // The timer id doubles as the running flag, which keeps further moves outside from
        // starting a second timer. At 50 ms it ticks about twenty times a second.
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
    guard([&] {
        if (event->button() == Qt::LeftButton) {
            d->dragging = false;
            if (d->autoScrollTimer) {
                killTimer(d->autoScrollTimer);
                d->autoScrollTimer = 0;
            }
            // One offer for the whole gesture instead of one for each move. It also serves the
            // double click, which ends in a release like this one.
            offerSelection();
        }
        emit mouseUp(event);
    });
}

// Qt sends this in place of the second press, so the word is selected here and no drag begins.
void LogTextView::mouseDoubleClickEvent(QMouseEvent *event)
{
    guard([&] {
        if (event->button() != Qt::LeftButton)
            return;
        d->selectWordAt(d->offsetAt(event->position().toPoint()));
        d->ensureVisible(d->caret);
        viewport()->update();
    });
}

void LogTextView::timerEvent(QTimerEvent *event)
{
    guard([&] {
        // Timers other than the auto-scroll one belong to the base class.
        if (event->timerId() != d->autoScrollTimer) {
            QAbstractScrollArea::timerEvent(event);
            return;
        }
        const QRect r = viewport()->rect();
        const QPoint pt = d->dragPoint;
        bool moved = false;
        // One line for each tick, however far away the pointer is. bottom() is the last pixel row
        // inside, so in a viewport 400 high scrolling down starts at y = 400.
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
        // The text has moved under a resting pointer, so the end of the selection is worked out
        // again from the same point, after the scrolling.
        d->dragTo(pt);
    });
}

// The viewer's only focusable control: Tab stays in the text instead of walking the frame.
bool LogTextView::focusNextPrevChild(bool) { return false; }

void LogTextView::focusInEvent(QFocusEvent *event)
{
    guard([&] {
        QAbstractScrollArea::focusInEvent(event);
        // The selection shows the match again: the marker has done its work.
        d->findMarker.reset();
        viewport()->update();
    });
}

void LogTextView::focusOutEvent(QFocusEvent *event)
{
    guard([&] {
        QAbstractScrollArea::focusOutEvent(event);
        // The selection is shown while the view has the focus, so losing it calls for a repaint.
        viewport()->update();
    });
}
