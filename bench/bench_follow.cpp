// bench_follow FILE [--reports [--tile]] --cpu SECONDS --rate BYTES_PER_S
// bench_follow FILE [--reports [--tile]] --latency N
// Opens FILE in a shown main frame (offscreen), puts the caret at the end so that the view
// tails, and turns Follow on through its command; --reports also opens Extras > Extract >
// Players and Cheaters on the followed viewer, cascaded over it as they open, or with --tile
// side by side with it (Window > Tile: no window covers another). Then one of:
//   --cpu: a separate writer process appends whole log lines (server chatter, spawn and
//     connect lines, cheat warning blocks, as bench/gen_logs.sh writes them) every 10 ms at
//     BYTES_PER_S for SECONDS (0 for a quiet log) while the viewer runs its event loop. Prints
//     the viewer process's own CPU time (user + sys; the writer is another process) as a
//     percentage of one core over the wall time, from the writer's start until the viewer
//     has indexed its last line, and the viewer's line count against the file's.
//   --latency: N times, appends one line with a unique marker and takes the time from just
//     before the write until the text view has painted a frame that holds the new line;
//     pauses 50-100 ms between writes. Prints min, median, p90 and max (a write less than
//     100 ms after the viewer's last look at the file waits for the rest of those 100 ms).
// The file grows: run it on a copy (bench/follow.sh does). LF or CR LF logs, 8-bit.
// Output is "name value" lines, for follow.sh.

#include "tests/support/OpenNow.h"
#include "tests/support/FramePeek.h"
#include "ui/reports/ReportWindow.h"
#include "ui/frame/ChildWindows.h"
#include "ui/frame/MainWindow.h"
#include "ui/viewer/LogTextView.h"
#include "ui/viewer/LogViewer.h"
#include "ui/frame/FileCommands.h"
#include "ui/frame/ReportCommands.h"
#include "analysis/ReportKind.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QSocketNotifier>
#include <QTimer>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <random>
#include <string>
#include <vector>

namespace {

struct Options {
    const char *path = nullptr;
    bool reports = false;
    bool tile = false;
    double seconds = -1;
    double rate = -1;
    int latency = 0;
};

[[noreturn]] void usage(const char *self)
{
    std::fprintf(stderr, "usage: %s FILE [--reports [--tile]] --cpu SECONDS --rate BYTES_PER_S\n"
                         "       %s FILE [--reports [--tile]] --latency N\n", self, self);
    std::exit(2);
}

Options parse(int argc, char **argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "--reports")
            o.reports = true;
        else if (a == "--tile")
            o.tile = true;
        else if (a == "--cpu" && hasValue)
            o.seconds = std::atof(argv[++i]);
        else if (a == "--rate" && hasValue)
            o.rate = std::atof(argv[++i]);
        else if (a == "--latency" && hasValue)
            o.latency = std::atoi(argv[++i]);
        else if (!o.path && a.rfind("--", 0) != 0)
            o.path = argv[i];
        else
            usage(argv[0]);
    }
    const bool cpu = o.seconds >= 0 && o.rate >= 0;
    if (!o.path || cpu == (o.latency > 0) || (o.tile && !o.reports))
        usage(argv[0]);
    return o;
}

// The break the log uses (its last one), so that appended lines match it. 16-bit logs are
// not written to.
const char *breakOf(const char *path)
{
    const int fd = open(path, O_RDONLY);
    if (fd < 0) {
        std::perror(path);
        std::exit(1);
    }
    unsigned char head[2] = {0, 0};
    char tail[2] = {0, 0};
    const off_t size = lseek(fd, 0, SEEK_END);
    const bool wide = pread(fd, head, 2, 0) == 2 && ((head[0] == 0xFF && head[1] == 0xFE) || (head[0] == 0xFE && head[1] == 0xFF));
    const bool crlf = size >= 2 && pread(fd, tail, 2, size - 2) == 2 && tail[0] == '\r' && tail[1] == '\n';
    close(fd);
    if (wide) {
        std::fprintf(stderr, "%s: a 16-bit log; the writer appends 8-bit lines only\n", path);
        std::exit(2);
    }
    return crlf ? "\r\n" : "\n";
}

// Lines as bench/gen_logs.sh makes them: chatter, now and then a spawn line whose connect
// line (with an "@") follows a few lines later, and a cheat warning block.
class LineMaker {
public:
    explicit LineMaker(const char *eol, unsigned seed) : eol_(eol), rng_(seed) {}

