#include "analysis/ReportKind.h"

#include "analysis/CheaterReport.h"

#include <array>

namespace zarv {

namespace {

constexpr std::string_view PlayerColumns[] = {"Playername", "Connected", "Verified"};

constexpr auto CheaterColumnNames = [] {
    std::array<std::string_view, CheaterColumns.size()> names;
    for (std::size_t k = 0; k < names.size(); ++k)
        names[k] = CheaterColumns[k];
    return names;
}();

constexpr int CheaterNumericColumns[] = {2, 3};  // Ping, Packetloss

} // namespace

constinit const ReportKind PlayersReport{
    "players", PlayerColumns, "Players - ", "No players have been connected to this game ...", {}};

constinit const ReportKind CheatersReport{
    "cheaters", CheaterColumnNames, "Cheaters - ", "No cheaters have been found ...", CheaterNumericColumns};

const ReportKind *reportKindNamed(std::string_view name)
{
    for (const ReportKind *kind : {&PlayersReport, &CheatersReport}) {
        if (kind->name == name)
            return kind;
    }
    return nullptr;
}

} // namespace zarv
