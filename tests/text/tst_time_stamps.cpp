// Time stamps of lines: the forms, the date carried and the midnight roll-over on tables of
// lines, and the sparse index against reading every line.

#include "text/LogLines.h"
#include "text/TimeStamps.h"

#include <QTemporaryDir>
#include <QtTest>

#include <fstream>

using namespace zarv;

namespace {

// "2024-05-18 19:59:58.250", or "19:59:58" without a date; "-" for no time.
QString shown(std::int32_t day, std::int32_t ms)
{
    QString text;
    // Day and time are left out independently, so a stamp with only a date and one with only a
    // clock time both have a form of their own.
    if (day != LineStamp::NoDay) {
        int y = 0;
        unsigned m = 0, d = 0;
        civilFromDays(day, y, m, d);
        text = QString::asprintf("%04d-%02u-%02u", y, m, d);
    }
    if (ms >= 0) {
        if (!text.isEmpty())
            text += u' ';
        // For 72001250 ms this gives 20 hours, 1200 % 60 = 0 minutes and 72001 % 60 = 1 second,
        // and the rest below adds .250.
        text += QString::asprintf("%02d:%02d:%02d", ms / 3600000, ms / 60000 % 60, ms / 1000 % 60);
        // Whole seconds show no fraction, so the expected strings in the tables must leave it out
        // too.
        if (ms % 1000)
            text += QString::asprintf(".%03d", ms % 1000);
    }
    return text.isEmpty() ? QStringLiteral("-") : text;
}

QString shown(const std::optional<LogTime> &t)
{
    // A LogTime is milliseconds counted from day 0, 1970-01-01, so division gives the day and the
    // remainder the time within it. A log without dates therefore shows 1970-01-01 for its first
    // day.
    return t ? shown(std::int32_t(*t / MsPerDay), std::int32_t(*t % MsPerDay)) : QStringLiteral("-");
}

}  // namespace

