// The cells of a result grid: the report's table, the header row, and the order and filter
// in which the grid shows the table's rows.
#include "ui/reports/ResultModel.h"

#include "ui/reports/SortKeys.h"
#include "ui/common/LogText.h"
#include "text/AnsiCodePage.h"
#include "text/Errors.h"

#include <algorithm>
#include <limits>

namespace {

// Marks a table row that the filter hides in relayout's map. setTable and update refuse tables
// whose rows would reach this value, so it cannot be a real model row.
constexpr std::uint32_t NotShown = std::numeric_limits<std::uint32_t>::max();

// Whether the cell holds needle, both folded as Find folds when case does not matter.
bool containsFolded(std::string_view cell, std::string_view needle)
{
    // Without this check the subtraction for last would wrap around for a cell shorter than the
    // needle.
    if (needle.size() > cell.size())
        return false;
    // The needle must not be empty. setFilter turns filtering on with an empty needle only
    // together with impossible, and then matching and matchingAfterUpdate return before they test
    // a row.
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

} // namespace

QVariant ResultModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid())
        return {};
    return logText(at(index.row(), index.column()));
}

QVariant ResultModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0
        || section >= ResultGrid::ColCount)
        return {};
    return logText(header_[section]);
}

void ResultModel::setFilter(std::string needle, bool impossible)
{
    beginResetModel();
    // An impossible filter counts as filtering even with an empty needle, so it shows no report
    // rows instead of all of them.
    filtering_ = !needle.empty() || impossible;
    impossible_ = impossible;
    needle_ = std::move(needle);
    // matching reads the three fields set above, so it has to come after them. Going through
    // order_ keeps the sort in force under the new filter.
    matches_ = matching(order_);
    // A narrower filter gives the grid back its filler; the rows it hid are gone from it.
    shown_ = int(std::max<std::size_t>(ResultGrid::DataRows, reportRows()));
    endResetModel();
}

void ResultModel::grow(int dataRows)
{
    if (dataRows <= shown_)
        return;
    // Qt takes the last new row inclusively: growing from 61 to 100 rows inserts 61 to 99.
    beginInsertRows({}, shown_, dataRows - 1);
    shown_ = dataRows;
    endInsertRows();
}

void ResultModel::set(int col, int row, std::string_view bytes)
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

void ResultModel::setTable(zarv::ResultTable rows)
{
    // The grid counts the header as one more row, so rows + 1 must still fit an int. Throwing here
    // leaves the old table in place.
    if (rows.rows() > std::size_t(std::numeric_limits<int>::max()) - 1)
        throw zarv::CapacityError();
    const int before = int(table_.rows());
    // The old permutation numbers the rows of the old table; an empty one stands for the log's
    // order.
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
    // Covers rows the old table had and the new one lacks, so they are repainted empty. With 40
    // rows before, 100 now and 61 shown, rows 0 to 60 are reported as changed and grow inserts 61
    // to 99.
    const int changed = std::min(std::max(before, now), shown_);
    if (changed > 0)
        emit dataChanged(index(0, 0), index(changed - 1, ResultGrid::ColCount - 1), {Qt::DisplayRole});
    grow(now);
}

void ResultModel::update(std::size_t rows, std::size_t oldRows, const std::vector<std::size_t> &changed,
                         const ResultGrid::RowCells &cellsOf)
{
    if (rows > std::size_t(std::numeric_limits<int>::max()) - 1)
        throw zarv::CapacityError();
    std::array<std::string_view, ResultGrid::ColCount> cells;
    const int n = table_.columns();
    const std::size_t before = table_.rows();
    // Rows from kept on are cut off and read again below, so changed rows there are skipped. With
    // oldRows 10, rows 12 and changed {3, 10}, row 3 is rewritten in place, and 10 and 11 are
    // appended.
    const std::size_t kept = std::min(rows, oldRows);
    for (std::size_t r : changed) {
        if (r >= kept)
            continue;
        // Cells that the callback leaves unset must come out empty, not with the text of the row
        // before.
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
    // changed.front() is taken as the lowest changed row, so this path relies on changed being
    // ascending.
    const int low = int(std::min({kept, changed.empty() ? kept : changed.front()}));
    // Rows the table lost are painted empty, also when the caller counted them as new.
    const int high = int(std::max({rows, oldRows, before}));
    if (high > low && low < shown_)
        emit dataChanged(index(low, 0), index(std::min(high, shown_) - 1, ResultGrid::ColCount - 1), {Qt::DisplayRole});
    grow(int(rows));
}

void ResultModel::sort(int col, ResultGrid::Order order)
{
    std::vector<std::uint32_t> next;
    // The whole table is sorted, also under a filter. For the log's order next stays empty and col
    // is not used.
    if (order != ResultGrid::Order::Log)
        next = sortedRows(table_, col, numeric[std::size_t(col)], order == ResultGrid::Order::Descending);
    // Kept apart from the call below, where next might be moved from before matching reads it.
    std::vector<std::uint32_t> matches = matching(next);
    relayout(std::move(next), std::move(matches));
}

void ResultModel::relayout(std::vector<std::uint32_t> order, std::vector<std::uint32_t> matches)
{
    // Comes first because inserting rows is a change of its own to Qt, and index() below gives
    // valid results only for rows that exist already.
    grow(int(filtering_ ? matches.size() : table_.rows()));
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList persistent = persistentIndexList();
    std::vector<std::size_t> held(std::size_t(persistent.size()));
    // Must be resolved while order_ and matches_ still describe the old view.
    for (qsizetype i = 0; i < persistent.size(); ++i)
        held[std::size_t(i)] = tableRow(persistent[i].row());
    order_ = std::move(order);
    matches_ = std::move(matches);
    const std::vector<std::uint32_t> &shown = filtering_ ? matches_ : order_;
    std::vector<std::uint32_t> shownAt;  // table row -> model row in the new order
    // In the log's order without a filter, table row t is model row t and needs no map. A filter
    // without matches does need one, or its hidden rows would pass for shown.
    if (!persistent.isEmpty() && (filtering_ || !shown.empty())) {
        shownAt.assign(table_.rows(), NotShown);
        // Inverts the order: shown {4, 0, 2} puts table row 4 at model row 0, row 0 at 1 and row 2
        // at 2.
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

std::vector<std::uint32_t> ResultModel::matching(const std::vector<std::uint32_t> &order) const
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

bool ResultModel::rowMatches(std::size_t t) const
{
    // Each cell is searched alone, so text that runs across two cells does not match.
    for (int c = 0; c < table_.columns(); ++c)
        if (containsFolded(table_.cell(t, c), needle_))
            return true;
    return false;
}

std::vector<std::uint32_t> ResultModel::matchingAfterUpdate(std::size_t kept, std::size_t rows,
                                                            const std::vector<std::size_t> &changed) const
{
    // Merges two ascending lists, the old matches and the rows to recheck. With matches {1, 4, 8},
    // kept 9, rows 11 and changed {4, 6}, rows 1 and 8 are copied, while 4, 6, 9 and 10 are
    // tested.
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
        // The old entry is dropped whatever the new text holds; the test below alone decides
        // whether the row comes back.
        if (old != matches_.end() && *old == r)
            ++old;
        if (rowMatches(r))
            next.push_back(std::uint32_t(r));
    }
    // Matches from kept on are left out, since those rows are gone or get tested as new ones
    // below.
    for (; old != matches_.end() && *old < kept; ++old)
        next.push_back(*old);
    for (std::size_t r = kept; r < rows; ++r)
        if (rowMatches(r))
            next.push_back(std::uint32_t(r));
    return next;
}
