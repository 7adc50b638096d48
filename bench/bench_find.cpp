// The search alone, in process, on a log loaded once: a text that occurs only at the end
// (ZARV_BENCH_FILE, default the 1 GB log that compare.sh builds; the last line holds
// "closed by admin"), case-sensitive, ignoring case, whole word, and upwards.
// Also the file list's reading of a folder of 20,000 files (ZARV_BENCH_FOLDER, default
// /tmp/zarv-find/folder, made by compare.sh).
#include "ui/frame/FileList.h"
#include "tests/support/ImageLoad.h"
#include "text/LogSearch.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <sys/stat.h>

namespace {

std::string benchFile()
{
    const char *env = std::getenv("ZARV_BENCH_FILE");
    return env ? env : "/tmp/zarv-find/find-1G.log";
}

const zarv::FileImage *image()
{
    static std::unique_ptr<zarv::FileImage> loaded = [] {
        struct stat st {};
        const std::string path = benchFile();
        return ::stat(path.c_str(), &st) == 0 ? zarv::decodeLogStream(zarv::readFileImage(path))
                                              : nullptr;
    }();
    return loaded.get();
}

void findAtEnd(benchmark::State &state, const char *pattern, bool matchCase, bool wholeWord,
               bool down, bool present = true)
{
    const zarv::FileImage *loaded = image();
    if (!loaded) {
        state.SkipWithError(("missing " + benchFile()).c_str());
        return;
    }
    const std::string_view text(loaded->data(), loaded->size());
    zarv::SearchOptions options;
    options.matchCase = matchCase;
    options.wholeWord = wholeWord;
    options.down = down;
    for (auto _ : state) {
        auto match = zarv::searchText(text, down ? 0 : text.size(), 0, pattern, options);
        if (bool(match) != present)
            state.SkipWithError("unexpected result");
        benchmark::DoNotOptimize(match);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(text.size()));
}

void BM_FindCase(benchmark::State &s) { findAtEnd(s, "closed by admin", true, false, true); }
void BM_FindIgnoreCase(benchmark::State &s) { findAtEnd(s, "CLOSED BY ADMIN", false, false, true); }
void BM_FindWholeWord(benchmark::State &s) { findAtEnd(s, "closed", true, true, true); }
void BM_FindWholeWordIgnoreCase(benchmark::State &s) { findAtEnd(s, "Closed", false, true, true); }
void BM_FindCommonBytes(benchmark::State &s) { findAtEnd(s, "session", true, false, true); }
// A miss searching up from the end walks the whole text backwards.
void BM_MissUp(benchmark::State &s) { findAtEnd(s, "closed by admins", true, false, false, false); }

void BM_ListFolder(benchmark::State &state)
{
    const char *env = std::getenv("ZARV_BENCH_FOLDER");
    const QString dir = QString::fromLocal8Bit(env ? env : "/tmp/zarv-find/folder");
    for (auto _ : state) {
        const QStringList names = FileList::readFileNames(dir, FileList::DefaultMask);
        if (names.isEmpty())
            state.SkipWithError("empty folder");
        benchmark::DoNotOptimize(names);
    }
}

} // namespace

BENCHMARK(BM_ListFolder)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindCase)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindIgnoreCase)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindWholeWord)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindWholeWordIgnoreCase)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindCommonBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MissUp)->Unit(benchmark::kMillisecond);
