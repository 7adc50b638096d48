#include "ui/reports/ResultGrid.h"

#include "analysis/ReportFormat.h"
#include "ui/common/ErrorBox.h"
#include "ui/common/ViewerStyle.h"
#include "text/AnsiCodePage.h"
#include "text/Errors.h"

#include <QAbstractTableModel>
#include <QActionGroup>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QSaveFile>
#include <QStyledItemDelegate>
#include <QWheelEvent>
#include <qdrawutil.h>

#include <algorithm>
#include <array>
#include <bitset>
#include <charconv>
#include <climits>
#include <limits>
#include <memory>
#include <vector>

namespace {

const QColor &DataBackground = ViewerBackground;
const QColor &DataText = ViewerText;
const QColor GridLine(192, 192, 192);
constexpr int TextInset = 2;

QString fromAnsi(std::string_view bytes)
{
    QString text(qsizetype(bytes.size()), Qt::Uninitialized);
    QChar *out = text.data();
    for (unsigned char b : bytes)
        *out++ = QChar(zarv::Cp1252ToUnicode[b]);
    return text;
}

unsigned char fold(unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; }

// Byte order ignoring ASCII case.
int compareFolded(std::string_view a, std::string_view b)
{
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char x = fold(a[i]), y = fold(b[i]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

// Eight bytes of a cell's natural key from depth on, zero-padded, and how much of the key is
// left there (9: more than eight bytes). Ordering by both orders as the keys do, except
// that keys equal here and longer than depth + 8 need the next eight bytes.
struct TextKey {
    std::uint64_t prefix;
    std::uint32_t row;
    std::uint32_t left;
    bool operator<(const TextKey &other) const
    {
        return prefix != other.prefix ? prefix < other.prefix : left < other.left;
    }
    bool operator==(const TextKey &other) const { return prefix == other.prefix && left == other.left; }
};

bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// The natural order of text cells as bytes to compare: the cell folded, and each run of
// digits as a '0' (it sorts against other bytes as any digit does), the count of its digits
// without leading zeros in two bytes, and those digits. So Alpha_2 sorts before Alpha_10,
// and 007 ties with 7. Calls put(byte) until it returns false.
template <class Put>
void naturalKeyBytes(std::string_view s, Put put)
{
    for (std::size_t i = 0; i < s.size();) {
        if (!isDigit(s[i])) {
            if (!put(fold(s[i])))
                return;
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < s.size() && isDigit(s[end]))
            ++end;
        while (i < end && s[i] == '0')
            ++i;
        const std::size_t count = std::min<std::size_t>(end - i, 0xFFFF);
        if (!put('0') || !put((count >> 8) & 0xFF) || !put(count & 0xFF))
            return;
        for (; i < end; ++i)
            if (!put(s[i]))
                return;
    }
}

TextKey naturalKey(std::string_view s, std::size_t depth, std::uint32_t row)
{
    std::uint64_t key = 0;
    std::size_t at = 0, taken = 0;
    naturalKeyBytes(s, [&](unsigned char b) {
        if (at++ < depth)
            return true;
        if (taken < 8)
            key = key << 8 | b;
        return ++taken < 9;  // the ninth only says that more is left
    });
    if (taken > 0 && taken < 8)
        key <<= 8 * (8 - taken);
    return {key, row, std::uint32_t(taken)};
}

// The number a cell starts with (blanks before it skipped), if any.
bool leadingNumber(std::string_view s, double &value)
{
    std::size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        negative = s[i++] == '-';
    if (i >= s.size() || !((s[i] >= '0' && s[i] <= '9') || s[i] == '.'))
        return false;
    const auto [end, error] = std::from_chars(s.data() + i, s.data() + s.size(), value, std::chars_format::fixed);
    if (error != std::errc())
        return false;
    if (negative)
        value = -value;
    return true;
}

struct NumberKey {
    double value;
    std::uint32_t row;
    bool number;
};

template <class Key>
std::vector<std::uint32_t> rowsOf(const std::vector<Key> &keys)
{
    std::vector<std::uint32_t> rows(keys.size());
    for (std::size_t r = 0; r < keys.size(); ++r)
        rows[r] = keys[r].row;
    return rows;
}

constexpr std::uint32_t NotShown = std::numeric_limits<std::uint32_t>::max();

// Whether the cell holds needle, both folded as Find folds when case does not matter.
bool containsFolded(std::string_view cell, std::string_view needle)
{
    if (needle.size() > cell.size())
        return false;
    const unsigned char first = static_cast<unsigned char>(needle.front());
    const std::size_t last = cell.size() - needle.size();
    for (std::size_t i = 0; i <= last; ++i) {
        if (zarv::AnsiUpper[static_cast<unsigned char>(cell[i])] != first)
            continue;
        std::size_t k = 1;
        while (k < needle.size()
               && zarv::AnsiUpper[static_cast<unsigned char>(cell[i + k])] == static_cast<unsigned char>(needle[k]))
            ++k;
        if (k == needle.size())
            return true;
    }
    return false;
}

// The filter's text as the bytes that show it, folded; false when a character of it is none
// of the code page's, so that no cell can hold it.
bool filterBytes(const QString &text, std::string &bytes)
{
    bytes.clear();
    for (const QChar c : text) {
        const auto *at = std::find(std::begin(zarv::Cp1252ToUnicode), std::end(zarv::Cp1252ToUnicode), c.unicode());
        if (at == std::end(zarv::Cp1252ToUnicode))
            return false;
        bytes += char(zarv::AnsiUpper[at - std::begin(zarv::Cp1252ToUnicode)]);
    }
    return true;
}

} // namespace

// --- the model --------------------------------------------------------------------------

// The cells: row 0 is the header, model row r is grid row r+1. While sorted, model row r
// shows table row order_[r]; while filtered, table row matches_[r] (the matching rows in
// the order shown); rows past those are empty.
class ResultModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : shown_; }
    int columnCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : ResultGrid::ColCount;
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role != Qt::DisplayRole || !index.isValid())
            return {};
        return fromAnsi(at(index.row(), index.column()));
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0
            || section >= ResultGrid::ColCount)
            return {};
        return fromAnsi(header_[section]);
    }
    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
    }

    const zarv::ResultTable &table() const { return table_; }
    std::string_view header(int col) const { return header_[col]; }

    // The bytes of model row r.
    std::string_view at(int row, int col) const { return table_.cell(tableRow(row), col); }
    std::size_t tableRow(int row) const
    {
        if (filtering_)
            return std::size_t(row) < matches_.size() ? matches_[std::size_t(row)]
                                                      : table_.rows() + (std::size_t(row) - matches_.size());
        return std::size_t(row) < order_.size() ? order_[std::size_t(row)] : std::size_t(row);
    }
    // The report's rows shown: those that match while filtered.
    std::size_t reportRows() const { return filtering_ ? matches_.size() : table_.rows(); }
    bool filtering() const { return filtering_; }

    // needle: folded bytes, none to show every row; impossible: no row can match.
    void setFilter(std::string needle, bool impossible)
    {
        beginResetModel();
        filtering_ = !needle.empty() || impossible;
        impossible_ = impossible;
        needle_ = std::move(needle);
        matches_ = matching(order_);
        // A narrower filter gives the grid back its filler; the rows it hid are gone from it.
        shown_ = int(std::max<std::size_t>(ResultGrid::DataRows, reportRows()));
        endResetModel();
    }

    void grow(int dataRows)
    {
        if (dataRows <= shown_)
            return;
        beginInsertRows({}, shown_, dataRows - 1);
        shown_ = dataRows;
        endInsertRows();
    }
    void set(int col, int row, std::string_view bytes)
    {
        if (row == 0) {
            header_[col].assign(bytes);
            emit headerDataChanged(Qt::Horizontal, col, col);
            return;
        }
        table_.setCell(tableRow(row - 1), col, bytes);
        grow(std::max(row, int(table_.rows())));
        const QModelIndex at = index(row - 1, col);
        emit dataChanged(at, at, {Qt::DisplayRole});
    }
    void setTable(zarv::ResultTable rows)
    {
        if (rows.rows() > std::size_t(std::numeric_limits<int>::max()) - 1)
            throw zarv::CapacityError();
        const int before = int(table_.rows());
        order_ = {};
        if (filtering_) {
            beginResetModel();
            table_ = std::move(rows);
            matches_ = matching(order_);
            shown_ = int(std::max<std::size_t>(ResultGrid::DataRows, reportRows()));
            endResetModel();
            return;
        }
        table_ = std::move(rows);
        const int now = int(table_.rows());
        const int changed = std::min(std::max(before, now), shown_);
        if (changed > 0)
            emit dataChanged(index(0, 0), index(changed - 1, ResultGrid::ColCount - 1), {Qt::DisplayRole});
        grow(now);
    }

    // A live report's update (ResultGrid::updateRows).
    void update(std::size_t rows, std::size_t oldRows, const std::vector<std::size_t> &changed,
                const ResultGrid::RowCells &cellsOf)
    {
        if (rows > std::size_t(std::numeric_limits<int>::max()) - 1)
            throw zarv::CapacityError();
        std::array<std::string_view, ResultGrid::ColCount> cells;
        const int n = table_.columns();
        const std::size_t before = table_.rows();
        const std::size_t kept = std::min(rows, oldRows);
        for (std::size_t r : changed) {
            if (r >= kept)
                continue;
            cells.fill({});
            const std::int64_t line = cellsOf(r, cells.data(), n);
            table_.setRow(r, cells.data(), n, line);
        }
        table_.truncate(kept);
        for (std::size_t r = kept; r < rows; ++r) {
            cells.fill({});
            const std::int64_t line = cellsOf(r, cells.data(), n);
            table_.appendRow(cells.data(), n, line);
        }
        if (!order_.empty()) {
            // A sorted view is made again, new rows in their place.
            sort(sortColumn, sortOrder);
            return;
        }
        if (filtering_) {
            // In the log's order only the rows that changed or came are looked at again: a live
            // window of a million rows takes its new rows without a pass over all of them.
            relayout({}, matchingAfterUpdate(kept, rows, changed));
            return;
        }
        const int low = int(std::min({kept, changed.empty() ? kept : changed.front()}));
        // Rows the table lost are painted empty, also when the caller counted them as new.
        const int high = int(std::max({rows, oldRows, before}));
        if (high > low && low < shown_)
            emit dataChanged(index(low, 0), index(std::min(high, shown_) - 1, ResultGrid::ColCount - 1), {Qt::DisplayRole});
        grow(int(rows));
    }
    int sortColumn = -1;
    ResultGrid::Order sortOrder = ResultGrid::Order::Log;

    std::bitset<ResultGrid::ColCount> numeric;

    // Sorts a permutation of the table's rows (stable); the cells stay where they are.
    void sort(int col, ResultGrid::Order order)
    {
        std::vector<std::uint32_t> next;
        if (order != ResultGrid::Order::Log)
            next = sortedRows(col, order == ResultGrid::Order::Descending);
        std::vector<std::uint32_t> matches = matching(next);
        relayout(std::move(next), std::move(matches));
    }

