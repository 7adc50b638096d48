// bench_matching_lines FILE [PATTERN]: opens FILE in a shown main frame (headless), opens the
// Matching Lines pane and enters PATTERN (default "heartbeat"), then prints
//   - the milliseconds from Enter until the list has painted its first listed line;
//   - while the search runs, the text view scrolled a page at a time and repainted: how many
//     frames, their median and their slowest paint in milliseconds;
//   - the search's whole time, the lines listed, and the memory the list took (resident
//     memory after the search less before it, per listed line).
#include "tests/support/OpenNow.h"
#include "ui/frame/ChildWindows.h"
#include "ui/frame/FileCommands.h"
#include "ui/frame/MainWindow.h"
#include "ui/viewer/LogTextView.h"
#include "ui/viewer/LogViewer.h"
#include "ui/viewer/MatchingLinesPane.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QScrollBar>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

long residentKb()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return 0;
}

class PaintWatch : public QApplication {
public:
    using QApplication::QApplication;
    QWidget *target = nullptr;
    bool painted = false;

    bool notify(QObject *receiver, QEvent *event) override
    {
        const bool watched = target && receiver == target && event->type() == QEvent::Paint;
        const bool result = QApplication::notify(receiver, event);
        if (watched)
            painted = true;
        return result;
    }
};

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE [PATTERN]\n", argv[0]);
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    PaintWatch app(argc, argv);
    const QString path = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();  // the frame moves the current folder
    MainWindow main;
    main.resize(1200, 900);
    main.show();
    auto *viewer = openNow(main.files(), path);
    if (!viewer)
        return 1;
    viewer->showMaximized();
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    viewer->showMatchingLines();
    MatchingLinesPane *pane = viewer->matchingLines();
    pane->patternField()->setText(QString::fromLocal8Bit(argc > 2 ? argv[2] : "heartbeat"));
    QApplication::processEvents();
    const long before = residentKb();

    app.target = pane->list()->viewport();
    QElapsedTimer clock;
    clock.start();
    pane->searchNow();  // what Enter in the field does
    while (!(app.painted && pane->listed().size() > 0))
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    const double first = double(clock.nsecsElapsed()) / 1e6;

    std::vector<double> frames;
    LogTextView *view = viewer->textView();
    while (pane->searching()) {
        view->verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
        QElapsedTimer paint;
        paint.start();
        view->viewport()->repaint();
        frames.push_back(double(paint.nsecsElapsed()) / 1e6);
        QApplication::processEvents();
    }
    const double total = double(clock.nsecsElapsed()) / 1e6;
    const long after = residentKb();
    std::sort(frames.begin(), frames.end());
    const std::int64_t listed = pane->listed().size();
    std::printf("first listed line painted after %.1f ms\n", first);
    std::printf("frames while searching: %zu, median %.2f ms, slowest %.2f ms\n", frames.size(),
                frames.empty() ? 0.0 : frames[frames.size() / 2], frames.empty() ? 0.0 : frames.back());
    std::printf("search %.0f ms, %lld lines listed, list memory %.1f MB = %.1f bytes a line\n", total,
                static_cast<long long>(listed), double(after - before) / 1024,
                listed ? double(after - before) * 1024 / double(listed) : 0.0);
    std::fflush(stdout);
    std::_Exit(0);
}
