/*
 * Moves the keyboard focus round a list of frame parts, and draws a border over the part that was
 * marked. The cycle keeps no position of its own: each move works out from the application's focus
 * widget where it is, then steps on to a part that says it is available. The border widget watches
 * its part through an event filter to follow it, and watches the application's focus to know when
 * to go.
 */
#include "ui/frame/FocusCycle.h"

#include "ui/common/ErrorBox.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>

bool FocusCycle::shown(const QWidget *widget)
{
    // A splitter collapses its pane to nothing without always hiding it.
    return widget && widget->isVisible() && widget->width() > 0 && widget->height() > 0;
}

// The first part that is, or contains, the focus widget wins. A focus widget in another window,
// such as a dialog, is in no part, since isAncestorOf stays within one window.
int FocusCycle::current() const
{
    QWidget *focus = QApplication::focusWidget();
    if (!focus)
        return -1;
    for (int i = 0; i < parts_.size(); ++i) {
        const QWidget *area = parts_[i].area;
        if (area && (area == focus || area->isAncestorOf(focus)))
            return i;
    }
    return -1;
}

// Stepping back is stepping count - 1 forward, modulo count: with 4 parts, from 1 it gives (1 + 3)
// % 4 = 0. With the focus in no part, the start is chosen so that the first step lands on part 0,
// or on the last one backwards. Coming round to the starting part ends the search with false, even
// if that part is available.
bool FocusCycle::move(bool backwards) const
{
    const int count = int(parts_.size());
    const int from = current();
    const int step = backwards ? count - 1 : 1;
    int at = from < 0 ? (backwards ? 0 : count - 1) : from;
    for (int tried = 0; tried < count; ++tried) {
        at = (at + step) % count;
        if (at == from)
            break;
        const Part &part = parts_[at];
        if (part.area && part.available()) {
            part.focus();
            return true;
        }
    }
    return false;
}

FocusFrame::FocusFrame(QWidget *window) : QWidget(window)
{
    setObjectName(QStringLiteral("focusFrame"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    hide();
    // The new focus widget is null when the application loses the focus, and that removes the
    // border too.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        guard([&] {
            if (part_ && !(now && (now == part_ || part_->isAncestorOf(now))))
                unmark();
        });
    });
}

// The old part must lose its event filter before part_ changes. A null part just removes the
// border. The part has to lie inside the frame's parent, because place() maps its position to
// there.
void FocusFrame::mark(QWidget *part)
{
    unmark();
    if (!part)
        return;
    part_ = part;
    part->installEventFilter(this);
    place();
}

void FocusFrame::unmark()
{
    if (part_)
        part_->removeEventFilter(this);
    part_ = nullptr;
    hide();
}

// A hidden or empty part only hides the border; part_ and the filter stay, so a later Show or
// Resize brings it back.
void FocusFrame::place()
{
    if (!part_ || !part_->isVisible() || part_->width() <= 0 || part_->height() <= 0) {
        hide();
        return;
    }
    // Inside the part's own rectangle: its neighbours would hide a frame around it.
    setGeometry(QRect(part_->mapTo(parentWidget(), QPoint(0, 0)), part_->size()));
    raise();
    show();
    update();
}

bool FocusFrame::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == part_) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
            guard([this] { place(); });
            break;
        default:
            break;
        }
    }
    // Only listens: the part still gets the event.
    return false;
}

void FocusFrame::paintEvent(QPaintEvent *)
{
    guard([this] {
        QPainter painter(this);
        const QColor colour = palette().color(QPalette::Highlight);
        const QRect r = rect();
        painter.fillRect(QRect(r.left(), r.top(), r.width(), Width), colour);
        // QRect::bottom() is the last row inside, hence the + 1: at height 100 it is 99, and the
        // strip covers rows 98 and 99.
        painter.fillRect(QRect(r.left(), r.bottom() - Width + 1, r.width(), Width), colour);
        painter.fillRect(QRect(r.left(), r.top(), Width, r.height()), colour);
        painter.fillRect(QRect(r.right() - Width + 1, r.top(), Width, r.height()), colour);
    });
}
