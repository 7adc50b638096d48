#pragma once
// The grid of a result window: read-only text cells under a fixed header row, sorting by a
// header click, copy and the export for spreadsheets.
#include "analysis/ResultTable.h"

#include <QTableView>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class QMenu;
class ResultModel;

// grid_: 8 columns; row 0 is the fixed header row, data rows start at 1. The grid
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
    // Takes a whole report's rows as data rows 1 .. in one step; the table is the grid's
    // only copy of them.
    void setRows(zarv::ResultTable rows);
    const zarv::ResultTable &rows() const;
    // A live report's update: the table now has rows rows; the rows listed in changed and
    // those from oldRows on are read anew through cellsOf (n cells into cells; returns the
    // row's log line). The order shown, the selection and the current cell stay.
    using RowCells = std::function<std::int64_t(std::size_t row, std::string_view *cells, int n)>;
    void updateRows(std::size_t rows, std::size_t oldRows, const std::vector<std::size_t> &changed,
                    const RowCells &cellsOf);

    // Shows only the rows with a cell that holds text, case ignored as Find ignores it, compared
    // as the cells are shown; an empty text shows every row. Sort, copy and the export work on
    // the rows shown, and a live update shows the new rows that match.
    void setFilter(const QString &text);
    QString filter() const { return filter_; }
    // The report's rows shown: all of them, or those that match the filter.
    std::size_t shownRows() const;
    // The log line of a grid row (counted as in cell(): data rows from 1) in the order shown;
    // ResultTable::NoLine for the header and the empty rows.
    std::int64_t lineAt(int row) const;
    // Double-click or Enter on a row of the report: rowActivated with its line.
    void activateRow(int row);

    // The colour of the header cells: the frame's workspace colour.
    void setHeaderColor(const QColor &color);

    // Columns whose cells sort by their numeric value (Ping, Packetloss).
    void setNumericColumn(int col, bool numeric = true);
    // The order of the rows: by a column, or the log's order.
    enum class Order { Log, Ascending, Descending };
    void sortRows(int col, Order order);
    int sortColumn() const;
    Order sortOrder() const;
    // What a click on a column's header does: log order -> ascending -> descending -> log order.
    void headerClicked(int col);

    // The selected cells of the report (never the empty rows and columns that fill the grid)
    // as tab-separated text, decoded as shown: a single cell alone, more cells as rows that
    // each end with CR LF, a cell with a tab, line break or quote quoted (what spreadsheets
    // paste). After Select All the text starts with the header line.
    bool hasSelectedCells() const;
    QString selectedText() const;
    void copy();
    // The report's rows shown, in the order shown, csv for spreadsheets: UTF-8 without a byte order
    // mark, and a cell that a spreadsheet would run as a formula (one starting with = + - @,
    // TAB or CR) starts with a ' instead. QSaveFile, so a failed export leaves an older file whole.
    void exportCsv(const QString &path) const;
    // The Save dialog for the export, then the export.
    void exportCsvAs();
    // The context menu: Copy, Select All, Sort, Export as CSV... (the caller owns it). From the
    // keyboard (Menu key, Shift+F10) it opens at the current cell.
    QMenu *makeContextMenu();
    // The header's context menu, also the grid menu's Sort: each column with a header, ascending
    // and descending, and the log's order; col's first item is highlighted (the caller owns it).
    QMenu *makeSortMenu(int col);

    // Typing moves nothing: the grid only moves and selects.
    void keyboardSearch(const QString &) override {}

signals:
    // The rows shown changed in number: new rows, or another filter.
    void shownRowsChanged();
    // row: the table's row (its place in the log's order), line: its log line.
    void rowActivated(std::size_t row, std::int64_t line);

protected:
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    // The selection's bounds in model rows and columns, cut to the report's own cells.
    struct CellRange {
        int top = 0, left = 0, bottom = -1, right = -1;
        int columns = 0;          // the report's
        bool single = false;      // one cell was selected
        bool whole = false;       // one rectangle, every cell in it selected
        bool everything = false;  // every cell of the grid is selected
        bool holdsCells() const { return top <= bottom && left <= right; }
    };
    CellRange selectedRange() const;
    void addSortItems(QMenu *menu, int col);

    ResultModel *cells_;
    int wheelRest_ = 0;
    // The header flips its own indicator on a click before it reports the click, so the
    // order is kept here and the indicator only shows it.
    int sortColumn_ = -1;
    Order sortOrder_ = Order::Log;
    QString filter_;
};

// The Save dialog of "Export as CSV...": returns the chosen path, or an empty string when
// cancelled. Tests replace it; an empty function restores the real dialog.
using ExportFileChooser = std::function<QString(QWidget *parent)>;
void setExportFileChooser(ExportFileChooser chooser);
