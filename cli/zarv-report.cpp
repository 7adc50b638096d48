// zarv-report: the player or cheater report or the timeline of one log or many, as csv or json, for scripts.
#include "cli/FollowReport.h"
#include "cli/Messages.h"
#include "cli/ReportRequest.h"
#include "cli/TimelineReport.h"

#include "analysis/ReportFormat.h"
#include "analysis/ReportKind.h"
#include "text/Errors.h"
#include "text/LogLines.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace cli {
namespace {

// clang-format off
const char Usage[] =
    "Usage: zarv-report players  [--format csv|json] FILE\n"
    "       zarv-report cheaters [--format csv|json] FILE\n"
    "       zarv-report players|cheaters [--format csv|json] FILE FILE...\n"
    "       zarv-report players|cheaters [--format csv|json] --follow FILE\n"
    "       zarv-report timeline [--bucket 5m] [--format csv|json] FILE...\n"
    "\n"
    "Extracts the players that spawned in a ZARV log (with their connect text), or the\n"
    "cheat warnings it holds, as the viewer's Extras > Extract commands do.\n"
    "  --format csv   comma-separated, a header row first (the default): the format for\n"
    "                 scripts, the cells are the log's bytes as they are (the viewer's\n"
    "                 \"Export as CSV...\" writes another csv, made for spreadsheets)\n"
    "  --format json  one object: {\"caption\", \"columns\", \"rows\"}; cells decoded as\n"
    "                 Windows-1252, every control character escaped\n"
    "  --line-numbers (with any of the above) a first column \"Line\": the line of the\n"
    "                 log that the row comes from (a player's spawn line, the first\n"
    "                 line of a cheat warning block), counted from 1 as grep -n and\n"
    "                 sed count (but a lone CR ends a line here, as in the viewer)\n"
    "  --follow       reads one FILE on as it grows, until interrupted (see below)\n"
    "  --bucket N     (timeline) the length of a bucket: N minutes, hours or days, as\n"
    "                 1m, 5m, 15m, 1h, 1d; without it the bucket follows the span of the\n"
    "                 logs (1 min to 1 day)\n"
    "  --help         this text\n"
    "With more than one file the logs are read in parallel and reported in the order given:\n"
    "csv rows get a first column \"File\" (the path as given, before \"Line\") under one\n"
    "header row, and json is an array of one object per log that could be read: {\"file\",\n"
    "\"caption\", \"columns\", \"rows\"}. Both are written whole even when nothing is found.\n"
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
    "cannot be read at the start, a read fails or the output cannot be written.\n"
    "\n"
    "timeline writes one row per bucket of time from a log's first time stamp to its last,\n"
    "empty buckets included: \"Start\" (the minute it starts, as the log writes its times;\n"
    "a log that names no date counts its days from 1970-01-01), \"Lines\", \"Players\"\n"
    "(lines holding \"Spawning ZARV\") and \"Cheat warnings\". A line without a time stamp\n"
    "has the time of the line before it; lines before the first one are in no bucket. A\n"
    "log without any time stamp is reported on stderr and gives status 1.\n";
// clang-format on

int badUsage(const std::string &why)
{
    writeMessage("zarv-report: " + why);
    std::fputs(Usage, stderr);
    return ExitUsage;
}

// reportOne turns these into status 0, 1 and 2; ManyReports combines them, where one Failed
// outweighs the rest and one Found outweighs any Nothing.
enum class Outcome { Found, Nothing, Failed };

// One log's report into out, handed on through flush whenever it has grown; the message
// for stderr (an error, or that nothing was found) into message.
Outcome report(const Request &request, const std::string &path, std::string &out,
               const std::function<void()> &flush, std::string &message)
{
    const std::vector<std::string_view> columns = columnsOf(request);
    const std::string caption = captionOf(request, path);
    std::string fileField;
    if (request.json && request.many)
        fileField = "\"file\": " + zarv::jsonString(path, zarv::isValidUtf8(path)) + ", ";

    // A single log writes nothing when nothing is found; one of many writes its object anyway.
    // Either writes nothing when the log cannot be read before its first row.
    std::size_t rows = 0;
    // Set once this log's output has begun. A failure before that leaves out empty, so only the
    // message is given; after it, the json object still has to be closed.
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
    // One row, reused for all: path, line number, then the report's own cells, the first two only
    // when asked for. With many files, --line-numbers and a report of three columns, columns has 4
    // entries, cells 5, fields starts at cells + 1 and values at cells + 2.
    std::vector<std::string_view> cells(columns.size() + (request.many ? 1 : 0));
    if (request.many)
        cells[0] = path;
    std::string_view *fields = cells.data() + (request.many ? 1 : 0);
    std::string_view *values = fields + (request.lineNumbers ? 1 : 0);  // the report's own cells
    // Holds the digits that fields[0] points to; the next row overwrites them, so emit appends
    // each row to out before it returns.
    LineCell lineCell;
    const auto emit = [&](std::int64_t line) {
        if (request.lineNumbers)
            fields[0] = lineCell.of(line);
        begin();
        // Json rows start at fields, as the path is already in fileField; csv rows need it in the
        // first cell.
        if (request.json)
            zarv::appendJsonRow(out, fields, columns.size(), rows);
        else
            appendCsv(request, out, cells.data(), cells.size());
        ++rows;
        if (out.size() >= FlushBytes)
            flush();
    };
    // Copies only views: the row's cells have to stay valid until emit has appended them. values
    // has room for the kind's own columns and no more.
    const zarv::RowSink reportRow = [&](const zarv::ReportRow &row) {
        std::copy(row.cells.begin(), row.cells.end(), values);
        emit(row.line);
    };

    // The report reads the text while it is indexed, from the bytes just read: the log is read once.
    zarv::LogLines lines;
    const std::string failure = failureOf([&] {
        const std::unique_ptr<zarv::ReportPass> pass = request.kind->newPass();
        // update is called on the text read so far and may already emit rows; finish runs only
        // when the load has come through.
        lines.loadFromFile(path, {}, [&](const zarv::LogLines &sofar) { pass->update(sofar, reportRow); });
        // Past the load without a throw: one log of many now gets its json object even if no row
        // ever comes. For csv this only sets begun, the header being written by ManyReports.
        if (request.many)
            begin();
        pass->finish(lines, reportRow);
    });
    if (!failure.empty() && !begun) {
        message = zarv::errorBoxText(failure);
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
        message = zarv::errorBoxText(failure);
        return Outcome::Failed;
    }
    if (rows > 0)
        return Outcome::Found;
    message = (request.many ? path + ": " : std::string()) + std::string(request.kind->nothingFound);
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
    // fflush tells of the last piece only; ferror still knows of an fwrite that failed earlier.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        writeMessage(zarv::errorBoxText(zarv::WriteError().what()));
        return ExitLoadFailed;
    }
    return status;
}

