// The result grid's fixed header row: raised cells in the workspace colour with the sort
// direction, and Left, Right, Space, Enter and the Menu key for sorting without the mouse.
#include "ui/reports/HeaderRow.h"

#include "ui/reports/CellPainter.h"
#include "ui/reports/ResultGrid.h"
#include "ui/common/ErrorBox.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <qdrawutil.h>

#include <algorithm>

HeaderRow::HeaderRow(ResultGrid *grid) : QHeaderView(Qt::Horizontal, grid), grid_(grid)
{
    // Tab reaches the header, but a click does not move the focus to it.
    setFocusPolicy(Qt::TabFocus);
}

// The header keeps no column of its own: the grid's current cell decides it, and without one it is
// the first column.
int HeaderRow::currentColumn() const
{
    const QModelIndex at = grid_->currentIndex();
    return at.isValid() ? at.column() : 0;
}

// Left and Right stop at the ends: from column 0, max(0 - 1, 0) stays 0. The sort keys act and
// return, while the moving keys go on to the shared code below, which moves the grid's current
// cell.
void HeaderRow::keyPressEvent(QKeyEvent *event)
{
    int col = currentColumn();
    switch (event->key()) {
    case Qt::Key_Left: col = std::max(col - 1, 0); break;
    case Qt::Key_Right: col = std::min(col + 1, ResultGrid::ColCount - 1); break;
    case Qt::Key_Home: col = 0; break;
    case Qt::Key_End: col = ResultGrid::ColCount - 1; break;
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        guard([&] { grid_->headerClicked(col); });
        event->accept();
        return;
    default:
        // Past the item view's keys: the header's column follows the grid's current cell only.
        QWidget::keyPressEvent(event);  // NOLINT(bugprone-parent-virtual-call)
        return;
    }
    event->accept();
    guard([&] {
        const QModelIndex at = grid_->currentIndex();
        // The row is kept and only the column changes; without a current cell the move starts in
        // row 0.
        const QModelIndex next = grid_->model()->index(at.isValid() ? at.row() : 0, col);
        grid_->selectionModel()->setCurrentIndex(next, QItemSelectionModel::ClearAndSelect);
        grid_->scrollTo(next);
        viewport()->update();
    });
}

// paintSection() draws the dotted frame only while the header has the focus, so gaining or losing
// it needs a repaint.
void HeaderRow::focusInEvent(QFocusEvent *event)
{
    QHeaderView::focusInEvent(event);
    viewport()->update();
}

void HeaderRow::focusOutEvent(QFocusEvent *event)
{
    QHeaderView::focusOutEvent(event);
    viewport()->update();
}

void HeaderRow::contextMenuEvent(QContextMenuEvent *event)
{
    event->accept();
    guard([&] {
        // From the keyboard, at the current column's cell; from the mouse, for the cell under it.
        const bool keyboard = event->reason() == QContextMenuEvent::Keyboard;
        int col = keyboard ? currentColumn() : logicalIndexAt(event->pos());
        // logicalIndexAt() gives -1 beyond the last section.
        if (col < 0)
            col = currentColumn();
        QPoint at = event->globalPos();
        if (keyboard) {
            // Scrolled first, because the section's position read next changes with it. An invalid
            // current index has row -1, hence the max().
            grid_->scrollTo(grid_->model()->index(std::max(grid_->currentIndex().row(), 0), col));
            at = viewport()->mapToGlobal(QPoint(std::max(sectionViewportPosition(col), 0), height()));
        }
        QMenu *menu = grid_->makeSortMenu(col);
        // popup() returns at once, so the menu has to outlive this function and deletes itself on
        // closing.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(at);
    });
}

// Paints every visible section itself instead of calling QHeaderView's painting; save and restore
// keep one section's clip, pen and brush from the next.
void HeaderRow::paintEvent(QPaintEvent *)
{
    QPainter p(viewport());
    p.fillRect(viewport()->rect(), DataBackground);
    for (int i = 0; i < count(); ++i) {
        if (isSectionHidden(i))
            continue;
        const QRect r(sectionViewportPosition(i), 0, sectionSize(i), height());
        if (r.right() < 0 || r.left() > viewport()->width())
            continue;
        p.save();
        paintSection(&p, r, i);
        p.restore();
    }
}

void HeaderRow::paintSection(QPainter *p, const QRect &r, int logicalIndex) const
{
    p->fillRect(r, color);
    QPalette edge;
    edge.setColor(QPalette::Light, Qt::white);
    edge.setColor(QPalette::Dark, color.darker(160));
    // One pixel stays free at the right and bottom for the black lines drawn next.
    qDrawShadePanel(p, r.adjusted(0, 0, -1, -1), edge, false, 1);
    p->setPen(Qt::black);
    p->drawLine(r.topRight(), r.bottomRight());
    p->drawLine(r.bottomLeft(), r.bottomRight());
    QRect textRect = r.adjusted(TextInset, TextInset, -1, -1);
    if (sortIndicatorSection() == logicalIndex) {
        // The sort direction: a small black triangle at the right, pointing up for ascending.
        const int w = 7, h = 4;
        // With the section's right edge at 99, the triangle spans x 88 to 94 with its tip at 91,
        // and the text ends at 85. In a narrow section the max() below keeps the text's right edge
        // from passing its left.
        const int x = r.right() - w - 4, y = r.top() + (r.height() - h) / 2;
        const bool up = sortIndicatorOrder() == Qt::AscendingOrder;
        const QPoint tip(x + w / 2, up ? y : y + h);
        const QPoint base1(x, up ? y + h : y), base2(x + w - 1, up ? y + h : y);
        p->setPen(Qt::NoPen);
        p->setBrush(Qt::black);
        p->drawPolygon(QPolygon({tip, base1, base2}));
        textRect.setRight(std::max(textRect.left(), x - 3));
    }
    p->setClipRect(textRect);
    p->setFont(font());
    p->setPen(DataText);
    p->drawText(textRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                model() ? model()->headerData(logicalIndex, Qt::Horizontal).toString() : QString());
    if (hasFocus() && logicalIndex == currentColumn()) {
        // On the sorted column the clip ends before the triangle and the brush is still black, so
        // the frame would be cut off and filled.
        p->setClipping(false);
        p->setBrush(Qt::NoBrush);
        p->setPen(QPen(DataText, 1, Qt::DotLine));
        p->drawRect(r.adjusted(2, 2, -4, -4));
    }
}
