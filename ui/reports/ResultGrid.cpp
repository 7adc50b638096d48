// The result grid itself: the view over its cells, with selection, copy, the csv export for
// spreadsheets, and the menus and keys that sort.
#include "ui/reports/ResultGrid.h"

#include "ui/reports/CellPainter.h"
#include "ui/reports/HeaderRow.h"
#include "ui/reports/ResultModel.h"
#include "analysis/ReportFormat.h"
#include "ui/common/ErrorBox.h"
#include "ui/common/LogText.h"
#include "ui/common/ViewerStyle.h"
#include "text/AnsiCodePage.h"
#include "text/Errors.h"

#include <QActionGroup>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QSaveFile>
#include <QWheelEvent>

#include <algorithm>
#include <climits>
#include <optional>
#include <vector>

namespace {

// The filter's text as the bytes that show it, folded; false when a character of it is none
// of the code page's, so that no cell can hold it.
bool filterBytes(const QString &text, std::string &bytes)
{
    std::optional<std::string> encoded = logBytes(text);
    if (!encoded)
        return false;
    bytes = std::move(*encoded);
    // The index goes through unsigned char because a plain char from 0x80 up may be negative and
    // would reach before the table. The cells have to be compared in the same folded form for a
    // match.
    for (char &c : bytes)
        c = char(zarv::AnsiUpper[static_cast<unsigned char>(c)]);
    return true;
}

// A cell in tab-separated text as spreadsheets read it: quoted, with its quotes doubled,
// when it holds a tab, a line break or a quote; one that a spreadsheet would run as a formula
// made text by a leading apostrophe, as the export does.
void appendTabbedCell(QString &text, std::string_view bytes)
{
    const bool formula = zarv::startsLikeFormula(bytes);
    if (bytes.find_first_of("\t\r\n\"") == std::string_view::npos) {
        if (formula)
            text += u'\'';
        appendLogText(text, bytes);
        return;
    }
    text += u'"';
    if (formula)
        text += u'\'';
    // Each turn copies up to and including the next quote, then adds a second one: a"b gives a"
    // and ", then b, and with the outer quotes "a""b". The text after the last quote, possibly
    // none, ends the loop.
    for (std::size_t from = 0;;) {
        const std::size_t quote = bytes.find('"', from);
        if (quote == std::string_view::npos) {
            appendLogText(text, bytes.substr(from));
            break;
        }
        appendLogText(text, bytes.substr(from, quote + 1 - from));
        text += u'"';
        from = quote + 1;
    }
    text += u'"';
}

// A cell for a spreadsheet: UTF-8, and a cell that a spreadsheet would run as a formula made
// text by a leading apostrophe. scratch holds the cell when it differs from bytes.
std::string_view spreadsheetCell(std::string_view bytes, std::string &scratch)
{
    // The result points into either bytes or scratch, so both must outlive it, and another call
    // with the same scratch spoils it. Plain ASCII is already valid UTF-8 and is returned without
    // a copy, which spares most of the work in a big export of such cells.
    const bool formula = zarv::startsLikeFormula(bytes);
    const bool ascii = std::all_of(bytes.begin(), bytes.end(), [](unsigned char c) { return c < 0x80; });
    if (!formula && ascii)
        return bytes;
    scratch.clear();
    if (formula)
        scratch += '\'';
    if (ascii)
        scratch += bytes;
    else
        scratch += zarv::cp1252ToUtf8(bytes);
    return scratch;
}

ExportFileChooser &exportFileChooser()
{
    // One chooser for the whole program, empty until setExportFileChooser fills it; exportCsvAs
    // shows its own dialog while it is empty.
    static ExportFileChooser chooser;
    return chooser;
}

std::string localPath(const QString &path) { return QFile::encodeName(path).toStdString(); }

// Big exports go out in pieces of this size.
constexpr std::size_t ExportPiece = std::size_t(1) << 20;

void writePiece(QSaveFile &file, std::string &piece)
{
    // A short write counts as a failure. Cancelling makes QSaveFile drop what it has written so
    // far, so a file already at the path keeps its contents.
    if (file.write(piece.data(), qint64(piece.size())) != qint64(piece.size())) {
        file.cancelWriting();
        throw zarv::WriteError();
    }
    // Emptied for the caller, who goes on appending to the same buffer.
    piece.clear();
}

} // namespace