private:
    // Shows the rows in this order (and, while filtered, these of them); rows held as
    // persistent indexes (the current cell, the selection) move with their cells.
    void relayout(std::vector<std::uint32_t> order, std::vector<std::uint32_t> matches)
    {
        grow(int(filtering_ ? matches.size() : table_.rows()));
        emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
        const QModelIndexList persistent = persistentIndexList();
        std::vector<std::size_t> held(std::size_t(persistent.size()));
        for (qsizetype i = 0; i < persistent.size(); ++i)
            held[std::size_t(i)] = tableRow(persistent[i].row());
        order_ = std::move(order);
        matches_ = std::move(matches);
        const std::vector<std::uint32_t> &shown = filtering_ ? matches_ : order_;
        std::vector<std::uint32_t> shownAt;  // table row -> model row in the new order
        if (!persistent.isEmpty() && (filtering_ || !shown.empty())) {
            shownAt.assign(table_.rows(), NotShown);
            for (std::size_t r = 0; r < shown.size(); ++r)
                shownAt[shown[r]] = std::uint32_t(r);
        }
        QModelIndexList moved;
        moved.reserve(persistent.size());
        for (qsizetype i = 0; i < persistent.size(); ++i) {
            const std::size_t t = held[std::size_t(i)];
            const QModelIndex &p = persistent[i];
            if (t >= table_.rows())
                moved.append(index(p.row(), p.column()));  // the grid's filler stays where it is
            else if (shownAt.empty())
                moved.append(index(int(t), p.column()));
            else if (shownAt[t] == NotShown)
                moved.append(QModelIndex());  // filtered out
            else
                moved.append(index(int(shownAt[t]), p.column()));
        }
        changePersistentIndexList(persistent, moved);
        emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    }

    // The table rows that match the filter, in this order (empty: the log's); none unfiltered.
    std::vector<std::uint32_t> matching(const std::vector<std::uint32_t> &order) const
    {
        std::vector<std::uint32_t> rows;
        if (!filtering_ || impossible_)
            return rows;
        const std::size_t n = table_.rows();
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t t = order.empty() ? i : order[i];
            if (rowMatches(t))
                rows.push_back(std::uint32_t(t));
        }
        rows.shrink_to_fit();
        return rows;
    }

    bool rowMatches(std::size_t t) const
    {
        for (int c = 0; c < table_.columns(); ++c)
            if (containsFolded(table_.cell(t, c), needle_))
                return true;
        return false;
    }

    // The log-order matches after a live update that kept rows [0, kept), rewrote the changed
    // ones among them and appended rows [kept, rows).
    std::vector<std::uint32_t> matchingAfterUpdate(std::size_t kept, std::size_t rows,
                                                   const std::vector<std::size_t> &changed) const
    {
        std::vector<std::uint32_t> next;
        if (impossible_)
            return next;
        next.reserve(matches_.size());
        std::vector<std::size_t> recheck;
        for (std::size_t r : changed)
            if (r < kept)
                recheck.push_back(r);
        std::sort(recheck.begin(), recheck.end());
        auto old = matches_.begin();
        for (std::size_t r : recheck) {
            for (; old != matches_.end() && *old < r; ++old)
                next.push_back(*old);
            if (old != matches_.end() && *old == r)
                ++old;
            if (rowMatches(r))
                next.push_back(std::uint32_t(r));
        }
        for (; old != matches_.end() && *old < kept; ++old)
            next.push_back(*old);
        for (std::size_t r = kept; r < rows; ++r)
            if (rowMatches(r))
                next.push_back(std::uint32_t(r));
        return next;
    }

    std::vector<std::uint32_t> sortedRows(int col, bool descending) const
    {
        const std::size_t n = table_.rows();
        if (numeric[std::size_t(col)]) {
            // Cells without a number come first, among themselves in text order.
            std::vector<NumberKey> keys(n);
            for (std::size_t r = 0; r < n; ++r) {
                keys[r].row = std::uint32_t(r);
                keys[r].number = leadingNumber(table_.cell(r, col), keys[r].value);
            }
            auto less = [&](const NumberKey &a, const NumberKey &b) {
                if (a.number != b.number)
                    return !a.number;
                if (a.number)
                    return a.value < b.value;
                return compareFolded(table_.cell(a.row, col), table_.cell(b.row, col)) < 0;
            };
            // Equal keys keep the log's order in both directions.
            if (descending)
                std::stable_sort(keys.begin(), keys.end(), [&](const NumberKey &a, const NumberKey &b) { return less(b, a); });
            else
                std::stable_sort(keys.begin(), keys.end(), less);
            return rowsOf(keys);
        }
        // Natural order, eight key bytes at a time: the keys sort in memory, and only rows still
        // equal read on.
        std::vector<TextKey> keys(n);
        for (std::size_t r = 0; r < n; ++r)
            keys[r].row = std::uint32_t(r);
        sortText(keys.begin(), keys.end(), col, 0, descending);
        return rowsOf(keys);
    }

    using TextKeys = std::vector<TextKey>::iterator;
    void sortText(TextKeys begin, TextKeys end, int col, std::size_t depth, bool descending) const
    {
        for (TextKeys k = begin; k != end; ++k)
            *k = naturalKey(table_.cell(k->row, col), depth, k->row);
        if (descending)
            std::stable_sort(begin, end, [](const TextKey &a, const TextKey &b) { return b < a; });
        else
            std::stable_sort(begin, end);
        for (TextKeys run = begin; run != end;) {
            TextKeys next = std::find_if(run + 1, end, [&](const TextKey &k) { return !(k == *run); });
            if (next - run > 1 && run->left > 8)
                sortText(run, next, col, depth + 8, descending);
            run = next;
        }
    }

    zarv::ResultTable table_;
    std::array<std::string, ResultGrid::ColCount> header_;
    int shown_ = ResultGrid::DataRows;
    std::vector<std::uint32_t> order_;
    bool filtering_ = false;
    bool impossible_ = false;
    std::string needle_;
    std::vector<std::uint32_t> matches_;
};

