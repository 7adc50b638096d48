// zarv-report: the player or cheater report of one log or many, as csv or json, for scripts.
#include "analysis/CheaterReport.h"
#include "analysis/LiveReport.h"
#include "analysis/PlayerReport.h"
#include "analysis/ReportFormat.h"
#include "analysis/ReportKind.h"
#include "text/Errors.h"
#include "text/LogLines.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include <langinfo.h>
#include <locale.h>
#include <poll.h>
#include <unistd.h>

namespace {

constexpr int ExitNothingFound = 1;
constexpr int ExitLoadFailed = 2;
constexpr int ExitUsage = 64;

const char Usage[] =
    "Usage: zarv-report players  [--format csv|json] FILE\n"
    "       zarv-report cheaters [--format csv|json] FILE\n"
    "       zarv-report players|cheaters [--format csv|json] FILE FILE...\n"
    "       zarv-report players|cheaters [--format csv|json] --follow FILE\n"
    "\n"
    "Extracts the players that spawned in a ZARV log (with their connect text), or the\n"
    "cheat warnings it holds, as the viewer's Extras > Extract commands do.\n"
    "  --format csv   comma-separated, a header row first (the default): the format for\n"
    "                 scripts, the cells are the log's bytes as they are (the viewer's\n"
    "                 \"Export as CSV...\" writes another csv, made for spreadsheets)\n"
    "  --format json  one object: {\"caption\", \"columns\", \"rows\"}; cells decoded as\n"
    "                 Windows-1252, every control character escaped\n"
    "  --follow       reads one FILE on as it grows, until interrupted (see below)\n"
    "  --help         this text\n"
    "With more than one file the logs are read in parallel and reported in the order given:\n"
    "csv rows get a first column \"File\" (the path as given) under one header row, and json\n"
    "is an array of one object per log that could be read: {\"file\", \"caption\", \"columns\",\n"
    "\"rows\"}. Both are written whole even when nothing is found.\n"
    "Log text is written by game clients: on a terminal, csv shows the control characters\n"
    "in it visibly, as less does (^[ for ESC, <9B> for a C1 byte, <U+009B> for a C1\n"
    "character of UTF-8 text when the locale is UTF-8); piped or redirected, the bytes\n"
    "are as in the log.\n"
    "Exit status: 0 report written (something found in some log), 1 nothing found,\n"
    "2 a log could not be read (the others are still reported) or the output could not\n"
    "be written, 64 wrong usage.\n"
    "\n"
    "--follow writes the header (json: a line {\"caption\", \"columns\"}), the rows found so\n"
    "far, then each new row as soon as it is settled, one line each (json: {\"row\": [...]}),\n"
    "written out at once. A printed row never changes, so a row waits until a later append\n"
    "cannot change it: a cheater row until every line of its warning block is complete; a\n"
    "player row until its connect text is known or the next player's spawn line is complete,\n"
    "whichever comes first - a connect text that comes after that is not shown. When FILE is\n"
    "renamed away or deleted, what that file still gains is read to its end; when it is\n"
    "cut short, or another file takes its path, the rows of the old text not printed yet\n"
    "are printed as of a finished log, then the new file is reported from its start (after\n"
    "a note on stderr). While FILE does not exist, it waits for it. Ends with status 0 on\n"
    "SIGINT or SIGTERM (at once, also in the middle of a read) or when the reader of the\n"
    "output has gone (noticed while waiting too), after the last whole line; 2 when FILE\n"
    "cannot be read at the start, a read fails or the output cannot be written.\n";

int badUsage(const std::string &why)
{
    std::fprintf(stderr, "zarv-report: %s\n%s", why.c_str(), Usage);
    return ExitUsage;
}

std::string bareName(const std::string &path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

enum class Outcome { Found, Nothing, Failed };

// Runs work; the system's message of its failure, or nothing.
template <typename Work>
std::string failureOf(Work &&work)
{
    try {
        work();
    } catch (const std::bad_alloc &) {
        return zarv::OutOfMemoryError().what();
    } catch (const std::exception &error) {
        return error.what();
    }
    return {};
}

struct Request {
    const zarv::ReportKind *kind = &zarv::PlayersReport;
    bool players() const { return kind == &zarv::PlayersReport; }
    bool json = false;
    bool many = false;  // several files: a File column, or one json object of many
    bool terminal = false;  // stdout is a terminal: csv cells shown visibly
    bool utf8Terminal = false;  // and the locale says it decodes UTF-8
};

// The terminal decodes what the locale's character set says.
bool localeIsUtf8()
{
    const locale_t locale = ::newlocale(LC_CTYPE_MASK, "", locale_t(0));
    if (locale == locale_t(0))
        return false;
    const bool utf8 = std::strcmp(::nl_langinfo_l(CODESET, locale), "UTF-8") == 0;
    ::freelocale(locale);
    return utf8;
}

void appendCsv(const Request &request, std::string &out, const std::string_view *cells, std::size_t n)
{
    if (request.terminal)
        zarv::appendCsvRowVisible(out, cells, n, request.utf8Terminal);
    else
        zarv::appendCsvRow(out, cells, n);
}

constexpr std::size_t FlushBytes = std::size_t(256) << 10;

std::string captionOf(const Request &request, const std::string &path)
{
    return std::string(request.kind->captionPrefix) + bareName(path);
}

// One log's report into out, handed on through flush whenever it has grown; the message
// for stderr (an error, or that nothing was found) into message.
Outcome report(const Request &request, const std::string &path, std::string &out,
               const std::function<void()> &flush, std::string &message)
{
    const std::span<const std::string_view> columns = request.kind->columns;
    const std::string caption = captionOf(request, path);
    std::string fileField;
    if (request.json && request.many)
        fileField = "\"file\": " + zarv::jsonString(path, zarv::isValidUtf8(path)) + ", ";

    // A single log writes nothing when nothing is found; one of many writes its object anyway.
    // Either writes nothing when the log cannot be read before its first row.
    std::size_t rows = 0;
    bool begun = false;
    const auto begin = [&] {
        if (begun)
            return;
        begun = true;
        if (request.json)
            zarv::appendJsonBegin(out, caption, columns.data(), columns.size(), fileField);
        else if (!request.many)
            zarv::appendCsvHeader(out, columns.data(), columns.size());
    };
    std::vector<std::string_view> cells(columns.size() + (request.many ? 1 : 0));
    if (request.many)
        cells[0] = path;
    std::string_view *fields = cells.data() + (request.many ? 1 : 0);
    const auto emit = [&] {
        begin();
        if (request.json)
            zarv::appendJsonRow(out, fields, columns.size(), rows);
        else
            appendCsv(request, out, cells.data(), cells.size());
        ++rows;
        if (out.size() >= FlushBytes)
            flush();
    };
    const auto playerRow = [&](const zarv::PlayerRow &row) {
        fields[0] = row.name;
        fields[1] = row.connect;
        fields[2] = zarv::verifiedText(row.connect);
        emit();
    };
    const auto cheaterRow = [&](const zarv::CheaterRow &row) {
        std::copy(row.begin(), row.end(), fields);
        emit();
    };

    // The report reads the text while it is indexed, from the bytes just read: the log is read once.
    zarv::LogLines lines;
    const std::string failure = failureOf([&] {
        if (request.players()) {
            zarv::PlayerPass pass;
            lines.loadFromFile(path, zarv::LogLines::Unlimited, {}, [&](const zarv::LogLines &sofar) { pass.Update(sofar); });
            if (request.many)
                begin();
            pass.finish(lines, playerRow);
        } else {
            zarv::CheaterPass pass;
            lines.loadFromFile(path, zarv::LogLines::Unlimited, {},
                               [&](const zarv::LogLines &sofar) { pass.Update(sofar, cheaterRow); });
            if (request.many)
                begin();
            pass.finish(lines, cheaterRow);
        }
    });
    if (!failure.empty() && !begun) {
        message = zarv::errorBoxText(failure) + '\n';
        return Outcome::Failed;
    }
    // Rows already written stay, and the json document stays whole.
    if (request.json && (rows > 0 || request.many)) {
        if (request.many)
            zarv::appendJsonClose(out);
        else
            zarv::appendJsonEnd(out);
    }
    flush();
    if (!failure.empty()) {
        message = zarv::errorBoxText(failure) + '\n';
        return Outcome::Failed;
    }
    if (rows > 0)
        return Outcome::Found;
    message = (request.many ? path + ": " : std::string()) + std::string(request.kind->nothingFound) + '\n';
    return Outcome::Nothing;
}

// A failed write leaves stdout's error indicator set; Finished reports it.
void writeOut(std::string_view bytes)
{
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
}

// The exit status once stdout is flushed: 2, after the write error, when any write failed.
int finished(int status)
{
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "%s\n", zarv::errorBoxText(zarv::WriteError().what()).c_str());
        return ExitLoadFailed;
    }
    return status;
}

