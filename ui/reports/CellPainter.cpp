// How a data cell of the result grid is painted: its colours, its silver lines, the highlight
// of a selected cell and the focus frame of the current one.
#include "ui/reports/CellPainter.h"

#include <QPainter>
#include <QTableView>

namespace {

const QColor GridLine(192, 192, 192);

} // namespace

CellPainter::CellPainter(QTableView *view) : QStyledItemDelegate(view), view_(view) {}

void CellPainter::paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const bool current = view_->currentIndex() == index;
    const bool selected = (option.state & QStyle::State_Selected) && !current;
    const QRect r = option.rect;
    p->save();
    p->fillRect(r, selected ? option.palette.color(QPalette::Highlight) : DataBackground);
    p->setPen(GridLine);
    p->drawLine(r.topRight(), r.bottomRight());
    p->drawLine(r.bottomLeft(), r.bottomRight());
    const QRect textRect = r.adjusted(TextInset, TextInset, -1, -1);
    p->setClipRect(textRect);
    p->setFont(option.font);
    p->setPen(selected ? option.palette.color(QPalette::HighlightedText) : DataText);
    p->drawText(textRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                index.data().toString());
    p->setClipping(false);
    if (current && view_->hasFocus()) {
        QPen dotted(DataText, 1, Qt::DotLine);
        p->setPen(dotted);
        p->drawRect(r.adjusted(0, 0, -2, -2));
    }
    p->restore();
}
