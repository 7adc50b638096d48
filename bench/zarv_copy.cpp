// zarv-copy FILE: Select All and Copy in the text view of a log (offscreen), as Ctrl+A Ctrl+C do.
// Prints the milliseconds of the copy, the memory the process held before it, at its peak and
// after it (the clipboard keeps what it got). For whole-process figures run it under
// /usr/bin/time -v.

#include "ui/viewer/LogTextView.h"
#include "text/LogLines.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>

#include <cstdio>
#include <exception>

#include <sys/resource.h>
#include <unistd.h>

namespace {

double residentMiB()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? double(fields[1].toLongLong()) * double(::sysconf(_SC_PAGESIZE)) / 1048576.0 : -1;
}

double peakMiB()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    try {
        LogTextView view;
        view.resize(800, 600);
        view.show();
        zarv::LogLines loaded;
        loaded.loadFromFile(argv[1]);
        view.takeLines(loaded);
        QApplication::processEvents();
        const double before = residentMiB();
        QElapsedTimer clock;
        clock.start();
        view.selectAll();
        view.copy();
        const qint64 ms = clock.elapsed();
        std::printf("copy of %llu bytes: %lld ms; resident before %.0f MiB, peak %.0f MiB, after %.0f MiB\n",
                    static_cast<unsigned long long>(view.selLength()), static_cast<long long>(ms), before,
                    peakMiB(), residentMiB());
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
