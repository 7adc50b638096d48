// Lists a folder as the file list does (mask "*.log;*.zlg", hidden and special files left
// out, sorted ignoring case) and prints the names: the whole-process figure that
// compare.sh sets against ls on the same folder.
// With --refresh, a file list (offscreen) shows the folder instead, and a log is created in
// it and removed again ten times: prints how long the list took to follow each change (the
// window's thread is busy that long; changes that come meanwhile are taken together).
#include "ui/frame/FileList.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

int timeRefreshes(int argc, char **argv, const QString &dir)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    FileList list;
    list.resize(800, 300);
    list.show();
    list.changeDirectory(dir);
    const QString probe = dir + QStringLiteral("/zz-probe-of-zarv-list.log");
    // Each change as the watcher reports it: how long until the list shows it, and the longest
    // the window's thread was busy meanwhile (what a user would feel as a stall).
    std::vector<double> follow, stall;
    for (int i = 0; i < 10; ++i) {
        for (const bool create : {true, false}) {
            const int before = list.model()->rowCount();
            if (create)
                QFile(probe).open(QIODevice::WriteOnly);
            else
                QFile::remove(probe);
            QElapsedTimer clock;
            clock.start();
            double longest = 0;
            while (list.model()->rowCount() == before && clock.elapsed() < 10000) {
                QElapsedTimer step;
                step.start();
                QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
                longest = std::max(longest, double(step.nsecsElapsed()) / 1e6);
            }
            follow.push_back(double(clock.nsecsElapsed()) / 1e6);
            stall.push_back(longest);
        }
    }
    std::sort(follow.begin(), follow.end());
    std::sort(stall.begin(), stall.end());
    std::printf("%d entries: a change shown after %.0f ms (median, %.0f ms of it the coalescing wait), "
                "the window busy at most %.1f ms at a time (median of the changes; slowest %.1f ms)\n",
                list.model()->rowCount(), follow[follow.size() / 2], double(FileList::RefreshDelayMs),
                stall[stall.size() / 2], stall.back());
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && !std::strcmp(argv[1], "--refresh"))
        return timeRefreshes(argc, argv, QString::fromLocal8Bit(argv[2]));
    if (argc != 2) {
        std::fprintf(stderr, "usage: zarv-list [--refresh] DIR\n");
        return 2;
    }
    const QStringList names =
        FileList::readFileNames(QString::fromLocal8Bit(argv[1]), FileList::DefaultMask);
    QByteArray out;
    for (const QString &name : names)
        out += name.toLocal8Bit() + '\n';
    std::fwrite(out.constData(), 1, static_cast<std::size_t>(out.size()), stdout);
    return 0;
}
