#include "cli/FollowReport.h"
#include "cli/Messages.h"

#include "analysis/ReportKind.h"
#include "text/LogFollower.h"
#include "text/LogLines.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <poll.h>
#include <unistd.h>

namespace cli {

namespace {

volatile std::sig_atomic_t StopFollowing = 0;
// A report's update has no point to stop at, and it writes nothing: a stop may end the program there.
std::atomic<bool> Updating{false};
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void onStopSignal(int)
{
    StopFollowing = 1;
    if (Updating.load())
        ::_exit(0);
}

// Progress of loads and catch-ups: a stop cancels them.
bool keepReading(std::uint64_t, std::uint64_t)
{
    return !StopFollowing;
}

constexpr int NapMilliseconds = 150;

// Waits a poll's time unless the output's reader goes away (true then) or a signal comes.
bool readerGone()
{
    pollfd out{STDOUT_FILENO, 0, 0};
    return ::poll(&out, 1, NapMilliseconds) > 0 && (out.revents & (POLLERR | POLLHUP)) != 0;
}

// Whole lines straight to stdout; a signal in between never leaves half a line. The errno of
// a failed write, or 0.
int writeLines(std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            return EIO;
        bytes.remove_prefix(std::size_t(n));
    }
    return 0;
}

class Follower {
public:
    Follower(const Request &request, std::string path)
        : request_(request), path_(std::move(path)), follower_(path_, {keepReading})
    {
    }

    int run()
    {
        struct sigaction action {};
        action.sa_handler = onStopSignal;
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, nullptr);
        sigaction(SIGTERM, &action, nullptr);
        std::signal(SIGPIPE, SIG_IGN);  // a closed output shows as a failed write

        const std::string failure = failureOf([&] {
            load();
            write(header());
            while (!StopFollowing && !broken_) {
                if (!step() && !StopFollowing && readerGone())
                    return;
            }
        });
        // A stop cancels a load or a catch-up: that is no failure.
        if (failure.empty() || StopFollowing)
            return 0;
        writeMessage(zarv::errorBoxText(failure));
        return ExitLoadFailed;
    }

private:
    std::string header() const
    {
        const std::vector<std::string_view> columns = columnsOf(request_);
        std::string out;
        if (!request_.json) {
            zarv::appendCsvHeader(out, columns.data(), columns.size());
            return out;
        }
        const std::string caption = captionOf(request_, path_);
        out = "{\"caption\": " + zarv::jsonString(caption, zarv::isValidUtf8(caption)) + ", \"columns\": ";
        zarv::appendJsonRow(out, columns.data(), columns.size(), 0);
        out += "}\n";
        return out;
    }

    // The path read anew; the report reads along, from the bytes just read.
    void load()
    {
        live_->reset();
        printed_ = 0;
        follower_.startOver(lines_, [&](const zarv::LogLines &sofar) { update(sofar); });
    }

    void update(const zarv::LogLines &lines)
    {
        struct Done {
            ~Done() { Updating = false; }
        } done;
        Updating = true;
        if (StopFollowing)  // came before the update could be cut short
            throw zarv::OpenCancelled();
        live_->update(lines);
    }

    // One poll: the rows the text settles printed, then the file asked whether it grew.
    // Returns false when there was nothing new (time for a nap).
    bool step()
    {
        // A text that did not change settles no row: a quiet log costs a look at the file.
        if (changed_) {
            update(lines_);
            if (!print(false))
                return true;
        }
        changed_ = false;
        switch (follower_.look(lines_)) {
        case zarv::LogFollower::Step::Grew:
            changed_ = true;
            return true;
        case zarv::LogFollower::Step::Replaced:
            // The old file has ended: its rows not printed yet go out before the new file's.
            // The reports are up to its text already (every step prints before it looks).
            if (!print(true))
                return true;
            writeMessage("zarv-report: " + path_ + " was replaced; reading it from the start");
            [[fallthrough]];
        case zarv::LogFollower::Step::StartOver:
            // Renamed away, or not readable yet: read once a file is there again.
            if (!failureOf([&] { load(); }).empty())
                return false;
            changed_ = true;
            return true;
        case zarv::LogFollower::Step::Same:
        case zarv::LogFollower::Step::Gone:
        case zarv::LogFollower::Step::Busy:
            break;
        }
        return false;
    }

    // Writes the rows not printed yet: those a later append cannot change, or all of them once
    // the text is finished. False when the output's reader has gone.
    bool print(bool finished)
    {
        std::string out;
        std::string_view cells[1 + zarv::MaxReportColumns];
        std::string_view *values = cells + (request_.lineNumbers ? 1 : 0);  // the report's own cells
        const std::size_t n = std::size_t(values - cells) + request_.kind->columns.size();
        LineCell lineCell;
        const std::size_t rows = finished ? live_->rows() : live_->settledRows();
        while (!broken_ && !StopFollowing && printed_ < rows) {
            const std::int64_t line = finished ? live_->row(printed_, values) : live_->settledRow(printed_, values);
            if (request_.lineNumbers)
                cells[0] = lineCell.of(line);
            if (request_.json) {
                out += "{\"row\": ";
                zarv::appendJsonRow(out, cells, n, 0);
                out += "}\n";
            } else {
                appendCsv(request_, out, cells, n);
            }
            ++printed_;
            if (out.size() >= FlushBytes) {
                write(out);
                out.clear();
            }
        }
        if (!broken_)
            write(out);
        return !broken_;
    }

    // A reader that has gone (EPIPE) ends the report; any other failed write is an error.
    void write(std::string_view bytes)
    {
        const int error = writeLines(bytes);
        if (error == EPIPE)
            broken_ = true;
        else if (error != 0)
            throw zarv::WriteError();
    }

    const Request request_;
    const std::string path_;
    zarv::LogLines lines_;
    zarv::LogFollower follower_;
    bool changed_ = true;  // the text changed since the rows were last printed
    const std::unique_ptr<zarv::LiveRows> live_ = request_.kind->newLive();
    std::size_t printed_ = 0;
    bool broken_ = false;  // the output's reader has gone
};

} // namespace

int followReport(const Request &request, const std::string &path)
{
    return Follower(request, path).run();
}

} // namespace cli