// The logs in parallel, one worker per core; each log's output waits in its slot until the
// ones before it are written, so stdout and stderr keep the order of the command line.
class ManyReports {
public:
    ManyReports(const Request &request, const std::vector<std::string> &files)
        : request_(request), files_(files), slots_(files.size()) {}

    int run()
    {
        const std::size_t workers =
            std::max<std::size_t>(1, std::min<std::size_t>(std::thread::hardware_concurrency(), files_.size()));
        std::vector<std::thread> threads;
        for (std::size_t w = 0; w < workers; ++w)
            threads.emplace_back([this] { work(); });

        if (request_.json) {
            writeOut("[");
        } else {
            std::vector<std::string_view> header{"File"};
            header.insert(header.end(), request_.kind->columns.begin(), request_.kind->columns.end());
            std::string line;
            zarv::appendCsvHeader(line, header.data(), header.size());
            writeOut(line);
        }
        bool found = false, failed = false, anyObject = false;
        for (std::size_t i = 0; i < slots_.size(); ++i) {
            Slot &slot = slots_[i];
            bool first = true;
            for (;;) {
                std::deque<std::string> chunks;
                bool done;
                {
                    std::unique_lock lock(mutex_);
                    changed_.wait(lock, [&] { return !slot.chunks.empty() || slot.done; });
                    chunks.swap(slot.chunks);
                    slot.buffered = 0;
                    done = slot.done;
                }
                changed_.notify_all();
                for (const std::string &chunk : chunks) {
                    if (first && !chunk.empty() && request_.json && anyObject)
                        writeOut(", ");
                    first = first && chunk.empty();
                    writeOut(chunk);
                }
                if (done)
                    break;
            }
            anyObject |= !first;
            std::fflush(stdout);
            std::fputs(slot.message.c_str(), stderr);
            found |= slot.outcome == Outcome::Found;
            failed |= slot.outcome == Outcome::Failed;
            {
                std::lock_guard lock(mutex_);
                head_ = i + 1;
            }
            changed_.notify_all();
        }
        if (request_.json)
            writeOut("]\n");
        for (std::thread &t : threads)
            t.join();
        return finished(failed ? ExitLoadFailed : found ? 0 : ExitNothingFound);
    }

private:
    // Output of a log not yet at the head waits in memory up to this much, then its worker waits.
    static constexpr std::size_t WaitingBytes = std::size_t(128) << 20;

