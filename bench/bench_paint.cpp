// Painting one screen of a big log: at its start, its middle and its end, and a jump to
// the end followed by a paint. The log is ZARV_BENCH_FILE (default
// /tmp/zarv-bench/crlf-1G.log, made by gen_logs.sh); it is loaded once. Runs offscreen.
// Then one line of gigabytes (ZARV_BENCH_LINE, default /tmp/zarv-bench/line-2G.log, made by
// gen_logs.sh line): End on it in a fresh view, and a page's scroll sideways after that.
// Then the middle again with 20 highlight rules (ten plain, ten expressions; every line tries
// them all, one rule in twenty colours its lines).
// Then runaway highlight rules: the classic catastrophic expressions over lines built to set them off,
// the first frame after the rules are taken and the Page Downs after it (first_ms, later_ms).
// With ZARV_BENCH_COLD set (as root), the first paint of each place follows a drop of the
// page cache and is reported as cold_ms.
#include "ui/viewer/HighlightRules.h"
#include "ui/viewer/LogTextView.h"
#include "tests/support/ImageLoad.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStandardPaths>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <iterator>
#include <fstream>
#include <stdexcept>
#include <memory>
#include <string>

namespace {

LogTextView *view = nullptr;
std::string loadError;

std::string benchFile()
{
    const char *env = std::getenv("ZARV_BENCH_FILE");
    return env && *env ? env : "/tmp/zarv-bench/crlf-1G.log";
}

void loadOnce()
{
    if (view || !loadError.empty())
        return;
    try {
        if (!std::ifstream(benchFile()))
            throw std::runtime_error("missing " + benchFile() + " (run bench/gen_logs.sh 1G)");
        zarv::LogLines loaded;
        loaded.loadFromFile(benchFile());
        view = new LogTextView;
        // A maximised viewer on a full-HD screen.
        view->resize(1900, 1000);
        view->show();
        view->setFocus();
        view->takeLines(loaded);
    } catch (const std::exception &e) {
        loadError = e.what();
    }
}

void paintAt(benchmark::State &state, double where, bool jumpEachTime)
{
    loadOnce();
    if (!loadError.empty()) {
        state.SkipWithError(loadError.c_str());
        return;
    }
    const std::uint64_t size = view->lines().size();
    const std::uint64_t offset = std::uint64_t(double(size) * where);
    QImage image(view->viewport()->size(), QImage::Format_RGB32);
    view->setSelection(0, 0);
    if (qEnvironmentVariableIsSet("ZARV_BENCH_COLD")) {
        // The first paint there with the file's pages gone from the page cache (root only).
        std::ofstream("/proc/sys/vm/drop_caches") << "3\n";
        QElapsedTimer clock;
        clock.start();
        view->setSelection(offset, 0);
        view->viewport()->render(&image);
        state.counters["cold_ms"] = double(clock.nsecsElapsed()) / 1e6;
        view->setSelection(0, 0);
    }
    if (!jumpEachTime)
        view->setSelection(offset, 0);
    for (auto _ : state) {
        if (jumpEachTime) {
            state.PauseTiming();
            view->setSelection(0, 0);
            state.ResumeTiming();
            view->setSelection(offset, 0);
        }
        view->viewport()->render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["first_line"] = double(view->firstVisibleLine());
    state.counters["lines_shown"] = view->visibleLineCount();
}

std::string lineFile()
{
    const char *env = std::getenv("ZARV_BENCH_LINE");
    return env && *env ? env : "/tmp/zarv-bench/line-2G.log";
}

// A fresh view of the long line (no x positions known along it yet).
std::unique_ptr<LogTextView> longLineView(benchmark::State &state)
{
    if (!std::ifstream(lineFile())) {
        state.SkipWithError(("missing " + lineFile() + " (run bench/gen_logs.sh line)").c_str());
        return nullptr;
    }
    zarv::LogLines loaded;
    loaded.loadFromFile(lineFile());
    auto v = std::make_unique<LogTextView>();
    v->resize(1900, 1000);
    v->show();
    v->setFocus();
    v->takeLines(loaded);
    return v;
}

void pressEnd(LogTextView *v)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_End, Qt::NoModifier);
    QApplication::sendEvent(v, &press);
}

void BM_LongLineEnd(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto v = longLineView(state);
        if (!v)
            return;
        QImage image(v->viewport()->size(), QImage::Format_RGB32);
        state.ResumeTiming();
        pressEnd(v.get());
        v->viewport()->render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}

