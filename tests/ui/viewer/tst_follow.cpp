// Following a log that grows while it is open: new lines, the view that tails it, rotation,
// a deleted log, 16-bit logs, and the Follow command of the frame.
#include "tests/support/LinesText.h"
#include "tests/support/FileFixtures.h"
#include "tests/support/FramePeek.h"
#include "analysis/CheaterReport.h"
#include "analysis/PlayerReport.h"
#include "ui/frame/ReportCommands.h"
#include "ui/reports/ReportWindow.h"
#include "ui/reports/ResultGrid.h"
#include "analysis/ReportKind.h"

#include <QKeyEvent>
#include <QToolButton>

namespace {

// Writes a log in steps, as a game server does: appends, cuts it short, rotates it.
class LogWriter {
public:
    explicit LogWriter(QString path) : path_(std::move(path)) {}
    void append(const QByteArray &bytes)
    {
        QFile file(path_);
        QVERIFY(file.open(QIODevice::Append) && file.write(bytes) == bytes.size());
    }
    void cut(qint64 size) { QVERIFY(QFile::resize(path_, size)); }
    // Renamed away and created anew with bytes.
    void rotate(const QByteArray &bytes)
    {
        QFile::remove(path_ + ".1");
        QVERIFY(QFile::rename(path_, path_ + ".1"));
        QVERIFY(writeBytes(path_, bytes));
    }
    void remove() { QVERIFY(QFile::remove(path_)); }
    // Cut to nothing and written anew in place, its modification time moved on (coarse clock
    // ticks could hide a same-size rewrite).
    void rewrite(const QByteArray &bytes)
    {
        QFile file(path_);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size() && file.flush());
        QVERIFY(file.setFileTime(file.fileTime(QFileDevice::FileModificationTime).addSecs(5), QFileDevice::FileModificationTime));
    }

private:
    QString path_;
};

std::string freshText(const QString &path)
{
    zarv::LogLines fresh;
    fresh.loadFromFile(path.toStdString());
    return textOf(fresh);
}

// The rows of a report as cells joined by "|", one string per row.
QStringList gridRows(const zarv::ResultTable &table)
{
    QStringList rows;
    for (std::size_t r = 0; r < table.rows(); ++r) {
        QStringList cells;
        for (int k = 0; k < table.columns(); ++k)
            cells << QString::fromLatin1(table.cell(r, k));
        rows << cells.join(u'|');
    }
    return rows;
}

QStringList freshPlayers(const QString &path)
{
    zarv::LogLines lines;
    lines.loadFromFile(path.toStdString());
    QStringList rows;
    for (const zarv::PlayerEntry &p : zarv::extractPlayers(lines))
        rows << QString::fromLatin1(p.name + "|" + p.connect + "|" + zarv::verifiedText(p));
    return rows;
}

QStringList freshCheaters(const QString &path)
{
    zarv::LogLines lines;
    lines.loadFromFile(path.toStdString());
    QStringList rows;
    for (const zarv::CheaterEntry &c : zarv::extractCheaters(lines)) {
        QStringList cells;
        for (const std::string &field : c.fields)
            cells << QString::fromStdString(field);
        rows << cells.join(u'|');
    }
    return rows;
}

} // namespace

class TestFollow : public QObject {
    Q_OBJECT
    FrameFixture f;

private slots:
    void init() { f.setUp(); }
    void cleanup() { f.tearDown(); }