    struct Slot {
        std::deque<std::string> chunks;
        std::size_t buffered = 0;
        bool done = false;
        Outcome outcome = Outcome::Nothing;
        std::string message;
    };

    void work()
    {
        for (;;) {
            const std::size_t i = next_.fetch_add(1);
            if (i >= files_.size())
                return;
            Slot &slot = slots_[i];
            std::string out, message;
            const auto flush = [&] {
                if (out.empty())
                    return;
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [&] { return head_ == i || slot.buffered < WaitingBytes; });
                slot.buffered += out.size();
                slot.chunks.push_back(std::move(out));
                out.clear();
                lock.unlock();
                changed_.notify_all();
            };
            const Outcome outcome = report(request_, files_[i], out, flush, message);
            {
                std::lock_guard lock(mutex_);
                slot.outcome = outcome;
                slot.message = std::move(message);
                slot.done = true;
            }
            changed_.notify_all();
        }
    }

    const Request request_;
    const std::vector<std::string> &files_;
    std::vector<Slot> slots_;
    std::atomic<std::size_t> next_{0};
    std::mutex mutex_;
    std::condition_variable changed_;
    std::size_t head_ = 0;  // the slot being written
};

int reportOne(const Request &request, const std::string &path)
{
    std::string out, message;
    const auto flush = [&] {
        writeOut(out);
        out.clear();
    };
    const Outcome outcome = report(request, path, out, flush, message);
    std::fputs(message.c_str(), stderr);
    return finished(outcome == Outcome::Found ? 0 : outcome == Outcome::Nothing ? ExitNothingFound : ExitLoadFailed);
}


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
    Follower(const Request &request, const std::string &path) : request_(request), path_(path) {}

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
            loaded_ = true;
            write(header());
            while (!StopFollowing && !broken_) {
                if (!step() && !StopFollowing && readerGone())
                    return;
            }
        });
        // A stop cancels a load or a catch-up: that is no failure.
        if (failure.empty() || StopFollowing)
            return 0;
        std::fprintf(stderr, "%s\n", zarv::errorBoxText(failure).c_str());
        return ExitLoadFailed;
    }