void BM_LongLineScrollSideways(benchmark::State &state)
{
    auto v = longLineView(state);
    if (!v)
        return;
    pressEnd(v.get());
    QImage image(v->viewport()->size(), QImage::Format_RGB32);
    bool left = true;
    for (auto _ : state) {
        v->horizontalScrollBar()->triggerAction(left ? QAbstractSlider::SliderPageStepSub
                                                     : QAbstractSlider::SliderPageStepAdd);
        left = !left;
        v->viewport()->render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}

void BM_PaintMiddleWith20Rules(benchmark::State &state)
{
    loadOnce();
    if (!view)
        return paintAt(state, 0.5, false);
    QList<HighlightRule> rules;
    for (int k = 0; k < 10; ++k) {
        rules.append({QStringLiteral("no such text %1").arg(k), false, k % 2 == 0, QColor(Qt::white), QColor(80, 0, 0)});
        rules.append({QStringLiteral("zz[0-9]+ q{%1} (never|nowhere)").arg(k + 1), true, false, QColor(Qt::white),
                      QColor(0, 60, 90)});
    }
    rules.last() = {QStringLiteral("] heartbeat"), false, true, QColor(Qt::black), QColor(200, 180, 60)};
    HighlightRules::shared().setRules(rules);
    view->setDecorator([](std::int64_t, std::string_view bytes, LineLook &look) { HighlightRules::shared().apply(bytes, look); });
    paintAt(state, 0.5, false);
    view->setDecorator({});
}

// Expressions that backtrack without end on the lines below, and the lines.
const char *const RunawayPatterns[] = {
    "(a|a)+$", "^(a+)+$", "(a*)*b", "(x+x+)+y", "(.*a){12}", "(a|aa)+$", "^(\\w+\\s?)*$", "(a+)+b",
    "(a|a?)+b", "^(a?){25}(a){25}$", "(\\w+\\d?)+$", "^(([a-z])+.)+[A-Z]([a-z])+$", "(.*){1,1000}[bc]",
    "(a|b|ab)*c", "^(a|a|a)*$", "(\\d+)*\\d+x"};

std::string runawayLog()
{
    std::string ab;
    for (int i = 0; i < 20; ++i)
        ab += "ab";
    const std::string a40(40, 'a');
    const std::string lines[] = {a40 + "X", a40 + "Xb", std::string(40, 'x') + "zy", std::string(11, 'a') + std::string(300, 'x'),
                                 a40 + "!", std::string(25, 'a'), ab + "Xc", std::string(40, '1') + "!x"};
    std::string log;
    for (int i = 0; i < 4000; ++i)
        log += lines[i % std::size(lines)] + "\r\n";
    return log;
}

// Arg: how many of the expressions are rules (0: none, for the paint alone; 1: the worst alone).
void BM_PaintRunawayRules(benchmark::State &state)
{
    QList<HighlightRule> rules;
    for (int k = 0; k < state.range(0); ++k)
        rules.append({QString::fromLatin1(RunawayPatterns[k]), true, false, QColor(Qt::white), QColor(80, 0, 0)});
    const std::string log = runawayLog();
    zarv::LogLines lines;
    zarv::loadText(lines, log);
    LogTextView v;
    v.resize(1900, 1000);
    v.show();
    v.takeLines(lines);
    v.setDecorator([](std::int64_t, std::string_view bytes, LineLook &look) { HighlightRules::shared().apply(bytes, look); });
    QImage image(v.viewport()->size(), QImage::Format_RGB32);
    HighlightRules::shared().setRules({});
    v.viewport()->render(&image);  // the glyphs and the widths made once, outside the rules' cost
    constexpr int Later = 5;
    double first = 0, later = 0;
    for (auto _ : state) {
        state.PauseTiming();
        HighlightRules::shared().setRules({});
        HighlightRules::shared().setRules(rules);  // as at a start: no rule known to run away
        v.verticalScrollBar()->setValue(0);
        QElapsedTimer clock;
        clock.start();
        state.ResumeTiming();
        v.viewport()->render(&image);
        state.PauseTiming();
        first += double(clock.nsecsElapsed()) / 1e6;
        clock.restart();
        for (int k = 0; k < Later; ++k) {
            v.verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
            v.viewport()->render(&image);
        }
        later += double(clock.nsecsElapsed()) / 1e6 / Later;
        state.ResumeTiming();
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["first_ms"] = first / double(state.iterations());
    state.counters["later_ms"] = later / double(state.iterations());
    HighlightRules::shared().setRules({});
}

void BM_PaintStart(benchmark::State &state) { paintAt(state, 0.0, false); }
void BM_PaintMiddle(benchmark::State &state) { paintAt(state, 0.5, false); }
void BM_PaintEnd(benchmark::State &state) { paintAt(state, 1.0, false); }
void BM_JumpToEndAndPaint(benchmark::State &state) { paintAt(state, 1.0, true); }

} // namespace

BENCHMARK(BM_PaintStart)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintMiddle)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintEnd)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintMiddleWith20Rules)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintRunawayRules)->Arg(0)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_JumpToEndAndPaint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LongLineEnd)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_LongLineScrollSideways)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);  // the rules' settings stay out of the user's
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete view;
    return 0;
}