ResultGrid::ResultGrid(QWidget *parent) : QTableView(parent), cells_(new ResultModel(this))
{
    const QFont font = viewerFont();
    setFont(font);
    QPalette pal = palette();
    pal.setColor(QPalette::Base, DataBackground);
    pal.setColor(QPalette::Window, DataBackground);
    pal.setColor(QPalette::Text, DataText);
    setPalette(pal);

    auto *header = new HeaderRow(this);
    header->setObjectName(QStringLiteral("gridHeader"));
    header->setFont(font);
    setHorizontalHeader(header);
    setModel(cells_);
    setItemDelegate(new CellPainter(this));
    setShowGrid(false);  // the cells draw their own lines

    // A click on a header cell sorts; it never selects the column below it.
    header->setSectionsClickable(true);
    // QTableView connects these signals to its column selection when the header is installed, so
    // the disconnect has to come after setHorizontalHeader.
    disconnect(header, &QHeaderView::sectionPressed, this, nullptr);
    disconnect(header, &QHeaderView::sectionEntered, this, nullptr);
    connect(header, &QHeaderView::sectionClicked, this, [this](int col) { guard([&] { headerClicked(col); }); });
    header->setSortIndicator(-1, Qt::AscendingOrder);
    header->setHighlightSections(false);
    header->setStretchLastSection(false);
    header->setMinimumSectionSize(1);
    header->setDefaultSectionSize(80);
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setFixedHeight(RowHeight);
    // The header has sections to resize only once the model is set, so this has to follow
    // setModel.
    for (int c = 0; c < ColCount; ++c)
        header->resizeSection(c, ColWidths[c]);

    verticalHeader()->hide();
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(RowHeight);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);

    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setTabKeyNavigation(false);
    setWordWrap(false);
    setTextElideMode(Qt::ElideNone);
    setCornerButtonEnabled(false);
    // The selection model comes into being with setModel. Starting on a current cell gives the
    // keys, the wheel and the sort menu a column to work from.
    selectionModel()->setCurrentIndex(cells_->index(0, 0), QItemSelectionModel::ClearAndSelect);
    // The view counts its rows from 0, activateRow counts from 1 because row 0 is the header.
    connect(this, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex &at) { guard([&] { activateRow(at.row() + 1); }); });
}

void ResultGrid::setCell(int col, int row, std::string_view bytes)
{
    if (col < 0 || col >= ColCount || row < 0)
        return;
    cells_->set(col, row, bytes);
}

// Rows count from the header: row 0 is the header and row 5 is the model's row 4. Out-of-range
// columns and negative rows give an empty string.
std::string ResultGrid::cellBytes(int col, int row) const
{
    if (col < 0 || col >= ColCount || row < 0)
        return {};
    return std::string(row == 0 ? cells_->header(col) : cells_->at(row - 1, col));
}

QString ResultGrid::cell(int col, int row) const
{
    return logText(cellBytes(col, row));
}

// One more than the model's rows, for the header as row 0.
int ResultGrid::rowCount() const { return cells_->rowCount() + 1; }

void ResultGrid::setRows(zarv::ResultTable rows)
{
    // Taken before the table changes, since the view may lose its current cell with the old rows.
    // Afterwards only the column number stored in it is used, to put the current cell back in the
    // same column of the first row.
    const QModelIndex current = currentIndex();
    cells_->setTable(std::move(rows));
    if (!currentIndex().isValid())
        selectionModel()->setCurrentIndex(cells_->index(0, current.isValid() ? current.column() : 0),
                                          QItemSelectionModel::ClearAndSelect);
    emit shownRowsChanged();
}

const zarv::ResultTable &ResultGrid::rows() const { return cells_->table(); }