    // Each step is: "+bytes" appended, "cut:N", "rotate:bytes", "rewrite:bytes", applied to the log; after
    // each the viewer's text is the file's, and a viewer at the end stays at the end.
    void followsEachStep_data()
    {
        QTest::addColumn<QByteArray>("start");
        QTest::addColumn<QList<QByteArray>>("steps");
        QTest::addColumn<bool>("wide");
        const QByteArray start = "one\r\ntwo\r\n";
        QTest::newRow("whole lines") << start << QList<QByteArray>{"+three\r\n", "+four\r\nfive\r\n"} << false;
        QTest::newRow("half lines") << start << QList<QByteArray>{"+thr", "+ee", "+\r", "+\nfour", "+\n"} << false;
        QTest::newRow("lone breaks") << start << QList<QByteArray>{"+a\rb\n", "+\r", "+c"} << false;
        QTest::newRow("cut short") << start << QList<QByteArray>{"+three\r\n", "cut:5", "+new\r\n"} << false;
        QTest::newRow("rotated") << start << QList<QByteArray>{"+three\r\n", "rotate:fresh\r\n", "+more\r\n"} << false;
        QTest::newRow("from empty") << QByteArray() << QList<QByteArray>{"+a", "+b\r\n", "+c\r\n"} << false;
        QTest::newRow("16-bit") << start << QList<QByteArray>{"+three\r\n", "+fo", "+ur\r\n"} << true;
        QTest::newRow("cut and rewritten longer")
            << start << QList<QByteArray>{"+three\r\n", "rewrite:Playername: Delta says hello\r\n", "+more\r\n"} << false;
        QTest::newRow("rewritten to the same size") << start << QList<QByteArray>{"rewrite:uno\r\ndos\r\n", "+more\r\n"} << false;
        QTest::newRow("16-bit rewritten longer") << start << QList<QByteArray>{"rewrite:one\r\nother and longer\r\n", "+more\r\n"} << true;
    }
    void followsEachStep()
    {
        QFETCH(QByteArray, start);
        QFETCH(QList<QByteArray>, steps);
        QFETCH(bool, wide);
        const auto bytesOf = [&](const QByteArray &b) { return wide ? QByteArray::fromStdString(widened(b.toStdString())) : b; };
        LogViewer *viewer = f.open(QStringLiteral("server.log"), bytesOf(start));
        QVERIFY(viewer);
        LogWriter log(viewer->filePath());
        LogTextView *view = viewer->textView();
        QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
        viewer->setFollowing(true);
        QSignalSpy grew(viewer, &LogViewer::textGrew);
        QSignalSpy replaced(viewer, &LogViewer::textReplaced);
        int rotations = 0;
        for (const QByteArray &step : steps) {
            if (step.startsWith('+')) {
                log.append(bytesOf(step.mid(1)));
            } else if (step.startsWith("cut:")) {
                log.cut(step.mid(4).toLongLong() * (wide ? 2 : 1));
                ++rotations;
            } else if (step.startsWith("rotate:")) {
                log.rotate(bytesOf(step.mid(7)));
                ++rotations;
            } else if (step.startsWith("rewrite:")) {
                log.rewrite(bytesOf(step.mid(8)));
                ++rotations;
            }
            viewer->checkFile();
            QCOMPARE(QByteArray::fromStdString(textOf(view->lines())), QByteArray::fromStdString(freshText(viewer->filePath())));
            QCOMPARE(view->caretPos(), view->lines().size());
            QVERIFY(view->firstVisibleLine() + view->visibleLineCount() > view->lines().lineOfOffset(view->caretPos()));
        }
        QCOMPARE(replaced.size(), rotations);
        QVERIFY(grew.size() > 0);
        if (rotations > 0)
            QVERIFY(viewer->fileNote().startsWith(QStringLiteral("Replaced on disk")));
    }

    // The panel beside the path: lines counted as a followed log grows, and a note where the file no
    // longer matches the text. Steps as above, and "remove", "saveas:name".
    void textFactsAndDiskNote_data()
    {
        QTest::addColumn<QList<QByteArray>>("steps");
        QTest::addColumn<bool>("follow");
        QTest::addColumn<QString>("facts");
        QTest::addColumn<QString>("note");
        const QString three = QStringLiteral("17 bytes \u00b7 3 lines \u00b7 8-bit");
        using L = QList<QByteArray>;
        QTest::newRow("followed, grew") << L{"+four\r\n", "+five\r\n"} << true
                                        << QStringLiteral("29 bytes \u00b7 5 lines \u00b7 8-bit") << QString();
        QTest::newRow("followed, deleted") << L{"remove"} << true << three << QStringLiteral("deleted on disk");
        QTest::newRow("grew") << L{"+four\r\n"} << false << three << QStringLiteral("grew on disk");
        QTest::newRow("cut short") << L{"cut:5"} << false << three << QStringLiteral("changed on disk");
        QTest::newRow("rotated") << L{"rotate:fresh\r\n"} << false << three << QStringLiteral("replaced on disk");
        QTest::newRow("deleted") << L{"remove"} << false << three << QStringLiteral("deleted on disk");
        QTest::newRow("saved under another name") << L{"saveas:copy.log"} << false << three << QString();
        QTest::newRow("as it was") << L{} << false << three << QString();
    }
    void textFactsAndDiskNote()
    {
        QFETCH(QList<QByteArray>, steps);
        QFETCH(bool, follow);
        QFETCH(QString, facts);
        QFETCH(QString, note);
        LogViewer *viewer = f.open(QStringLiteral("server.log"));
        QVERIFY(viewer);
        viewer->setFollowing(follow);
        for (const QByteArray &step : steps) {
            LogWriter log(viewer->filePath());
            if (step.startsWith('+'))
                log.append(step.mid(1));
            else if (step.startsWith("cut:"))
                log.cut(step.mid(4).toLongLong());
            else if (step.startsWith("rotate:"))
                log.rotate(step.mid(7));
            else if (step == "remove")
                log.remove();
            else if (step.startsWith("saveas:"))
                f.main->files()->saveAs(viewer, f.path(QString::fromLatin1(step.mid(7))));
            viewer->checkFile();
        }
        QCOMPARE(viewer->textFacts(), facts);
        QCOMPARE(viewer->diskNote(), note);
    }

