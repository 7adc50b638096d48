// zarv-report as a script sees it: output, messages and exit codes of the built program.
#include "tests/support/TableFormats.h"

#include "analysis/CheaterReport.h"
#include "analysis/PlayerReport.h"
#include "analysis/ReportFormat.h"
#include "text/LogLines.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

namespace {

// What one finished run left behind. An exitCode of -1 marks a run that hung or crashed, and no
// test expects that value.
struct Run {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Runs the built program to its end with both outputs captured apart. After 60 seconds without an
// end, or after a crash, the caller gets the untouched Run with -1 and empty outputs, so its first
// comparison of the exit code fails; the QProcess destructor kills a program that still runs.
Run runReport(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral(ZARV_REPORT), arguments);
    Run run;
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.exitCode = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

// Every line gets its CR LF, the last one too, so no log built here ends in a half line. An empty
// list gives an empty log.
QByteArray crlf(const QList<QByteArray> &lines)
{
    QByteArray text;
    for (const QByteArray &line : lines)
        text += line + "\r\n";
    return text;
}

// Three players with three outcomes. Alpha has a later line with an @, and the report keeps 19
// characters from there: "@ 12:00:01 from slo". Bo has none, as the line that looks close belongs
// to Bob. Cy's later line holds no @. Both therefore come out with an empty connect text and
// "---".
const QList<QByteArray> ServerLog = {"Server log opened", "[Alpha] Spawning ZARV now",
                                     "[Bo] Spawning ZARV now", "Alpha says hello",
                                     "Alpha joined @ 12:00:01 from slot 4", "Bob joined @ 12:00:09",
                                     "[Cy] Spawning ZARV now", "Cy left the game"};
// One whole warning block and one that the end of the log cuts off after its Ping line, so Echo's
// last five cells are empty. "Ping:112" lacks the blank after the colon and is reported as 12: a
// value starts two places after the colon, at index 4 + 2 = 6.
const QList<QByteArray> MatchLog = {"Server log opened", "Match 1 started", "!! CLIENT CHEAT WARNING !!",
                                    "Details follow", "Playername: Delta", "IP: 192.0.2.10", "Ping: 48",
                                    "Packetloss: 0", "Type: 7", "Message: value out of range",
                                    "TimeStamp: 12:30:45", "Action: kicked", "Match 1 ended",
                                    "!! CLIENT CHEAT WARNING !!", "Details follow", "Playername: Echo",
                                    "IP: 192.0.2.11", "Ping:112"};

// Widens each byte to a 16-bit unit with the low byte first, so 'A' becomes 41 00. There is no
// byte order mark, so the report has to recognise the width from the text itself. This is only
// right for characters whose code fits in one byte.
QByteArray utf16(const QByteArray &bytes)
{
    QByteArray wide;
    for (char c : bytes) {
        wide += c;
        wide += '\0';
    }
    return wide;
}


// One change a writer makes to a followed log, and the lines the report then adds.
struct FollowStep {
    // Truncate: cut in place and written anew; Delete: gone, until a Recreate writes it anew.
    enum Kind { Append, Truncate, Recreate, Delete } kind = Append;
    // Appended to the log for Append, the whole new content for Truncate and Recreate, and not
    // used for Delete.
    QByteArray bytes;
    QByteArrayList rows;  // cells joined by ","
};

// A warning block of eight cells, with its Action line cut after cut bytes (all of it by default).
QByteArray warning(const QByteArrayList &cells, int cut = -1)
{
    // These names differ from the report's column titles, for instance "Loss" against
    // "Packetloss". Cells are expected to be taken by their position in the block, so the order
    // here matters and the wording does not.
    static const char *const labels[] = {"Name", "IP", "Ping", "Loss", "Type", "Message", "Time", "Action"};
    QByteArray text = "CLIENT CHEAT WARNING\r\n-\r\n";
    for (int k = 0; k < 8; ++k) {
        const QByteArray line = labels[k] + QByteArray(": ") + cells[k] + "\r\n";
        // The cut counts bytes of the whole Action line, its label included. With "Action:
        // kicked", a cut of 10 leaves "Action: ki" and a cut of 3 leaves "Act"; the line break is
        // lost in both cases, so the line is still open for a later append.
        text += k == 7 && cut >= 0 ? line.left(cut) : line;
    }
    return text;
}

// A warning whose cells are fixed except for the name, so an uncut block for P gives the row
// P,1,2,3,4,5,6,kicked in the tests below.
QByteArray block(const QByteArray &name, int cut = -1)
{
    return warning({name, "1", "2", "3", "4", "5", "6", "kicked"}, cut);
}

const QByteArray CheaterHeader = "Playername,IP,Ping,Packetloss,Type,Message,TimeStamp,Action\n";

// Bytes a process has read so far (it reads a sparse file as fast as it can).
qint64 bytesRead(qint64 pid)
{
    // The rchar counter in this file covers what the process got from read calls, whether or not a
    // disk was touched. It therefore grows for the holes of a sparse file as well. The result is
    // -1 if the process is gone or its counters cannot be read.
    QFile io(QStringLiteral("/proc/%1/io").arg(pid));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : io.readAll().split('\n'))
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    return -1;
}

// zarv-report with a terminal as its stdout, or as its stderr (raw, so that the bytes arrive as
// written) in the locale given. Until it ends, or, when until is given, until its output ends so
// (then stopped).
QByteArray runOnTerminal(const QStringList &arguments, const QString &locale, const QByteArray &until = {},
                         int terminalFd = STDOUT_FILENO)
{
    // The parent keeps the master end and reads from it what the program writes to the slave end.
    // The output stream that is not put on the terminal stays with QProcess and is not returned.
    int master = -1, slave = -1;
    termios raw {};
    ::cfmakeraw(&raw);
    // The text goes back as if it were output, so the caller's comparison fails and shows the
    // reason.
    if (::openpty(&master, &slave, nullptr, &raw, nullptr) != 0)
        return "no terminal";
    ::fcntl(master, F_SETFD, FD_CLOEXEC);
    ::fcntl(slave, F_SETFD, FD_CLOEXEC);
    ::fcntl(master, F_SETFL, O_NONBLOCK);
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // LC_ALL overrides LANG and the other LC_ variables, so the result does not depend on the
    // locale of the machine that runs the tests.
    environment.insert("LC_ALL", locale);
    process.setProcessEnvironment(environment);
    // This runs in the child between fork and exec, after QProcess has connected its own pipes,
    // and so replaces one of them with the terminal. The copy made by dup2 does not inherit the
    // close-on-exec flag, so it survives the exec while the original slave descriptor is closed
    // there.
    process.setChildProcessModifier([slave, terminalFd] { ::dup2(slave, terminalFd); });
    process.start(QStringLiteral(ZARV_REPORT), arguments);
    // The child must have its copy before the parent closes the slave. The parent must then close
    // it, or the terminal would keep a writer after the program has ended.
    process.waitForStarted();
    ::close(slave);
    QByteArray out;
    // Takes all that is there at the moment. The master does not block, so read returns -1 when
    // nothing is waiting, and also once the last slave end is closed; both end the loop.
    const auto readSome = [&] {
        char buffer[4096];
        for (ssize_t n; (n = ::read(master, buffer, sizeof buffer)) > 0;)
            out.append(buffer, n);
    };
    // Reading in every round also keeps the terminal's buffer from filling up, which would block
    // the program in a write and keep it from ending. After 30 seconds the loop gives up and the
    // caller compares what has come so far.
    for (QDeadlineTimer deadline(30000); !deadline.hasExpired();) {
        readSome();
        if (until.isEmpty() ? process.state() == QProcess::NotRunning : out.endsWith(until))
            break;
        // Serves as the pause between two reads and lets QProcess notice the end of the program,
        // without which state() would stay at Running.
        process.waitForFinished(20);
    }
    process.terminate();
    process.waitForFinished(30000);
    // Picks up what was written between the last read and the end, including anything printed on
    // being stopped. A superfluous row after the expected text therefore still shows in the
    // comparison.
    readSome();
    ::close(master);
    return out;
}


// The header and the rows of zarv-report's output, each a list of cells: csv (naively split,
// for logs without commas in their cells), a json object, an array of them (many logs) or
// --follow's json lines.
QList<QStringList> tableOf(const QByteArray &out, bool json)
{
    // Row 0 is the header in every form, so the callers can compare tables without knowing which
    // format they came from.
    QList<QStringList> table;
    const auto cells = [](const QJsonArray &array) {
        QStringList row;
        for (const QJsonValue &v : array)
            row << v.toString();
        return row;
    };
    if (!json) {
        // Latin-1 maps each byte to one character, so no byte of a cell is lost or merged. The
        // empty piece after the last line feed is dropped.
        for (const QByteArray &line : out.split('\n'))
            if (!line.isEmpty())
                table << QString::fromLatin1(line).split(u',');
        return table;
    }
    // Several JSON objects one after the other are not a valid document, so the output of --follow
    // gives neither an object nor an array here and goes on to the loop over lines. A followed log
    // with only its header does parse as one object, and gives the same single header row.
    const QJsonDocument whole = QJsonDocument::fromJson(out);
    if (whole.isObject() || whole.isArray()) {
        QJsonArray objects = whole.isArray() ? whole.array() : QJsonArray{whole.object()};
        for (const QJsonValue &o : objects) {
            // Only the reports over many logs have a "file" key. Its value becomes the first cell
            // of each row, which makes the JSON table equal to the CSV one with its File column.
            const QStringList file = o.toObject().contains("file") ? QStringList{o.toObject()["file"].toString()} : QStringList();
            // Only the first object adds a header. Two logs of three rows each give 1 + 3 + 3 = 7
            // entries, not 8.
            if (table.isEmpty())
                table << (file.isEmpty() ? QStringList() : QStringList{"File"}) + cells(o.toObject()["columns"].toArray());
            for (const QJsonValue &r : o.toObject()["rows"].toArray())
                table << file + cells(r.toArray());
        }
        return table;
    }
    for (const QByteArray &line : out.split('\n')) {
        // A line that does not parse, such as a half-written last one or the empty piece at the
        // end, gives an empty object and adds nothing. This lets a caller parse output that is
        // still arriving.
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        if (o.contains("columns"))
            table << cells(o["columns"].toArray());
        else if (o.contains("row"))
            table << cells(o["row"].toArray());
    }
    return table;
}

} // namespace

