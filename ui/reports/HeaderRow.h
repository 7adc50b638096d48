#pragma once
// The result grid's fixed header row: how it paints its cells, and its keys and context menu
// for sorting without the mouse.
#include <QHeaderView>

class ResultGrid;

// The fixed header row: raised cells in the workspace colour, black lines between them.
// Tab reaches it from the grid; its current cell is the column of the grid's current cell.
class HeaderRow : public QHeaderView {
public:
    explicit HeaderRow(ResultGrid *grid);

    QColor color = QColor(128, 128, 128);

    int currentColumn() const;

protected:
    // Left and Right (Home, End) move the grid's current column; Space or Enter sorts by it as
    // a click does.
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void paintEvent(QPaintEvent *) override;
    void paintSection(QPainter *p, const QRect &r, int logicalIndex) const override;

private:
    ResultGrid *grid_;
};