namespace {

// Data cells: own colours and silver lines; the current cell keeps its colours and
// shows a dotted focus frame, the other selected cells take the highlight colours.
class CellPainter : public QStyledItemDelegate {
public:
    explicit CellPainter(QTableView *view) : QStyledItemDelegate(view), view_(view) {}

    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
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

private:
    QTableView *view_;
};

// The fixed header row: raised cells in the workspace colour, black lines between them.
// Tab reaches it from the grid; its current cell is the column of the grid's current cell.
class HeaderRow : public QHeaderView {
public:
    explicit HeaderRow(ResultGrid *grid) : QHeaderView(Qt::Horizontal, grid), grid_(grid)
    {
        setFocusPolicy(Qt::TabFocus);
    }

    QColor color = QColor(128, 128, 128);

    int currentColumn() const
    {
        const QModelIndex at = grid_->currentIndex();
        return at.isValid() ? at.column() : 0;
    }

protected:
    // Left and Right (Home, End) move the grid's current column; Space or Enter sorts by it as
    // a click does.
    void keyPressEvent(QKeyEvent *event) override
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
            QWidget::keyPressEvent(event);
            return;
        }
        event->accept();
        guard([&] {
            const QModelIndex at = grid_->currentIndex();
            const QModelIndex next = grid_->model()->index(at.isValid() ? at.row() : 0, col);
            grid_->selectionModel()->setCurrentIndex(next, QItemSelectionModel::ClearAndSelect);
            grid_->scrollTo(next);
            viewport()->update();
        });
    }

    void focusInEvent(QFocusEvent *event) override
    {
        QHeaderView::focusInEvent(event);
        viewport()->update();
    }
    void focusOutEvent(QFocusEvent *event) override
    {
        QHeaderView::focusOutEvent(event);
        viewport()->update();
    }

    void contextMenuEvent(QContextMenuEvent *event) override
    {
        event->accept();
        guard([&] {
            // From the keyboard, at the current column's cell; from the mouse, for the cell under it.
            const bool keyboard = event->reason() == QContextMenuEvent::Keyboard;
            int col = keyboard ? currentColumn() : logicalIndexAt(event->pos());
            if (col < 0)
                col = currentColumn();
            QPoint at = event->globalPos();
            if (keyboard) {
                grid_->scrollTo(grid_->model()->index(std::max(grid_->currentIndex().row(), 0), col));
                at = viewport()->mapToGlobal(QPoint(std::max(sectionViewportPosition(col), 0), height()));
            }
            QMenu *menu = grid_->makeSortMenu(col);
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->popup(at);
        });
    }

    void paintEvent(QPaintEvent *) override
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

    void paintSection(QPainter *p, const QRect &r, int logicalIndex) const override
    {
        p->fillRect(r, color);
        QPalette edge;
        edge.setColor(QPalette::Light, Qt::white);
        edge.setColor(QPalette::Dark, color.darker(160));
        qDrawShadePanel(p, r.adjusted(0, 0, -1, -1), edge, false, 1);
        p->setPen(Qt::black);
        p->drawLine(r.topRight(), r.bottomRight());
        p->drawLine(r.bottomLeft(), r.bottomRight());
        QRect textRect = r.adjusted(TextInset, TextInset, -1, -1);
        if (sortIndicatorSection() == logicalIndex) {
            // The sort direction: a small black triangle at the right, pointing up for ascending.
            const int w = 7, h = 4;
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
            p->setClipping(false);
            p->setBrush(Qt::NoBrush);
            p->setPen(QPen(DataText, 1, Qt::DotLine));
            p->drawRect(r.adjusted(2, 2, -4, -4));
        }
    }