void ResultGrid::updateRows(std::size_t rows, std::size_t oldRows, const std::vector<std::size_t> &changed,
                            const RowCells &cellsOf)
{
    // The model says which rows changed; the view repaints those it shows, no more.
    cells_->update(rows, oldRows, changed, cellsOf);
    emit shownRowsChanged();
}

void ResultGrid::setFilter(const QString &text)
{
    // Return pressed after the pause has already filtered brings the same text again; leaving here
    // keeps the current cell and the scroll position.
    if (text == filter_)
        return;
    std::string needle;
    const bool possible = filterBytes(text, needle);
    // Read before the model filters, which may take the current cell away.
    const int column = currentIndex().isValid() ? currentIndex().column() : 0;
    // Text that no cell can hold is passed as an empty needle, just as a cleared field is, so the
    // second argument has to tell the two apart.
    cells_->setFilter(possible ? std::move(needle) : std::string(), !possible);
    filter_ = text;
    const QModelIndex first = cells_->index(0, column);
    selectionModel()->setCurrentIndex(first, QItemSelectionModel::ClearAndSelect);
    scrollTo(first);
    emit shownRowsChanged();
}

std::size_t ResultGrid::shownRows() const { return cells_->reportRows(); }

std::int64_t ResultGrid::lineAt(int row) const
{
    // A row on screen is a position after sorting and filtering; tableRow turns it into the
    // table's own row, where the log line is kept. The header has no line.
    return row < 1 ? zarv::ResultTable::NoLine : cells_->table().line(cells_->tableRow(row - 1));
}

void ResultGrid::activateRow(int row)
{
    const std::int64_t line = lineAt(row);
    // Rows without a log line do nothing. The signal carries the table's row rather than the
    // position on screen, so its meaning does not depend on the sort or the filter.
    if (line != zarv::ResultTable::NoLine)
        emit rowActivated(cells_->tableRow(row - 1), line);
}

void ResultGrid::setHeaderColor(const QColor &color)
{
    // The cast holds because the constructor installs a HeaderRow, and it must stay the grid's
    // header. Its colour is a plain field, so the repaint has to be asked for.
    static_cast<HeaderRow *>(horizontalHeader())->color = color;
    horizontalHeader()->viewport()->update();
}

void ResultGrid::setNumericColumn(int col, bool numeric)
{
    // Sets the flag alone; rows already in the grid are not sorted again here.
    if (col >= 0 && col < ColCount)
        cells_->numeric[std::size_t(col)] = numeric;
}

int ResultGrid::sortColumn() const { return sortColumn_; }

ResultGrid::Order ResultGrid::sortOrder() const { return sortOrder_; }

void ResultGrid::sortRows(int col, Order order)
{
    // A column outside the grid means log order, which is how the menu's Log Order item, with
    // column -1, gets here.
    if (col < 0 || col >= ColCount)
        order = Order::Log;
    // A selection of many rows would be carried through the sort row by row; the new order
    // starts with the first row current instead.
    const int column = currentIndex().isValid() ? currentIndex().column() : 0;
    selectionModel()->clearSelection();
    cells_->sort(col, order);
    cells_->sortColumn = col;
    cells_->sortOrder = order;
    sortOrder_ = order;
    // Log order has no column. The -1 takes the arrow off the header and lets the next click on
    // any column start with ascending.
    sortColumn_ = order == Order::Log ? -1 : col;
    horizontalHeader()->setSortIndicator(sortColumn_,
                                         order == Order::Descending ? Qt::DescendingOrder : Qt::AscendingOrder);
    const QModelIndex first = cells_->index(0, column);
    selectionModel()->setCurrentIndex(first, QItemSelectionModel::ClearAndSelect);
    scrollTo(first);
    viewport()->update();
}

void ResultGrid::headerClicked(int col)
{
    if (col < 0 || col >= ColCount)
        return;
    // Clicks on one column go round: with log order shown, the first click on column 3 sorts
    // ascending, the second descending, the third returns to log order. A click on another column
    // starts again at ascending.
    Order next = Order::Ascending;
    if (sortColumn_ == col)
        next = sortOrder_ == Order::Ascending ? Order::Descending : Order::Log;
    sortRows(col, next);
}

