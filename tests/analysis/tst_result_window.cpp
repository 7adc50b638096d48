// The result window and the two Extract commands, in a real main frame.
#include "LogFixture.h"

#include "analysis/_PlayerData.h"
#include "app/ChildWindows.h"
#include "app/_Main.h"
#include "documents/_Editor.h"

#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QMdiSubWindow>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>

// Drives a real main frame through its two report commands and checks the result windows they
// open, or the message they give instead. Most tests here take the same path: write a log to the
// temporary directory, open it, settle the frame with idle(), trigger a command, settle again,
// then read the grid of the active child window. init() builds a fresh frame before each test row
// and redirects information boxes into a list; cleanup() destroys the frame and removes the
// redirection. The settling step matters, because command states and the active window are only
// compared after pending events and the idle update have run.
class ResultWindowTest : public QObject {
    Q_OBJECT

    TMain *main = nullptr;
    // Shared by the whole run, so a file name used twice is simply overwritten: opening with
    // WriteOnly truncates the old content.
    QTemporaryDir dir;
    // Texts captured by the handler that init() installs. It is emptied before each test row, so a
    // test can compare the complete list.
    QStringList messages;

    // Writes the bytes without text mode, so line ends and code page bytes reach the program
    // exactly as the test built them. The file is closed when the local QFile goes out of scope,
    // before a caller opens the path. A failure ends the run through qFatal, since a helper that
    // returns a value cannot use QVERIFY.
    QString writeLog(const QString &name, const std::string &bytes)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot write %s", qPrintable(path));
        file.write(bytes.data(), qint64(bytes.size()));
        return path;
    }
    void idle()
    {
        // Deferred deletions need their own call: a plain sendPostedEvents() outside an event loop
        // leaves them queued. Flushing them before IdleUpdate() means the command states are
        // worked out after windows closed with deleteLater() are gone.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        main->IdleUpdate();
    }
    // Gives null when the active child is some other kind of window, such as a log viewer. Tests
    // that must prove a result window opened therefore check the pointer first.
    TPlayerData *activeResult() const { return qobject_cast<TPlayerData *>(main->Children()->active()); }
    // Row 0 is the heading row and data starts at row 1. Note the argument order of cell(): column
    // first, then row.
    static QStringList row(const ResultGrid *grid, int r, int columns = ResultGrid::ColCount)
    {
        QStringList cells;
        for (int c = 0; c < columns; ++c)
            cells << grid->cell(c, r);
        return cells;
    }
    // Does nothing unless the environment variable names a directory, so ordinary runs leave no
    // images behind.
    void saveShot(QWidget *window, const QString &name)
    {
        const QString shots = qEnvironmentVariable("ZARV_SCREENSHOT_DIR");
        if (!shots.isEmpty())
            window->grab().save(QDir(shots).filePath(name));
    }
    static std::string manyPlayers(int count)
    {
        std::string text = "Server log opened\r\n";
        for (int i = 0; i < count; ++i)
            text += "[Player" + std::to_string(i) + "] Spawning ZARV\r\n";
        for (int i = 0; i < count; i += 2)
            text += "Player" + std::to_string(i) + " connected @ 10.0.0." + std::to_string(i) + ":2302\r\n";
        return text;
    }
    // Builds one ten-line warning block per cheater, with the name two lines below the warning.
    // The remainders keep the fields well formed for large counts: entry 119 gets the seconds 10 +
    // 119 % 50 = 29, and the seconds stay between 10 and 59.
    static std::string manyCheaters(int count)
    {
        std::string text = "Server log opened\r\n";
        for (int i = 0; i < count; ++i)
            text += "CLIENT CHEAT WARNING\r\n-\r\nPlayername: Cheater" + std::to_string(i)
                    + "\r\nIP: 192.0.2." + std::to_string(i % 250) + "\r\nPing: " + std::to_string(20 + i)
                    + "\r\nPacketloss: 0\r\nType: 7\r\nMessage: speed hack\r\nTimeStamp: 12:30:"
                    + std::to_string(10 + i % 50) + "\r\nAction: kicked\r\n";
        return text;
    }

