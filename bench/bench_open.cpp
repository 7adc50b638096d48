// bench_open FILE: opens FILE in a shown main frame, headless, through the real open
// sequence (MainWindow::OpenFile: read, sniff, viewer, tab, load), and prints the milliseconds
// from the call until the viewer's text view has finished its first paint. Then exits.
// Exit code 1 when the open fails (the message goes to stderr).

#include "ui/frame/MainWindow.h"
#include "ui/viewer/LogTextView.h"
#include "ui/viewer/LogViewer.h"
#include "ui/frame/ChildWindows.h"
#include "ui/frame/FileCommands.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <cstdio>
#include <exception>

namespace {

class PaintWatch : public QApplication {
public:
    using QApplication::QApplication;

    QWidget *target = nullptr;
    QElapsedTimer clock;
    double paintedAfter = -1;

    bool notify(QObject *receiver, QEvent *event) override
    {
        const bool watched = target && receiver == target && event->type() == QEvent::Paint;
        const bool result = QApplication::notify(receiver, event);
        if (watched && paintedAfter < 0) {
            paintedAfter = double(clock.nsecsElapsed()) / 1e6;
            quit();
        }
        return result;
    }
};

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    PaintWatch app(argc, argv);
    const QString path = QString::fromLocal8Bit(argv[1]);

    MainWindow main;
    main.show();
    QApplication::processEvents();

    // The first paint of the new view comes from the event loop, once the worker indexed the log.
    QObject::connect(main.childWindows(), &ChildWindows::activated, &main, [&app](MdiChild *form) {
        if (auto *viewer = qobject_cast<LogViewer *>(form); viewer && !app.target)
            app.target = viewer->textView()->viewport();
    });

    app.clock.start();
    main.files()->openFile(path, [](LogViewer *viewer, std::exception_ptr failure) {
        if (failure) {
            try {
                std::rethrow_exception(failure);
            } catch (const std::exception &error) {
                std::fprintf(stderr, "%s\n", error.what());
            }
        } else if (!viewer) {
            std::fprintf(stderr, "no viewer was opened\n");
        }
        if (failure || !viewer)
            QCoreApplication::exit(1);
    });
    QTimer::singleShot(600000, &app, [] {
        std::fprintf(stderr, "no paint within 10 minutes\n");
        QCoreApplication::exit(1);
    });
    if (app.exec() != 0)
        return 1;
    std::printf("%.1f\n", app.paintedAfter);
    std::fflush(stdout);
    // Skip tearing down a multi-gigabyte text: the figure is out.
    std::_Exit(0);
}