// The logs in parallel, one worker per core; each log's output waits in its slot until the
// ones before it are written, so stdout and stderr keep the order of the command line.
class ManyReports {
public:
    // files is kept by reference and must outlive run. slots_ gets its full size here and is never
    // resized, so the references that workers take into it stay valid.
    ManyReports(const Request &request, const std::vector<std::string> &files)
        : request_(request), files_(files), slots_(files.size()) {}

    int run()
    {
        // hardware_concurrency may answer 0, which would start no worker and leave run waiting
        // forever; 8 cores and 3 files give 3 workers.
        const std::size_t workers =
            std::max<std::size_t>(1, std::min<std::size_t>(std::thread::hardware_concurrency(), files_.size()));
        std::vector<std::thread> threads;
        // Started before the header goes out: workers only fill slots, and this thread alone
        // writes to stdout.
        for (std::size_t w = 0; w < workers; ++w)
            threads.emplace_back([this] { work(); });

        if (request_.json) {
            writeOut("[");
        } else {
            std::vector<std::string_view> header{"File"};
            const std::vector<std::string_view> columns = columnsOf(request_);
            header.insert(header.end(), columns.begin(), columns.end());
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
                    // done is read under the same lock as the chunks are taken. A worker sets it
                    // after its last flush, so when it is true no chunk can follow this batch.
                    changed_.wait(lock, [&] { return !slot.chunks.empty() || slot.done; });
                    // Taking the whole queue lets the writing happen without the lock, so a slow
                    // reader of stdout does not keep the workers from the mutex.
                    chunks.swap(slot.chunks);
                    slot.buffered = 0;
                    done = slot.done;
                }
                changed_.notify_all();
                for (const std::string &chunk : chunks) {
                    // The comma belongs before the first bytes of every object but the first. With
                    // the second of three logs unreadable, slot 1 has no chunks and anyObject
                    // stays true from slot 0, so slot 2 writes it and the array reads [A, C].
                    if (first && !chunk.empty() && request_.json && anyObject)
                        writeOut(", ");
                    first = first && chunk.empty();
                    writeOut(chunk);
                }
                if (done)
                    break;
            }
            anyObject |= !first;
            // Flushed before the message, so that on a shared terminal it comes after the log's
            // rows.
            std::fflush(stdout);
            // Read without the lock: the worker filled in message and outcome before done was seen
            // true and does not touch the slot again.
            if (!slot.message.empty())
                writeMessage(slot.message);
            found |= slot.outcome == Outcome::Found;
            failed |= slot.outcome == Outcome::Failed;
            {
                // From here the next slot's worker may pass the limit in flush. head_ changes
                // under the mutex, or a worker about to wait could miss it.
                std::lock_guard lock(mutex_);
                head_ = i + 1;
            }
            changed_.notify_all();
        }
        if (request_.json)
            writeOut("]\n");
        // All slots are done, so each worker finds no further file and returns. A std::thread
        // destroyed while joinable would end the program.
        for (std::thread &t : threads)
            t.join();
        return finished(failed ? ExitLoadFailed : found ? 0 : ExitNothingFound);
    }