private:
    std::string header() const
    {
        const std::span<const std::string_view> columns = request_.kind->columns;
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
        players_.reset();
        cheaters_.reset();
        printed_ = 0;
        lines_.loadFromFile(path_, zarv::LogLines::Unlimited, keepReading,
                            [&](const zarv::LogLines &sofar) { update(sofar); });
    }

    void update(const zarv::LogLines &lines)
    {
        struct Done {
            ~Done() { Updating = false; }
        } done;
        Updating = true;
        if (StopFollowing)  // came before the update could be cut short
            throw zarv::OpenCancelled();
        if (request_.players())
            players_.Update(lines);
        else
            cheaters_.Update(lines);
    }

    // One poll: the rows the text settles printed, then the file asked whether it grew.
    // Returns false when there was nothing new (time for a nap).
    bool step()
    {
        if (!loaded_) {
            // Renamed away, or deleted: read once a file is there again.
            if (!failureOf([&] { load(); }).empty())
                return false;
            loaded_ = true;
            changed_ = true;
            return true;
        }
        // A text that did not change settles no row: a quiet log costs a look at the file.
        if (changed_) {
            update(lines_);
            if (!print(false))
                return true;
        }
        changed_ = false;
        switch (lines_.extend(zarv::LogLines::Unlimited, keepReading)) {
        case zarv::LogLines::Growth::Grew:
            changed_ = true;
            return true;
        case zarv::LogLines::Growth::Replaced:
            // The old file has ended: its rows not printed yet go out before the new file's.
            // The reports are up to its text already (every step prints before it looks).
            if (!print(true))
                return true;
            std::fprintf(stderr, "zarv-report: %s was replaced; reading it from the start\n", path_.c_str());
            std::fflush(stderr);
            loaded_ = false;
            return step();
        case zarv::LogLines::Growth::Same:
        case zarv::LogLines::Growth::Gone:
            break;
        }
        return false;
    }

    // Writes the rows not printed yet: those a later append cannot change, or all of them once
    // the text is finished. False when the output's reader has gone.
    bool print(bool finished)
    {
        std::string out;
        std::string_view cells[std::tuple_size_v<zarv::CheaterRow>];
        const auto emit = [&](std::size_t n) {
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
        };
        const auto more = [&](std::size_t rows) { return !broken_ && !StopFollowing && printed_ < rows; };
        if (request_.players()) {
            const std::size_t rows = finished ? players_.rows() : players_.settledRows();
            while (more(rows)) {
                const zarv::PlayerRow row = finished ? players_.row(printed_) : players_.settledRow(printed_);
                // Unfinished, a player without its connect text waits for the next one's spawn line.
                if (!finished && row.connect.empty() && printed_ + 1 >= rows)
                    break;
                cells[0] = row.name;
                cells[1] = row.connect;
                cells[2] = zarv::verifiedText(row.connect);
                emit(3);
            }
        } else {
            const std::size_t rows = finished ? cheaters_.rows() : cheaters_.finalRows();
            while (more(rows)) {
                const zarv::CheaterRow row = cheaters_.row(printed_);
                std::copy(row.begin(), row.end(), cells);
                emit(row.size());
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
    bool loaded_ = false;
    bool changed_ = true;  // the text changed since the rows were last printed
    zarv::LivePlayers players_;
    zarv::LiveCheaters cheaters_;
    std::size_t printed_ = 0;
    bool broken_ = false;  // the output's reader has gone
};
} // namespace

int main(int argc, char **argv)
{
    std::string command, format = "csv";
    std::vector<std::string> files;
    bool optionsDone = false, follow = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (!optionsDone && (arg == "--help" || arg == "-h")) {
            std::fputs(Usage, stdout);
            return 0;
        }
        if (!optionsDone && arg == "--") {
            optionsDone = true;
        } else if (!optionsDone && arg == "--format") {
            if (++i >= argc)
                return badUsage("--format needs csv or json");
            format = argv[i];
        } else if (!optionsDone && arg.rfind("--format=", 0) == 0) {
            format = arg.substr(9);
        } else if (!optionsDone && arg == "--follow") {
            follow = true;
        } else if (!optionsDone && arg.size() > 1 && arg[0] == '-') {
            return badUsage("unknown option " + arg);
        } else if (command.empty()) {
            command = arg;
        } else {
            files.push_back(arg);
        }
    }
    if (command.empty())
        return badUsage("no report named");
    const zarv::ReportKind *kind = zarv::reportKindNamed(command);
    if (!kind)
        return badUsage("unknown report " + command);
    if (format != "csv" && format != "json")
        return badUsage("unknown format " + format);
    if (files.empty())
        return badUsage("no log file given");
    if (follow && files.size() > 1)
        return badUsage("--follow reads one log file");

    Request request;
    request.kind = kind;
    request.json = format == "json";
    request.many = files.size() > 1;
    request.terminal = ::isatty(STDOUT_FILENO) == 1;
    request.utf8Terminal = request.terminal && localeIsUtf8();
    if (follow)
        return Follower(request, files.front()).run();
    // Whole lines to a pipe at a time, not the C library's few KiB.
    static char buffer[1 << 16];
    std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
    if (!request.many)
        return reportOne(request, files.front());
    return ManyReports(request, files).run();
}