    // Away from the end, the caret, the selection and the view stay where they are.
    void caretAwayFromTheEndStays()
    {
        QByteArray start;
        for (int i = 0; i < 200; ++i)
            start += "line " + QByteArray::number(i) + "\r\n";
        LogViewer *viewer = f.open(QStringLiteral("long.log"), start);
        LogTextView *view = viewer->textView();
        view->setSelection(view->lines().lineStart(20), 7);
        const std::int64_t top = view->firstVisibleLine();
        viewer->setFollowing(true);
        LogWriter(viewer->filePath()).append("more\r\nand more\r\n");
        viewer->checkFile();
        QCOMPARE(view->lines().count(), 202);
        QCOMPARE(view->selStart(), view->lines().lineStart(20));
        QCOMPARE(view->selLength(), std::uint64_t(7));
        QCOMPARE(view->firstVisibleLine(), top);
        QCOMPARE(viewer->caretReadOut(), caretReadOutText(20, 7));
    }

    // The file system's notice brings new lines without anyone asking; a viewer that does not
    // follow never changes.
    void newLinesArriveByThemselves()
    {
        LogViewer *viewer = f.open(QStringLiteral("live.log"));
        LogViewer *still = f.open(QStringLiteral("still.log"));
        viewer->setFollowing(true);
        LogWriter(viewer->filePath()).append("four\r\n");
        LogWriter(still->filePath()).append("four\r\n");
        QTRY_COMPARE_WITH_TIMEOUT(viewer->textView()->lines().count(), 4, 10000);
        QTest::qWait(300);
        QCOMPARE(still->textView()->lines().count(), 3);
        viewer->setFollowing(false);
        LogWriter(viewer->filePath()).append("five\r\n");
        QTest::qWait(300);
        QCOMPARE(viewer->textView()->lines().count(), 4);
    }

    // A log renamed away right after a write: the viewer takes the write from the old file, says
    // that the old text ends with it (its last line finished or not), and only then shows the
    // new file.
    void rotationRightAfterAWriteKeepsIt()
    {
        LogViewer *viewer = f.open(QStringLiteral("rotating.log"), "one\r\ntwo\r\n");
        viewer->setFollowing(true);
        LogWriter log(viewer->filePath());
        QStringList events;
        QByteArray ending;
        connect(viewer, &LogViewer::textEnding, this, [&] {
            events << QStringLiteral("ending");
            ending = QByteArray::fromStdString(textOf(viewer->textView()->lines()));
        });
        connect(viewer, &LogViewer::textReplaced, this, [&] { events << QStringLiteral("replaced"); });
        log.append("WARNING last words\r\nno break");
        log.rotate("fresh\r\n");
        // The look that finds the write takes it; the next one the new file.
        for (int look = 0; look < 3 && !events.contains(QStringLiteral("replaced")); ++look)
            viewer->checkFile();
        QCOMPARE(events, QStringList({"ending", "replaced"}));
        QCOMPARE(ending, QByteArray("one\r\ntwo\r\nWARNING last words\r\nno break"));
        QCOMPARE(QByteArray::fromStdString(textOf(viewer->textView()->lines())), QByteArray("fresh\r\n"));
    }

    // A deleted log leaves its text and a note; created anew, it is followed from its start.
    void deletedThenCreatedAgain()
    {
        LogViewer *viewer = f.open(QStringLiteral("gone.log"));
        viewer->setFollowing(true);
        LogWriter log(viewer->filePath());
        log.remove();
        viewer->checkFile();
        QCOMPARE(QByteArray::fromStdString(textOf(viewer->textView()->lines())), QByteArray("one\r\ntwo\r\nthree\r\n"));
        QCOMPARE(viewer->fileNote(), QStringLiteral("Deleted on disk; the text stays as it was: ") + viewer->filePath());
        QVERIFY(writeBytes(viewer->filePath(), "again\r\n"));
        viewer->checkFile();
        QCOMPARE(QByteArray::fromStdString(textOf(viewer->textView()->lines())), QByteArray("again\r\n"));
        QVERIFY(viewer->fileNote().startsWith(QStringLiteral("Replaced on disk")));
    }

