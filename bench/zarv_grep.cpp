// Loads one log and counts its matching lines as the Matching Lines pane lists them. Prints
// the count; with -t the load and search times (and the search's CPU time) go to stderr. What
// compare.sh sets against grep -c and rg -c.
//
// usage: zarv-grep FILE PATTERN [-i] [-w] [-E] [-x EXCLUDE] [-j THREADS] [-r RUNS] [-t] [-n]
//   -i  ignore case   -w  whole word   -E  regular expression   -x  leave out lines matching EXCLUDE
//   -n  print the listed lines' numbers (counted from 1, as grep -n does) before the count
//   -r  search RUNS times on the one loaded log (a profile is then mostly the search); -t gives medians
#include "text/Errors.h"
#include "text/LogLines.h"
#include "text/MatchingLines.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <utility>
#include <vector>

#include <sys/resource.h>

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr,
                     "usage: zarv-grep FILE PATTERN [-i] [-w] [-E] [-x EXCLUDE] [-j THREADS] [-r RUNS] [-t] [-n]\n");
        return 2;
    }
    zarv::LineQuery query;
    query.pattern = argv[2];
    query.options.matchCase = true;
    bool timing = false, numbers = false;
    int threads = 2, runs = 1;
    for (int i = 3; i < argc; ++i) {
        if (!std::strcmp(argv[i], "-i"))
            query.options.matchCase = false;
        else if (!std::strcmp(argv[i], "-w"))
            query.options.wholeWord = true;
        else if (!std::strcmp(argv[i], "-E"))
            query.options.regex = true;
        else if (!std::strcmp(argv[i], "-x") && i + 1 < argc)
            query.exclude = argv[++i];
        else if (!std::strcmp(argv[i], "-j") && i + 1 < argc)
            threads = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "-r") && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "-n"))
            numbers = true;
        else if (!std::strcmp(argv[i], "-t"))
            timing = true;
    }
    // User and system time of every thread so far: less sensitive than wall time to what else runs.
    const auto cpu = [] {
        rusage u{};
        getrusage(RUSAGE_SELF, &u);
        const auto s = [](const timeval &t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
        return std::pair{s(u.ru_utime), s(u.ru_stime)};
    };
    try {
        using Clock = std::chrono::steady_clock;
        const auto t0 = Clock::now();
        zarv::LogLines lines;
        lines.loadFromFile(argv[1]);
        const double loaded = std::chrono::duration<double>(Clock::now() - t0).count();
        // Each run's wall, user and system time; the medians are given.
        std::vector<double> wall, user, system;
        zarv::LineList found;
        for (int run = 0; run < runs; ++run) {
            found.clear();
            const auto t1 = Clock::now();
            const auto c1 = cpu();
            zarv::findMatchingLines(lines, query, 0, lines.count(), found, {.threads = threads});
            const auto c2 = cpu();
            wall.push_back(std::chrono::duration<double>(Clock::now() - t1).count());
            user.push_back(c2.first - c1.first);
            system.push_back(c2.second - c1.second);
        }
        const auto median = [](std::vector<double> &v) {
            std::sort(v.begin(), v.end());
            return v[v.size() / 2];
        };
        for (std::int64_t i = 0; numbers && i < found.size(); ++i)
            std::printf("%lld\n", static_cast<long long>(found[i] + 1));
        std::printf("%lld\n", static_cast<long long>(found.size()));
        if (timing)
            std::fprintf(stderr, "load %.3f s, search %.3f s (user %.3f s, system %.3f s)\n", loaded, median(wall),
                         median(user), median(system));
        return found.size() ? 0 : 1;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", zarv::errorBoxText(e.what()).c_str());
        return 2;
    }
}
