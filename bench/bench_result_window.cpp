// bench_result_window [players|cheaters] FILE: opens FILE in a shown main frame (offscreen) and
// runs Extras > Extract > Players or Cheaters through the real command, then prints
//   - the milliseconds from the command until the result grid's first paint, and those the
//     open of the log took before it (zarv-report's time includes its own load),
//   - the rows and what they cost: resident memory gained, less the cells' bytes, per row,
//   - the longest of several repaints after Ctrl+End, Page Down, Page Up, a wheel notch and a
//     scroll bar jump (one frame is 16 ms),
//   - a sort by the first column and by Ping (cheaters), a filter and its clearing, and the
//     export as csv.
// Compare the first figure with `zarv-report` on the same file (bench/compare.sh, or time it).

#include "tests/support/OpenNow.h"
#include "ui/reports/ReportWindow.h"
#include "ui/frame/ChildWindows.h"
#include "ui/frame/MainWindow.h"
#include "ui/frame/FileCommands.h"
#include "ui/frame/ReportCommands.h"
#include "analysis/ReportKind.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <string>

namespace {

// Ends the event loop at the first paint of the watched widget and keeps its time.
class FirstPaint : public QObject {
public:
    QElapsedTimer clock;
    double after = -1;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && after < 0) {
            after = double(clock.nsecsElapsed()) / 1e6;
            QCoreApplication::quit();
        }
        return false;
    }
};

// Resident memory, after giving freed heap memory back.
long long residentBytes()
{
    malloc_trim(0);
    std::ifstream statm("/proc/self/statm");
    long long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * 4096;
}

double ms(const QElapsedTimer &t) { return double(t.nsecsElapsed()) / 1e6; }

// The longest of a few runs of the action followed by a synchronous repaint.
template <class F>
double worstFrame(ResultGrid *grid, F action, int runs = 5)
{
    double worst = 0;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        action(i);
        grid->viewport()->repaint();
        worst = std::max(worst, ms(t));
    }
    return worst;
}

void key(ResultGrid *grid, Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, k, mods);
    QCoreApplication::sendEvent(grid, &press);
    QKeyEvent release(QEvent::KeyRelease, k, mods);
    QCoreApplication::sendEvent(grid, &release);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3 || (std::strcmp(argv[1], "players") != 0 && std::strcmp(argv[1], "cheaters") != 0)) {
        std::fprintf(stderr, "usage: %s players|cheaters FILE\n", argv[0]);
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const bool players = std::strcmp(argv[1], "players") == 0;

    MainWindow main;
    main.resize(1280, 860);
    main.show();
    QElapsedTimer opening;
    opening.start();
    try {
        if (!openNow(main.files(), QString::fromLocal8Bit(argv[2])))
            return 1;
    } catch (const std::exception &error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    const double opened = ms(opening);

    ReportWindow *result = nullptr;
    FirstPaint painted;
    QObject::connect(main.childWindows(), &ChildWindows::activated, &main, [&](MdiChild *form) {
        if (auto *r = qobject_cast<ReportWindow *>(form); r && !result) {
            result = r;
            r->grid()->viewport()->installEventFilter(&painted);
        }
    });
    setInformationBox([](const QString &text) { std::fprintf(stderr, "%s\n", qPrintable(text)); });

    const long long before = residentBytes();
    painted.clock.start();
    try {
        players ? main.reports()->extract(zarv::PlayersReport) : main.reports()->extract(zarv::CheatersReport);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    if (!result) {
        std::fprintf(stderr, "no result window was opened\n");
        return 1;
    }
    QTimer::singleShot(600000, &app, [] { QCoreApplication::exit(1); });
    if (app.exec() != 0)
        return 1;
    const double shown = painted.after;

    ResultGrid *grid = result->grid();
    const zarv::ResultTable &rows = grid->rows();
    const long long after = residentBytes();
    const double perRow = double(after - before - (long long)rows.bytes()) / double(std::max<std::size_t>(rows.rows(), 1));

    grid->setFocus();
    const double end = worstFrame(grid, [&](int i) { key(grid, i % 2 ? Qt::Key_Home : Qt::Key_End, Qt::ControlModifier); });
    key(grid, Qt::Key_Home, Qt::ControlModifier);
    const double pageDown = worstFrame(grid, [&](int) { key(grid, Qt::Key_PageDown); });
    const double pageUp = worstFrame(grid, [&](int) { key(grid, Qt::Key_PageUp); });
    const double wheel = worstFrame(grid, [&](int) {
        QWheelEvent down(QPointF(20, 20), grid->viewport()->mapToGlobal(QPointF(20, 20)), QPoint(), QPoint(0, -120),
                         Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(grid->viewport(), &down);
    });
    QScrollBar *bar = grid->verticalScrollBar();
    const double jump = worstFrame(grid, [&](int i) { bar->setValue(bar->maximum() / (i + 2)); });

    QElapsedTimer t;
    t.start();
    grid->sortRows(0, ResultGrid::Order::Ascending);
    grid->viewport()->repaint();
    const double sortText = ms(t);
    double sortNumber = 0;
    if (!players) {
        t.restart();
        grid->sortRows(2, ResultGrid::Order::Descending);
        grid->viewport()->repaint();
        sortNumber = ms(t);
    }
    // A filter that keeps about a tenth of the rows, then none.
    t.restart();
    grid->setFilter(QStringLiteral("7_"));
    grid->viewport()->repaint();
    const double filtered = ms(t);
    const std::size_t kept = grid->shownRows();
    t.restart();
    grid->setFilter(QString());
    grid->viewport()->repaint();
    const double unfiltered = ms(t);
    const std::string csv = "/tmp/bench_result_window.csv";
    t.restart();
    grid->exportCsv(QString::fromStdString(csv));
    const double exported = ms(t);
    std::remove(csv.c_str());

    std::printf("window shown        %10.1f ms\n", shown);
    std::printf("log open before it  %10.1f ms\n", opened);
    std::printf("rows                %10zu\n", rows.rows());
    std::printf("cell bytes          %10.1f MB\n", double(rows.bytes()) / 1e6);
    std::printf("resident gained     %10.1f MB\n", double(after - before) / 1e6);
    std::printf("beyond cells / row  %10.1f bytes\n", perRow);
    std::printf("Ctrl+End frame      %10.2f ms\n", end);
    std::printf("Page Down frame     %10.2f ms\n", pageDown);
    std::printf("Page Up frame       %10.2f ms\n", pageUp);
    std::printf("wheel notch frame   %10.2f ms\n", wheel);
    std::printf("scroll bar jump     %10.2f ms\n", jump);
    std::printf("sort by name        %10.1f ms\n", sortText);
    if (!players)
        std::printf("sort by Ping        %10.1f ms\n", sortNumber);
    std::printf("filter (%zu kept) %10.1f ms\n", kept, filtered);
    std::printf("filter cleared      %10.1f ms\n", unfiltered);
    std::printf("export csv          %10.1f ms\n", exported);
    std::fflush(stdout);
    std::_Exit(0);
}
