// The timeline's counts against a line-by-line reference, whole and on a growing log.

#include "analysis/Timeline.h"
#include "text/LogLines.h"

#include <QTemporaryDir>
#include <QtTest>

#include <fstream>
#include <map>

using namespace zarv;

namespace {

// About two days of a server: times every few seconds to minutes, lines without a stamp,
// spawn lines and cheat warning blocks, a long line now and then.
std::string serverLog(int lines)
{
    // The spawn line comes before any time, so the untimed count has something to count. The date
    // is written just once; later stamps carry only a clock.
    std::string text = "[Early] Spawning ZARV before any time\r\nserver log opened 2024-05-18 22:00:00\r\n";
    std::uint32_t seed = 11;
    int ms = 22 * 3600 * 1000;
    for (int i = 0; i < lines; ++i) {
        // The unsigned arithmetic wraps by definition, so the same log comes out on every run. The
        // top ten bits give 0 to 1023, which makes a step of at most 1023 * 97 = 99231 ms. The
        // remainder takes the clock past midnight, which the log shows only as a time that jumps
        // back.
        seed = seed * 1103515245u + 12345u;
        ms = (ms + int(seed >> 22) * 97) % int(MsPerDay);
        char clock[16];
        std::snprintf(clock, sizeof clock, "%02d:%02d:%02d", ms / 3600000, ms / 60000 % 60, ms / 1000 % 60);
        // A long line appears only where i % 4000 is 7; a remainder of 2 from the seed is turned
        // into an ordinary chat line. 20000 entries thus hold five long lines, at 7, 4007, 8007,
        // 12007 and 16007.
        switch (i % 4000 == 7 ? 2 : seed % 7 == 2 ? 3 : seed % 7) {
        case 0:
            // Ends in a bare line feed while the other cases use CR LF, so the log mixes both
            // kinds of line end.
            text += "[P" + std::to_string(i) + "] Spawning ZARV 1.4 client\n";
            break;
        case 1:
            text += std::string(clock) + " !! CLIENT CHEAT WARNING !!\r\nPlayername: X\r\nTimeStamp: " + clock + "\r\n";
            break;
        case 2:
            // The marker stands behind 700000 filler characters, so whether it counts depends on
            // where the line is cut. Both sides of the comparison must agree on that.
            text += std::string(clock) + " " + std::string(700000, 'w') + " Spawning ZARV late in a long line\r\n";
            break;
        default:
            text += std::string(clock) + " chat " + std::to_string(i) + "\r\n";
        }
    }
    return text;
}

std::map<LogTime, TimelineCounts> reference(const LogLines &lines, std::int64_t bucketMs, std::int64_t &untimed)
{
    std::map<LogTime, TimelineCounts> sums;
    TimeTracker tracker;
    untimed = 0;
    for (std::int64_t i = 0; i < lines.count(); ++i) {
        const std::string line = lines.line(i);  // the first LineCut bytes, as the reports see them
        tracker.feed(line);
        if (!tracker.timed()) {
            ++untimed;
            continue;
        }
        // Integer division rounds down to the start of the bucket: with one-hour buckets, 10:30
        // becomes 10:00.
        TimelineCounts &c = sums[tracker.time() / bucketMs * bucketMs];
        // A newly created entry has a negative first line, so only the first line to reach a
        // bucket sets it.
        if (c.firstLine < 0)
            c.firstLine = i;
        ++c.lines;
        // Adds at most one per line, even if the marker occurs in it more than once.
        c.players += line.find("Spawning ZARV") != std::string::npos;
        c.cheats += line.find("CLIENT CHEAT WARNING") != std::string::npos;
    }
    return sums;
}

}  // namespace