ResultGrid::CellRange ResultGrid::selectedRange() const
{
    CellRange range;
    const QItemSelection selection = selectionModel()->selection();
    if (selection.isEmpty())
        return range;
    // Start values that any selected cell replaces, so the loop ends with the smallest rectangle
    // around all parts of the selection.
    int top = INT_MAX, bottom = -1, left = INT_MAX, right = -1;
    for (const QItemSelectionRange &part : selection) {
        top = std::min(top, part.top());
        bottom = std::max(bottom, part.bottom());
        left = std::min(left, part.left());
        right = std::max(right, part.right());
    }
    range.single = top == bottom && left == right;
    // With several parts the rectangle can also cover cells that are not selected; selectedText
    // then asks for each cell.
    range.whole = selection.size() == 1;
    // Only the report's own rows and columns; the grid's empty filler is not part of it.
    const int rows = int(std::min<std::size_t>(cells_->reportRows(), std::size_t(INT_MAX)));
    const int columns = std::min(cells_->table().columns(), int(ColCount));
    // Select All: the whole grid, filler and all.
    range.everything = range.whole && top == 0 && left == 0 && bottom >= cells_->rowCount() - 1
                       && right >= ColCount - 1;
    range.top = top;
    range.left = left;
    // With 75 report rows, a selection of rows 70 to 99 ends at 74. One wholly in the filler, from
    // 80 to 99, also ends at 74, above its top, so a loop over it runs no turn.
    range.bottom = std::min(bottom, rows - 1);
    range.right = std::min(right, columns - 1);
    range.columns = columns;
    return range;
}

bool ResultGrid::hasSelectedCells() const
{
    const CellRange range = selectedRange();
    // Select All counts even for a report without rows, as its header line can still be copied.
    return range.everything || range.holdsCells();
}

QString ResultGrid::selectedText() const
{
    const CellRange range = selectedRange();
    if (!range.everything && !range.holdsCells())
        return {};
    // One cell alone pastes into a command line without a line break that would run it.
    if (range.single)
        return logText(cells_->at(range.top, range.left));
    QString text;
    // The header line goes along only with Select All; a part of the grid is copied as bare cells.
    if (range.everything) {
        for (int c = 0; c < range.columns; ++c) {
            if (c > 0)
                text += u'\t';
            appendTabbedCell(text, cells_->header(c));
        }
        text += QLatin1String("\r\n");
    }
    for (int r = range.top; r <= range.bottom; ++r) {
        for (int c = range.left; c <= range.right; ++c) {
            if (c > range.left)
                text += u'\t';
            // A cell inside the rectangle but outside the selection leaves its place empty between
            // the tabs, so the cells after it keep their columns. A selection in one piece skips
            // the test for each cell.
            if (range.whole || selectionModel()->isSelected(cells_->index(r, c)))
                appendTabbedCell(text, cells_->at(r, c));
        }
        text += QLatin1String("\r\n");
    }
    return text;
}

void ResultGrid::copy()
{
    // Without this test, copying with nothing selected would replace the clipboard's text with an
    // empty one.
    if (hasSelectedCells())
        QGuiApplication::clipboard()->setText(selectedText());
}

