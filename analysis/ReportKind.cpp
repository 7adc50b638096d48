/*
 * Turns the rows of the player and cheater reports into one shape, string cells plus a log line,
 * and ties each report together in a constant table of data and functions. The same cell functions
 * serve all three routes: one walk over a finished text, a pass fed while the log is indexed, and
 * a live report that grows. The wrappers hold the typed report and convert a row only when it is
 * handed out, so the reports themselves know nothing of columns.
 */
#include "analysis/ReportKind.h"

#include "analysis/CheaterReport.h"
#include "analysis/PlayerReport.h"

#include <algorithm>
#include <array>

namespace zarv {

namespace {

// How a row of each report becomes its cells.
constexpr std::string_view PlayerColumns[] = {"Playername", "Connected", "Verified"};

// Fills three cells, so the buffer must have room for them; the third is not stored in the row but
// derived from its connect text.
std::int64_t playerCells(const PlayerRow &row, std::string_view *cells)
{
    cells[0] = row.name;
    cells[1] = row.connect;
    cells[2] = verifiedText(row.connect);
    return row.spawnLine;
}

// Built at compile time as a static array, because the span in CheatersReport needs string views
// that lie side by side and outlive it.
constexpr auto CheaterColumnNames = [] {
    std::array<std::string_view, CheaterColumns.size()> names;
    for (std::size_t k = 0; k < names.size(); ++k)
        names[k] = CheaterColumns[k];
    return names;
}();
constexpr std::size_t PlayerColumnCount = std::size(PlayerColumns);
constexpr std::size_t CheaterColumnCount = CheaterColumnNames.size();
// The cell functions write without a bounds check into a buffer of MaxReportColumns, so a report
// that outgrows it must fail here.
static_assert(PlayerColumnCount <= MaxReportColumns && CheaterColumnCount <= MaxReportColumns);

// Indexes count from 0.
constexpr int CheaterNumericColumns[] = {2, 3};  // Ping, Packetloss

// The fields are copied in the order they stand, so that order has to match CheaterColumnNames.
std::int64_t cheaterCells(const CheaterRow &row, std::string_view *cells)
{
    std::copy(row.fields.begin(), row.fields.end(), cells);
    return row.warningLine;
}

// A report's own rows handed on as cells.
template <auto cellsOf, std::size_t columns>
auto asCells(const RowSink &sink)
{
    // Holds the sink by reference, so the result must not outlive the call it is made for. The
    // cells live on this lambda's stack, and only the first columns of them are passed on: 3 of 8
    // for a player.
    return [&sink](const auto &row) {
        std::array<std::string_view, MaxReportColumns> cells;
        const std::int64_t line = cellsOf(row, cells.data());
        sink({{cells.data(), columns}, line});
    };
}

std::size_t forEachPlayerRow(const LogLines &lines, const RowSink &row)
{
    return forEachPlayer(lines, asCells<playerCells, PlayerColumnCount>(row));
}

std::size_t forEachCheaterRow(const LogLines &lines, const RowSink &row)
{
    return forEachCheater(lines, asCells<cheaterCells, CheaterColumnCount>(row));
}

// The whole report taken while its log is indexed, its rows as cells.
template <class Pass, auto cellsOf, std::size_t columns>
class CellPass final : public ReportPass {
public:
    void update(const LogLines &sofar, const RowSink &row) override
    {
        // The player report hands out its rows at the end: a connect line may stand anywhere.
        if constexpr (requires { pass_.update(sofar); })
            pass_.update(sofar);
        else
            pass_.update(sofar, asCells<cellsOf, columns>(row));
    }
    std::size_t finish(const LogLines &lines, const RowSink &row) override
    {
        return pass_.finish(lines, asCells<cellsOf, columns>(row));
    }

private:
    // Carries its state from update to finish, so each log needs a new object.
    Pass pass_;
};

// A live report, its rows as cells.
template <class Live, auto cellsOf>
class CellLive : public LiveRows {
public:
    LiveChange update(const LogLines &lines) override { return live_.update(lines); }
    void reset() override { live_.reset(); }
    std::size_t rows() const override { return live_.rows(); }
    std::int64_t row(std::size_t n, std::string_view *cells) const override { return cellsOf(live_.row(n), cells); }

protected:
    Live live_;
};

// Settled rows are read through the live report's own settledRow, not row, because a connect text
// that arrives too late may show in the one but not in the other.
class LivePlayerRows final : public CellLive<LivePlayers, playerCells> {
public:
    std::size_t settledRows() const override
    {
        std::size_t rows = live_.settledRows();
        // The last one without its connect text waits for the next player's spawn line.
        if (rows > 0 && live_.settledRow(rows - 1).connect.empty())
            --rows;
        // Only the last row is held back: of 3 settled rows whose last has no connect text, 2 are
        // reported. When a fourth follows, the third is released even if still without one.
        return rows;
    }
    std::int64_t settledRow(std::size_t n, std::string_view *cells) const override
    {
        return playerCells(live_.settledRow(n), cells);
    }
};

// A final cheater row no longer changes, so the ordinary row serves as the settled one.
class LiveCheaterRows final : public CellLive<LiveCheaters, cheaterCells> {
public:
    std::size_t settledRows() const override { return live_.finalRows(); }
    std::int64_t settledRow(std::size_t n, std::string_view *cells) const override { return row(n, cells); }
};

// Gives a plain function whose address fits the pointers in ReportKind; the object is later
// deleted through the virtual destructor of Base.
template <class T, class Base>
std::unique_ptr<Base> make()
{
    return std::make_unique<T>();
}

} // namespace

// constinit makes the compiler reject any initialisation at run time, so other static objects may
// use this during start-up. The values follow the field order of ReportKind; the empty braces mean
// that no column sorts by value.
constinit const ReportKind PlayersReport{"players",
                                         PlayerColumns,
                                         "Players - ",
                                         "No players have been connected to this game ...",
                                         {},
                                         forEachPlayerRow,
                                         make<CellPass<PlayerPass, playerCells, PlayerColumnCount>, ReportPass>,
                                         make<LivePlayerRows, LiveRows>};

constinit const ReportKind CheatersReport{"cheaters",
                                          CheaterColumnNames,
                                          "Cheaters - ",
                                          "No cheaters have been found ...",
                                          CheaterNumericColumns,
                                          forEachCheaterRow,
                                          make<CellPass<CheaterPass, cheaterCells, CheaterColumnCount>, ReportPass>,
                                          make<LiveCheaterRows, LiveRows>};

// The match is exact, case included; the result points to a static object that the caller does not
// own.
const ReportKind *reportKindNamed(std::string_view name)
{
    for (const ReportKind *kind : {&PlayersReport, &CheatersReport}) {
        if (kind->name == name)
            return kind;
    }
    return nullptr;
}

} // namespace zarv