    // Result windows of a viewer that follows equal a fresh report of the file after every
    // step, also when a line or a warning block is cut in the middle; when the log is rotated
    // the rows shown so far stay and the new file's follow them; a closed viewer leaves its
    // windows as they are.
    void liveResultWindows()
    {
        LogViewer *viewer = f.open(QStringLiteral("match.log"), "Server log opened\r\n[Alpha] Spawning ZARV now\r\n");
        viewer->setFollowing(true);
        f.main->reports()->extract(zarv::PlayersReport);
        auto *players = qobject_cast<ReportWindow *>(f.main->childWindows()->active());
        QVERIFY(players);
        f.main->fileTabs()->selectViewerTab(viewer);
        f.main->reports()->extract(zarv::CheatersReport);  // none yet: a live window opens all the same
        auto *cheaters = qobject_cast<ReportWindow *>(f.main->childWindows()->active());
        QVERIFY(cheaters && cheaters != players);
        QCOMPARE(cheaters->windowTitle(), QStringLiteral("Cheaters - match.log"));
        LogWriter log(viewer->filePath());
        const QList<QByteArray> steps = {
            "+[Bo] Spawn", "+ing ZARV now\r\nAlpha joined @ 12:00:01\r\n",
            "+!! CLIENT CHEAT WARNING !!\r\nDetails follow\r\nPlayername: Delta\r\nIP: 192.0.2.10\r\nPi",
            "+ng: 48\r\nPacketloss: 0\r\nType: 7\r\nMessage: out of range\r\nTimeStamp: 12:30:45\r\nAction: kicked\r\n",
            "+Bo joined @ 12:01:00\r\n",
            "rotate:Server log opened\r\n[Cy] Spawning ZARV now\r\n",
            "+Cy joined @ 13:00:00\r\n"};
        QStringList keptPlayers, keptCheaters;  // the rows of the files before a rotation
        for (const QByteArray &step : steps) {
            if (step.startsWith('+')) {
                log.append(step.mid(1));
            } else {
                keptPlayers = gridRows(players->grid()->rows());
                keptCheaters = gridRows(cheaters->grid()->rows());
                log.rotate(step.mid(7));
            }
            viewer->checkFile();
            // The windows take new lines in a few times a second.
            QTRY_COMPARE_WITH_TIMEOUT(gridRows(players->grid()->rows()), keptPlayers + freshPlayers(viewer->filePath()), 10000);
            QTRY_COMPARE_WITH_TIMEOUT(gridRows(cheaters->grid()->rows()), keptCheaters + freshCheaters(viewer->filePath()), 10000);
        }
        const QStringList last = gridRows(players->grid()->rows());
        QCOMPARE(last, QStringList({"Alpha|@ 12:00:01|yes", "Bo|@ 12:01:00|yes", "Cy|@ 13:00:00|yes"}));
        QCOMPARE(gridRows(cheaters->grid()->rows()), QStringList({"Delta|192.0.2.10|48|0|7|out of range|12:30:45|kicked"}));
        // Closed with an update still waiting: the window stays as it was.
        log.append("[Dee] Spawning ZARV now\r\n");
        viewer->checkFile();
        f.main->childWindows()->close(viewer);
        f.idle();
        QTest::qWait(300);
        QCOMPARE(gridRows(players->grid()->rows()), last);
    }

    // The command acts on the selected viewer and shows its state: item, button and F5.
    void followCommandShowsTheSelectedViewer()
    {
        LogViewer *first = f.open(QStringLiteral("first.log"));
        QVERIFY(FramePeek::action(*f.main, "followAction")->isEnabled());
        QVERIFY(!FramePeek::action(*f.main, "followAction")->isChecked());
        FramePeek::action(*f.main, "followAction")->trigger();
        QVERIFY(first->following());
        QVERIFY(FramePeek::action(*f.main, "followAction")->isChecked());
        QVERIFY(FramePeek::button(*f.main, FramePeek::action(*f.main, "followAction"))->isChecked());
        LogViewer *second = f.open(QStringLiteral("second.log"));
        QVERIFY(!second->following());
        QVERIFY(!FramePeek::action(*f.main, "followAction")->isChecked());
        QTest::keyClick(second->textView(), Qt::Key_F5);
        QVERIFY(second->following());
        QVERIFY(FramePeek::action(*f.main, "followAction")->isChecked());
        QTest::mouseClick(FramePeek::button(*f.main, FramePeek::action(*f.main, "followAction")), Qt::LeftButton);
        QVERIFY(!second->following());
        QVERIFY(first->following());
        QVERIFY(!FramePeek::action(*f.main, "followAction")->isChecked());
    }
};

QTEST_MAIN(TestFollow)
#include "tst_follow.moc"