void ResultGrid::exportCsv(const QString &path) const
{
    const zarv::ResultTable &table = cells_->table();
    const int columns = table.columns();
    // The cells are only views, so each column has a scratch string of its own: with a shared one,
    // converting the second cell would spoil the first before the row is written.
    std::vector<std::string_view> cells(static_cast<std::size_t>(columns));
    std::vector<std::string> scratch(static_cast<std::size_t>(columns));
    // Table columns past the grid's have no header to ask for; their header cells stay empty
    // views, while their data is still written below.
    for (int k = 0; k < columns && k < ColCount; ++k)
        cells[std::size_t(k)] = spreadsheetCell(cells_->header(k), scratch[std::size_t(k)]);

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw zarv::FileCreateError(localPath(path));
    std::string piece;
    // The spare room lets the row that takes a piece past its size fit without growing the buffer,
    // as long as it is not a very long one.
    piece.reserve(ExportPiece + 4096);
    zarv::appendCsvHeader(piece, cells.data(), cells.size(), zarv::CsvFor::Spreadsheets);
    // Runs over the rows as shown, so the file has the grid's filter and sort order; the cells
    // come from the table through tableRow.
    for (std::size_t r = 0; r < cells_->reportRows(); ++r) {
        const std::size_t t = cells_->tableRow(int(r));
        for (int k = 0; k < columns; ++k)
            cells[std::size_t(k)] = spreadsheetCell(table.cell(t, k), scratch[std::size_t(k)]);
        zarv::appendCsvRow(piece, cells.data(), cells.size(), zarv::CsvFor::Spreadsheets);
        // Tested after a whole row, so a piece may run somewhat past its size but never ends
        // within a row.
        if (piece.size() >= ExportPiece)
            writePiece(file, piece);
    }
    writePiece(file, piece);
    // QSaveFile writes to a temporary file and puts it in place of the target here; an exception
    // before this leaves an existing file as it was.
    if (!file.commit()) {
        if (file.error() == QFileDevice::WriteError)
            throw zarv::WriteError();
        throw zarv::FileCreateError(localPath(path));
    }
}

void ResultGrid::exportCsvAs()
{
    QString path;
    if (exportFileChooser()) {
        path = exportFileChooser()(this);
    } else {
        QFileDialog dialog(this, QStringLiteral("Export as CSV"));
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setNameFilter(QStringLiteral("CSV files (*.csv)"));
        dialog.setDefaultSuffix(QStringLiteral("csv"));
        QString name = parentWidget() ? parentWidget()->windowTitle() : QString();
        // A slash in the window's title would be read as a folder in the proposed file name.
        name.replace(u'/', u'_');
        if (!name.isEmpty())
            dialog.selectFile(name + QLatin1String(".csv"));
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            path = dialog.selectedFiles().constFirst();
    }
    // Cancelling either way of choosing leaves the path empty, and nothing is written.
    if (!path.isEmpty())
        exportCsv(path);
}

QMenu *ResultGrid::makeContextMenu()
{
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("gridMenu"));
    QAction *copyItem = menu->addAction(QStringLiteral("&Copy"), this, [this] { guard([this] { copy(); }); });
    copyItem->setObjectName(QStringLiteral("gridCopyAction"));
    copyItem->setEnabled(hasSelectedCells());
    menu->addAction(QStringLiteral("Select &All"), this, [this] { guard([this] { selectAll(); }); })
        ->setObjectName(QStringLiteral("gridSelectAllAction"));
    menu->addSeparator();
    QMenu *sort = menu->addMenu(QStringLiteral("&Sort"));
    sort->setObjectName(QStringLiteral("gridSortMenu"));
    sort->menuAction()->setObjectName(QStringLiteral("gridSortAction"));
    // The submenu is opened on the current cell's column, or on the first column when there is no
    // current cell.
    addSortItems(sort, currentIndex().isValid() ? currentIndex().column() : 0);
    menu->addSeparator();
    menu->addAction(QStringLiteral("&Export as CSV..."), this, [this] { guard([this] { exportCsvAs(); }); })
        ->setObjectName(QStringLiteral("gridExportAction"));
    return menu;
}

QMenu *ResultGrid::makeSortMenu(int col)
{
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("sortMenu"));
    addSortItems(menu, col);
    return menu;
}