    // One line, or a whole warning block, with its breaks.
    std::string next()
    {
        static const char *const nicks[] = {"Alpha", "Bravo", "Charlie", "Delta", "Echo", "Foxtrot", "Golf",
                                            "Hotel", "India", "Juliet", "Kilo", "Lima", "Mike"};
        static const char *const events[] = {"weapon_fire", "vehicle_enter", "item_pickup",
                                             "chat_message", "score_update", "heartbeat"};
        t_ += 1 + int(rng_() % 3);
        char ts[16];
        std::snprintf(ts, sizeof ts, "%02d:%02d:%02d", (t_ / 3600) % 24, (t_ / 60) % 60, t_ % 60);
        const unsigned r = rng_() % 10000;
        char s[512];
        if (r < 40) {
            ++player_;
            pname_ = std::string(nicks[rng_() % 13]) + "_f" + std::to_string(player_);
            std::snprintf(s, sizeof s, "[%s] Spawning ZARV client 2.4.%d on slot %d%s", pname_.c_str(),
                          player_ % 10, player_ % 64, eol_);
            pending_ = 1 + int(rng_() % 20);
        } else if (pending_ == 1) {
            std::snprintf(s, sizeof s, "%s Player %s connected @ 10.%d.%d.%d:2302 guid %u%s", ts, pname_.c_str(),
                          player_ % 250, player_ % 7, player_ % 200, unsigned(rng_() % 1000000000u), eol_);
            pending_ = 0;
        } else if (r < 45) {
            const std::string name = std::string(nicks[rng_() % 13]) + "_f" + std::to_string(1 + rng_() % (player_ + 1));
            const std::string e = eol_;
            std::snprintf(s, sizeof s,
                          "%s !! CLIENT CHEAT WARNING !!%sDetails follow%sPlayername: %s%sIP: 192.0.2.%u%sPing: %u%s"
                          "Packetloss: %u%sType: %u%sMessage: value out of range%sTimeStamp: %s%sAction: kicked%s",
                          ts, eol_, eol_, name.c_str(), eol_, unsigned(rng_() % 250), eol_, unsigned(rng_() % 300), eol_,
                          unsigned(rng_() % 5), eol_, unsigned(rng_() % 12), eol_, eol_, ts, eol_, eol_);
        } else {
            std::snprintf(s, sizeof s, "%s [Server] %s id=%u pos=<%u,%u,12.5> state=ok%s", ts, events[rng_() % 6],
                          unsigned(rng_() % 100000), unsigned(rng_() % 15360), unsigned(rng_() % 15360), eol_);
        }
        if (pending_ > 1)
            --pending_;
        return s;
    }

private:
    const char *eol_;
    std::mt19937 rng_;
    int t_ = 0;
    int player_ = 0;
    int pending_ = 0;
    std::string pname_;
};

bool writeAll(int fd, const std::string &bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0)
            return false;
        done += std::size_t(n);
    }
    return true;
}

double since(const timespec &start)
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec - start.tv_sec) + double(now.tv_nsec - start.tv_nsec) / 1e9;
}

// The writer process: waits for the go byte, then appends whole lines every 10 ms so that
// the bytes written keep up with rate, for seconds. Reports the lines it wrote on the done
// pipe, whose end of file tells the viewer it has finished.
[[noreturn]] void runWriter(const Options &o, const char *eol, int goFd, int doneFd)
{
    char go;
    if (read(goFd, &go, 1) != 1)
        _exit(0);
    const int fd = open(o.path, O_WRONLY | O_APPEND);
    if (fd < 0)
        _exit(1);
    LineMaker maker(eol, 11);
    timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    std::uint64_t written = 0, lines = 0;
    const long tick = 10'000'000;  // ns
    for (long k = 1; double(k) * 0.01 <= o.seconds + 1e-9; ++k) {
        timespec wake = start;
        const long long ns = (long long)start.tv_nsec + k * tick;
        wake.tv_sec += time_t(ns / 1'000'000'000);
        wake.tv_nsec = long(ns % 1'000'000'000);
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &wake, nullptr) == EINTR) {
        }
        const double due = o.rate * since(start);
        std::string chunk;
        while (double(written + chunk.size()) < due) {
            const std::string piece = maker.next();
            lines += std::uint64_t(std::count(piece.begin(), piece.end(), '\n'));  // a block is many lines
            chunk += piece;
        }
        if (!chunk.empty() && !writeAll(fd, chunk))
            _exit(1);
        written += chunk.size();
    }
    close(fd);
    if (write(doneFd, &lines, sizeof lines) != sizeof lines)
        _exit(1);
    _exit(0);
}

