// Read + sniff + normalise + index of one log, in process.
// The file comes from ZARV_BENCH_FILE (default: the 100 MB CR LF log of gen_logs.sh).
#include "text/FileImage.h"
#include "text/LogLines.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>

namespace {

std::string benchFile(const char *fallback)
{
    // A variable that is set but empty is still used: the path is then "", stat fails on it and
    // the benchmark is skipped.
    const char *env = std::getenv("ZARV_BENCH_FILE");
    return env ? env : fallback;
}

void loadFile(benchmark::State &state, const std::string &path)
{
    struct stat st {};
    // Checked before the loop so that a missing log skips this benchmark with a hint; the size
    // found here also feeds the throughput below.
    if (::stat(path.c_str(), &st) != 0) {
        state.SkipWithError(("missing " + path + " (run bench/gen_logs.sh)").c_str());
        return;
    }
    for (auto _ : state) {
        // Built anew on each pass, so its destruction is timed too.
        zarv::LogLines lines;
        lines.loadFromFile(path);
        benchmark::DoNotOptimize(lines.count());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * st.st_size);
}

void BM_LoadCrLf(benchmark::State &state) { loadFile(state, benchFile("/tmp/zarv-bench/crlf-100M.log")); }
// Ignores ZARV_BENCH_FILE, as does the 16-bit run; only the CR LF one can be pointed elsewhere.
void BM_LoadLf(benchmark::State &state) { loadFile(state, "/tmp/zarv-bench/lf-100M.log"); }
void BM_Load16(benchmark::State &state) { loadFile(state, "/tmp/zarv-bench/utf16-100M.log"); }

} // namespace

BENCHMARK(BM_LoadCrLf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadLf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Load16)->Unit(benchmark::kMillisecond);