private:
    ResultGrid *grid_;
};

// A cell in tab-separated text as spreadsheets read it: quoted, with its quotes doubled,
// when it holds a tab, a line break or a quote; one that a spreadsheet would run as a formula
// made text by a leading apostrophe, as the export does.
void appendTabbedCell(QString &text, std::string_view bytes)
{
    const bool formula = zarv::startsLikeFormula(bytes);
    if (bytes.find_first_of("\t\r\n\"") == std::string_view::npos) {
        if (formula)
            text += u'\'';
        text += fromAnsi(bytes);
        return;
    }
    text += u'"';
    if (formula)
        text += u'\'';
    for (unsigned char b : bytes) {
        if (b == '"')
            text += u'"';
        text += QChar(zarv::Cp1252ToUnicode[b]);
    }
    text += u'"';
}

// A cell for a spreadsheet: UTF-8, and a cell that a spreadsheet would run as a formula made
// text by a leading apostrophe. scratch holds the cell when it differs from bytes.
std::string_view spreadsheetCell(std::string_view bytes, std::string &scratch)
{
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
    static ExportFileChooser chooser;
    return chooser;
}

std::string localPath(const QString &path) { return QFile::encodeName(path).toStdString(); }

// Big exports go out in pieces of this size.
constexpr std::size_t ExportPiece = std::size_t(1) << 20;

