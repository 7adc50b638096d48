#pragma once
// The player report: the spawn lines of a log and each player's connect text.
#include "analysis/LineWalker.h"
#include "analysis/LiveReport.h"
#include "text/LogLines.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zarv {

inline constexpr std::string_view SpawnMarker = "Spawning ZARV";

struct PlayerEntry {
    std::string name;
    std::string connect;          // up to 19 characters from the last "@" of the connect line
    std::int64_t spawnLine = 0;
};

// One row of the player table; the views hold only during the call that hands it out.
struct PlayerRow {
    std::string_view name;
    std::string_view connect;
    std::int64_t spawnLine = 0;
};

// The player table: one entry per spawn line after line 0, in order, ending right
// before the first entry with an empty name (so every returned entry has a name).
// Reads the text once, in pieces of chunk bytes; the result is the same for any chunk.
// The rows are handed to row once the text is read (a connect line may stand anywhere
// after its spawn line); returns how many there were.
std::size_t forEachPlayer(const LogLines &lines, const std::function<void(const PlayerRow &)> &row,
                          std::size_t chunk = ReportChunk);
std::vector<PlayerEntry> extractPlayers(const LogLines &lines, std::size_t chunk = ReportChunk);

// The player report taken while a log is indexed (loadFromFile's indexed hook): update with the
// text so far, each time the text of the call before with more at its end, then finish with
// the whole text, which hands row the rows of forEachPlayer on it and returns how many.
class PlayerPass {
public:
    explicit PlayerPass(std::size_t chunk = ReportChunk);
    ~PlayerPass();
    PlayerPass(const PlayerPass &) = delete;
    PlayerPass &operator=(const PlayerPass &) = delete;

    void update(const LogLines &sofar);
    std::size_t finish(const LogLines &lines, const std::function<void(const PlayerRow &)> &row);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// The player report of a log that grows (the contract is in LiveReport.h).
class LivePlayers {
public:
    explicit LivePlayers(std::size_t chunk = ReportChunk);
    ~LivePlayers();
    LivePlayers(const LivePlayers &) = delete;
    LivePlayers &operator=(const LivePlayers &) = delete;

    LiveChange update(const LogLines &lines);
    void reset();

    std::size_t rows() const;
    // A row is final once its connect text is read from a complete line.
    std::size_t finalRows() const;
    PlayerRow row(std::size_t n) const;
    // The rows as the complete lines give them, without what the unfinished last line
    // suggests (a spawn there, a connect text there): a later append never takes these back,
    // it only gives a settled row without a connect text its connect text.
    std::size_t settledRows() const;
    PlayerRow settledRow(std::size_t n) const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// The cells of the "Verified" column.
inline const char *verifiedText(std::string_view connect)
{
    return connect.empty() ? "---" : "yes";
}
inline const char *verifiedText(const PlayerEntry &entry)
{
    return verifiedText(entry.connect);
}

} // namespace zarv
