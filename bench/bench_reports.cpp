// The player and cheater extraction on a loaded log, in process (the load is not timed).
// The file comes from ZARV_BENCH_FILE (default: the log of gen_players.sh).
#include "analysis/CheaterReport.h"
#include "analysis/PlayerReport.h"
#include "text/FileImage.h"
#include "text/LogLines.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <sys/stat.h>

namespace {

// Returns null once the run is marked as skipped, so callers must leave before their timing loop.
// They call it again after the loop for the byte count alone.
const zarv::LogLines *loaded(benchmark::State &state)
{
    // Shared by both benchmarks and kept between calls, so one load serves the whole process. It
    // stays null when the file is missing, and the next call checks again.
    static std::unique_ptr<zarv::LogLines> lines;
    static std::uint64_t size = 0;
    if (!lines) {
        const char *env = std::getenv("ZARV_BENCH_FILE");
        const std::string path = env ? env : "/tmp/zarv-bench/players-1g.log";
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0) {
            state.SkipWithError(("missing " + path + " (run bench/gen_players.sh)").c_str());
            return nullptr;
        }
        lines = std::make_unique<zarv::LogLines>();
        lines->loadFromFile(path);
        size = lines->size();
    }
    // The iteration count is 0 before the loop, so only the call after it sets a useful total: 10
    // iterations over 1,000,000 bytes give 10,000,000.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(size));
    return lines.get();
}

void BM_ExtractPlayers(benchmark::State &state)
{
    const zarv::LogLines *lines = loaded(state);
    if (!lines)
        return;
    for (auto _ : state)
        benchmark::DoNotOptimize(zarv::extractPlayers(*lines).size());
    loaded(state);
}

void BM_ExtractCheaters(benchmark::State &state)
{
    const zarv::LogLines *lines = loaded(state);
    if (!lines)
        return;
    for (auto _ : state)
        benchmark::DoNotOptimize(zarv::extractCheaters(*lines).size());
    // The log is already held here, so this only updates the byte total.
    loaded(state);
}

} // namespace

BENCHMARK(BM_ExtractPlayers)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExtractCheaters)->Unit(benchmark::kMillisecond);