void writePiece(QSaveFile &file, std::string &piece)
{
    if (file.write(piece.data(), qint64(piece.size())) != qint64(piece.size())) {
        file.cancelWriting();
        throw zarv::WriteError();
    }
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
    selectionModel()->setCurrentIndex(cells_->index(0, 0), QItemSelectionModel::ClearAndSelect);
    connect(this, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex &at) { guard([&] { activateRow(at.row() + 1); }); });
}

void ResultGrid::setCell(int col, int row, std::string_view bytes)
{
    if (col < 0 || col >= ColCount || row < 0)
        return;
    cells_->set(col, row, bytes);
}

std::string ResultGrid::cellBytes(int col, int row) const
{
    if (col < 0 || col >= ColCount || row < 0)
        return {};
    return std::string(row == 0 ? cells_->header(col) : cells_->at(row - 1, col));
}

QString ResultGrid::cell(int col, int row) const
{
    return fromAnsi(cellBytes(col, row));
}

int ResultGrid::rowCount() const { return cells_->rowCount() + 1; }

void ResultGrid::setRows(zarv::ResultTable rows)
{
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
    if (text == filter_)
        return;
    std::string needle;
    const bool possible = filterBytes(text, needle);
    const int column = currentIndex().isValid() ? currentIndex().column() : 0;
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
    return row < 1 ? zarv::ResultTable::NoLine : cells_->table().line(cells_->tableRow(row - 1));
}

