#pragma once
// How the result grid paints a data cell, and the colours and text inset that its cells, its
// header row and its palette share.
#include "ui/common/ViewerStyle.h"

#include <QStyledItemDelegate>

class QTableView;

inline const QColor &DataBackground = ViewerBackground;
inline const QColor &DataText = ViewerText;
inline constexpr int TextInset = 2;

// Data cells: own colours and silver lines; the current cell keeps its colours and
// shows a dotted focus frame, the other selected cells take the highlight colours.
class CellPainter : public QStyledItemDelegate {
public:
    explicit CellPainter(QTableView *view);

    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    QTableView *view_;
};