// Lines in the file as the viewer counts them: every LF ends one, and a last line without
// one counts too (the generated logs have LF or CR LF breaks).
std::int64_t fileLineCount(const char *path)
{
    const int fd = open(path, O_RDONLY);
    if (fd < 0)
        return -1;
    std::vector<char> buffer(std::size_t(1) << 20);
    std::int64_t count = 0;
    char last = '\n';
    ssize_t n;
    while ((n = read(fd, buffer.data(), buffer.size())) > 0) {
        count += std::count(buffer.data(), buffer.data() + n, '\n');
        last = buffer[std::size_t(n - 1)];
    }
    close(fd);
    return count + (last != '\n' ? 1 : 0);
}

double cpuSeconds()
{
    rusage u;
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double ms(const QElapsedTimer &t) { return double(t.nsecsElapsed()) / 1e6; }

// Runs the event loop for a while (settling after the open and the commands).
void runFor(int milliseconds)
{
    QTimer::singleShot(milliseconds, qApp, [] { QCoreApplication::exit(0); });
    QApplication::exec();
}

// Times a line from its write to the end of the first paint of the view that holds it.
class LatencyProbe : public QObject {
public:
    LatencyProbe(LogTextView *view, const char *path, int writes) : view_(view), writes_(writes)
    {
        fd_ = open(path, O_WRONLY | O_APPEND);
        eol_ = breakOf(path);
        view_->viewport()->installEventFilter(this);
        timeout_.setSingleShot(true);
        connect(&timeout_, &QTimer::timeout, this, [this] {
            ++missed_;
            armed_ = false;
            pauseThenNext();
        });
    }

    bool start()
    {
        if (fd_ < 0)
            return false;
        QTimer::singleShot(100, this, [this] { writeNext(); });
        return true;
    }

    std::vector<double> latencies;
    int missed() const { return missed_; }
    int notInView() const { return notInView_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!armed_ || painting_ || event->type() != QEvent::Paint || view_->lines().count() < target_)
            return false;
        // Paint the frame now, inside the filter, to take the time at its end.
        painting_ = true;
        QCoreApplication::sendEvent(watched, event);
        painting_ = false;
        const double after = ms(clock_);
        armed_ = false;
        timeout_.stop();
        const std::int64_t line = target_ - 1;
        const bool shown = view_->firstVisibleLine() <= line && line < view_->firstVisibleLine() + view_->visibleLineCount() + 1;
        const bool marked = view_->lines().line(line).find(marker_) != std::string::npos;
        if (shown && marked)
            latencies.push_back(after);
        else
            ++notInView_;
        QTimer::singleShot(0, this, [this] { pauseThenNext(); });
        return true;
    }

private:
    void writeNext()
    {
        if (++done_ > writes_) {
            QCoreApplication::exit(0);
            return;
        }
        marker_ = "follow-latency-marker-" + std::to_string(done_);
        const std::string line = "12:00:00 [Bench] " + marker_ + " state=ok" + eol_;
        target_ = view_->lines().count() + 1;
        armed_ = true;
        timeout_.start(5000);
        clock_.start();
        if (!writeAll(fd_, line)) {
            std::perror("write");
            QCoreApplication::exit(1);
        }
    }

    void pauseThenNext()
    {
        QTimer::singleShot(50 + (done_ * 37) % 51, this, [this] { writeNext(); });
    }

    LogTextView *view_;
    int writes_;
    int fd_ = -1;
    const char *eol_ = "\n";
    int done_ = 0;
    int missed_ = 0;
    int notInView_ = 0;
    bool armed_ = false;
    bool painting_ = false;
    std::int64_t target_ = 0;
    std::string marker_;
    QElapsedTimer clock_;
    QTimer timeout_;
};

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    const std::size_t i = std::min(v.size() - 1, std::size_t(p * double(v.size() - 1) + 0.5));
    return v[i];
}

} // namespace

