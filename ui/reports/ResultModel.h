#pragma once
// The cells of a result grid: the report's table, the header row, and the order and filter
// in which the grid shows the table's rows.
#include "ui/reports/ResultGrid.h"

#include <QAbstractTableModel>

#include <array>
#include <bitset>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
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
    void setFilter(std::string needle, bool impossible);

    void grow(int dataRows);
    void set(int col, int row, std::string_view bytes);
    void setTable(zarv::ResultTable rows);

    // A live report's update (ResultGrid::updateRows).
    void update(std::size_t rows, std::size_t oldRows, const std::vector<std::size_t> &changed,
                const ResultGrid::RowCells &cellsOf);
    int sortColumn = -1;
    ResultGrid::Order sortOrder = ResultGrid::Order::Log;

    std::bitset<ResultGrid::ColCount> numeric;

    // Sorts a permutation of the table's rows (stable); the cells stay where they are.
    void sort(int col, ResultGrid::Order order);

private:
    // Shows the rows in this order (and, while filtered, these of them); rows held as
    // persistent indexes (the current cell, the selection) move with their cells.
    void relayout(std::vector<std::uint32_t> order, std::vector<std::uint32_t> matches);

    // The table rows that match the filter, in this order (empty: the log's); none unfiltered.
    std::vector<std::uint32_t> matching(const std::vector<std::uint32_t> &order) const;

    bool rowMatches(std::size_t t) const;

    // The log-order matches after a live update that kept rows [0, kept), rewrote the changed
    // ones among them and appended rows [kept, rows).
    std::vector<std::uint32_t> matchingAfterUpdate(std::size_t kept, std::size_t rows,
                                                   const std::vector<std::size_t> &changed) const;

    zarv::ResultTable table_;
    std::array<std::string, ResultGrid::ColCount> header_;
    int shown_ = ResultGrid::DataRows;
    std::vector<std::uint32_t> order_;
    bool filtering_ = false;
    bool impossible_ = false;
    std::string needle_;
    std::vector<std::uint32_t> matches_;
};
