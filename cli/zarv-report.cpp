// zarv-report: the player or cheater report of one log, as csv or json, for scripts.
#include "analysis/CheaterReport.h"
#include "analysis/PlayerReport.h"
#include "analysis/ReportFormat.h"
#include "text/Errors.h"
#include "text/LogLines.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

namespace {

constexpr int ExitNothingFound = 1;
constexpr int ExitLoadFailed = 2;
constexpr int ExitUsage = 64;

const char Usage[] =
    "Usage: zarv-report players  [--format csv|json] FILE\n"
    "       zarv-report cheaters [--format csv|json] FILE\n"
    "\n"
    "Extracts the players that spawned in a ZARV log (with their connect text), or the\n"
    "cheat warnings it holds, as the viewer's Extras > Extract commands do.\n"
    "  --format csv   comma-separated, a header row first (the default)\n"
    "  --format json  one object: {\"caption\", \"columns\", \"rows\"}\n"
    "  --help         this text\n"
    "Exit status: 0 report written, 1 nothing found, 2 the log could not be read,\n"
    "64 wrong usage.\n";

int BadUsage(const std::string &why)
{
    std::fprintf(stderr, "zarv-report: %s\n%s", why.c_str(), Usage);
    return ExitUsage;
}

std::string BareName(const std::string &path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool WriteAll(const std::string &text)
{
    return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0;
}

} // namespace

int main(int argc, char **argv)
{
    std::string command, format = "csv", file;
    bool haveFile = false, optionsDone = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (!optionsDone && (arg == "--help" || arg == "-h")) {
            std::fputs(Usage, stdout);
            return 0;
        }
        if (!optionsDone && arg == "--") {
            optionsDone = true;
        } else if (!optionsDone && arg == "--format") {
            if (++i >= argc)
                return BadUsage("--format needs csv or json");
            format = argv[i];
        } else if (!optionsDone && arg.rfind("--format=", 0) == 0) {
            format = arg.substr(9);
        } else if (!optionsDone && arg.size() > 1 && arg[0] == '-') {
            return BadUsage("unknown option " + arg);
        } else if (command.empty()) {
            command = arg;
        } else if (!haveFile) {
            file = arg;
            haveFile = true;
        } else {
            return BadUsage("more than one file given");
        }
    }
    if (command.empty())
        return BadUsage("no report named");
    if (command != "players" && command != "cheaters")
        return BadUsage("unknown report " + command);
    if (format != "csv" && format != "json")
        return BadUsage("unknown format " + format);
    if (!haveFile)
        return BadUsage("no log file given");

    zarv::LogLines lines;
    try {
        lines.LoadFromFile(file);
    } catch (const std::bad_alloc &) {
        std::fprintf(stderr, "%s\n", zarv::ErrorBoxText(zarv::OutOfMemoryError().what()).c_str());
        return ExitLoadFailed;
    } catch (const std::exception &error) {
        std::fprintf(stderr, "%s\n", zarv::ErrorBoxText(error.what()).c_str());
        return ExitLoadFailed;
    }

    zarv::ReportTable table;
    if (command == "players") {
        const auto players = zarv::ExtractPlayers(lines);
        if (players.empty()) {
            std::fputs("No players have been connected to this game ...\n", stderr);
            return ExitNothingFound;
        }
        table.caption = "Players - " + BareName(file);
        table.columns = {"Playername", "Connected", "Verified"};
        table.rows.reserve(players.size());
        for (const auto &p : players)
            table.rows.push_back({p.name, p.connect, zarv::VerifiedText(p)});
    } else {
        const auto cheaters = zarv::ExtractCheaters(lines);
        if (cheaters.empty()) {
            std::fputs("No cheaters have been found ...\n", stderr);
            return ExitNothingFound;
        }
        table.caption = "Cheaters - " + BareName(file);
        table.columns.assign(zarv::CheaterColumns.begin(), zarv::CheaterColumns.end());
        table.rows.reserve(cheaters.size());
        for (const auto &c : cheaters)
            table.rows.emplace_back(c.fields.begin(), c.fields.end());
    }
    if (!WriteAll(format == "json" ? zarv::ToJson(table) : zarv::ToCsv(table))) {
        std::fprintf(stderr, "%s\n", zarv::ErrorBoxText(zarv::WriteError().what()).c_str());
        return ExitLoadFailed;
    }
    return 0;
}
