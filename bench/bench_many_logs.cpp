// bench_many_logs [COUNT]: writes COUNT small logs (10,000 unless told) into a temporary folder,
// hands them to a shown main frame (offscreen) as the command line does, and prints
//   - the milliseconds until every log is open and the frame has painted after that,
//   - the longest time the frame went without turning its event loop (a 10 ms timer that
//     cannot fire while the window thread is busy): how long the frame stayed unpainted.
// Exit code 1 when not every log opened.

#include "ui/frame/ChildWindows.h"
#include "ui/frame/FileCommands.h"
#include "ui/frame/MainWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

namespace {

class PaintWatch : public QApplication {
public:
    using QApplication::QApplication;

    QWidget *target = nullptr;
    bool armed = false;
    qint64 paintedAt = -1;
    QElapsedTimer clock;

    bool notify(QObject *receiver, QEvent *event) override
    {
        const bool result = QApplication::notify(receiver, event);
        if (armed && receiver == target && event->type() == QEvent::Paint && paintedAt < 0) {
            paintedAt = clock.elapsed();
            quit();
        }
        return result;
    }
};

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    PaintWatch app(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : 10000;
    if (count <= 0) {
        std::fprintf(stderr, "usage: %s [COUNT]\n", argv[0]);
        return 2;
    }

    QTemporaryDir dir;
    QStringList paths;
    for (int i = 0; i < count; ++i) {
        paths.append(dir.filePath(QStringLiteral("server-%1.log").arg(i, 5, 10, QLatin1Char('0'))));
        QFile file(paths.last());
        if (!file.open(QIODevice::WriteOnly) || file.write("one\r\ntwo\r\nthree\r\n") != 17)
            return 2;
    }

    MainWindow main;
    main.resize(1000, 700);
    main.show();
    QApplication::processEvents();
    app.target = &main;

    // The longest gap between two turns of the event loop.
    qint64 lastTick = 0, longestGap = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, &app, [&] {
        const qint64 now = app.clock.elapsed();
        longestGap = std::max(longestGap, now - lastTick);
        lastTick = now;
    });
    // Every log open: the next paint of the frame ends the run.
    QTimer done;
    QObject::connect(&done, &QTimer::timeout, &app, [&] {
        if (main.childWindows()->count() == count && !app.armed) {
            app.armed = true;
            main.update();
        }
    });

    app.clock.start();
    ticker.start(10);
    done.start(10);
    QTimer::singleShot(0, &main, [&] { main.files()->openFiles(paths); });
    app.exec();
    const qint64 now = app.clock.elapsed();
    longestGap = std::max(longestGap, now - lastTick);

    std::printf("%d logs open and painted after %lld ms; longest time without an event-loop turn: %lld ms\n",
                main.childWindows()->count(), static_cast<long long>(app.paintedAt),
                static_cast<long long>(longestGap));
    return main.childWindows()->count() == count ? 0 : 1;
}
