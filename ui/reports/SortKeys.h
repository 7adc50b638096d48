#pragma once
// The order of a result table's rows by one of its columns, as the grid sorts them.
// Plain C++, no Qt: it compares the log's bytes as the report holds them.
#include "analysis/ResultTable.h"

#include <cstdint>
#include <vector>

// The table's rows (a permutation of 0 .. rows-1) ordered by column col. A numeric column
// orders by the number a cell starts with, cells without one first in text order; any other
// column orders naturally: ASCII case ignored, runs of digits by their value (Alpha_2 before
// Alpha_10). Stable both ways: equal cells keep the log's order, also when descending.
std::vector<std::uint32_t> sortedRows(const zarv::ResultTable &table, int col, bool numeric, bool descending);