void ResultGrid::addSortItems(QMenu *menu, int col)
{
    // The group belongs to the menu and goes with it; it is exclusive, so at most one order is
    // ticked.
    auto *choice = new QActionGroup(menu);
    auto add = [&](const QString &text, int by, Order order) {
        QAction *item = menu->addAction(text);
        item->setCheckable(true);
        // Log Order matches by the order alone, the others by column and order together.
        item->setChecked(order == sortOrder_ && (order == Order::Log || by == sortColumn_));
        choice->addAction(item);
        // by and order are captured by value because add has long returned when the item is
        // chosen.
        connect(item, &QAction::triggered, this, [this, by, order] { guard([&] { sortRows(by, order); }); });
        return item;
    };
    // Every column that has a header, both ways, as clicks on its header give them; the
    // column the menu was opened on is the item highlighted first.
    QAction *first = nullptr;
    for (int c = 0; c < ColCount; ++c) {
        QString name = logText(cells_->header(c));
        if (name.isEmpty())
            continue;
        // A single & in a menu text marks a shortcut letter and is not shown; A&B has to be given
        // as A&&B.
        name.replace(u'&', QStringLiteral("&&"));
        QAction *up = add(QStringLiteral("%1, ascending").arg(name), c, Order::Ascending);
        up->setObjectName(QStringLiteral("sortAscending%1").arg(c));
        QAction *down = add(QStringLiteral("%1, descending").arg(name), c, Order::Descending);
        down->setObjectName(QStringLiteral("sortDescending%1").arg(c));
        // The highlight falls on ascending, or on descending when the column is already sorted
        // ascending, so Return does not just repeat the present order. A column without a header
        // leaves first null and nothing highlighted.
        if (c == col)
            first = c == sortColumn_ && sortOrder_ == Order::Ascending ? down : up;
    }
    menu->addSeparator();
    add(QStringLiteral("&Log Order"), -1, Order::Log)->setObjectName(QStringLiteral("sortLogOrder"));
    if (first)
        menu->setActiveAction(first);
}

void ResultGrid::contextMenuEvent(QContextMenuEvent *event)
{
    event->accept();
    guard([&] {
        QPoint at = event->globalPos();
        if (event->reason() == QContextMenuEvent::Keyboard && currentIndex().isValid()) {
            // At the current cell, not wherever the mouse is.
            scrollTo(currentIndex());
            // Cut to the visible part, so that the menu does not open outside the grid for a cell
            // wider than the view; with nothing visible it opens at the top left corner.
            const QRect cell = visualRect(currentIndex()).intersected(viewport()->rect());
            at = viewport()->mapToGlobal(cell.isEmpty() ? QPoint() : cell.bottomLeft());
        }
        QMenu *menu = makeContextMenu();
        // popup returns at once, with the menu still open, so the menu has to delete itself when
        // it closes.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(at);
    });
}

void ResultGrid::keyPressEvent(QKeyEvent *event)
{
    // Ctrl+C reaches Copy through the frame's commands; Ctrl+Insert, the older copy key,
    // comes here, as it does in the text view.
    const bool copyKey = event->matches(QKeySequence::Copy)
                         || (event->key() == Qt::Key_Insert && event->modifiers() == Qt::ControlModifier);
    if (copyKey) {
        guard([this] { copy(); });
        event->accept();
        return;
    }
    // Taken before the base class sees the key; the current row is moved up by one because
    // activateRow counts the header as row 0.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && currentIndex().isValid()) {
        guard([this] { activateRow(currentIndex().row() + 1); });
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void ResultGrid::wheelEvent(QWheelEvent *event)
{
    // One row per notch, moving the current cell as the keys do.
    wheelRest_ += event->angleDelta().y();
    // A notch is 120 units, and fine wheels send less at a time, so the rest is kept for the next
    // event: three turns of 50 add up to 150, which gives one step and leaves 30. Division rounds
    // towards zero, so -150 likewise gives -1 and leaves -30.
    const int steps = wheelRest_ / 120;
    wheelRest_ %= 120;
    event->accept();
    if (steps == 0)
        return;
    const QModelIndex at = currentIndex();
    // Turning away from the user gives positive steps and moves up: from row 10, two steps lead to
    // row 8. The clamp stops at the first and last row, filler included.
    const int row = std::clamp((at.isValid() ? at.row() : 0) - steps, 0, cells_->rowCount() - 1);
    const QModelIndex next = cells_->index(row, at.isValid() ? at.column() : 0);
    selectionModel()->setCurrentIndex(next, QItemSelectionModel::ClearAndSelect);
    scrollTo(next);
}

// An empty function brings the file dialog back.
void setExportFileChooser(ExportFileChooser chooser) { exportFileChooser() = std::move(chooser); }
