#pragma once
// The cheater report: one entry per cheat warning block.
#include "analysis/LineWalker.h"
#include "analysis/LiveReport.h"
#include "text/LogLines.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zarv {

inline constexpr std::string_view WarningMarker = "CLIENT CHEAT WARNING";

// Player name, IP, ping, packet loss, type, message, time stamp, action.
struct CheaterEntry {
    std::array<std::string, 8> fields;
    std::int64_t warningLine = 0;  // the block's first line, the one with the marker
};

// The result columns, in field order.
inline constexpr std::array<const char *, 8> CheaterColumns = {
    "Playername", "IP", "Ping", "Packetloss", "Type", "Message", "TimeStamp", "Action"};

// The cheater table: one entry per marker line after line 0, in order (blocks may
// overlap), ending right before the first entry with an empty player name. Reads the
// text in pieces of chunk bytes; the result is the same for any chunk.
// The rows are handed to row as they are found, the views valid only during the call;
// returns how many there were.
struct CheaterRow {
    std::array<std::string_view, 8> fields;
    std::int64_t warningLine = 0;
};
std::size_t forEachCheater(const LogLines &lines, const std::function<void(const CheaterRow &)> &row,
                           std::size_t chunk = ReportChunk);
std::vector<CheaterEntry> extractCheaters(const LogLines &lines, std::size_t chunk = ReportChunk);

// The cheater report taken while a log is indexed (loadFromFile's indexed hook): update with
// the text so far, each time the text of the call before with more at its end, then finish with
// the whole text. Together they hand row the rows of forEachCheater on it, in order, each as
// soon as the text settles it; finish returns how many there were in all.
class CheaterPass {
public:
    explicit CheaterPass(std::size_t chunk = ReportChunk);
    ~CheaterPass();
    CheaterPass(const CheaterPass &) = delete;
    CheaterPass &operator=(const CheaterPass &) = delete;

    void update(const LogLines &sofar, const std::function<void(const CheaterRow &)> &row);
    std::size_t finish(const LogLines &lines, const std::function<void(const CheaterRow &)> &row);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// The cheater report of a log that grows (the contract is in LiveReport.h).
class LiveCheaters {
public:
    explicit LiveCheaters(std::size_t chunk = ReportChunk);
    ~LiveCheaters();
    LiveCheaters(const LiveCheaters &) = delete;
    LiveCheaters &operator=(const LiveCheaters &) = delete;

    LiveChange update(const LogLines &lines);
    void reset();

    std::size_t rows() const;
    // A row is final once all lines of its block are complete; the rows after it (blocks
    // still being written) may change or go.
    std::size_t finalRows() const;
    CheaterRow row(std::size_t n) const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace zarv