// The macro specialises a Qt template and has to stand at global scope, which is why the unnamed
// namespace is closed before it. Qt derives the type for QList<FollowStep> from this one, and the
// "steps" column needs it.
Q_DECLARE_METATYPE(FollowStep)

namespace {
} // namespace

// Each test writes a log into one shared temporary directory, runs the real program on it and
// compares standard output, standard error and exit code to the byte. The codes checked are 0 for
// rows found, 1 for nothing found, 2 for a log that cannot be read or output that cannot be
// written, and 64 for wrong usage. Followed logs are changed while the program runs, and the tests
// wait for its output to catch up. File names are reused between tests, which works because the
// tests run one after the other.
class ZarvReportTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

    // Replaces an older log of the same name. The bytes are on their way to the file only when
    // QFile is closed, which its destructor does on return, so the program started afterwards sees
    // the whole log. A log that cannot be opened aborts the whole run.
    QString writeLog(const QString &name, const QByteArray &bytes)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot write %s", qPrintable(path));
        file.write(bytes);
        return path;
    }

private slots:
    void initTestCase() { QVERIFY(dir.isValid()); }

    // Each row is one successful run on one log. The file name has its own column because the JSON
    // caption repeats it, without the directory.
    void reports_data()
    {
        QTest::addColumn<QStringList>("arguments");  // "LOG" stands for the log's path
        QTest::addColumn<QByteArray>("log");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("out");

        // Shared by three rows: the place of the --format option and the width of the log's
        // characters must not change a single byte of the result.
        const QByteArray playersCsv = "Playername,Connected,Verified\n"
                                      "Alpha,@ 12:00:01 from slo,yes\n"
                                      "Bo,,---\n"
                                      "Cy,,---\n";
        QTest::newRow("players csv") << QStringList({"players", "LOG"}) << crlf(ServerLog) << "server.log" << playersCsv;
        QTest::newRow("players, format after the file")
            << QStringList({"players", "LOG", "--format", "csv"}) << crlf(ServerLog) << "server.log" << playersCsv;
        QTest::newRow("players csv from 16-bit text")
            << QStringList({"players", "LOG"}) << utf16(crlf(ServerLog)) << "server.log" << playersCsv;
        QTest::newRow("players json")
            << QStringList({"players", "--format", "json", "LOG"}) << crlf(ServerLog) << "server.log"
            << QByteArray("{\"caption\": \"Players - server.log\", \"columns\": [\"Playername\", \"Connected\", "
                          "\"Verified\"], \"rows\": [[\"Alpha\", \"@ 12:00:01 from slo\", \"yes\"], "
                          "[\"Bo\", \"\", \"---\"], [\"Cy\", \"\", \"---\"]]}\n");
        // No --format is given, so this also fixes CSV as the default.
        QTest::newRow("cheaters csv")
            << QStringList({"cheaters", "LOG"}) << crlf(MatchLog) << "match.log"
            << QByteArray("Playername,IP,Ping,Packetloss,Type,Message,TimeStamp,Action\n"
                          "Delta,192.0.2.10,48,0,7,value out of range,12:30:45,kicked\n"
                          "Echo,192.0.2.11,12,,,,,\n");
        QTest::newRow("cheaters json")
            << QStringList({"cheaters", "--format=json", "LOG"}) << crlf(MatchLog) << "match.log"
            << QByteArray("{\"caption\": \"Cheaters - match.log\", \"columns\": [\"Playername\", \"IP\", "
                          "\"Ping\", \"Packetloss\", \"Type\", \"Message\", \"TimeStamp\", \"Action\"], "
                          "\"rows\": [[\"Delta\", \"192.0.2.10\", \"48\", \"0\", \"7\", \"value out of range\", "
                          "\"12:30:45\", \"kicked\"], [\"Echo\", \"192.0.2.11\", \"12\", \"\", \"\", \"\", \"\", \"\"]]}\n");
        // The log's first line is a filler, as a report never takes a row from it. A comma or a
        // quote in a cell puts it in quotes and doubles the quotes inside: @"x" becomes "@""x""".
        // The byte FC goes through undecoded, unlike in JSON.
        QTest::newRow("csv quotes commas and quotes, bytes as in the log")
            << QStringList({"players", "LOG"})
            << crlf({"x", "[a,b] Spawning ZARV", "[\"q\xfc] Spawning ZARV", "a,b @1,2", "\"q\xfc @\"x\""})
            << "q.log"
            << QByteArray("Playername,Connected,Verified\n\"a,b\",\"@1,2\",yes\n\"\"\"q\xfc\",\"@\"\"x\"\"\",yes\n");
        // Here standard output is a pipe, so escape sequences must arrive unchanged. The terminal
        // test expects the same kind of cell to be made visible instead.
        QTest::newRow("csv keeps control bytes for scripts")
            << QStringList({"cheaters", "LOG"}) << "x\r\n" + warning({"E\x1b]0;t\x07", "\x9b", "\xc2\x9b", "\x7f", "", "", "", ""})
            << "ctl.log" << CheaterHeader + "E\x1b]0;t\x07,\x9b,\xc2\x9b,\x7f,,,,\n";
        // In the Windows-1252 code page 9C is a letter, so it appears as its UTF-8 bytes C5 93.
        // The bytes 81, 8D and 9D have no character there and become the control codes of the same
        // number, which are escaped, as is the U+009B in the file name.
        QTest::newRow("json escapes C1 controls and DEL")
            << QStringList({"players", "--format", "json", "LOG"})
            << crlf({"x", "[J\x81r\x7f] Spawning ZARV", "J\x81r\x7f @ \x9d\x8d\x9c"}) << "c1\u009b.log"
            << QByteArray("{\"caption\": \"Players - c1\\u009b.log\", \"columns\": [\"Playername\", \"Connected\", "
                          "\"Verified\"], \"rows\": [[\"J\\u0081r\\u007f\", \"@ \\u009d\\u008d\xc5\x93\", \"yes\"]]}\n");
        QTest::newRow("json decodes the code page and escapes controls")
            << QStringList({"players", "--format", "json", "LOG"})
            << crlf({"x", "[J\xfcr\tg\x01] Spawning ZARV", "J\xfcr\tg\x01 @ \x80\\\""})
            << "j.log"
            << QByteArray("{\"caption\": \"Players - j.log\", \"columns\": [\"Playername\", \"Connected\", "
                          "\"Verified\"], \"rows\": [[\"J\xc3\xbcr\\tg\\u0001\", \"@ \xe2\x82\xac\\\\\\\"\", \"yes\"]]}\n");
    }

    void reports()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, log);
        QFETCH(QString, file);
        QFETCH(QByteArray, out);
        // indexOf returns -1 when nothing matches and replace needs a valid index, so every row
        // must contain LOG, and only the first one is replaced.
        arguments.replace(arguments.indexOf("LOG"), writeLog(file, log));
        const Run run = runReport(arguments);
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out, out);
        // A successful report must be silent on standard error, so that a script can treat text
        // there as a problem.
        QCOMPARE(run.err, QByteArray());
    }

    // A log without matches and a log of zero bytes are treated alike: neither counts as a failure
    // to read.
    void nothingFound_data()
    {
        QTest::addColumn<QString>("report");
        QTest::addColumn<QByteArray>("log");
        QTest::addColumn<QByteArray>("message");
        QTest::newRow("no players") << "players" << crlf(MatchLog)
                                    << QByteArray("No players have been connected to this game ...\n");
        QTest::newRow("empty log") << "players" << QByteArray()
                                   << QByteArray("No players have been connected to this game ...\n");
        QTest::newRow("no cheaters") << "cheaters" << crlf(ServerLog)
                                     << QByteArray("No cheaters have been found ...\n");
    }

    void nothingFound()
    {
        QFETCH(QString, report);
        QFETCH(QByteArray, log);
        QFETCH(QByteArray, message);
        // The message is plain text on standard error in both formats, and standard output stays
        // empty. A single log without rows gives no header and no empty JSON object, unlike a run
        // over many logs.
        for (const char *format : {"csv", "json"}) {
            const Run run = runReport({report, "--format", format, writeLog("none.log", log)});
            QCOMPARE(run.exitCode, 1);
            QCOMPARE(run.out, QByteArray());
            QCOMPARE(run.err, message);
        }
    }

    // The timeline in buckets: empty ones included, lines without a stamp in the bucket of the
    // line before, a cheat warning's block with it; many logs with a File column.
    void timeline()
    {
        // The first line has no stamp and none before it, so it is in no bucket: the counts add up
        // to 3 + 0 + 3 + 1 = 7 of 8 lines, and Early is not among the players. The only date is in
        // the second line. The clock going from 22:59:59 to 00:10:00 moves the following lines to
        // the next day.
        const QString log =
            writeLog("timed.log",
                     crlf({"[Early] Spawning ZARV before any time", "server log opened 2024-05-18 22:50:00",
                           "[A] Spawning ZARV now", "22:59:59 x", "00:10:00 !! CLIENT CHEAT WARNING !!",
                           "Playername: A", "TimeStamp: 00:10:00", "01:00:00 [B] Spawning ZARV"}));
        Run run = runReport({"timeline", "--bucket", "1h", log});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out, QByteArray("Start,Lines,Players,Cheat warnings\n"
                                     "2024-05-18 22:00,3,1,0\n"
                                     "2024-05-18 23:00,0,0,0\n"
                                     "2024-05-19 00:00,3,0,1\n"
                                     "2024-05-19 01:00,1,1,0\n"));
        run = runReport({"timeline", "--format", "json", log});  // a span of hours: 1 min buckets
        QCOMPARE(run.exitCode, 0);
        // The first minute holds the dated line and the spawn line without a stamp after it, hence
        // two lines and one player.
        QVERIFY(run.out.startsWith(
            "{\"caption\": \"Timeline - timed.log\", \"columns\": [\"Start\", \"Lines\", "
            "\"Players\", \"Cheat warnings\"], \"rows\": [[\"2024-05-18 22:50\", \"2\", \"1\", \"0\"], "));
        // The separator stands between rows only, so 131 rows give 130 of them.
        QCOMPARE(run.out.count("], ["), 130);  // 131 minutes from 22:50 to 01:00

        // ServerLog does contain clock times such as 12:00:01, but after an @ inside the text.
        // They must not be taken for the stamp of a line.
        const QString untimed = writeLog("untimed.log", crlf(ServerLog));
        run = runReport({"timeline", untimed});
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.out, QByteArray());
        QCOMPARE(run.err, (untimed + ": the log has no time stamps, so it has no timeline\n").toUtf8());
        // One log without a timeline sets the status to 1 even though the other one has its rows
        // printed. By day, the seven stamped lines split into 3 and 4.
        run = runReport({"timeline", "--bucket", "1d", log, untimed});
        QCOMPARE(run.exitCode, 1);
        const QString many = "File,Start,Lines,Players,Cheat warnings\n" + log + ",2024-05-18 00:00,3,1,0\n" + log
                             + ",2024-05-19 00:00,4,1,1\n";
        QCOMPARE(run.out, many.toUtf8());
    }

    // A log that cannot be opened has status 2, so a script can tell it from status 1, where the
    // log was read and held nothing. The message names the path as it was given.
    void loadFailure()
    {
        const QString missing = dir.filePath("missing.log");
        const Run run = runReport({"players", missing});
        QCOMPARE(run.exitCode, 2);
        QCOMPARE(run.out, QByteArray());
        QCOMPARE(run.err, ("Datei " + missing + " kann nicht geöffnet werden.\n").toUtf8());
    }

    // Each row breaks one rule of the command line: a known report, a file, a known format with a
    // value, known options, only one file to follow, and a bucket that has a unit, is not zero and
    // belongs to a timeline, which in turn cannot be followed.
    void badUsage_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("nothing") << QStringList();
        QTest::newRow("unknown report") << QStringList({"kills", "LOG"});
        QTest::newRow("no file") << QStringList({"players"});
        QTest::newRow("options but no file") << QStringList({"players", "--format", "json"});
        QTest::newRow("unknown format") << QStringList({"players", "--format", "xml", "LOG"});
        QTest::newRow("format without value") << QStringList({"players", "LOG", "--format"});
        QTest::newRow("unknown option") << QStringList({"players", "-x", "LOG"});
        QTest::newRow("follow with two files") << QStringList({"players", "--follow", "LOG", "LOG"});
        QTest::newRow("bucket for a report") << QStringList({"players", "--bucket", "5m", "LOG"});
        QTest::newRow("bucket without a unit") << QStringList({"timeline", "--bucket", "5", "LOG"});
        QTest::newRow("bucket of nothing") << QStringList({"timeline", "--bucket", "0m", "LOG"});
        QTest::newRow("timeline followed") << QStringList({"timeline", "--follow", "LOG"});
    }

    void badUsage()
    {
        QFETCH(QStringList, arguments);
        const QString log = writeLog("usage.log", crlf(ServerLog));
        // The rows hold LOG once, twice or not at all, so all matches are replaced. The log exists
        // and has players, which leaves the arguments as the only reason to fail.
        for (QString &a : arguments)
            if (a == "LOG")
                a = log;
        const Run run = runReport(arguments);
        QCOMPARE(run.exitCode, 64);
        QCOMPARE(run.out, QByteArray());
        // The complaint and the usage text both go to standard error, so a script that reads the
        // output never takes them for data.
        QVERIFY(run.err.startsWith("zarv-report: "));
        QVERIFY(run.err.contains("Usage: zarv-report players  [--format csv|json] FILE\n"));
    }

    void follow_data()
    {
        QTest::addColumn<QString>("report");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QList<FollowStep>>("steps");
        using S = FollowStep;
        // A player's row is settled by a finished line with the connect text or by the next spawn
        // line, whichever comes first, and then stays: Al's "@9" arrives too late and adds
        // nothing. In the fourth step a lone CR finishes Cy's line. Ff is still waiting when the
        // file is deleted and comes out only when the new file appears, ahead of Gg.
        const QList<FollowStep> players = {
            {S::Append, "x\r\n[Al] Spawning ZARV\r\n", {}},
            // The next spawn line settles Al without a connect text; Bo's half line settles nothing.
            {S::Append, "[Bo] Spawning ZARV\r\nBo @", {"Al,,---"}},
            {S::Append, "1\r\nAl @9\r\n[Cy] Spawning ZARV\r\nCy joined @", {"Bo,@1,yes"}},
            {S::Append, "7 from slot 4\r", {"Cy,@7 from slot 4,yes"}},
            {S::Truncate, "y\r\n[Dd] Spawning ZARV\r\nDd @2\r\n", {"Dd,@2,yes"}},
            {S::Recreate, "z\r\n[Ee] Spawning ZARV\r\n[Ff] Spawning ZARV\r\n", {"Ee,,---"}},
            {S::Delete, {}, {}},
            // The old text is finished: Ff, who waited for a connect text, is printed first.
            {S::Recreate, "w\r\n[Gg] Spawning ZARV\r\nGg @3\r\n", {"Ff,,---", "Gg,@3,yes"}},
        };
        // A warning is settled when its Action line ends. The first 40 bytes of Q's block stop
        // between the CR and the LF of its IP line, so a break split over two writes must count
        // once. R's last line is cut inside its label and continued later. U's is never continued:
        // "Actio" has no colon, and the value then starts at index -1 + 2 = 1, which leaves
        // "ctio".
        const QList<FollowStep> cheaters = {
            {S::Append, "x\r\n" + block("P", 10), {}},
            {S::Append, "cked\r\n" + block("Q").left(40), {"P,1,2,3,4,5,6,kicked"}},
            // A lone CR is a whole break already.
            {S::Append, block("Q").mid(40).chopped(1), {"Q,1,2,3,4,5,6,kicked"}},
            {S::Append, "\n" + block("R", 3), {}},
            {S::Append, "ion: banned\r\nafter\r\n", {"R,1,2,3,4,5,6,banned"}},
            {S::Truncate, "y\r\n" + block("S"), {"S,1,2,3,4,5,6,kicked"}},
            {S::Recreate, "z\r\n" + block("T") + block("U", 5), {"T,1,2,3,4,5,6,kicked"}},
            {S::Delete, {}, {}},
            // U's block, cut in its last line, ends with the old text.
            {S::Recreate, "v\r\n" + block("V"), {"U,1,2,3,4,5,6,ctio", "V,1,2,3,4,5,6,kicked"}},
        };
        QTest::newRow("players csv") << "players" << "csv" << players;
        QTest::newRow("players json lines") << "players" << "json" << players;
        QTest::newRow("cheaters csv") << "cheaters" << "csv" << cheaters;
        QTest::newRow("cheaters json lines") << "cheaters" << "json" << cheaters;
    }

    // A writer changes the log step by step; after each step the report's output must come to
    // hold exactly the rows settled so far (waited for, never timed).
    void follow()
    {
        QFETCH(QString, report);
        QFETCH(QString, format);
        QFETCH(QList<FollowStep>, steps);
        const QString path = dir.filePath("followed.log");
        // The four data rows use the same names, and QFile::rename does not overwrite, so a
        // rotated file from an earlier row would make the rename below fail.
        QFile::remove(path);
        QFile::remove(path + ".1");
        // The first step is written before the start, so the report finds a file to load. The loop
        // therefore skips the writing for k = 0 and only checks the rows.
        writeLog("followed.log", steps.front().bytes);

        QProcess process;
        process.start(QStringLiteral(ZARV_REPORT), {report, "--format", format, "--follow", path});
        QVERIFY(process.waitForStarted());
        const bool json = format == "json";
        QByteArray expected;
        // The header is expected at once, even though the first step of each list settles no row.
        // In JSON it is an object of its own without "rows", as each row follows as a separate
        // line.
        if (!json) {
            expected = report == "players" ? "Playername,Connected,Verified\n"
                                           : "Playername,IP,Ping,Packetloss,Type,Message,TimeStamp,Action\n";
        } else {
            expected = report == "players"
                           ? "{\"caption\": \"Players - followed.log\", \"columns\": [\"Playername\", \"Connected\", \"Verified\"]}\n"
                           : "{\"caption\": \"Cheaters - followed.log\", \"columns\": [\"Playername\", \"IP\", \"Ping\", "
                             "\"Packetloss\", \"Type\", \"Message\", \"TimeStamp\", \"Action\"]}\n";
        }
        QByteArray out;
        int rotations = 0;
        for (qsizetype k = 0; k < steps.size(); ++k) {
            const FollowStep &step = steps[k];
            if (step.kind == FollowStep::Delete) {
                QVERIFY(QFile::remove(path));
                QTest::qWait(400);  // a few polls that find no file (not a timed check)
            } else if (k > 0) {
                // After a Delete step there is no file left to rename, so Recreate then only
                // creates the new one. Otherwise the old file lives on under its new name.
                if (step.kind == FollowStep::Recreate && QFile::exists(path)) {
                    QFile::remove(path + ".1");
                    QVERIFY(QFile::rename(path, path + ".1"));
                }
                QFile file(path);
                // Truncate cuts the same file that the report has been reading, while Recreate
                // finds no file at this path and makes a new one. Both must be noticed. The file
                // is closed at the end of this block, so the bytes are written out before the wait
                // below.
                QVERIFY(file.open(step.kind == FollowStep::Append ? QIODevice::Append : QIODevice::WriteOnly | QIODevice::Truncate));
                QCOMPARE(file.write(step.bytes), step.bytes.size());
            }
            // A deletion alone gives no message; the note comes with the file that takes its
            // place. Both step lists contain one Truncate and two Recreate steps, so three notes
            // are expected.
            rotations += step.kind == FollowStep::Truncate || step.kind == FollowStep::Recreate;
            for (const QByteArray &row : step.rows)
                expected += json ? "{\"row\": [\"" + row.split(',').join("\", \"") + "\"]}\n" : row + "\n";
            // Each try first adds the newly arrived output and then compares all of it. A row
            // printed too early or twice makes this or a later comparison fail, since out is never
            // reset between the steps.
            QTRY_COMPARE_WITH_TIMEOUT((out += process.readAllStandardOutput(), out), expected, 30000);
        }
        process.terminate();
        QVERIFY(process.waitForFinished(30000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
        // Stopping must not add anything, so what is left in the pipe is compared too.
        QCOMPARE(out + process.readAllStandardOutput(), expected);
        const QByteArray note = "zarv-report: " + path.toUtf8() + " was replaced; reading it from the start\n";
        QCOMPARE(process.readAllStandardError(), note.repeated(rotations));
    }

    void followEnds_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("SIGTERM") << "SIGTERM";
        QTest::newRow("SIGINT") << "SIGINT";
        QTest::newRow("closed output") << "closed output";
        QTest::newRow("closed output, quiet log") << "closed output, quiet log";
    }

    // Stopped, or with nobody left to read, the report ends with status 0 after whole lines.
    void followEnds()
    {
        QFETCH(QString, how);
        // Covers both rows about closed output, while quiet picks the one in which the log never
        // grows.
        const bool closed = how.startsWith("closed output");
        const bool quiet = how.endsWith("quiet log");
        // Quiet: the header is all there is to write, and no row comes.
        const QString path = writeLog("ends.log", quiet ? QByteArray("x\r\n") : "x\r\n" + block("P"));
        const QByteArray rows = quiet ? CheaterHeader : CheaterHeader + "P,1,2,3,4,5,6,kicked\n";
        QProcess process;
        // The shell is needed for the pipe to head, which takes as many lines as rows has, two or
        // one when quiet, and then leaves. PIPESTATUS is a bash feature and gives the status of
        // the report rather than that of head. It goes to standard error to stay apart from the
        // rows.
        if (closed) {
            // The reader goes after those lines; the shell tells the report's status.
            process.start("bash", {"-c", "\"$0\" cheaters --follow \"$1\" | head -n $2; echo \"status ${PIPESTATUS[0]}\" >&2",
                                   QStringLiteral(ZARV_REPORT), path, QString::number(rows.count('\n'))});
        } else {
            process.start(QStringLiteral(ZARV_REPORT), {"cheaters", "--follow", path});
        }
        QVERIFY(process.waitForStarted());
        QByteArray out;
        QTRY_COMPARE_WITH_TIMEOUT((out += process.readAllStandardOutput(), out), rows, 30000);
        // Without new rows there is no failing write to reveal the closed pipe, so nothing is
        // appended in this case and the report has to end without it.
        if (quiet) {
            // Nothing more to write: the report must notice the reader gone while it waits.
            process.waitForFinished(30000);
        } else if (closed) {
            // New rows until the report finds the reader gone.
            QFile file(path);
            QVERIFY(file.open(QIODevice::Append));
            // Each round waits up to 100 ms for the end and then appends one more warning, for
            // about 30 seconds at most. One write may not be enough, as the report can still print
            // a row before head has gone.
            for (int i = 0; i < 300 && !process.waitForFinished(100); ++i) {
                file.write(block("Q"));
                // QFile buffers, so without the flush the new rows would stay in this process and
                // the report would have nothing to write.
                file.flush();
            }
        } else {
            ::kill(process.processId(), how == "SIGTERM" ? SIGTERM : SIGINT);
            process.waitForFinished(30000);
        }
        QCOMPARE(process.state(), QProcess::NotRunning);
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        // With closed output this is the status of the shell. The report's own status is in the
        // text checked on standard error below.
        QCOMPARE(process.exitCode(), 0);
        QCOMPARE(out + process.readAllStandardOutput(), rows);
        QCOMPARE(process.readAllStandardError(), closed ? QByteArray("status 0\n") : QByteArray());
    }

    // A server renames its log away, writes its last warning to the file it still holds open, and
    // starts a new log: that warning is reported before the new file's rows.
    void followRenameRotation()
    {
        // Unlike the steps in follow(), the old file still grows after it has lost its name, so a
        // report that looks only at the path would miss Q.
        const QString path = dir.filePath("rotated.log");
        QFile::remove(path + ".1");
        writeLog("rotated.log", "x\r\n" + block("P"));
        QProcess process;
        process.start(QStringLiteral(ZARV_REPORT), {"cheaters", "--follow", path});
        QVERIFY(process.waitForStarted());
        QByteArray out, expected = CheaterHeader + "P,1,2,3,4,5,6,kicked\n";
        QTRY_COMPARE_WITH_TIMEOUT((out += process.readAllStandardOutput(), out), expected, 30000);

        // Opened before the rename: an open file stays the same file under its new name, so the
        // later write ends up in the .1 file.
        QFile server(path);
        QVERIFY(server.open(QIODevice::Append));
        QVERIFY(QFile::rename(path, path + ".1"));
        QCOMPARE(server.write(block("Q")), block("Q").size());
        // Q must be in the old file before the new log is created, or the report could finish with
        // the old file too early.
        QVERIFY(server.flush());
        // The new file appears only now, so the report can see three states: the old name, no file
        // at all, and the new log. The expected order is Q from the old file, then R.
        writeLog("rotated.log", "y\r\n" + block("R"));
        expected += "Q,1,2,3,4,5,6,kicked\nR,1,2,3,4,5,6,kicked\n";
        QTRY_COMPARE_WITH_TIMEOUT((out += process.readAllStandardOutput(), out), expected, 30000);

        process.terminate();
        QVERIFY(process.waitForFinished(30000));
        QCOMPARE(process.exitCode(), 0);
        QCOMPARE(out + process.readAllStandardOutput(), expected);
        QCOMPARE(process.readAllStandardError(), "zarv-report: " + path.toUtf8() + " was replaced; reading it from the start\n");
    }

    // Both signals are tried in both phases, as the first load and the reading of appended text
    // must each be open to a stop.
    void followStops_data()
    {
        QTest::addColumn<bool>("catchUp");
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM in the first load") << false << SIGTERM;
        QTest::newRow("SIGINT in the first load") << false << SIGINT;
        QTest::newRow("SIGTERM in a catch-up") << true << SIGTERM;
        QTest::newRow("SIGINT in a catch-up") << true << SIGINT;
    }

    // A stop in the middle of reading a huge log (a sparse terabyte) ends the report with status
    // 0 at once; waiting for the read to end would take far longer than the bound.
    void followStops()
    {
        QFETCH(bool, catchUp);
        QFETCH(int, signal);
        const QString path = writeLog("huge.log", "x\r\n" + block("P"));
        const qint64 terabyte = qint64(1) << 40;
        // In the first load nothing may be printed at all, not even the header, because the stop
        // comes before the load is done. In a catch-up the header and P are already out.
        const QByteArray rows = catchUp ? CheaterHeader + "P,1,2,3,4,5,6,kicked\n" : QByteArray();
        // Resizing adds a hole that takes up no disk space but reads as zeros. Done before the
        // start it makes the first load huge; done after the first rows have arrived, further
        // down, it makes the catch-up huge.
        if (!catchUp)
            QVERIFY(QFile::resize(path, terabyte));
        QProcess process;
        process.start(QStringLiteral(ZARV_REPORT), {"cheaters", "--follow", path});
        QVERIFY(process.waitForStarted());
        QByteArray out;
        if (catchUp) {
            QTRY_COMPARE_WITH_TIMEOUT((out += process.readAllStandardOutput(), out), rows, 30000);
            QVERIFY(QFile::resize(path, terabyte));
        }
        // Well into the read.
        const qint64 before = bytesRead(process.processId());
        QVERIFY(before >= 0);
        // Another 64 MiB (64 << 20 bytes) must have been read before the signal is sent. This
        // shows that the report is in the middle of the file and not still starting or waiting.
        QTRY_VERIFY_WITH_TIMEOUT(bytesRead(process.processId()) > before + (qint64(64) << 20), 60000);
        ::kill(process.processId(), signal);
        const bool ended = process.waitForFinished(30000);
        // Removed before the checks, because a failing QVERIFY returns at once and would leave the
        // file to later tests.
        QFile::remove(path);
        QVERIFY(ended);
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
        QCOMPARE(out + process.readAllStandardOutput(), rows);
        QCOMPARE(process.readAllStandardError(), QByteArray());
    }

    // One log, many logs and --follow are each tried in both formats, and all must notice a write
    // that fails.
    void writeFailure_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("one log") << QStringList({"cheaters", "LOG"});
        QTest::newRow("one log, json") << QStringList({"cheaters", "--format", "json", "LOG"});
        QTest::newRow("many logs") << QStringList({"cheaters", "LOG", "LOG"});
        QTest::newRow("many logs, json") << QStringList({"cheaters", "--format", "json", "LOG", "LOG"});
        QTest::newRow("follow") << QStringList({"cheaters", "--follow", "LOG"});
        QTest::newRow("follow, json") << QStringList({"cheaters", "--format", "json", "--follow", "LOG"});
    }

    // Output that cannot be written is an error in every form (a full disk is no closed pipe).
    void writeFailure()
    {
        QFETCH(QStringList, arguments);
        // Replaces every LOG, so the rows with many logs get the same path twice.
        arguments.replaceInStrings("LOG", writeLog("full.log", "x\r\n" + block("P")));
        QProcess process;
        // Writes to this device fail with "no space left". The report must answer with status 2
        // and a message, whereas a reader that has closed its pipe gives status 0 in followEnds().
        process.setStandardOutputFile("/dev/full");
        process.start(QStringLiteral(ZARV_REPORT), arguments);
        QVERIFY(process.waitForFinished(30000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 2);
        QCOMPARE(process.readAllStandardError(), QByteArray("Stream-Schreibfehler.\n"));
    }

    // "T" in arguments stands for a log of hostile cells, "LOG" for another of the same; on a
    // terminal they must not reach it as controls.
    void terminal_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QByteArray>("out");
        QTest::addColumn<bool>("follow");
        // In a UTF-8 locale ESC is shown as ^[, BEL as ^G and DEL as ^?. A lone 9B is not valid
        // UTF-8 and is shown as a byte, <9B>, while C2 9B is a valid control character and is
        // shown as <U+009B>. The tab stays, and so does the stray byte FC.
        const QByteArray utf8Row = "Eve^[]52;c;cm0gLXJmIH4=^G,^[]0;owned^G,1<9B>,<U+009B>8m,^[[8m,tab\there^?,J\xc3\xbcrgen,k\xfc\n";
        // In the C locale bytes are judged one at a time: C2 goes through and the 9B after it is
        // shown as <9B>. This is the only cell that differs from utf8Row.
        const QByteArray bytesRow = "Eve^[]52;c;cm0gLXJmIH4=^G,^[]0;owned^G,1<9B>,\xc2<9B>8m,^[[8m,tab\there^?,J\xc3\xbcrgen,k\xfc\n";
        // JSON decodes the code page first, so 9B is no control but the character U+203A, and C2
        // becomes a letter of its own. ESC, BEL and DEL are escaped as in a pipe. The literal is
        // split before "8m" because a hex escape would otherwise take the 8 as another digit.
        const QByteArray json = "[\"Eve\\u001b]52;c;cm0gLXJmIH4=\\u0007\", \"\\u001b]0;owned\\u0007\", \"1\xe2\x80\xba\", "
                                "\"\xc3\x82\xe2\x80\xba" "8m\", \"\\u001b[8m\", \"tab\\there\\u007f\", "
                                "\"J\xc3\x83\xc2\xbcrgen\", \"k\xc3\xbc\"]";
        QTest::newRow("csv, UTF-8 locale") << QStringList({"cheaters", "T"}) << "C.UTF-8" << CheaterHeader + utf8Row << false;
        QTest::newRow("csv, 8-bit locale") << QStringList({"cheaters", "T"}) << "C" << CheaterHeader + bytesRow << false;
        QTest::newRow("csv, many logs")
            << QStringList({"cheaters", "T", "T"}) << "C.UTF-8" << "File," + CheaterHeader + "T," + utf8Row + "T," + utf8Row << false;
        // A followed report does not end by itself, so follow tells the test to wait for the
        // expected text and then stop the program.
        QTest::newRow("csv, follow") << QStringList({"cheaters", "--follow", "T"}) << "C.UTF-8" << CheaterHeader + utf8Row << true;
        QTest::newRow("json")
            << QStringList({"cheaters", "--format", "json", "T"}) << "C.UTF-8"
            << "{\"caption\": \"Cheaters - hostile.log\", \"columns\": [\"Playername\", \"IP\", \"Ping\", \"Packetloss\", "
               "\"Type\", \"Message\", \"TimeStamp\", \"Action\"], \"rows\": [" + json + "]}\n" << false;
        QTest::newRow("json, follow")
            << QStringList({"cheaters", "--format", "json", "--follow", "T"}) << "C.UTF-8"
            << "{\"caption\": \"Cheaters - hostile.log\", \"columns\": [\"Playername\", \"IP\", \"Ping\", \"Packetloss\", "
               "\"Type\", \"Message\", \"TimeStamp\", \"Action\"]}\n{\"row\": " + json + "}\n" << true;
    }

    void terminal()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, locale);
        QFETCH(QByteArray, out);
        QFETCH(bool, follow);
        // One cell for each case: sequences that begin with ESC, a lone 9B, the two-byte form of
        // the same control, a tab with a DEL, a valid UTF-8 letter and a byte that is invalid in
        // UTF-8.
        const QByteArray cells = "x\r\n" + warning({"Eve\x1b]52;c;cm0gLXJmIH4=\x07", "\x1b]0;owned\x07", "1\x9b", "\xc2\x9b" "8m",
                                                   "\x1b[8m", "tab\there\x7f", "J\xc3\xbcrgen", "k\xfc"});
        const QString path = writeLog("hostile.log", cells);
        arguments.replaceInStrings("T", path);
        // The comma keeps the header intact, where a capital T also begins "Type" and "TimeStamp";
        // only the path placeholder is followed directly by a comma.
        out.replace("T,", path.toUtf8() + ',');
        // When following, the expected text is also the signal to stop. If it never arrives, the
        // wait ends after 30 seconds and the comparison shows what came instead.
        QCOMPARE(runOnTerminal(arguments, locale, follow ? out : QByteArray()), out);
    }

    // File names and arguments come back in messages; on a terminal they must not act on it.
    void terminalMessages_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("message");
        QTest::newRow("a file that cannot be read") << QStringList({"players", "MISSING"}) << QByteArray("/x^[]0;PWN^G.log");
        QTest::newRow("nothing found, after its path")
            << QStringList({"players", "EMPTY", "EMPTY"}) << QByteArray("/e^[]0;PWN^G.log: ");
        QTest::newRow("an unknown option") << QStringList({"players", "-\x1b[2J", "LOG"}) << QByteArray("unknown option -^[[2J");
        QTest::newRow("an unknown report") << QStringList({"\x1b]0;PWN\x07", "LOG"}) << QByteArray("unknown report ^[]0;PWN^G");
    }

    void terminalMessages()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, message);
        // This file is never created, so its name comes back in the message about a failed open.
        // The EMPTY one does exist and comes back in front of the "nothing found" text. LOG stays
        // as it is in the other rows, whose message is about a different argument.
        arguments.replaceInStrings("MISSING", dir.filePath(QString::fromUtf8("x\x1b]0;PWN\x07.log")));
        arguments.replaceInStrings("EMPTY", writeLog(QString::fromUtf8("e\x1b]0;PWN\x07.log"), QByteArray()));
        // Here the terminal is standard error, as that is where messages go; the empty end text
        // means that the program runs until it ends by itself.
        const QByteArray err = runOnTerminal(arguments, QStringLiteral("C.UTF-8"), {}, STDERR_FILENO);
        QVERIFY2(err.contains(message), err.constData());
        // The search above would also succeed if the name appeared a second time in raw form, so
        // the whole output is checked for ESC and BEL.
        QVERIFY2(!err.contains('\x1b') && !err.contains('\x07'), err.constData());
    }

    // Usage that was asked for is a result: it goes to standard output with status 0, while the
    // same text after a mistake goes to standard error with status 64.
    void help()
    {
        const Run run = runReport({"--help"});
        QCOMPARE(run.exitCode, 0);
        QVERIFY(run.out.startsWith("Usage: zarv-report players  [--format csv|json] FILE\n"
                                   "       zarv-report cheaters [--format csv|json] FILE\n"));
        QCOMPARE(run.err, QByteArray());
    }

    // The sample logs are fixed files, so a change to one of them means changing its row count or
    // first row here. wide16.log and crowd.log are read by both reports, which must each find only
    // their own rows.
    void demoLogs_data()
    {
        QTest::addColumn<QString>("report");
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QByteArray>("firstRow");
        QTest::newRow("server players") << "players" << "server.log" << 3 << QByteArray("Alpha,@ 12:00:01 from slo,yes");
        QTest::newRow("match cheaters") << "cheaters" << "match.zlg" << 2
                                        << QByteArray("Delta,192.0.2.10,48,0,7,value out of range,12:30:45,kicked");
        QTest::newRow("16-bit players") << "players" << "wide16.log" << 2 << QByteArray("Foxtrot,@ 198.51.100.7:2302,yes");
        QTest::newRow("16-bit cheaters") << "cheaters" << "wide16.log" << 1
                                         << QByteArray("Golf,198.51.100.8,77,1,5,script injection,21:05:00,banned");
        QTest::newRow("crowd players") << "players" << "crowd.log" << 75 << QByteArray("Otter_01,@ 203.0.113.1:2302,yes");
        QTest::newRow("crowd cheaters") << "cheaters" << "crowd.log" << 70
                                        << QByteArray("Otter_01,203.0.113.1,21,1,2,memory value out of range,18:01:07,kicked");
    }

    void demoLogs()
    {
        QFETCH(QString, report);
        QFETCH(QString, file);
        QFETCH(int, rows);
        QFETCH(QByteArray, firstRow);
        const Run run = runReport({report, QStringLiteral(ZARV_SAMPLES "/") + file});
        QCOMPARE(run.exitCode, 0);
        const QList<QByteArray> lines = run.out.split('\n');
        QCOMPARE(lines.size(), rows + 2);  // header, rows, and the empty piece after the last LF
        // Only the first row is compared in full, and the count covers the rest.
        // samplesAsWholeTables() compares every byte of the same logs.
        QCOMPARE(lines[1], firstRow);
    }

    // Many logs: "<S>" stands for server.log (players, no cheaters), "<M>" for match.log
    // (cheaters, no players), "<X>" for a log that does not exist.
    void manyLogs_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("out");
        QTest::addColumn<QByteArray>("err");
        QTest::addColumn<int>("exitCode");

        // The first row comes without its "<S>," because the data rows below put it in front. The
        // later rows bring their own, so "<S>," + alpha is a complete piece of CSV.
        const QByteArray alpha = "Alpha,@ 12:00:01 from slo,yes\n<S>,Bo,,---\n<S>,Cy,,---\n";
        const QByteArray delta = "Delta,192.0.2.10,48,0,7,value out of range,12:30:45,kicked\n"
                                 "<M>,Echo,192.0.2.11,12,,,,,\n";
        const QByteArray noPlayers = "No players have been connected to this game ...\n";
        const QByteArray noCheaters = "No cheaters have been found ...\n";
        // A log without players adds no row but one message, with its path in front, for each time
        // it is given. The status is 0 as soon as one log has rows, and a log given twice is
        // reported twice.
        QTest::newRow("players csv: a File column, in the order given")
            << QStringList({"players", "<M>", "<S>", "<M>", "<S>"})
            << "File,Playername,Connected,Verified\n<S>," + alpha + "<S>," + alpha
            << "<M>: " + noPlayers + "<M>: " + noPlayers << 0;
        QTest::newRow("cheaters csv over six logs")
            << QStringList({"cheaters", "<M>", "<S>", "<M>", "<M>", "<S>", "<M>"})
            << "File,Playername,IP,Ping,Packetloss,Type,Message,TimeStamp,Action\n<M>," + delta + "<M>," + delta
                   + "<M>," + delta + "<M>," + delta
            << "<S>: " + noCheaters + "<S>: " + noCheaters << 0;
        // In JSON a log without rows still has its object, with an empty "rows" list, so a reader
        // finds every log that could be read.
        QTest::newRow("players json: an array of one object per log")
            << QStringList({"players", "--format", "json", "<S>", "<M>"})
            << QByteArray("[{\"file\": \"<S>\", \"caption\": \"Players - server.log\", \"columns\": [\"Playername\", "
                          "\"Connected\", \"Verified\"], \"rows\": [[\"Alpha\", \"@ 12:00:01 from slo\", \"yes\"], "
                          "[\"Bo\", \"\", \"---\"], [\"Cy\", \"\", \"---\"]]}, "
                          "{\"file\": \"<M>\", \"caption\": \"Players - match.log\", \"columns\": [\"Playername\", "
                          "\"Connected\", \"Verified\"], \"rows\": []}]\n")
            << "<M>: " + noPlayers << 0;
        // With many logs the header is printed even if no row follows, unlike with a single log,
        // where standard output stays empty.
        QTest::newRow("nothing in any log: the header alone, status 1")
            << QStringList({"cheaters", "<S>", "<S>"})
            << QByteArray("File,Playername,IP,Ping,Packetloss,Type,Message,TimeStamp,Action\n")
            << "<S>: " + noCheaters + "<S>: " + noCheaters << 1;
        QTest::newRow("nothing in any log, json")
            << QStringList({"players", "--format", "json", "<M>", "<M>"})
            << QByteArray("[{\"file\": \"<M>\", \"caption\": \"Players - match.log\", \"columns\": [\"Playername\", "
                          "\"Connected\", \"Verified\"], \"rows\": []}, {\"file\": \"<M>\", \"caption\": \"Players - "
                          "match.log\", \"columns\": [\"Playername\", \"Connected\", \"Verified\"], \"rows\": []}]\n")
            << "<M>: " + noPlayers + "<M>: " + noPlayers << 1;
        // A log that cannot be read does not stop the ones after it. Its status 2 wins over the 0
        // that the found rows would give.
        QTest::newRow("a missing log among good ones: the others reported, status 2")
            << QStringList({"cheaters", "<M>", "<X>", "<M>"})
            << "File,Playername,IP,Ping,Packetloss,Type,Message,TimeStamp,Action\n<M>," + delta + "<M>," + delta
            << QByteArray("Datei <X> kann nicht ge\xc3\xb6""ffnet werden.\n") << 2;
        // The missing log gets no object, so the first one printed belongs to the second argument
        // and must have no separator before it.
        QTest::newRow("a missing log first, json")
            << QStringList({"cheaters", "--format", "json", "<X>", "<M>"})
            << QByteArray("[{\"file\": \"<M>\", \"caption\": \"Cheaters - match.log\", \"columns\": [\"Playername\", "
                          "\"IP\", \"Ping\", \"Packetloss\", \"Type\", \"Message\", \"TimeStamp\", \"Action\"], "
                          "\"rows\": [[\"Delta\", \"192.0.2.10\", \"48\", \"0\", \"7\", \"value out of range\", "
                          "\"12:30:45\", \"kicked\"], [\"Echo\", \"192.0.2.11\", \"12\", \"\", \"\", \"\", \"\", \"\"]]}]\n")
            << QByteArray("Datei <X> kann nicht ge\xc3\xb6""ffnet werden.\n") << 2;
        QTest::newRow("only missing logs")
            << QStringList({"players", "<X>", "<X>"}) << QByteArray("File,Playername,Connected,Verified\n")
            << QByteArray("Datei <X> kann nicht ge\xc3\xb6""ffnet werden.\nDatei <X> kann nicht ge\xc3\xb6""ffnet werden.\n")
            << 2;
    }

    void manyLogs()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, out);
        QFETCH(QByteArray, err);
        QFETCH(int, exitCode);
        // The names server.log and match.log are part of the expected captions, so these files
        // cannot be renamed alone.
        const QList<QPair<QByteArray, QString>> paths = {{"<S>", writeLog("server.log", crlf(ServerLog))},
                                                         {"<M>", writeLog("match.log", crlf(MatchLog))},
                                                         {"<X>", dir.filePath("missing.log")}};
        // The paths are known only at run time, so each token is replaced in the arguments and in
        // both expected outputs. QByteArray's replace covers all its occurrences.
        for (const auto &[token, path] : paths) {
            arguments.replaceInStrings(QString::fromLatin1(token), path);
            out.replace(token, path.toUtf8());
            err.replace(token, path.toUtf8());
        }
        const Run run = runReport(arguments);
        QCOMPARE(run.out, out);
        QCOMPARE(run.err, err);
        QCOMPARE(run.exitCode, exitCode);
    }

    // Reports larger than the pieces the output is handed on in: many logs give each log's
    // own report, in order, its rows after its path.
    void manyLargeLogs_data()
    {
        QTest::addColumn<QString>("format");
        QTest::newRow("csv") << "csv";
        QTest::newRow("json") << "json";
    }

    void manyLargeLogs()
    {
        QFETCH(QString, format);
        QStringList files;
        QList<QByteArray> singles;
        // The logs have 5000, 5700, 6400 and 7100 warnings, so a mix-up of two logs also changes
        // the size. The names start at f * 10000 and cannot overlap, as the largest i is 7099.
        // Commas and quotes in the message make the quoting work in every row.
        for (int f = 0; f < 4; ++f) {
            QList<QByteArray> log = {"Server log opened"};
            for (int i = 0; i < 5000 + 700 * f; ++i)
                log << "!! CLIENT CHEAT WARNING !!" << "Details follow" << "Playername: P" + QByteArray::number(f * 10000 + i)
                    << "IP: 192.0.2." + QByteArray::number(i % 250) << "Ping: 48" << "Packetloss: 0" << "Type: 7"
                    << "Message: value, \"quoted\", out of range" << "TimeStamp: 12:30:45" << "Action: kicked";
            files << writeLog(QStringLiteral("large%1.log").arg(f), crlf(log));
            // The reports on single logs serve as the reference, so this test checks only how they
            // are joined, and the other tests check their content.
            const Run single = runReport({"cheaters", "--format", format, files.last()});
            QCOMPARE(single.exitCode, 0);
            QVERIFY(single.out.size() > 300000);  // more than one piece of output
            singles << single.out;
        }
        QByteArray expected;
        if (format == "csv") {
            expected = "File,Playername,IP,Ping,Packetloss,Type,Message,TimeStamp,Action\n";
            for (int f = 0; f < files.size(); ++f) {
                // Splitting at line feeds is right here because no cell of these logs contains
                // one.
                QList<QByteArray> rows = singles[f].split('\n');
                rows.removeFirst();  // the header
                rows.removeLast();   // after the last LF
                for (const QByteArray &row : rows)
                    expected += files[f].toUtf8() + ',' + row + '\n';
            }
        } else {
            for (int f = 0; f < files.size(); ++f) {
                QByteArray object = singles[f];
                object.chop(1);  // the LF
                // Position 1 is just behind the opening brace, so "file" becomes the first key of
                // the object, as in the output for many logs.
                object.insert(1, "\"file\": \"" + files[f].toUtf8() + "\", ");
                // The objects are joined on one line, with the bracket before the first and a
                // separator before each later one; the only line feed comes after the closing
                // bracket.
                expected += (f == 0 ? "[" : ", ") + object;
            }
            expected += "]\n";
        }
        const Run run = runReport(QStringList({"cheaters", "--format", format}) + files);
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.err, QByteArray());
        QVERIFY(run.out == expected);
    }

    // The rows are written as they are found; the bytes must be those of the whole table
    // written at once, as before.
    void samplesAsWholeTables_data()
    {
        // Four logs times two reports give eight rows, some of which may have an empty table; the
        // test handles that case too.
        QTest::addColumn<QString>("report");
        QTest::addColumn<QString>("file");
        for (const char *file : {"server.log", "match.zlg", "wide16.log", "crowd.log"})
            for (const char *report : {"players", "cheaters"})
                QTest::addRow("%s %s", report, file) << report << file;
    }

    void samplesAsWholeTables()
    {
        QFETCH(QString, report);
        QFETCH(QString, file);
        // The reference is built in this process with the same parsing functions, but as a
        // complete table. A difference therefore points to the program's row-by-row output and not
        // to the parsing.
        zarv::LogLines lines;
        lines.loadFromFile(QStringLiteral(ZARV_SAMPLES "/").toStdString() + file.toStdString());
        ReportTable table;
        if (report == "players") {
            table.caption = "Players - " + file.toStdString();
            table.columns = {"Playername", "Connected", "Verified"};
            for (const auto &p : zarv::extractPlayers(lines))
                table.rows.push_back({p.name, p.connect, zarv::verifiedText(p)});
        } else {
            table.caption = "Cheaters - " + file.toStdString();
            table.columns.assign(zarv::CheaterColumns.begin(), zarv::CheaterColumns.end());
            for (const auto &c : zarv::extractCheaters(lines))
                table.rows.emplace_back(c.fields.begin(), c.fields.end());
        }
        for (const char *format : {"csv", "json"}) {
            const Run run = runReport({report, "--format", format, QStringLiteral(ZARV_SAMPLES "/") + file});
            // toCsv and toJson would still give a header for an empty table, but the program
            // prints nothing for a single log without rows.
            if (table.rows.empty()) {
                QCOMPARE(run.exitCode, 1);
                QCOMPARE(run.out, QByteArray());
            } else {
                QCOMPARE(run.exitCode, 0);
                QCOMPARE(run.out, QByteArray::fromStdString(format == std::string("csv") ? toCsv(table)
                                                                                         : toJson(table)));
            }
        }
    }

    // --line-numbers: a first column "Line", each row's line numbered as grep -n numbers it
    // (a player's spawn line, the first line of a warning block), the other cells as without
    // it; whole, for many logs (after "File") and followed.
    void lineNumbers_data()
    {
        // Six modes for four pairs of report and log give 24 rows. wide16.log is not among them,
        // because grep searches for 8-bit text and would not find the lines in it.
        QTest::addColumn<QString>("report");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("mode");
        for (const char *mode : {"csv", "json", "many csv", "many json", "follow csv", "follow json"}) {
            QTest::addRow("players crowd.log %s", mode) << "players" << "crowd.log" << mode;
            QTest::addRow("cheaters crowd.log %s", mode) << "cheaters" << "crowd.log" << mode;
            QTest::addRow("players server.log %s", mode) << "players" << "server.log" << mode;
            QTest::addRow("cheaters match.zlg %s", mode) << "cheaters" << "match.zlg" << mode;
        }
    }
    void lineNumbers()
    {
        QFETCH(QString, report);
        QFETCH(QString, file);
        QFETCH(QString, mode);
        const QString path = QStringLiteral(ZARV_SAMPLES "/") + file;
        const bool json = mode.endsWith("json");
        const QString format = json ? "json" : "csv";
        const bool many = mode.startsWith("many");

        QProcess grep;
        // grep is an independent count of the lines. -F takes the text literally and -- ends the
        // options. Every hit must be the start of one row, in the same order.
        grep.start("grep", {"-n", "-F", "--", report == "players" ? "Spawning ZARV" : "CLIENT CHEAT WARNING", path});
        QVERIFY(grep.waitForFinished(60000));
        QStringList numbers;
        for (const QByteArray &hit : grep.readAllStandardOutput().split('\n'))
            if (!hit.isEmpty() && !hit.startsWith("1:"))  // a report never takes the first line
                numbers << QString::fromLatin1(hit.left(hit.indexOf(':')));

        // The same report without the option gives the cells that must not change. The size check
        // keeps the loops below from passing on an empty table.
        const QList<QStringList> plain = tableOf(runReport({report, "--format", format, path}).out, json);
        QVERIFY(plain.size() > 1);
        QList<QStringList> numbered;
        if (mode.startsWith("follow")) {
            QProcess process;
            process.start(QStringLiteral(ZARV_REPORT), {report, "--format", format, "--line-numbers", "--follow", path});
            QVERIFY(process.waitForStarted());
            // The last player may wait for a connect text that never comes.
            QByteArray out;
            // One row fewer than in the whole report is accepted. The table is parsed anew from
            // all the output at each try, so a line that was incomplete before is read properly
            // the next time.
            QTRY_VERIFY_WITH_TIMEOUT((out += process.readAllStandardOutput(), tableOf(out, json).size() >= plain.size() - 1),
                                     30000);
            process.terminate();
            QVERIFY(process.waitForFinished(30000));
            numbered = tableOf(out + process.readAllStandardOutput(), json);
        } else {
            const Run run = runReport(many ? QStringList{report, "--format", format, "--line-numbers", path, path}
                                           : QStringList{report, "--format", format, "--line-numbers", path});
            QCOMPARE(run.exitCode, 0);
            numbered = tableOf(run.out, json);
        }
        if (many) {
            // The same log twice: File, then Line; each half the single log's table.
            QCOMPARE(numbered.size(), 2 * plain.size() - 1);
            // takeFirst also removes the File cell, so that afterwards Line is in front and the
            // table has the same shape as in the other modes.
            for (qsizetype k = 0; k < numbered.size(); ++k)
                QCOMPARE(numbered[k].takeFirst(), k == 0 ? QStringLiteral("File") : path);
            // Keeps the header and the rows of the first log for the comparison of cells below.
            numbered = numbered.first(plain.size());
        }
        QVERIFY(numbered.size() >= plain.size() - 1);
        QCOMPARE(numbered.front(), QStringList{"Line"} + plain.front());
        for (qsizetype k = 1; k < numbered.size(); ++k) {
            QCOMPARE(numbered[k].mid(1), plain[k]);
            // value() gives an empty string past the end of the list, so a row without a matching
            // grep hit fails the comparison instead of reading out of range.
            QCOMPARE(numbered[k].front(), numbers.value(k - 1));
        }
    }

    void csvQuotesLineBreaks()
    {
        // Log lines never hold a break, but the writer must stay sound for any cell.
        ReportTable table{"t", {"A", "B"}, {{"one\rtwo", "three\nfour"}, {"", "plain"}}};
        // A CR alone and an LF alone each put a cell in quotes, and the break itself stays
        // unchanged. An empty cell is written as nothing, without quotes.
        QCOMPARE(QByteArray::fromStdString(toCsv(table)),
                 QByteArray("A,B\n\"one\rtwo\",\"three\nfour\"\n,plain\n"));
    }

    void rowsOneAtATime()
    {
        // The export of the result window writes row by row; it must give the whole table's bytes.
        const ReportTable table{"Cheaters - x.log", {"A", "B"}, {{"a,\"b", "J\xfcrg\t"}, {"", "plain"}, {"\x80", "@"}}};
        const std::string_view columns[] = {"A", "B"};
        std::string csv, json;
        zarv::appendCsvHeader(csv, columns, 2);
        zarv::appendJsonBegin(json, table.caption, columns, 2);
        // The caller has to keep to the order begin, rows, end for JSON. The row's index r goes
        // along because rows are separated by a comma with none before the first; a CSV row ends
        // in its own line feed and needs no index.
        for (std::size_t r = 0; r < table.rows.size(); ++r) {
            // The views point into the strings of table, which is const and outlives the loop, so
            // nothing is copied.
            const std::string_view cells[] = {table.rows[r][0], table.rows[r][1]};
            zarv::appendCsvRow(csv, cells, 2);
            zarv::appendJsonRow(json, cells, 2, r);
        }
        zarv::appendJsonEnd(json);
        QCOMPARE(QByteArray::fromStdString(csv), QByteArray::fromStdString(toCsv(table)));
        QCOMPARE(QByteArray::fromStdString(json), QByteArray::fromStdString(toJson(table)));
        // The two writers could agree and both be wrong, so the JSON is also compared with fixed
        // text. FC becomes C3 BC, the tab \t, and the byte 80 the euro sign E2 82 AC.
        QCOMPARE(QByteArray::fromStdString(json),
                 QByteArray("{\"caption\": \"Cheaters - x.log\", \"columns\": [\"A\", \"B\"], \"rows\": "
                            "[[\"a,\\\"b\", \"J\xc3\xbcrg\\t\"], [\"\", \"plain\"], [\"\xe2\x82\xac\", \"@\"]]}\n"));
    }
};

// Creates a QCoreApplication only, so the tests run without a display; QProcess and the waiting
// macros need no more than that.
QTEST_GUILESS_MAIN(ZarvReportTest)
#include "tst_zarv_report.moc"