void ResultGrid::activateRow(int row)
{
    const std::int64_t line = lineAt(row);
    if (line != zarv::ResultTable::NoLine)
        emit rowActivated(cells_->tableRow(row - 1), line);
}

void ResultGrid::setHeaderColor(const QColor &color)
{
    static_cast<HeaderRow *>(horizontalHeader())->color = color;
    horizontalHeader()->viewport()->update();
}

void ResultGrid::setNumericColumn(int col, bool numeric)
{
    if (col >= 0 && col < ColCount)
        cells_->numeric[std::size_t(col)] = numeric;
}

int ResultGrid::sortColumn() const { return sortColumn_; }

ResultGrid::Order ResultGrid::sortOrder() const { return sortOrder_; }

void ResultGrid::sortRows(int col, Order order)
{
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
    int top = INT_MAX, bottom = -1, left = INT_MAX, right = -1;
    for (const QItemSelectionRange &part : selection) {
        top = std::min(top, part.top());
        bottom = std::max(bottom, part.bottom());
        left = std::min(left, part.left());
        right = std::max(right, part.right());
    }
    range.single = top == bottom && left == right;
    range.whole = selection.size() == 1;
    // Only the report's own rows and columns; the grid's empty filler is not part of it.
    const int rows = int(std::min<std::size_t>(cells_->reportRows(), std::size_t(INT_MAX)));
    const int columns = std::min(cells_->table().columns(), int(ColCount));
    // Select All: the whole grid, filler and all.
    range.everything = range.whole && top == 0 && left == 0 && bottom >= cells_->rowCount() - 1
                       && right >= ColCount - 1;
    range.top = top;
    range.left = left;
    range.bottom = std::min(bottom, rows - 1);
    range.right = std::min(right, columns - 1);
    range.columns = columns;
    return range;
}

