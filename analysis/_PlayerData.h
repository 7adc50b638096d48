#pragma once
// TPlayerData: the result window of the player and cheater reports, a read-only grid
// of text cells in a child window of the main frame.
#include "documents/ChildForm.h"


#include <QTableView>

#include <functional>

#include <string>
#include <string_view>

class ResultCells;

// StringGrid1: 8 columns; row 0 is the fixed header row, data rows start at 1. The grid
// shows at least 61 data rows and grows to show every row written.
class ResultGrid : public QTableView {
    Q_OBJECT
public:
    static constexpr int ColCount = 8;
    static constexpr int DataRows = 61;
    static constexpr int RowHeight = 18;
    static constexpr int ColWidths[ColCount] = {158, 120, 80, 80, 80, 160, 84, 80};

    explicit ResultGrid(QWidget *parent = nullptr);

    // Cell texts are log bytes, shown through the Windows-1252 table.
    void setCell(int col, int row, std::string_view bytes);
    std::string cellBytes(int col, int row) const;
    QString cell(int col, int row) const;
    // Rows including the header row (at least 62).
    int rowCount() const;
    // Makes room for rows 0 .. rows-1 at once (a report knows its size up front).
    void reserveRows(int rows);

    // The colour of the header cells: the frame's workspace colour.
    void setHeaderColor(const QColor &color);

    // Typing moves nothing: the grid only moves and selects.
    void keyboardSearch(const QString &) override {}

protected:
    void wheelEvent(QWheelEvent *event) override;

private:
    ResultCells *cells_;
    int wheelRest_ = 0;
};

class TPlayerData : public ChildForm {
    Q_OBJECT
public:
    explicit TPlayerData(QWidget *parent = nullptr);

    ResultGrid *StringGrid1;

    void FormCreate();

    QSize sizeHint() const override;
};

// The modal "Information" box of the reports. Tests replace it so that no box blocks them;
// an empty function restores the real box.
using InformationBox = std::function<void(const QString &text)>;
void SetInformationBox(InformationBox box);
void ShowInformation(const QString &text);