// Checks time stamps in three layers: lineStamp reads one line alone, TimeTracker carries day and
// time from line to line, and TimeIndex answers the same questions for a loaded log. The tracker,
// checked on small tables first, then serves as the reference for the index. Expected and found
// times are mostly compared as text through shown, so a failure prints a readable time. Each test
// builds its own tracker, index and temporary files.
class TestTimeStamps : public QObject {
    Q_OBJECT

private slots:
    void formsOfALine_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("stamp");
        QTest::newRow("clock") << QByteArray("20:00:01 Alpha says hello") << "20:00:01";
        QTest::newRow("milliseconds") << QByteArray("20:00:01.250 x") << "20:00:01.250";
        // The digits are a decimal fraction, not a count of milliseconds: ",5" is half a second,
        // 500 ms.
        QTest::newRow("comma, one digit") << QByteArray("20:00:01,5 x") << "20:00:01.500";
        QTest::newRow("bracketed") << QByteArray("[07:05:09] x") << "07:05:09";
        QTest::newRow("date and time") << QByteArray("2024-05-18 23:59:59 x") << "2024-05-18 23:59:59";
        // The zone is passed over and not applied: 01:02:03 stays as written despite the +02:00.
        // The day also exists only in a leap year.
        QTest::newRow("ISO with zone") << QByteArray("2024-02-29T01:02:03.004+02:00 x") << "2024-02-29 01:02:03.004";
        QTest::newRow("ISO, Z") << QByteArray("[2024-05-18T10:00:00Z] x") << "2024-05-18 10:00:00";
        QTest::newRow("cheat block field") << QByteArray("TimeStamp: 21:05:00") << "21:05:00";
        QTest::newRow("opening line") << QByteArray("ZARV server log opened 2024-05-18 19:59:58")
                                      << "2024-05-18 19:59:58";
        // A date is found inside a line, unlike a bare clock time, which the rows below reject
        // there. The stamp then has a day but no time.
        QTest::newRow("date alone inside") << QByteArray("rotated on 2024-05-19, see") << "2024-05-19";
        QTest::newRow("end of line") << QByteArray("12:00:00") << "12:00:00";
        QTest::newRow("with its break") << QByteArray("12:00:00\r\n") << "12:00:00";
        // What looks like a stamp but is none.
        QTest::newRow("player name") << QByteArray("[Alpha] Spawning ZARV 1.4 client") << "-";
        QTest::newRow("time later in the line") << QByteArray("Alpha joined @ 12:00:01") << "-";
        QTest::newRow("hour 24") << QByteArray("24:00:00 x") << "-";
        QTest::newRow("minute 60") << QByteArray("12:60:00 x") << "-";
        // A third digit after the seconds spoils the whole stamp; it is not cut to 12:00:00.
        QTest::newRow("digits run on") << QByteArray("12:00:001 x") << "-";
        QTest::newRow("short") << QByteArray("12:00:0") << "-";
        QTest::newRow("a version") << QByteArray("1.4.2 started") << "-";
        // 2023 has no 29 February, and the valid time behind the bad date is not taken on its own
        // either.
        QTest::newRow("no such day") << QByteArray("2023-02-29 10:00:00 x") << "-";
        // The digits 2024-05-18 would pass as a date, but the 1 directly before them makes them
        // part of a longer number.
        QTest::newRow("number before the date") << QByteArray("id 12024-05-18 x") << "-";
        QTest::newRow("empty") << QByteArray() << "-";
    }
    void formsOfALine()
    {
        QFETCH(QByteArray, line);
        QFETCH(QString, stamp);
        const auto found = lineStamp(std::string_view(line.constData(), std::size_t(line.size())));
        QCOMPARE(found ? shown(found->day, found->ms) : QStringLiteral("-"), stamp);
    }

    // Each line's time: the date carried, the roll-over, a line without a stamp.
    void timesOfLines_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QStringList>("times");
        // A line without a stamp repeats the time before it, and a bare clock time takes the day
        // last reached.
        QTest::newRow("date carried to times")
            << QStringList{"log opened 2024-05-18 19:59:58", "[A] Spawning", "20:00:01 x"}
            << QStringList{"2024-05-18 19:59:58", "2024-05-18 19:59:58", "2024-05-18 20:00:01"};
        // A step back of more than 12 hours means a new day: 23:59:00 to 00:00:30 goes back
        // 23:58:30, so the 19th begins. 23:00:00 to 01:00:00 goes back 22 hours and begins the
        // 20th.
        QTest::newRow("midnight") << QStringList{"2024-05-18 23:59:00 x", "00:00:30 x", "23:00:00 x", "01:00:00 x"}
                                  << QStringList{"2024-05-18 23:59:00", "2024-05-19 00:00:30", "2024-05-19 23:00:00",
                                                 "2024-05-20 01:00:00"};
        // 12:00:00 to 01:00:00 goes back only 11 hours, which counts as lines out of order, not as
        // midnight.
        QTest::newRow("a step back within 12 hours stays on its day")
            << QStringList{"2024-05-18 12:00:00 x", "01:00:00 x", "00:59:59 x"}
            << QStringList{"2024-05-18 12:00:00", "2024-05-18 01:00:00", "2024-05-18 00:59:59"};
        QTest::newRow("no date anywhere counts days from the first")
            << QStringList{"x", "22:00:00 x", "02:00:00 x"}
            << QStringList{"-", "1970-01-01 22:00:00", "1970-01-02 02:00:00"};
        QTest::newRow("a new dated line wins")
            << QStringList{"23:00:00 x", "2024-06-01 08:00:00 x", "09:00:00 x"}
            << QStringList{"1970-01-01 23:00:00", "2024-06-01 08:00:00", "2024-06-01 09:00:00"};
        // The date line moves the clock to 00:00:00 of the 19th, so 00:10:00 is a step forward.
        // Measured from 23:50:00 it would be a roll-over and could add a second day.
        QTest::newRow("a date alone starts its day")
            << QStringList{"2024-05-18 23:50:00 x", "rotated 2024-05-19", "00:10:00 x"}
            << QStringList{"2024-05-18 23:50:00", "2024-05-19 00:00:00", "2024-05-19 00:10:00"};
    }
    void timesOfLines()
    {
        QFETCH(QStringList, lines);
        QFETCH(QStringList, times);
        // One tracker takes the lines in order, since each result depends on the day and time left
        // by the lines before.
        TimeTracker tracker;
        QStringList got;
        for (const QString &line : lines) {
            // The bytes need a name of their own, as the view passed to feed does not keep them
            // alive.
            const QByteArray bytes = line.toLatin1();
            tracker.feed(std::string_view(bytes.constData(), std::size_t(bytes.size())));
            // Before the first stamp there is no time to ask for, so timed() is checked first.
            got << (tracker.timed() ? shown(tracker.time()) : QStringLiteral("-"));
        }
        QCOMPARE(got, times);
    }

    // Over several days and many index points, with every kind of break: each line's time and
    // the line a time leads to equal what reading every line gives.
    void indexEqualsReadingEveryLine()
    {
        QTemporaryDir dir;
        const std::string path = dir.filePath(QStringLiteral("days.log")).toStdString();
        {
            // The inner block closes the stream at its end, so the whole log is on disk before it
            // is loaded.
            std::ofstream out(path, std::ios::binary);
            // This line precedes any stamp, so the first timed line is 1 and the index must also
            // handle a line with no time.
            out << "[A] Spawning before any time\r\n";
            out << "server log opened 2024-05-18 20:00:00\r\n";
            const char *const breaks[] = {"\n", "\r\n", "\r"};
            // The fixed seed and the wrapping 32-bit arithmetic give the same log on each run, so
            // a failure can be repeated.
            std::uint32_t seed = 3;
            // The clock starts at 20:00:00, in step with the opening line above, so the first step
            // is a move forward from it.
            int ms = 20 * 3600 * 1000;
            for (int i = 0; i < 30000; ++i) {
                seed = seed * 1103515245u + 12345u;
                // About one line in five has no stamp and must take over the time before it; the
                // clock stands still for it.
                if (seed % 5 == 0) {
                    out << "Playername: nobody" << breaks[i % 3];
                    continue;
                }
                // The largest step is 4095 * 5000 ms, 5:41:15. Past midnight the clock thus falls
                // back by more than 18 hours, well over the 12 that mark a new day. Steps of 12
                // hours or more could lose days.
                ms = (ms + int(seed >> 20) * 5000) % int(MsPerDay);  // up to ~6 hours on
                const QByteArray t = shown(LineStamp::NoDay, ms).toLatin1();
                // Brackets alternate with i % 2 and breaks with i % 3, so both forms meet each
                // kind of break. No line starts with a LF, so a lone CR is never read as half of a
                // CR LF.
                out << (i % 2 ? "[" : "") << t.constData() << (i % 2 ? "]" : "") << " line " << i << breaks[i % 3];
            }
        }
        LogLines lines;
        lines.loadFromFile(path);
        TimeIndex index;
        QVERIFY(index.extend(lines));
        QCOMPARE(index.linesRead(), lines.count());
        // With several points, lookups have to start from the middle of the log as well as from
        // its beginning.
        QVERIFY(index.pointCount() > 5);

        // The expected time of each line, empty before the first stamp, comes from a single
        // tracker that reads the log from its start without the index.
        std::vector<std::optional<LogTime>> reference;
        TimeTracker tracker;
        for (std::int64_t i = 0; i < lines.count(); ++i) {
            tracker.feed(lines.line(i));
            reference.push_back(tracker.timed() ? std::optional<LogTime>(tracker.time()) : std::nullopt);
        }
        QCOMPARE(index.firstTimedLine(), 1);
        QCOMPARE(index.firstTime(), *reference[1]);
        QCOMPARE(index.lastTime(), *reference.back());
        QVERIFY(index.days().size() > 100);
        // A step of 997 samples the log at changing distances from the index points without
        // looking up all 30002 lines.
        for (std::int64_t i = 0; i < lines.count(); i += 997)
            QCOMPARE(shown(index.timeOf(lines, i)), shown(reference[std::size_t(i)]));
        // The times run from 1 ms before the first to 1 ms after the last, so both ends are tried.
        // The step is a fortieth of what remains, so the times crowd towards the end; the + 1
        // keeps the loop moving once that fraction is zero.
        for (LogTime t = index.firstTime() - 1; t <= index.lastTime() + 1; t += (index.lastTime() - t) / 40 + 1) {
            // The line count stands for no line at or after t, as for the last t tried.
            std::int64_t expected = lines.count();
            // Lines without a stamp count with their carried time. Of several lines at the same
            // time the first is expected.
            for (std::int64_t i = 0; i < lines.count(); ++i)
                if (reference[std::size_t(i)] && *reference[std::size_t(i)] >= t) {
                    expected = i;
                    break;
                }
            QCOMPARE(index.lineAtOrAfter(lines, t), expected);
        }
    }

    // A followed log: the index goes on from where it ended, with the day it had reached.
    void extendsAsTheTextGrows()
    {
        QTemporaryDir dir;
        const std::string path = dir.filePath(QStringLiteral("grow.log")).toStdString();
        // The unnamed stream is closed at the end of the statement, so the text is written before
        // the load below.
        std::ofstream(path, std::ios::binary) << "2024-05-18 23:00:00 a\r\n23:59:59 b\r\n";
        LogLines lines;
        lines.loadFromFile(path);
        TimeIndex index;
        QVERIFY(index.extend(lines));
        std::ofstream(path, std::ios::binary | std::ios::app) << "00:00:01 c\r\n";
        // The text must grow before the index, which reads its new lines from it.
        lines.extend();
        QVERIFY(index.extend(lines));
        // The count covers the two lines read before as well as the new one.
        QCOMPARE(index.linesRead(), 3);
        // The new line has no date. Only the kept day and the kept 23:59:59 let 00:00:01 become
        // the 19th.
        QCOMPARE(shown(index.lastTime()), QStringLiteral("2024-05-19 00:00:01"));
        QCOMPARE(index.days().size(), std::size_t(2));
    }

    void aLogWithoutTimes()
    {
        QTemporaryDir dir;
        const std::string path = dir.filePath(QStringLiteral("none.log")).toStdString();
        // The second line holds a clock time, but not at its start, so the log has no stamp at
        // all.
        std::ofstream(path, std::ios::binary) << "[A] Spawning ZARV\r\nA joined @ 12:00:01\r\n";
        LogLines lines;
        lines.loadFromFile(path);
        TimeIndex index;
        // Finding no times is not a failure: extend still returns true, and timed() tells the
        // difference.
        QVERIFY(index.extend(lines));
        QVERIFY(!index.timed());
        // Without times no line can be at or after any moment, so even 0 leads to the line count.
        QCOMPARE(index.lineAtOrAfter(lines, 0), lines.count());
        QVERIFY(!index.timeOf(lines, 1));
    }
};

QTEST_MAIN(TestTimeStamps)
#include "tst_time_stamps.moc"