bool ResultGrid::hasSelectedCells() const
{
    const CellRange range = selectedRange();
    return range.everything || range.holdsCells();
}

QString ResultGrid::selectedText() const
{
    const CellRange range = selectedRange();
    if (!range.everything && !range.holdsCells())
        return {};
    // One cell alone pastes into a command line without a line break that would run it.
    if (range.single)
        return fromAnsi(cells_->at(range.top, range.left));
    QString text;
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
            if (range.whole || selectionModel()->isSelected(cells_->index(r, c)))
                appendTabbedCell(text, cells_->at(r, c));
        }
        text += QLatin1String("\r\n");
    }
    return text;
}

void ResultGrid::copy()
{
    if (hasSelectedCells())
        QGuiApplication::clipboard()->setText(selectedText());
}

void ResultGrid::exportCsv(const QString &path) const
{
    const zarv::ResultTable &table = cells_->table();
    const int columns = table.columns();
    std::vector<std::string_view> cells(static_cast<std::size_t>(columns));
    std::vector<std::string> scratch(static_cast<std::size_t>(columns));
    for (int k = 0; k < columns && k < ColCount; ++k)
        cells[std::size_t(k)] = spreadsheetCell(cells_->header(k), scratch[std::size_t(k)]);

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw zarv::FileCreateError(localPath(path));
    std::string piece;
    piece.reserve(ExportPiece + 4096);
    zarv::appendCsvHeader(piece, cells.data(), cells.size(), zarv::CsvFor::Spreadsheets);
    for (std::size_t r = 0; r < cells_->reportRows(); ++r) {
        const std::size_t t = cells_->tableRow(int(r));
        for (int k = 0; k < columns; ++k)
            cells[std::size_t(k)] = spreadsheetCell(table.cell(t, k), scratch[std::size_t(k)]);
        zarv::appendCsvRow(piece, cells.data(), cells.size(), zarv::CsvFor::Spreadsheets);
        if (piece.size() >= ExportPiece)
            writePiece(file, piece);
    }
    writePiece(file, piece);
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
        name.replace(u'/', u'_');
        if (!name.isEmpty())
            dialog.selectFile(name + QLatin1String(".csv"));
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            path = dialog.selectedFiles().constFirst();
    }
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
    auto *choice = new QActionGroup(menu);
    auto add = [&](const QString &text, int by, Order order) {
        QAction *item = menu->addAction(text);
        item->setCheckable(true);
        item->setChecked(order == sortOrder_ && (order == Order::Log || by == sortColumn_));
        choice->addAction(item);
        connect(item, &QAction::triggered, this, [this, by, order] { guard([&] { sortRows(by, order); }); });
        return item;
    };
    // Every column that has a header, both ways, as clicks on its header give them; the
    // column the menu was opened on is the item highlighted first.
    QAction *first = nullptr;
    for (int c = 0; c < ColCount; ++c) {
        QString name = fromAnsi(cells_->header(c));
        if (name.isEmpty())
            continue;
        name.replace(u'&', QStringLiteral("&&"));
        QAction *up = add(QStringLiteral("%1, ascending").arg(name), c, Order::Ascending);
        up->setObjectName(QStringLiteral("sortAscending%1").arg(c));
        QAction *down = add(QStringLiteral("%1, descending").arg(name), c, Order::Descending);
        down->setObjectName(QStringLiteral("sortDescending%1").arg(c));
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
            const QRect cell = visualRect(currentIndex()).intersected(viewport()->rect());
            at = viewport()->mapToGlobal(cell.isEmpty() ? QPoint() : cell.bottomLeft());
        }
        QMenu *menu = makeContextMenu();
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
    const int steps = wheelRest_ / 120;
    wheelRest_ %= 120;
    event->accept();
    if (steps == 0)
        return;
    const QModelIndex at = currentIndex();
    const int row = std::clamp((at.isValid() ? at.row() : 0) - steps, 0, cells_->rowCount() - 1);
    const QModelIndex next = cells_->index(row, at.isValid() ? at.column() : 0);
    selectionModel()->setCurrentIndex(next, QItemSelectionModel::ClearAndSelect);
    scrollTo(next);
}

void setExportFileChooser(ExportFileChooser chooser) { exportFileChooser() = std::move(chooser); }