private slots:
    // When this check fails, Qt Test skips the test functions, which could not write their logs
    // anyway.
    void initTestCase() { QVERIFY(dir.isValid()); }
    void init()
    {
        messages.clear();
        // Without this handler a message would open a box and wait for a user. It captures this
        // object, so cleanup() takes it out again.
        SetInformationBox([this](const QString &text) { messages << text; });
        main = new TMain;
        main->resize(1100, 800);
        main->show();
        QApplication::setActiveWindow(main);
        // The keyboard tests need an active window for their focus to take effect, so a frame that
        // never becomes active fails here rather than later with a confusing key result.
        QVERIFY(QTest::qWaitForWindowActive(main));
    }
    void cleanup()
    {
        // The frame goes first and the message handler last, so a message raised during
        // destruction still lands in the list.
        delete main;
        main = nullptr;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        SetInformationBox({});
    }

    void newWindowLayout()
    {
        // The window is examined before it joins the frame's children, so these values come from
        // its construction and not from a report.
        auto *form = main->NewResultWindow();
        QCOMPARE(form->windowTitle(), QStringLiteral("PlayerData"));
        ResultGrid *grid = form->StringGrid1;
        QCOMPARE(row(grid, 0), QStringList({"Playername", "Connected", "Verified", "", "", "", "", ""}));
        // The count includes the heading row, which leaves 61 rows for data. The model behind the
        // view leaves the heading out, so its row 0 is grid row 1.
        QCOMPARE(grid->rowCount(), 62);
        const int widths[] = {158, 120, 80, 80, 80, 160, 84, 80};
        for (int c = 0; c < 8; ++c)
            QCOMPARE(grid->horizontalHeader()->sectionSize(c), widths[c]);
        QCOMPARE(grid->verticalHeader()->defaultSectionSize(), 18);
        QCOMPARE(grid->horizontalHeader()->height(), 18);
        QCOMPARE(grid->currentIndex(), grid->model()->index(0, 0));  // row 1, column 0
        main->Children()->add(form);
        idle();
        QCOMPARE(main->DocumentCommandsEnabled(), false);
        delete form->subWindow();
    }

    void reportsFillWindows_data()
    {
        QTest::addColumn<bool>("players");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("log");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QStringList>("rows");  // rows 0 .. ; cells joined with "|"
        // Bo has no connect line of his own; the expected time comes from the line about Bob,
        // because the name is matched as part of a longer one. Alpha's first line after the spawn
        // has no @ and is passed over, and the text from the @ on is cut after 19 characters. Cy
        // has no line with an @ and gets dashes.
        QTest::newRow("players")
            << true << "server.log"
            << QStringList({"Server log opened", "[Alpha] Spawning ZARV now", "[Bo] Spawning ZARV now",
                            "Alpha says hello", "Alpha joined @ 12:00:01 from slot 4",
                            "Bob joined @ 12:00:09", "[Cy] Spawning ZARV now", "Cy left the game"})
            << "Players - server.log"
            << QStringList({"Playername|Connected|Verified|||||", "Alpha|@ 12:00:01 from slo|yes|||||",
                            "Bo|@ 12:00:09|yes|||||", "Cy||---|||||", "|||||||"});
        // Echo's block pins two edge cases. "Ping:112" lacks the blank after the colon and is
        // expected as 12, as if the value began six characters in regardless. The log then ends,
        // and the fields that were not reached stay empty.
        QTest::newRow("cheaters")
            << false << "match.log"
            << QStringList({"Server log opened", "Match 1 started", "!! CLIENT CHEAT WARNING !!",
                            "Details follow", "Playername: Delta", "IP: 192.0.2.10", "Ping: 48",
                            "Packetloss: 0", "Type: 7", "Message: value out of range",
                            "TimeStamp: 12:30:45", "Action: kicked", "Match 1 ended",
                            "!! CLIENT CHEAT WARNING !!", "Details follow", "Playername: Echo",
                            "IP: 192.0.2.11", "Ping:112"})
            << "Cheaters - match.log"
            << QStringList({"Playername|IP|Ping|Packetloss|Type|Message|TimeStamp|Action",
                            "Delta|192.0.2.10|48|0|7|value out of range|12:30:45|kicked",
                            "Echo|192.0.2.11|12|||||", "|||||||"});
        QTest::newRow("bytes through the code page")
            << true << "umlaut.log"
            << QStringList({"x", QString::fromLatin1("[J\xfcrgen] Spawning ZARV"),
                            QString::fromLatin1("J\xfcrgen @ \x80 5")})
            << "Players - umlaut.log"
            << QStringList({"Playername|Connected|Verified|||||",
                            QString::fromUtf8("Jürgen|@ € 5|yes|||||")});
    }

    void reportsFillWindows()
    {
        QFETCH(bool, players);
        QFETCH(QString, file);
        QFETCH(QStringList, log);
        QFETCH(QString, caption);
        QFETCH(QStringList, rows);
        main->OpenFile(writeLog(file, JoinLines(log)));
        idle();
        QVERIFY(main->DocumentCommandsEnabled());
        // Counted after the log is open, so the comparison below sees only what the command adds.
        const int before = main->Children()->count();
        players ? main->Connectedplayers1Click() : main->Cheaters1Click();
        idle();
        QCOMPARE(main->Children()->count(), before + 1);
        TPlayerData *result = activeResult();
        QVERIFY(result);
        QCOMPARE(result->windowTitle(), caption);
        QCOMPARE(result->subWindow()->windowTitle(), caption);
        // The last expected row in the longer cases is blank, which also proves that nothing was
        // written after the final entry.
        for (int r = 0; r < rows.size(); ++r)
            QCOMPARE(row(result->StringGrid1, r).join('|'), rows[r]);
        QCOMPARE(result->StringGrid1->rowCount(), 62);
        QVERIFY(messages.isEmpty());
        // The result window is now the active child, and it is not a document the commands could
        // work on.
        QCOMPARE(main->DocumentCommandsEnabled(), false);
    }

    void nothingFound_data()
    {
        QTest::addColumn<bool>("players");
        QTest::addColumn<QStringList>("log");
        QTest::addColumn<QString>("message");
        QTest::newRow("players, empty log") << true << QStringList() << "No players have been connected to this game ...";
        QTest::newRow("players, marker on line 0")
            << true << QStringList({"[Al] Spawning ZARV", "Al @ 1"}) << "No players have been connected to this game ...";
        QTest::newRow("cheaters, one line") << false << QStringList({"x"}) << "No cheaters have been found ...";
        // The first block has an empty name and the second a valid one, P. Expecting the message
        // shows that an empty name ends the search instead of being skipped.
        QTest::newRow("cheaters, empty first name")
            << false << QStringList({"x", "CLIENT CHEAT WARNING", "-", "Playername:", "", "",
                                     "CLIENT CHEAT WARNING", "-", "Playername: P"})
            << "No cheaters have been found ...";
    }

    void nothingFound()
    {
        QFETCH(bool, players);
        QFETCH(QStringList, log);
        QFETCH(QString, message);
        main->OpenFile(writeLog(QStringLiteral("empty.log"), JoinLines(log)));
        idle();
        const int before = main->Children()->count();
        players ? main->Connectedplayers1Click() : main->Cheaters1Click();
        idle();
        // Comparing the whole list also catches a message shown twice.
        QCOMPARE(messages, QStringList({message}));
        QCOMPARE(main->Children()->count(), before);
        QVERIFY(main->DocumentCommandsEnabled());
    }

    void twoRunsTwoWindows()
    {
        main->OpenFile(writeLog(QStringLiteral("twice.log"), manyPlayers(3)));
        idle();
        TEditor *viewer = main->SelectedViewer();
        main->Connectedplayers1Click();
        idle();
        TPlayerData *first = activeResult();
        // The first result window is active and has the document commands switched off, so the
        // viewer must come to the front before the command can run on it again.
        main->Children()->show(viewer);
        idle();
        QVERIFY(main->DocumentCommandsEnabled());
        main->Connectedplayers1Click();
        idle();
        TPlayerData *second = activeResult();
        QVERIFY(first && second && first != second);
        QCOMPARE(row(second->StringGrid1, 2), row(first->StringGrid1, 2));
        const QStringList kept = row(second->StringGrid1, 1);
        // The first window is closed and, through idle(), destroyed before the second is read
        // again. Cells shared between the two would show up here.
        main->Children()->close(first);
        idle();
        QCOMPARE(row(second->StringGrid1, 1), kept);
        QCOMPARE(main->DocumentCommandsEnabled(), false);
    }

    void gridGrowsToShowEveryRow_data()
    {
        QTest::addColumn<bool>("players");
        QTest::addColumn<int>("entries");
        // 61 entries plus the heading fill the initial 62 rows exactly, so this is the largest
        // report that needs no growth. 75 entries need 76 rows.
        QTest::newRow("61 players") << true << 61;
        QTest::newRow("75 players") << true << 75;
        QTest::newRow("120 cheaters") << false << 120;
    }

    void gridGrowsToShowEveryRow()
    {
        QFETCH(bool, players);
        QFETCH(int, entries);
        main->OpenFile(writeLog(QStringLiteral("many.log"), players ? manyPlayers(entries) : manyCheaters(entries)));
        idle();
        players ? main->Connectedplayers1Click() : main->Cheaters1Click();
        idle();
        TPlayerData *result = activeResult();
        QVERIFY(result);
        ResultGrid *grid = result->StringGrid1;
        QCOMPARE(grid->rowCount(), std::max(62, entries + 1));
        const QString last = players ? QStringLiteral("Player%1").arg(entries - 1)
                                     : QStringLiteral("Cheater%1").arg(entries - 1);
        // Entry numbers start at 0 and data rows at 1, so the last of 75 players, Player74, stands
        // in row 75.
        QCOMPARE(grid->cell(0, entries), last);
        // The last row can be reached with Ctrl+End and is then in view.
        result->subWindow()->resize(900, 500);
        // At 18 pixels a row, even 62 rows are 1116 pixels high, so in a window 500 high the last
        // row can only be seen after scrolling.
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
        // One less for the heading, which the model does not count, and one because indexes start
        // at 0: 62 rows end at model row 60.
        QCOMPARE(grid->currentIndex().row(), grid->rowCount() - 2);
        QCOMPARE(grid->currentIndex().column(), 7);
        QVERIFY(grid->viewport()->rect().contains(grid->visualRect(grid->currentIndex())));
        QTest::keyClick(grid, Qt::Key_Home, Qt::ControlModifier);
        QCOMPARE(grid->currentIndex(), grid->model()->index(0, 0));
        // Pictures are taken only of grids that had to grow, scrolled a little above the end.
        if (entries > 61) {
            grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->maximum() - 5);
            saveShot(result->subWindow(), QStringLiteral("%1-%2.png").arg(players ? "players" : "cheaters").arg(entries));
        }
    }

    void nothingIsEditable()
    {
        main->OpenFile(writeLog(QStringLiteral("edit.log"), manyPlayers(2)));
        idle();
        main->Connectedplayers1Click();
        idle();
        ResultGrid *grid = activeResult()->StringGrid1;
        grid->setFocus();
        const QString before = grid->cell(0, 1);
        // Typing does not search the cells either: the name of another row moves nothing.
        QTest::keyClicks(grid, grid->cell(0, 2));
        // F2 is the usual edit key in Qt item views. If it opened an editor, the letters and
        // Return that follow would change the cell.
        QTest::keyClick(grid, Qt::Key_F2);
        QTest::keyClicks(grid, "zz");
        QTest::keyClick(grid, Qt::Key_Return);
        QCOMPARE(grid->cell(0, 1), before);
        QCOMPARE(grid->currentIndex(), grid->model()->index(0, 0));
    }

    void selectionAndWheel()
    {
        main->OpenFile(writeLog(QStringLiteral("select.log"), manyPlayers(5)));
        idle();
        main->Connectedplayers1Click();
        idle();
        ResultGrid *grid = activeResult()->StringGrid1;
        grid->setFocus();
        // From the starting cell, Shift with Down and then Right spans two rows by two columns,
        // hence four cells. The plain Down afterwards drops that block and leaves a single cell.
        QTest::keyClick(grid, Qt::Key_Down, Qt::ShiftModifier);
        QTest::keyClick(grid, Qt::Key_Right, Qt::ShiftModifier);
        QCOMPARE(grid->selectionModel()->selectedIndexes().size(), 4);
        QTest::keyClick(grid, Qt::Key_Down);
        QCOMPARE(grid->selectionModel()->selectedIndexes().size(), 1);
        const int rowBefore = grid->currentIndex().row();
        // A wheel notch is 120 units, so -240 is two notches down. The wheel is expected to move
        // the current cell by two rows, not merely to scroll the view.
        QWheelEvent down(QPointF(20, 20), grid->viewport()->mapToGlobal(QPointF(20, 20)), QPoint(),
                         QPoint(0, -240), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(grid->viewport(), &down);
        QCOMPARE(grid->currentIndex().row(), rowBefore + 2);
    }

    void columnsResizeInTheHeaderOnly()
    {
        main->OpenFile(writeLog(QStringLiteral("resize.log"), manyPlayers(5)));
        idle();
        main->Connectedplayers1Click();
        idle();
        ResultGrid *grid = activeResult()->StringGrid1;
        QWidget *header = grid->horizontalHeader()->viewport();
        // Column 0 is 158 pixels wide, so x = 157 is its last pixel and lies on the resize handle.
        // Dragging to 200 adds 200 - 157 = 43 pixels.
        QTest::mousePress(header, Qt::LeftButton, {}, QPoint(157, 9));
        QTest::mouseMove(header, QPoint(200, 9));
        QTest::mouseRelease(header, Qt::LeftButton, {}, QPoint(200, 9));
        QCOMPARE(grid->horizontalHeader()->sectionSize(0), 158 + 43);
        // The same drag in a data row selects cells and leaves the width alone.
        const int width = grid->horizontalHeader()->sectionSize(1);
        // The last pixel of column 1 in viewport coordinates, which already take the widened
        // column 0 into account.
        const int border = grid->columnViewportPosition(1) + width - 1;
        QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, QPoint(border, 9));
        QTest::mouseMove(grid->viewport(), QPoint(border + 60, 9));
        QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, QPoint(border + 60, 9));
        QCOMPARE(grid->horizontalHeader()->sectionSize(1), width);
    }
};

QTEST_MAIN(ResultWindowTest)
#include "tst_result_window.moc"