private:
    // Output of a log not yet at the head waits in memory up to this much, then its worker waits.
    static constexpr std::size_t WaitingBytes = std::size_t(128) << 20;

    // Shared between one worker and run, under mutex_ until done is set.
    struct Slot {
        std::deque<std::string> chunks;
        // Bytes handed over since run last emptied chunks.
        std::size_t buffered = 0;
        bool done = false;
        Outcome outcome = Outcome::Nothing;
        std::string message;
    };

    void work()
    {
        for (;;) {
            // Each index is given out once, in ascending order; the logs before a worker's own
            // have therefore all been taken up already.
            const std::size_t i = next_.fetch_add(1);
            if (i >= files_.size())
                return;
            Slot &slot = slots_[i];
            std::string out, message;
            const auto flush = [&] {
                if (out.empty())
                    return;
                std::unique_lock lock(mutex_);
                // The head's worker never waits here, and its log was taken up before any later
                // one, so the workers held back are sure to get their turn. The limit is tested
                // before adding, so a slot can exceed it by one piece.
                changed_.wait(lock, [&] { return head_ == i || slot.buffered < WaitingBytes; });
                // The size is taken before the move, after which out's content is unspecified;
                // clear makes it an empty string that report can go on filling.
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
    // The next file to take up; it runs past files_.size() by one for each worker that finds none
    // left.
    std::atomic<std::size_t> next_{0};
    std::mutex mutex_;
    // Serves both directions: run waits on it for output, workers for room. Hence notify_all, as a
    // single wake-up could reach a thread whose condition still fails.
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
    if (!message.empty())
        writeMessage(message);
    return finished(outcome == Outcome::Found ? 0 : outcome == Outcome::Nothing ? ExitNothingFound : ExitLoadFailed);
}


} // namespace
} // namespace cli

// The first argument that is no option names the report and the rest are files; options may stand
// anywhere among them. The checks that need the whole command line come after the loop, before any
// log is opened, and then one of four ways is taken: follow, timeline, one log or many.
int main(int argc, char **argv)
{
    using namespace cli;
    std::string command, format = "csv";
    std::vector<std::string> files;
    std::string bucket;
    bool optionsDone = false, follow = false, lineNumbers = false;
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
        } else if (!optionsDone && arg == "--bucket") {
            if (++i >= argc)
                return badUsage("--bucket needs a length such as 5m, 1h or 1d");
            bucket = argv[i];
        } else if (!optionsDone && arg.rfind("--bucket=", 0) == 0) {
            bucket = arg.substr(9);
        } else if (!optionsDone && arg == "--follow") {
            follow = true;
        } else if (!optionsDone && arg == "--line-numbers") {
            lineNumbers = true;
        } else if (!optionsDone && arg.size() > 1 && arg[0] == '-') {
            // A lone - has size 1 and does not get here: it counts as a report or file name.
            return badUsage("unknown option " + arg);
        } else if (command.empty()) {
            command = arg;
        } else {
            files.push_back(arg);
        }
    }
    if (command.empty())
        return badUsage("no report named");
    const bool timeline = command == "timeline";
    // The timeline is no ReportKind; PlayersReport only keeps kind from being null.
    const zarv::ReportKind *kind = timeline ? &zarv::PlayersReport : zarv::reportKindNamed(command);
    if (!kind)
        return badUsage("unknown report " + command);
    // 0 lets timelineReport choose the length from the logs' span; bucketLength never returns it.
    std::int64_t bucketMs = 0;
    if (!bucket.empty()) {
        const std::optional<std::int64_t> length = bucketLength(bucket);
        if (!timeline)
            return badUsage("--bucket is for the timeline");
        if (!length)
            return badUsage("--bucket needs a length such as 5m, 1h or 1d, not " + bucket);
        bucketMs = *length;
    }
    if (timeline && (follow || lineNumbers))
        return badUsage("the timeline takes neither --follow nor --line-numbers");
    if (format != "csv" && format != "json")
        return badUsage("unknown format " + format);
    if (files.empty())
        return badUsage("no log file given");
    if (follow && files.size() > 1)
        return badUsage("--follow reads one log file");

    Request request;
    request.kind = kind;
    request.json = format == "json";
    // Decides the shape of the output: a single file gets no File column and no enclosing array.
    request.many = files.size() > 1;
    request.lineNumbers = lineNumbers;
    request.terminal = ::isatty(STDOUT_FILENO) == 1;
    request.utf8Terminal = request.terminal && localeIsUtf8();
    // Leaves before stdout gets its buffer: follow mode writes with ::write and not through stdio.
    if (follow)
        return followReport(request, files.front());
    if (timeline)
        return timelineReport(request, files, bucketMs);
    // Whole lines to a pipe at a time, not the C library's few KiB.
    static char buffer[1 << 16];
    // Static, since stdout goes on using the buffer when it is closed after main returns; setvbuf
    // has to come before any output to the stream.
    std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
    if (!request.many)
        return reportOne(request, files.front());
    return ManyReports(request, files).run();
}
