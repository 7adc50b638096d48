// The order of a result table's rows by one of its columns: the sort keys of text and number
// cells. Plain C++, no Qt: it compares the log's bytes as the report holds them.
#include "ui/reports/SortKeys.h"

#include <algorithm>
#include <charconv>
#include <string_view>

namespace {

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

using TextKeys = std::vector<TextKey>::iterator;

void sortText(const zarv::ResultTable &table, TextKeys begin, TextKeys end, int col, std::size_t depth,
              bool descending)
{
    for (TextKeys k = begin; k != end; ++k)
        *k = naturalKey(table.cell(k->row, col), depth, k->row);
    if (descending)
        std::stable_sort(begin, end, [](const TextKey &a, const TextKey &b) { return b < a; });
    else
        std::stable_sort(begin, end);
    for (TextKeys run = begin; run != end;) {
        TextKeys next = std::find_if(run + 1, end, [&](const TextKey &k) { return !(k == *run); });
        if (next - run > 1 && run->left > 8)
            sortText(table, run, next, col, depth + 8, descending);
        run = next;
    }
}

} // namespace

std::vector<std::uint32_t> sortedRows(const zarv::ResultTable &table, int col, bool numeric, bool descending)
{
    const std::size_t n = table.rows();
    if (numeric) {
        // Cells without a number come first, among themselves in text order.
        std::vector<NumberKey> keys(n);
        for (std::size_t r = 0; r < n; ++r) {
            keys[r].row = std::uint32_t(r);
            keys[r].number = leadingNumber(table.cell(r, col), keys[r].value);
        }
        auto less = [&](const NumberKey &a, const NumberKey &b) {
            if (a.number != b.number)
                return !a.number;
            if (a.number)
                return a.value < b.value;
            return compareFolded(table.cell(a.row, col), table.cell(b.row, col)) < 0;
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
    sortText(table, keys.begin(), keys.end(), col, 0, descending);
    return rowsOf(keys);
}