int main(int argc, char **argv)
{
    const Options o = parse(argc, argv);
    const char *eol = breakOf(o.path);

    // The writer is forked before Qt starts any thread.
    pid_t writer = -1;
    int goPipe[2] = {-1, -1}, donePipe[2] = {-1, -1};
    if (o.seconds >= 0) {
        if (pipe(goPipe) != 0 || pipe(donePipe) != 0) {
            std::perror("pipe");
            return 1;
        }
        writer = fork();
        if (writer < 0) {
            std::perror("fork");
            return 1;
        }
        if (writer == 0) {
            close(goPipe[1]);
            close(donePipe[0]);
            runWriter(o, eol, goPipe[0], donePipe[1]);
        }
        close(goPipe[0]);
        close(donePipe[1]);
    }
    const auto fail = [writer](const char *what) {
        std::fprintf(stderr, "%s\n", what);
        if (writer > 0)
            kill(writer, SIGTERM);
        std::_Exit(1);
    };

    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    setInformationBox([](const QString &text) { std::fprintf(stderr, "%s\n", qPrintable(text)); });

    MainWindow main;
    main.resize(1280, 860);
    main.show();
    QElapsedTimer opening;
    opening.start();
    LogViewer *viewer = nullptr;
    try {
        viewer = openNow(main.files(), QString::fromLocal8Bit(o.path));
        QApplication::processEvents();
        if (!viewer)
            fail("no viewer was opened");
    } catch (const std::exception &error) {
        fail(error.what());
    }
    const double opened = ms(opening);
    LogTextView *view = viewer->textView();
    view->setFocus();
    view->setSelection(view->lines().size(), 0);
    FramePeek::action(main, "followAction")->trigger();
    if (!viewer->following())
        fail("Follow did not turn on");
    if (o.reports) {
        try {
            main.reports()->extract(zarv::PlayersReport);
            main.reports()->extract(zarv::CheatersReport);
            if (o.tile)
                main.childWindows()->tileVertically();
        } catch (const std::exception &error) {
            fail(error.what());
        }
    }
    runFor(1000);

    std::printf("open_ms %.0f\n", opened);
    std::printf("lines_at_start %lld\n", (long long)view->lines().count());

    if (o.latency > 0) {
        LatencyProbe probe(view, o.path, o.latency);
        if (!probe.start())
            fail("cannot append to the log");
        if (QApplication::exec() != 0)
            fail("latency run failed");
        std::printf("latency_writes %d\n", o.latency);
        std::printf("latency_min_ms %.1f\n", percentile(probe.latencies, 0.0));
        std::printf("latency_median_ms %.1f\n", percentile(probe.latencies, 0.5));
        std::printf("latency_p90_ms %.1f\n", percentile(probe.latencies, 0.9));
        std::printf("latency_max_ms %.1f\n", percentile(probe.latencies, 1.0));
        std::printf("latency_missed %d\n", probe.missed());
        std::printf("latency_not_in_view %d\n", probe.notInView());
        std::fflush(stdout);
        std::_Exit(0);
    }

    // CPU: from the writer's start until the viewer holds every line it wrote.
    const std::int64_t before = view->lines().count();
    std::uint64_t appended = 0;
    bool writerDone = false;
    int grew = 0;
    const auto caughtUp = [&] { return writerDone && view->lines().count() >= before + std::int64_t(appended); };
    QObject::connect(viewer, &LogViewer::textGrew, &main, [&] {
        ++grew;
        if (caughtUp())
            QCoreApplication::exit(0);
    });
    QSocketNotifier done(donePipe[0], QSocketNotifier::Read);
    QObject::connect(&done, &QSocketNotifier::activated, &main, [&] {
        done.setEnabled(false);
        if (read(donePipe[0], &appended, sizeof appended) != sizeof appended)
            QCoreApplication::exit(1);
        writerDone = true;
        if (caughtUp())
            QCoreApplication::exit(0);
    });
    QTimer::singleShot(int((o.seconds + 30) * 1000), &main, [] {
        std::fprintf(stderr, "the viewer did not catch up within 30 s of the writer's end\n");
        QCoreApplication::exit(1);
    });

    const double cpu0 = cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    const char go = 1;
    if (write(goPipe[1], &go, 1) != 1)
        fail("cannot start the writer");
    const int status = QApplication::exec();
    const double cpu = cpuSeconds() - cpu0;
    const double seconds = ms(wall) / 1000;
    if (status != 0)
        fail("cpu run failed");
    waitpid(writer, nullptr, 0);

    const std::int64_t inFile = fileLineCount(o.path);
    const std::int64_t inView = view->lines().count();
    std::printf("wall_s %.2f\n", seconds);
    std::printf("cpu_s %.3f\n", cpu);
    std::printf("cpu_percent %.2f\n", 100 * cpu / seconds);
    std::printf("appended_lines %llu\n", (unsigned long long)appended);
    std::printf("grew_signals %d\n", grew);
    std::printf("lines_view %lld\n", (long long)inView);
    std::printf("lines_file %lld\n", (long long)inFile);
    std::printf("lines_match %s\n", inView == inFile ? "yes" : "NO");
    std::fflush(stdout);
    std::_Exit(0);
}
