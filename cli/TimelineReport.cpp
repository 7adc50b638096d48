/*
 * Reads all the logs first and writes afterwards, since the bucket length may depend on the span
 * of them all. The first pass keeps a timeline or a failure text for each file; the second goes
 * through them in the same order, writing messages to stderr and rows to stdout. A log that failed
 * or has no time stamps gets a message and no rows, and the others are still reported. Output
 * gathers in one string that is written out once it reaches FlushBytes.
 */
#include "cli/TimelineReport.h"

#include "cli/Messages.h"

#include "analysis/ReportFormat.h"
#include "analysis/Timeline.h"
#include "text/LogLines.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace cli {

namespace {

const std::string_view Columns[] = {"Start", "Lines", "Players", "Cheat warnings"};

// "2024-05-18 20:05", the minute a bucket starts at, as the log writes its times.
std::string minuteText(zarv::LogTime t)
{
    int year = 0;
    unsigned month = 0;
    unsigned day = 0;
    zarv::civilFromDays(std::int32_t(t / zarv::MsPerDay), year, month, day);
    // Minutes since midnight: 1205 is printed as 20:05, from 1205 / 60 and 1205 % 60.
    const auto minutes = unsigned(t % zarv::MsPerDay / zarv::Timeline::MinuteMs);
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u %02u:%02u", year, month, day, minutes / 60, minutes % 60);
    return text;
}

struct Loaded {
    std::string path;
    zarv::Timeline timeline;
    std::string failure;
};

}  // namespace

std::optional<std::int64_t> bucketLength(std::string_view text)
{
    std::int64_t count = 0;
    // end must stand on the last character, the unit: "15m" stops at the m, while "5" and "5min"
    // are refused here, before *end is read. The cap at 10000 keeps the products below far inside
    // 64 bits.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
    if (error != std::errc() || count <= 0 || count > 10000 || end + 1 != text.data() + text.size())
        return std::nullopt;
    switch (*end) {
    case 'm':
        return count * zarv::Timeline::MinuteMs;
    case 'h':
        return count * 60 * zarv::Timeline::MinuteMs;
    case 'd':
        return count * zarv::MsPerDay;
    default:
        return std::nullopt;
    }
}

int timelineReport(const Request &request, const std::vector<std::string> &files, std::int64_t bucketMs)
{
    std::vector<Loaded> logs(files.size());
    // Reversed limits: first stays above last until a log with time stamps has been read, which
    // the choice of bucketMs below relies on.
    zarv::LogTime first = INT64_MAX;
    zarv::LogTime last = INT64_MIN;
    for (std::size_t i = 0; i < files.size(); ++i) {
        logs[i].path = files[i];
        logs[i].failure = failureOf([&] {
            // lines ends with the lambda, so only one log's text is held at a time while the
            // timelines stay.
            zarv::LogLines lines;
            lines.loadFromFile(files[i]);
            logs[i].timeline.extend(lines);
        });
        if (logs[i].failure.empty() && logs[i].timeline.timed()) {
            first = std::min(first, logs[i].timeline.firstTime());
            last = std::max(last, logs[i].timeline.lastTime());
        }
    }
    if (bucketMs <= 0)
        bucketMs = first <= last ? zarv::Timeline::bucketFor(last - first) : zarv::Timeline::MinuteMs;

    std::string out;
    std::vector<std::string_view> header;
    if (request.many)
        header.emplace_back("File");
    header.insert(header.end(), std::begin(Columns), std::end(Columns));
    // One log writes nothing when it has no timeline; many are written whole.
    if (request.json && request.many)
        out += "[";
    else if (!request.json && (request.many || (logs.size() == 1 && logs[0].timeline.timed())))
        zarv::appendCsvHeader(out, header.data(), header.size());
    bool failed = false;
    bool untimed = false;
    bool anyObject = false;
    for (const Loaded &log : logs) {
        if (!log.failure.empty()) {
            writeMessage(zarv::errorBoxText(log.failure));
            failed = true;
            continue;
        }
        if (!log.timeline.timed()) {
            writeMessage(log.path + ": the log has no time stamps, so it has no timeline");
            untimed = true;
            continue;
        }
        // Not captionOf: that would put the prefix of request.kind, which main sets to
        // PlayersReport for a timeline.
        const std::string caption = "Timeline - " + bareName(log.path);
        if (request.json) {
            std::string fileField;
            if (request.many) {
                fileField = "\"file\": " + zarv::jsonString(log.path, zarv::isValidUtf8(log.path)) + ", ";
                // The comma goes before an object, not after one, as the logs still to come may
                // all be skipped.
                out += anyObject ? ", " : "";
            }
            zarv::appendJsonBegin(out, caption, std::data(Columns), std::size(Columns), fileField);
            anyObject = true;
        }
        std::size_t index = 0;
        for (const zarv::TimelineBucket &bucket : log.timeline.buckets(bucketMs)) {
            const std::string start = minuteText(bucket.start);
            const std::string lines = std::to_string(bucket.counts.lines);
            const std::string players = std::to_string(bucket.counts.players);
            const std::string cheats = std::to_string(bucket.counts.cheats);
            // The path is always in front; own starts one cell later, for json and for a single
            // log, whose rows have no File column.
            const std::string_view cells[] = {log.path, start, lines, players, cheats};
            const std::string_view *own = cells + 1;
            if (request.json)
                zarv::appendJsonRow(out, own, std::size(Columns), index++);
            else
                appendCsv(request, out, request.many ? cells : own, std::size(Columns) + (request.many ? 1 : 0));
            if (out.size() >= FlushBytes) {
                std::fwrite(out.data(), 1, out.size(), stdout);
                out.clear();
            }
        }
        if (request.json) {
            if (request.many)
                zarv::appendJsonClose(out);
            else
                zarv::appendJsonEnd(out);
        }
    }
    if (request.json && request.many)
        out += "]\n";
    std::fwrite(out.data(), 1, out.size(), stdout);
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        writeMessage(zarv::errorBoxText(zarv::WriteError().what()));
        return ExitLoadFailed;
    }
    // An unreadable log outranks one without time stamps, and either decides the status even when
    // other logs were reported.
    return failed ? ExitLoadFailed : untimed ? ExitNothingFound : 0;
}

}  // namespace cli