// Checks the bucket counts of Timeline in four ways: against the slow reference over several
// bucket sizes, for a log read in two steps against the same log read at once, for the bucket size
// chosen from a time span, and for a limited range. Lines are loaded into LogLines first and then
// fed to the timeline with extend().
class TestTimeline : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;

    std::string write(const char *name, const std::string &text)
    {
        std::string path = dir_.filePath(QString::fromLatin1(name)).toStdString();
        // Binary mode keeps the mixed line ends as they are. The temporary stream closes at the
        // end of the statement, so the file is complete when the caller loads it.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

private slots:
    void countsEqualReadingEveryLine_data()
    {
        QTest::addColumn<qint64>("bucketMs");
        QTest::newRow("1 min") << qint64(Timeline::MinuteMs);
        QTest::newRow("15 min") << qint64(15 * Timeline::MinuteMs);
        QTest::newRow("1 h") << qint64(60 * Timeline::MinuteMs);
        QTest::newRow("1 day") << qint64(MsPerDay);
    }
    void countsEqualReadingEveryLine()
    {
        QFETCH(qint64, bucketMs);
        LogLines lines;
        lines.loadFromFile(write("server.log", serverLog(20000)));
        Timeline timeline;
        QVERIFY(timeline.extend(lines));
        std::int64_t untimed = 0;
        const auto expected = reference(lines, bucketMs, untimed);
        QCOMPARE(timeline.untimedLines(), untimed);
        const std::vector<TimelineBucket> buckets = timeline.buckets(bucketMs);
        QVERIFY(!buckets.empty());
        std::int64_t total = 0;
        for (const TimelineBucket &b : buckets) {
            const auto it = expected.find(b.start);
            // A bucket the reference knows nothing about must have default counts, so gaps in the
            // log may appear as empty buckets.
            const TimelineCounts want = it == expected.end() ? TimelineCounts() : it->second;
            QVERIFY2(b.counts == want, qPrintable(QString::number(b.start)));
            total += b.counts.lines;
        }
        // The loop only visits buckets that were returned, so a missing one would go unnoticed
        // there. The sum catches it, because every line must be in a bucket or untimed.
        QCOMPARE(total + untimed, lines.count());
        QCOMPARE(buckets.front().start, expected.begin()->first);
        QCOMPARE(buckets.back().start, expected.rbegin()->first);
    }

    // A followed log read in steps counts as the whole log read at once.
    void aGrowingLogCountsAsAWholeOne()
    {
        const std::string text = serverLog(3000);
        // Cuts just behind a line end, so the first part holds whole lines only. The long line at
        // entry 7 makes up more than half of this text, so the cut falls directly behind it and
        // most entries arrive in the second step.
        const std::size_t cut = text.find("\r\n", text.size() / 2) + 2;
        const std::string path = write("grow.log", text.substr(0, cut));
        LogLines lines;
        lines.loadFromFile(path);
        Timeline growing;
        QVERIFY(growing.extend(lines));
        std::ofstream(path, std::ios::binary | std::ios::app) << text.substr(cut);
        // The lines must take in the appended text first; the timeline reads the log only through
        // them.
        lines.extend();
        QVERIFY(growing.extend(lines));
        LogLines whole;
        whole.loadFromFile(write("whole.log", text));
        Timeline once;
        QVERIFY(once.extend(whole));
        const auto a = growing.buckets(5 * Timeline::MinuteMs);
        const auto b = once.buckets(5 * Timeline::MinuteMs);
        // Equal sizes are checked first, which keeps the index below valid for both lists.
        QCOMPARE(a.size(), b.size());
        for (std::size_t i = 0; i < a.size(); ++i)
            QVERIFY(a[i].start == b[i].start && a[i].counts == b[i].counts);
    }

    void theBucketFollowsTheSpan_data()
    {
        QTest::addColumn<qint64>("span");
        QTest::addColumn<qint64>("bucket");
        // A 64-bit value, because ten years are 315360000000 ms, far beyond 32 bits. The expected
        // sizes keep the bucket number moderate, such as 288 for a day and 168 for a week, until a
        // day is reached, which ten years still use.
        const qint64 minute = Timeline::MinuteMs;
        QTest::newRow("an hour") << minute * 60 << minute;
        QTest::newRow("a day") << minute * 60 * 24 << 5 * minute;
        QTest::newRow("two days") << 2 * minute * 60 * 24 << 15 * minute;
        QTest::newRow("a week") << 7 * minute * 60 * 24 << 60 * minute;
        const qint64 day = MsPerDay;
        QTest::newRow("a year") << 365 * day << day;
        QTest::newRow("ten years") << 3650 * day << day;
    }
    void theBucketFollowsTheSpan()
    {
        QFETCH(qint64, span);
        QFETCH(qint64, bucket);
        QCOMPARE(qint64(Timeline::bucketFor(span)), bucket);
    }

    void aRangeLimitsTheBuckets()
    {
        LogLines lines;
        lines.loadFromFile(write("range.log", "2024-05-18 10:00:00 a\r\n10:30:00 b\r\n11:10:00 c\r\n12:00:00 d\r\n"));
        Timeline timeline;
        QVERIFY(timeline.extend(lines));
        // Only the first line carries the date, so the later clocks must be placed on this same
        // day. The cast comes before the multiplication to keep it in the wider type.
        const LogTime day = LogTime(daysFromCivil(2024, 5, 18)) * MsPerDay;
        const auto all = timeline.buckets(60 * Timeline::MinuteMs);
        QCOMPARE(all.size(), std::size_t(3));
        // The range starts inside the 10:00 bucket, which is still returned but counts only the
        // line at 10:30. The start is included and the end is not.
        const auto some = timeline.buckets(60 * Timeline::MinuteMs, day + LogTime(10) * 3600000 + 1800000,
                                           day + LogTime(12) * 3600000);
        QCOMPARE(some.size(), std::size_t(2));
        QCOMPARE(some[0].counts.lines, 1);  // 10:30
        QCOMPARE(some[0].counts.firstLine, 1);
        QCOMPARE(some[1].counts.lines, 1);  // 11:10; 12:00 is past the end
    }
};

QTEST_MAIN(TestTimeline)
#include "tst_timeline.moc"
