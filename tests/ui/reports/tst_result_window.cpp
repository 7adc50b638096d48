// The result window and the two Extract commands, in a real main frame.
#include "tests/support/LogFixture.h"
#include "tests/support/OpenNow.h"
#include "tests/support/FramePeek.h"

#include "ui/reports/ReportWindow.h"
#include "analysis/ReportKind.h"
#include "ui/frame/ChildWindows.h"
#include "ui/frame/Commands.h"
#include "ui/frame/FindCommands.h"
#include "ui/frame/MainWindow.h"
#include "ui/common/ErrorBox.h"
#include "ui/viewer/LogTextView.h"
#include "ui/viewer/LogViewer.h"
#include "text/AnsiCodePage.h"
#include "ui/frame/FileCommands.h"
#include "ui/frame/ReportCommands.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QProcess>
#include <QPaintEvent>
#include <QScrollBar>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QtTest>

// Collects what a widget paints.
class PaintWatch : public QObject {
public:
    // The filter is installed on the widget from outside, so the class under test needs no hook of
    // its own. The region belongs to the caller and has to outlive this object. Qt drops the
    // filter by itself when either the watch or the widget is destroyed.
    PaintWatch(QWidget *widget, QRegion &painted) : painted_(painted) { widget->installEventFilter(this); }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // Regions are united in the widget's own coordinates, the same ones visualRect() uses when
        // the watched widget is a view's viewport. Several small paints therefore count as much as
        // one large one.
        if (event->type() == QEvent::Paint)
            painted_ += static_cast<QPaintEvent *>(event)->region();
        // False passes the event on; returning true would swallow the paint and the widget would
        // never draw.
        return false;
    }

private:
    // A reference and not a copy, so that a test can assign an empty region between two phases and
    // go on collecting with the same watch.
    QRegion &painted_;
};

// Drives the report windows through a real MainWindow that init() builds anew for each test
// function and data row. The usual path is writeLog(), openNow(), idle(), an extract() call and
// idle() again, after which activeResult() gives the window whose grid is checked. The private
// helpers build logs and read grids, while the private slots are run by Qt Test, with a slot
// ending in _data supplying the rows for its namesake. The temporary folder lives as long as the
// test object, so files written by one test are still there in the next.
class ResultWindowTest : public QObject {
    Q_OBJECT

    MainWindow *main = nullptr;
    // Removed with its contents when the test object is destroyed. Tests that reuse a file name
    // overwrite or delete the earlier file themselves.
    QTemporaryDir dir;
    // Texts that reached the information box since the last init(), in order. The handler set
    // there appends to it, so an empty list proves that no such message was given.
    QStringList messages;

    // Writes the bytes just as given: without the Text flag Qt converts no line ends, so a "\r\n"
    // in a sample stays two bytes. An existing file of that name is truncated first, which the
    // rotation tests use to put a new log in the old one's place.
    QString writeLog(const QString &name, const std::string &bytes)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        // Stops the whole run, because a helper that returns a value cannot use QVERIFY and a
        // missing log would only show up later as a puzzling report result.
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot write %s", qPrintable(path));
        // Written by length and not as a C string. The file is flushed and closed when the
        // function returns, before the caller can open the path.
        file.write(bytes.data(), qint64(bytes.size()));
        return path;
    }
    // Lets the frame settle between two steps: first the posted events, then the pending
    // deletions, then the window system's events, and last the frame's idle pass, which is called
    // by hand. The order matters, since checks of command states after this call should see the
    // windows as they finally are and not one that is about to go.
    void idle()
    {
        QCoreApplication::sendPostedEvents();
        // Asked for by type, because in a test function no event loop of the application is
        // running that would deliver the deletions posted by deleteLater().
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        main->idleUpdate();
    }
    // Null when the active child is a log viewer or when there is no active child, so a caller
    // that expects a report checks it first.
    ReportWindow *activeResult() const { return qobject_cast<ReportWindow *>(main->childWindows()->active()); }
    // Reads one grid row from the left. Row 0 is the header and row 1 the first data row, unlike
    // the model, whose row 0 is the first data row. A smaller column count leaves out the blank
    // columns behind a players report.
    static QStringList row(const ResultGrid *grid, int r, int columns = ResultGrid::ColCount)
    {
        QStringList cells;
        for (int c = 0; c < columns; ++c)
            cells << grid->cell(c, r);
        return cells;
    }
    void saveShot(QWidget *window, const QString &name)
    {
        // Pictures are wanted only when this variable names a folder. Without it nothing is
        // grabbed, and no test result depends on whether the file was saved.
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
    // A cheater warning block with the given cells (player name, IP, ping, packet loss,
    // type, message, time stamp, action).
    static std::string cheaterBlock(const QStringList &cells)
    {
        // In the order of the grid's columns, so cell k of the list ends up in column k of the
        // cheater report.
        static const char *const keys[] = {"Playername: ", "IP: ", "Ping: ", "Packetloss: ",
                                           "Type: ", "Message: ", "TimeStamp: ", "Action: "};
        // The marker is followed by one filler line, which puts the player's name two lines below
        // the marker. jumpFrom() counts on that distance when it looks for the name.
        std::string text = "CLIENT CHEAT WARNING\r\n-\r\n";
        // value() gives an empty string past the end of the list, so a short list is allowed:
        // {"Delta", "1"} writes a name and an IP and leaves six keys without a value. toLatin1()
        // turns code points up to 0xFF into the byte of the same number, which is how samples
        // place bytes such as 0x80 in a log.
        for (int k = 0; k < 8; ++k)
            text += keys[k] + cells.value(k).toLatin1().toStdString() + "\r\n";
        return text;
    }
    // Opens a log of these cheater rows ("name|ip|ping|loss|type|message|time|action") and
    // runs the cheater report on it.
    ResultGrid *cheaterWindow(const QStringList &rows)
    {
        std::string text = "Server log opened\r\n";
        // The bar separates the cells, so no cell can contain one. Trailing cells may be left out.
        for (const QString &r : rows)
            text += cheaterBlock(r.split(u'|'));
        openNow(main->files(), writeLog(QStringLiteral("cheaters.log"), text));
        idle();
        main->reports()->extract(zarv::CheatersReport);
        idle();
        // If the report finds nothing, no result window becomes active and the caller gets null,
        // which is why callers check the returned grid before using it.
        ReportWindow *result = activeResult();
        return result ? result->grid() : nullptr;
    }
    // Rows of name | ping | packetloss | type in which names and types tie, ping and loss by value.
    ResultGrid *sortSample()
    {
        // The pings are 100, 9, x, 1000, - and 9. Two of them are no numbers, and the two nines
        // tie. The "-" stands after the "x" in the log, so a sort that merely kept such cells in
        // log order would show itself.
        return cheaterWindow({"bravo|ip|100|0.5|7|m|t|a", "alpha|ip|9|1|7|m|t|a", "Charlie|ip|x|0.25|7|m|t|a",
                              "Alpha|ip|1000|2|10|m|t|a", "delta||-|10|8|m|t|a", "ALPHA|ip|9|1|9|m|t|a"});
    }
    static QStringList column(const ResultGrid *grid, int col, int rows)
    {
        // Starts at grid row 1 to skip the header. Asking for one row more than expected also
        // proves that nothing follows the last one.
        QStringList cells;
        for (int r = 1; r <= rows; ++r)
            cells << grid->cell(col, r);
        return cells;
    }
    void clickHeader(ResultGrid *grid, int col)
    {
        // Aims at the middle of the section, far from its borders, where a press would start a
        // resize. The 9 is half of the header's height of 18 pixels. The position is taken
        // relative to the viewport, so a header that is scrolled sideways is hit too.
        QHeaderView *header = grid->horizontalHeader();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(col) + header->sectionSize(col) / 2, 9));
    }
    static void selectCells(ResultGrid *grid, int top, int left, int bottom, int right)
    {
        // Grid rows count from the header row; the model's from the first data row.
        const QItemSelection cells(grid->model()->index(top - 1, left), grid->model()->index(bottom - 1, right));
        // The current cell is moved without touching the selection, and the rectangle is selected
        // afterwards in one step. With rows 2 to 2 and columns 0 to 1 this selects the two cells
        // at model row 1, with the left one current.
        grid->selectionModel()->setCurrentIndex(grid->model()->index(top - 1, left), QItemSelectionModel::NoUpdate);
        grid->selectionModel()->select(cells, QItemSelectionModel::ClearAndSelect);
    }
    static QByteArray readAll(const QString &path)
    {
        // The text returned on failure keeps an unreadable file apart from an empty one, so a
        // comparison with expected empty contents cannot pass by accident.
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
    }

    // The records of a csv file: fields split at commas, quoted fields unquoted.
    static QList<QByteArrayList> csvRecords(const QByteArray &csv)
    {
        // A small state machine over the bytes: a field grows until a comma or line feed outside
        // quotes ends it. For example "a,""b""" with its outer quotes gives the one field a,"b",
        // because the comma is read inside quotes and each doubled quote yields one.
        QList<QByteArrayList> records;
        QByteArrayList fields;
        QByteArray field;
        bool quoted = false;
        for (qsizetype i = 0; i < csv.size(); ++i) {
            const char c = csv[i];
            // Tested before the single quote below, since otherwise the first half of a doubled
            // quote would end the quoted part. The extra step of i skips the second half.
            if (quoted && c == '"' && i + 1 < csv.size() && csv[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                // The quote itself is dropped and only changes how the bytes after it are read.
                quoted = !quoted;
            } else if (!quoted && (c == ',' || c == '\n')) {
                fields << field;
                field.clear();
                // A line feed ends the field and also the record, while a comma ends the field
                // alone. An empty field is kept as an empty entry, so the fields stay at their
                // column numbers.
                if (c == '\n') {
                    records << fields;
                    fields.clear();
                }
            } else {
                // A carriage return is an ordinary byte here and stays in its field, which lets a
                // test see one that was written by mistake or on purpose.
                field += c;
            }
        }
        // Only records closed by a line feed are returned, so a file whose last line is cut short
        // comes out with one record fewer.
        return records;
    }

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


    // The marker does two jobs: it is searched for in the log's bytes, and jumpFrom() compares
    // against it to tell a players report from a cheaters report.
    static constexpr char SpawnMarker[] = "Spawning ZARV";
    static constexpr char WarningMarker[] = "CLIENT CHEAT WARNING";
    // The 0-based lines of text that hold marker, as grep -n finds them (less one).
    static QList<qint64> markerLines(const QByteArray &text, const QByteArray &marker)
    {
        QList<qint64> lines;
        // Split at the line feed alone, so the index in the list is the 0-based line number. A
        // carriage return left at the end of an entry does not disturb the search.
        const QList<QByteArray> all = text.split('\n');
        for (qsizetype i = 1; i < all.size(); ++i)  // line 0 is never a row's
            if (all[i].contains(marker))
                lines << i;
        return lines;
    }
    // Activates grid row r by a double-click on it or by Enter; the viewer must then show a
    // line with marker on it, whole, selected, with text around it, and the row's name on it
    // (a player's) or two lines below it (a cheater's). Returns the line (-1 after a failure).
    qint64 jumpFrom(ResultGrid *grid, int r, bool doubleClick, LogViewer *viewer, const QByteArray &marker)
    {
        // A jump leaves the viewer in front, so the result window has to be brought back before
        // the next row can take a click or a key.
        main->childWindows()->show(qobject_cast<ReportWindow *>(grid->parentWidget()));
        // Grid row r is model row r - 1. Column 1 is as good as another one here, because it is
        // the row that is activated.
        const QModelIndex at = grid->model()->index(r - 1, 1);
        grid->selectionModel()->setCurrentIndex(at, QItemSelectionModel::ClearAndSelect);
        // A row further down may be out of view, and its rectangle would then lie outside the
        // viewport where the mouse events are sent.
        grid->scrollTo(at);
        if (doubleClick) {
            // As a mouse gives it: a click, then the second press as a double-click.
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(at).center());
            QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(at).center());
        }
        else
            QTest::keyClick(grid, Qt::Key_Return);
        idle();
        // The jump must bring the viewer to the front and also give its text the focus, so that
        // the arrow keys work there at once.
        if (main->childWindows()->active() != viewer || !viewer->textView()->hasFocus())
            return -1;
        const LogTextView *view = viewer->textView();
        const zarv::LogLines &lines = view->lines();
        // The line is derived from the caret and not from the grid, so the following checks judge
        // where the viewer really went.
        const std::int64_t line = lines.lineOfOffset(view->caretPos());
        const QString text = view->selectedText();
        // A spawn line carries the name itself. In a warning block the marker is on the first line
        // and the name two lines further down.
        const std::string named = lines.line(marker == SpawnMarker ? line : line + 2);
        // Comparing start and length with the line's own proves that the selection is exactly this
        // one line. The name is compared too, because a wrong row's marker line would pass the
        // other checks.
        if (view->selStart() != lines.lineStart(line) || view->selLength() != lines.lineLength(line)
            || !text.contains(QLatin1String(marker)) || !QString::fromLatin1(named).contains(grid->cell(0, r)))
            return -1;
        // Context on both sides where the text has it.
        const std::int64_t above = line - view->firstVisibleLine();
        const std::int64_t below = view->firstVisibleLine() + view->visibleLineCount() - 1 - line;
        const std::int64_t wanted = view->visibleLineCount() / 4;
        if (above < std::min(wanted, line) || below < std::min(wanted, lines.count() - 1 - line))
            return -1;
        return line;
    }

private slots:
    // Run once before the other tests. If the temporary folder could not be made, Qt Test skips
    // them, which is better than a failure in each writeLog().
    void initTestCase() { QVERIFY(dir.isValid()); }
    // Run before each test function and again for each of its data rows, so neither windows nor
    // messages carry over from one to the next.
    void init()
    {
        messages.clear();
        // Catches the texts in place of showing them. The lambda holds this object, which is why
        // cleanup() takes it out again.
        setInformationBox([this](const QString &text) { messages << text; });
        main = new MainWindow;
        main->resize(1100, 800);
        main->show();
        // Focus and shortcuts are tested all through this class, and key events go where they
        // should only in an active window. The wait on the next line makes that certain before a
        // test starts.
        QApplication::setActiveWindow(main);
        QVERIFY(QTest::qWaitForWindowActive(main));
    }
    void cleanup()
    {
        // The frame goes first, with the message handler still in place, so a message given while
        // it closes would still land in the list and open nothing.
        delete main;
        main = nullptr;
        // Objects that the dying frame handed to deleteLater() are destroyed here and not in the
        // middle of the next test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        setInformationBox({});
    }

    void newWindowLayout_data()
    {
        // A players report uses three of the eight columns. The others stay in the grid with blank
        // headers, so both kinds of window share one layout.
        QTest::addColumn<bool>("players");
        QTest::addColumn<QStringList>("header");
        QTest::newRow("players") << true << QStringList({"Playername", "Connected", "Verified", "", "", "", "", ""});
        QTest::newRow("cheaters") << false
                                  << QStringList({"Playername", "IP", "Ping", "Packetloss", "Type", "Message",
                                                  "TimeStamp", "Action"});
    }

    void newWindowLayout()
    {
        QFETCH(bool, players);
        QFETCH(QStringList, header);
        // The window is made without running a report, so these are the values it has before any
        // rows or caption are set. The title is the same for both kinds at this stage.
        auto *form = main->newReportWindow(players ? zarv::PlayersReport : zarv::CheatersReport);
        QCOMPARE(form->windowTitle(), QStringLiteral("PlayerData"));
        ResultGrid *grid = form->grid();
        QCOMPARE(row(grid, 0), header);
        // The count includes the header row, so 61 rows are left for data.
        QCOMPARE(grid->rowCount(), 62);
        // Together these make 842 pixels. A frame 700 pixels wide therefore cannot show them all,
        // which is what the small case of firstSizeShowsTheColumns() relies on.
        const int widths[] = {158, 120, 80, 80, 80, 160, 84, 80};
        for (int c = 0; c < 8; ++c)
            QCOMPARE(grid->horizontalHeader()->sectionSize(c), widths[c]);
        QCOMPARE(grid->verticalHeader()->defaultSectionSize(), 18);
        QCOMPARE(grid->horizontalHeader()->height(), 18);
        // A new grid already has a current cell, so the keyboard works in it without a click
        // first.
        QCOMPARE(grid->currentIndex(), grid->model()->index(0, 0));  // row 1, column 0
        // Only now does the window become a child of the frame. With it in front, the commands for
        // log documents have to be off.
        main->childWindows()->add(form);
        idle();
        QCOMPARE(FramePeek::documentCommandsEnabled(*main), false);
        // Deleting the sub-window takes the form inside it along, since Qt makes the form its
        // child.
        delete form->subWindow();
    }

    // A new result window is as wide as its columns, so the last one (Action) shows; in a
    // smaller frame it stays inside the area.
    void firstSizeShowsTheColumns_data()
    {
        // The two sizes lie on either side of the total column width: 1400 leaves room for the
        // window at its full width and 700 does not.
        QTest::addColumn<QSize>("frame");
        QTest::addColumn<bool>("roomy");
        QTest::newRow("roomy frame") << QSize(1400, 900) << true;
        QTest::newRow("small frame") << QSize(700, 500) << false;
    }
    void firstSizeShowsTheColumns()
    {
        QFETCH(QSize, frame);
        QFETCH(bool, roomy);
        // The frame gets its size before the report runs, because it is the first size of the new
        // window that is tested, and that depends on the room there is.
        main->resize(frame);
        idle();
        ResultGrid *grid = cheaterWindow({"Bob|1.2.3.4|20|0|speed|fast|12:00:01|kick"});
        QVERIFY(grid);
        idle();
        saveShot(main, QStringLiteral("cheaters-first-size-%1.png").arg(roomy ? "roomy" : "small"));
        // Sub-windows are placed in the coordinates of the area's viewport, so its rectangle can
        // be compared with their geometry directly.
        const QRect area = FramePeek::child<QMdiArea>(*main, "mdiArea")->viewport()->rect();
        QVERIFY(area.contains(activeResult()->subWindow()->geometry()));
        const int last = ResultGrid::ColCount - 1;
        // The right edge of the last column must not pass the viewport's. In the small frame this
        // cannot hold, and there only the check against the area counts.
        if (roomy)
            QVERIFY2(grid->columnViewportPosition(last) + grid->columnWidth(last) <= grid->viewport()->width(),
                     qPrintable(QString::number(grid->viewport()->width())));
    }

    void reportsFillWindows_data()
    {
        // Each row gives a log line by line and the grid text expected from its top, with a blank
        // row at the end of the first two to show that the report stops there.
        QTest::addColumn<bool>("players");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("log");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QStringList>("rows");  // rows 0 .. ; cells joined with "|"
        // Alpha's line without an "@" is passed over, and from the later one 19 characters are
        // kept, so "slot 4" ends as "slo". The line for Bob must not count for Bo, whose name is
        // only its beginning, so Bo stays unverified. Cy has a later line too, but no "@" in it.
        QTest::newRow("players")
            << true << "server.log"
            << QStringList({"Server log opened", "[Alpha] Spawning ZARV now", "[Bo] Spawning ZARV now",
                            "Alpha says hello", "Alpha joined @ 12:00:01 from slot 4",
                            "Bob joined @ 12:00:09", "[Cy] Spawning ZARV now", "Cy left the game"})
            << "Players - server.log"
            << QStringList({"Playername|Connected|Verified|||||", "Alpha|@ 12:00:01 from slo|yes|||||",
                            "Bo||---|||||", "Cy||---|||||", "|||||||"});
        // In the second block "Ping:112" lacks the blank after the colon. The value is taken from
        // the place behind that blank, so the first digit is lost and the cell shows 12. The log
        // also ends within this block, and the cells it never reached stay empty.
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
        // Byte 0xFC has to appear as ü and byte 0x80 as the euro sign. The second one tells the
        // Windows code page from Latin-1, where 0x80 is a control character.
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
        openNow(main->files(), writeLog(file, joinLines(log)));
        idle();
        QVERIFY(FramePeek::documentCommandsEnabled(*main));
        // Counted with the viewer already open, so the comparison further down proves that the
        // report added exactly one window.
        const int before = main->childWindows()->count();
        players ? main->reports()->extract(zarv::PlayersReport) : main->reports()->extract(zarv::CheatersReport);
        idle();
        QCOMPARE(main->childWindows()->count(), before + 1);
        ReportWindow *result = activeResult();
        QVERIFY(result);
        QCOMPARE(result->windowTitle(), caption);
        // The caption has to reach the frame around the form as well, since that is the title a
        // user sees in the area.
        QCOMPARE(result->subWindow()->windowTitle(), caption);
        // Row 0 of the list is the header, so the headers are checked together with the cells.
        for (int r = 0; r < rows.size(); ++r)
            QCOMPARE(row(result->grid(), r).join('|'), rows[r]);
        // A report that fits leaves the number of rows alone; gridGrowsToShowEveryRow() covers the
        // larger ones.
        QCOMPARE(result->grid()->rowCount(), 62);
        QVERIFY(messages.isEmpty());
        // The result window is now in front, and the commands that were on for the viewer have to
        // go off.
        QCOMPARE(FramePeek::documentCommandsEnabled(*main), false);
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
        // The first block has a key but no name after it. The report then stays empty even though
        // a block with the name P follows.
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
        openNow(main->files(), writeLog(QStringLiteral("empty.log"), joinLines(log)));
        idle();
        const int before = main->childWindows()->count();
        players ? main->reports()->extract(zarv::PlayersReport) : main->reports()->extract(zarv::CheatersReport);
        idle();
        // Compared as a whole list, so a second message would fail the test as well as a wrong
        // text.
        QCOMPARE(messages, QStringList({message}));
        QCOMPARE(main->childWindows()->count(), before);
        // Since no window was opened, the viewer is still in front and its commands stay on.
        QVERIFY(FramePeek::documentCommandsEnabled(*main));
    }

    // Each run opens its own window with its own rows: the second run must not reuse the first
    // window, and closing one must leave the other whole.
    void twoRunsTwoWindows()
    {
        openNow(main->files(), writeLog(QStringLiteral("twice.log"), manyPlayers(3)));
        idle();
        // Remembered before the report, because afterwards the result window is the one in front.
        LogViewer *viewer = main->files()->selectedViewer();
        main->reports()->extract(zarv::PlayersReport);
        idle();
        ReportWindow *first = activeResult();
        // The first result window is active at this point and the document commands are off with
        // it, so the viewer has to come forward before the second run.
        main->childWindows()->show(viewer);
        idle();
        QVERIFY(FramePeek::documentCommandsEnabled(*main));
        main->reports()->extract(zarv::PlayersReport);
        idle();
        ReportWindow *second = activeResult();
        QVERIFY(first && second && first != second);
        QCOMPARE(row(second->grid(), 2), row(first->grid(), 2));
        // Taken as strings before the first window is closed. If the two grids shared storage, the
        // later comparison would show it.
        const QStringList kept = row(second->grid(), 1);
        main->childWindows()->close(first);
        idle();
        QCOMPARE(row(second->grid(), 1), kept);
        QCOMPARE(FramePeek::documentCommandsEnabled(*main), false);
    }

    void gridGrowsToShowEveryRow_data()
    {
        // 61 entries fill the starting grid to the last row, 75 make it grow, and 120 do the same
        // for the other kind of report.
        QTest::addColumn<bool>("players");
        QTest::addColumn<int>("entries");
        QTest::newRow("61 players") << true << 61;
        QTest::newRow("75 players") << true << 75;
        QTest::newRow("120 cheaters") << false << 120;
    }

    void gridGrowsToShowEveryRow()
    {
        QFETCH(bool, players);
        QFETCH(int, entries);
        openNow(main->files(), writeLog(QStringLiteral("many.log"), players ? manyPlayers(entries) : manyCheaters(entries)));
        idle();
        players ? main->reports()->extract(zarv::PlayersReport) : main->reports()->extract(zarv::CheatersReport);
        idle();
        ReportWindow *result = activeResult();
        QVERIFY(result);
        ResultGrid *grid = result->grid();
        // One row is added for the header: 61 entries still fit into 62 rows, 75 need 76 and 120
        // need 121.
        QCOMPARE(grid->rowCount(), std::max(62, entries + 1));
        const QString last = players ? QStringLiteral("Player%1").arg(entries - 1)
                                     : QStringLiteral("Cheater%1").arg(entries - 1);
        // With the header at row 0, entry number n is found in grid row n.
        QCOMPARE(grid->cell(0, entries), last);
        // The last row can be reached with Ctrl+End and is then in view.
        result->subWindow()->resize(900, 500);
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
        // The model does not count the header and starts at 0, so its last row is the grid's count
        // less two: for 75 players 76 - 2 = 74, which is the row of Player74.
        QCOMPARE(grid->currentIndex().row(), grid->rowCount() - 2);
        // Ctrl+End goes to the last column of the grid, even in a players report that fills only
        // three.
        QCOMPARE(grid->currentIndex().column(), 7);
        QVERIFY(grid->viewport()->rect().contains(grid->visualRect(grid->currentIndex())));
        QTest::keyClick(grid, Qt::Key_Home, Qt::ControlModifier);
        QCOMPARE(grid->currentIndex(), grid->model()->index(0, 0));
        // Only the grids that had to grow are pictured, scrolled to just above their end.
        if (entries > 61) {
            grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->maximum() - 5);
            saveShot(result->subWindow(), QStringLiteral("%1-%2.png").arg(players ? "players" : "cheaters").arg(entries));
        }
    }

    void nothingIsEditable()
    {
        openNow(main->files(), writeLog(QStringLiteral("edit.log"), manyPlayers(2)));
        idle();
        main->reports()->extract(zarv::PlayersReport);
        idle();
        ResultGrid *grid = activeResult()->grid();
        grid->setFocus();
        // The first player's name, kept as text so that it can be compared after the keys.
        const QString before = grid->cell(0, 1);
        // Typing does not search the cells either: the name of another row moves nothing.
        QTest::keyClicks(grid, grid->cell(0, 2));
        // F2 is the usual key to open an editor in a Qt item view. If one opened, the letters
        // would go into it and Return would store them. Here Return activates the row instead, as
        // in jumpFrom().
        QTest::keyClick(grid, Qt::Key_F2);
        QTest::keyClicks(grid, "zz");
        QTest::keyClick(grid, Qt::Key_Return);
        QCOMPARE(grid->cell(0, 1), before);
        QCOMPARE(grid->currentIndex(), grid->model()->index(0, 0));
    }

    void selectionAndWheel()
    {
        // Five players are enough, because the selection and the wheel also move over the blank
        // rows below them.
        openNow(main->files(), writeLog(QStringLiteral("select.log"), manyPlayers(5)));
        idle();
        main->reports()->extract(zarv::PlayersReport);
        idle();
        ResultGrid *grid = activeResult()->grid();
        grid->setFocus();
        // From the first cell, Shift with Down and then Right spans two rows by two columns, which
        // makes the 4 cells expected.
        QTest::keyClick(grid, Qt::Key_Down, Qt::ShiftModifier);
        QTest::keyClick(grid, Qt::Key_Right, Qt::ShiftModifier);
        QCOMPARE(grid->selectionModel()->selectedIndexes().size(), 4);
        // An arrow key without Shift drops the block and leaves just the new current cell
        // selected.
        QTest::keyClick(grid, Qt::Key_Down);
        QCOMPARE(grid->selectionModel()->selectedIndexes().size(), 1);
        const int rowBefore = grid->currentIndex().row();
        // A wheel notch is 120 units, so -240 means two notches downwards. The event is built by
        // hand to fix that amount, and the current cell is expected to move one row for each notch
        // and not just the view.
        QWheelEvent down(QPointF(20, 20), grid->viewport()->mapToGlobal(QPointF(20, 20)), QPoint(),
                         QPoint(0, -240), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(grid->viewport(), &down);
        QCOMPARE(grid->currentIndex().row(), rowBefore + 2);
    }

    void columnsResizeInTheHeaderOnly()
    {
        openNow(main->files(), writeLog(QStringLiteral("resize.log"), manyPlayers(5)));
        idle();
        main->reports()->extract(zarv::PlayersReport);
        idle();
        ResultGrid *grid = activeResult()->grid();
        QWidget *header = grid->horizontalHeader()->viewport();
        // With a width of 158 the first column ends at x = 157, so the press lands on the border.
        // The drag to 200 adds 200 - 157 = 43 pixels.
        QTest::mousePress(header, Qt::LeftButton, {}, QPoint(157, 9));
        QTest::mouseMove(header, QPoint(200, 9));
        QTest::mouseRelease(header, Qt::LeftButton, {}, QPoint(200, 9));
        QCOMPARE(grid->horizontalHeader()->sectionSize(0), 158 + 43);
        // The same drag in a data row selects cells and leaves the width alone.
        const int width = grid->horizontalHeader()->sectionSize(1);
        // The last pixel of the second column, now within the first data row. It is worked out
        // from the viewport because the drag above has moved that column.
        const int border = grid->columnViewportPosition(1) + width - 1;
        QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, QPoint(border, 9));
        QTest::mouseMove(grid->viewport(), QPoint(border + 60, 9));
        QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, QPoint(border + 60, 9));
        QCOMPARE(grid->horizontalHeader()->sectionSize(1), width);
    }
    // --- live windows -------------------------------------------------------------------

    // An update that leaves fewer rows has the rows it dropped painted again, empty: the view
    // must not go on showing them until something else repaints it.
    void updateRepaintsTheRowsItDrops_data()
    {
        // The two rows differ in what the grid is told about its earlier contents, and with it in
        // how many rows it has to read again.
        QTest::addColumn<int>("oldRows");  // what the caller says the grid held
        QTest::newRow("all rows read anew") << 0;
        QTest::newRow("rows counted") << 5;
    }
    void updateRepaintsTheRowsItDrops()
    {
        QFETCH(int, oldRows);
        // A grid on its own, without a report window, so that no other code can cause the repaints
        // that are counted.
        ResultGrid grid;
        grid.resize(700, 300);
        // A table of three columns, as in a players report. It is moved into the grid below and
        // must not be used after that.
        zarv::ResultTable rows(3);
        for (const char *name : {"a", "b", "c", "d", "e"}) {
            const std::string_view cells[] = {name, "@1", "yes"};
            rows.appendRow(cells, 3);
        }
        grid.setRows(std::move(rows));
        QRegion painted;
        // Declared after the region and the grid, so it is destroyed before either of them.
        PaintWatch watch(grid.viewport(), painted);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        // The first painting has to be over before the region is cleared, or its late paint events
        // would hide a missing repaint.
        QTRY_VERIFY(!painted.isEmpty());
        painted = QRegion();
        // Cuts five rows down to two. The callback fills in the cells of row n when the grid asks
        // for them, here only the first: "x" for row 0 and "y" for row 1.
        grid.updateRows(2, std::size_t(oldRows), {}, [](std::size_t n, std::string_view *out, int) {
            out[0] = n == 0 ? "x" : "y";
            return std::int64_t(n);
        });
        // Grid row 3 is the third data row, which held "c" and lies past the new end.
        QCOMPARE(row(&grid, 3, 3), QStringList({"", "", ""}));
        // Rows read anew and rows dropped.
        for (int r = std::min(oldRows, 2); r < 5; ++r)
            for (int c = 0; c < 3; ++c)
                QTRY_VERIFY2(painted.contains(grid.visualRect(grid.model()->index(r, c))), qPrintable(QString::number(r)));
    }

    // A live window across a rotation keeps what it showed, as zarv-report --follow does: the
    // old file's rows, read to its end when the viewer says so, stay, and the new file's rows
    // follow. The status line says it is live and since when, and frozen once the viewer closes.
    void liveWindowAcrossARotation_data()
    {
        // The expected rows come from three sources in order: the old file as first read, its
        // unfinished end, and the new file.
        QTest::addColumn<bool>("players");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("players") << true << QStringList({"Al|@ 1|yes", "Bo|@ 2|yes", "Dee||---", "Eve|@ 5|yes"});
        QTest::newRow("cheaters") << false
                                  << QStringList({"Old|1|2|3|4|5|6|7", "Late|1|2|3|4|5|6|7", "New|1|2|3|4|5|6|7"});
    }
    void liveWindowAcrossARotation()
    {
        QFETCH(bool, players);
        QFETCH(QStringList, rows);
        const QStringList cells = {"1", "2", "3", "4", "5", "6", "7"};
        const std::string old = players ? "x\r\n[Al] Spawning ZARV\r\n[Bo] Spawning ZARV\r\nAl @ 1\r\nBo @ 2\r\n"
                                        : "x\r\n" + cheaterBlock(QStringList{"Old"} + cells);
        // A last row that only the old file's end gives: a spawn in an unfinished line, a
        // warning block still being written.
        const std::string late = players ? "[Dee] Spawning ZARV" : cheaterBlock(QStringList{"Late"} + cells);
        // The new file also starts with a line of its own, so its first entry is counted like one
        // in any other log.
        const std::string next = players ? "y\r\n[Eve] Spawning ZARV\r\nEve @ 5\r\n"
                                         : "y\r\n" + cheaterBlock(QStringList{"New"} + cells);
        const QString path = writeLog(QStringLiteral("live.log"), old);
        openNow(main->files(), path);
        idle();
        LogViewer *viewer = main->files()->selectedViewer();
        // Following has to be on before the report is run, because the window is expected to be
        // live from its first moment.
        viewer->setFollowing(true);
        players ? main->reports()->extract(zarv::PlayersReport) : main->reports()->extract(zarv::CheatersReport);
        idle();
        ReportWindow *result = activeResult();
        QVERIFY(result);
        ResultGrid *grid = result->grid();
        QVERIFY2(result->liveNote().startsWith(QStringLiteral("Live since ")), qPrintable(result->liveNote()));
        QVERIFY(result->findChild<QStatusBar *>()->isVisible());
        saveShot(result->subWindow(), QStringLiteral("live.png"));

        // Written right before the rename: the viewer reads it from the old file, then switches.
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::Append));
            file.write(late.data(), qint64(late.size()));
        }
        // QFile::rename() does not overwrite an existing file, and the previous data row has left
        // one of this name in the shared folder.
        QFile::remove(path + ".1");
        QVERIFY(QFile::rename(path, path + ".1"));
        // The same path as before, now a different file with other contents: this is the rotation
        // as the viewer meets it.
        writeLog(QStringLiteral("live.log"), next);
        // Set up before the checks, since a spy only counts what is emitted after it was made.
        QSignalSpy ending(viewer, &LogViewer::textEnding);
        viewer->checkFile();
        // The second check gives the viewer its chance to go on to the new file. Over both calls
        // the end of the old text may be announced only once, or its last row could be added
        // twice.
        viewer->checkFile();
        QCOMPARE(ending.count(), 1);
        idle();
        QStringList shown;
        // One row more than expected is read, so a row that came twice would be seen.
        for (int r = 1; r <= rows.size() + 1; ++r)
            shown << row(grid, r, players ? 3 : 8).join(u'|');
        // The extra row must be blank: three joined cells give two bars and eight give seven.
        QCOMPARE(shown, rows + QStringList(players ? "||" : "|||||||"));
        QVERIFY2(result->liveNote().startsWith(QStringLiteral("Live since ")), qPrintable(result->liveNote()));
        QVERIFY2(result->liveNote().contains(QStringLiteral("rotated ")), qPrintable(result->liveNote()));

        // Switching following off and on again changes only the note's beginning; the window stays
        // tied to its viewer.
        viewer->setFollowing(false);
        QVERIFY2(result->liveNote().startsWith(QStringLiteral("Paused")), qPrintable(result->liveNote()));
        viewer->setFollowing(true);
        QVERIFY(result->liveNote().startsWith(QStringLiteral("Live since ")));
        // With the viewer gone there is nothing left to follow, but the rows must remain readable,
        // which the first one is checked for below.
        main->childWindows()->close(viewer);
        idle();
        QVERIFY2(result->liveNote().startsWith(QStringLiteral("Frozen")), qPrintable(result->liveNote()));
        QCOMPARE(row(grid, 1, players ? 3 : 8).join(u'|'), rows.first());
        saveShot(result->subWindow(), QStringLiteral("frozen.png"));
    }

    // Double-click or Enter on a row shows its line in the log's viewer: a player's spawn
    // line, the first line of a cheat warning block, also with the rows sorted or filtered.
    void jumpToTheRowsLine_data()
    {
        // The rows mix both reports, sorted and unsorted, filtered and unfiltered, with both ways
        // to activate. The filter is written once in capitals and once in small letters, as case
        // does not count.
        QTest::addColumn<bool>("players");
        QTest::addColumn<int>("sortColumn");  // -1: the log's order
        QTest::addColumn<bool>("descending");
        QTest::addColumn<bool>("doubleClick");
        QTest::addColumn<QString>("filter");
        QTest::newRow("players, log order, double-click") << true << -1 << false << true << QString();
        QTest::newRow("players by name, Enter") << true << 0 << false << false << QString();
        QTest::newRow("players by connect text, descending, double-click") << true << 1 << true << true << QString();
        QTest::newRow("players filtered, Enter") << true << -1 << false << false << QStringLiteral("RAVEN");
        QTest::newRow("cheaters, log order, Enter") << false << -1 << false << false << QString();
        QTest::newRow("cheaters by name, descending, double-click") << false << 0 << true << true << QString();
        QTest::newRow("cheaters by ping, Enter") << false << 2 << false << false << QString();
        QTest::newRow("cheaters filtered and sorted, double-click") << false << 0 << true << true << QStringLiteral("raven");
    }
    void jumpToTheRowsLine()
    {
        QFETCH(bool, players);
        QFETCH(int, sortColumn);
        QFETCH(bool, descending);
        QFETCH(bool, doubleClick);
        QFETCH(QString, filter);
        // ZARV_SAMPLES is a string literal from the build, joined here with the file name by the
        // compiler.
        const QString path = QStringLiteral(ZARV_SAMPLES "/crowd.log");
        openNow(main->files(), path);
        idle();
        LogViewer *viewer = main->files()->selectedViewer();
        QVERIFY(viewer);
        players ? main->reports()->extract(zarv::PlayersReport) : main->reports()->extract(zarv::CheatersReport);
        idle();
        ReportWindow *result = activeResult();
        QVERIFY(result);
        ResultGrid *grid = result->grid();
        // Sorted and filtered before the first jump, so a row's place in the grid no longer tells
        // its place in the log and each row has to carry its own.
        if (sortColumn >= 0)
            grid->sortRows(sortColumn, descending ? ResultGrid::Order::Descending : ResultGrid::Order::Ascending);
        const QByteArray marker = players ? SpawnMarker : WarningMarker;
        grid->setFilter(filter);
        const int rows = int(grid->shownRows());
        // Keeps the loop from passing on too little: the sample has to give more than 10 rows, or
        // more than 2 when a filter is set.
        QVERIFY(rows > (filter.isEmpty() ? 10 : 2));
        QList<qint64> lines;
        for (int r = 1; r <= rows; ++r) {
            // Stops at the first row that does not lead to its line, with the row's number and
            // name in the message.
            const qint64 line = jumpFrom(grid, r, doubleClick, viewer, marker);
            QVERIFY2(line >= 0, qPrintable(QStringLiteral("row %1: %2").arg(r).arg(grid->cell(0, r))));
            lines << line;
        }
        // Every row its own line: the report's rows are the first marker lines of the log.
        std::sort(lines.begin(), lines.end());
        // The expected lines are found by a plain search of the file, independent of the report's
        // own code.
        const QList<qint64> all = markerLines(readAll(path), marker);
        // Only the first lines are compared, because the log may hold more markers than the report
        // has rows. With a filter the rows are a selection from it, and the checks below apply
        // instead.
        if (filter.isEmpty())
            QCOMPARE(lines, all.first(rows));
        // Finds equal neighbours only, which is enough because the list has just been sorted.
        QVERIFY(std::adjacent_find(lines.begin(), lines.end()) == lines.end());
        for (qint64 line : lines)
            QVERIFY(all.contains(line));
        // Successful jumps in a finished report leave no note behind.
        QVERIFY(result->liveNote().isEmpty());
        saveShot(main, QStringLiteral("jump.png"));
    }

    // In a live window the rows that came with the log's growth lead to their lines too; rows
    // from before a rotation lead nowhere, and the status line says why.
    void jumpInALiveWindow_data()
    {
        QTest::addColumn<bool>("players");
        QTest::newRow("players") << true;
        QTest::newRow("cheaters") << false;
    }
    void jumpInALiveWindow()
    {
        QFETCH(bool, players);
        const std::string first = players ? manyPlayers(6) : manyCheaters(3);
        // The first line of manyCheaters() is 17 characters and two bytes of line end. Cutting off
        // these 19 bytes leaves just the blocks, which can then be added to an open log.
        const std::string more = players ? "[Late] Spawning ZARV\r\nLate @ 9\r\n" : manyCheaters(4).substr(19);
        const QString path = writeLog(QStringLiteral("grows.log"), first);
        openNow(main->files(), path);
        idle();
        LogViewer *viewer = main->files()->selectedViewer();
        viewer->setFollowing(true);
        players ? main->reports()->extract(zarv::PlayersReport) : main->reports()->extract(zarv::CheatersReport);
        idle();
        ReportWindow *result = activeResult();
        QVERIFY(result);
        ResultGrid *grid = result->grid();
        // Counts the rows of the table behind the grid. The grid's own row count includes blank
        // rows and would not change for so few entries.
        const std::size_t before = grid->rows().rows();
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::Append));
            file.write(more.data(), qint64(more.size()));
        }
        viewer->checkFile();
        // Waited for, since the window may take up the new text a little later than the viewer's
        // check.
        QTRY_VERIFY(grid->rows().rows() > before);
        // The new rows first, so that sorting has moved every row.
        grid->sortRows(0, ResultGrid::Order::Descending);
        const QByteArray marker = players ? SpawnMarker : WarningMarker;
        const int rows = int(grid->rows().rows());
        QList<qint64> lines;
        for (int r = 1; r <= rows; ++r) {
            // Even rows are double-clicked and odd ones opened with Enter, so one pass covers both
            // ways.
            const qint64 line = jumpFrom(grid, r, r % 2 == 0, viewer, marker);
            QVERIFY2(line >= 0, qPrintable(QStringLiteral("row %1: %2").arg(r).arg(grid->cell(0, r))));
            lines << line;
        }
        std::sort(lines.begin(), lines.end());
        QCOMPARE(lines, markerLines(readAll(path), marker).first(rows));

        // Rotated: the old rows stay, but their lines are in a file the viewer no longer shows.
        QFile::remove(path + ".1");
        QVERIFY(QFile::rename(path, path + ".1"));
        // The new file repeats the beginning of the old one byte for byte. An old row that went by
        // its position alone would therefore land on a line that looks right, and only a row that
        // knows its file can refuse.
        writeLog(QStringLiteral("grows.log"), first);
        viewer->checkFile();
        viewer->checkFile();
        idle();
        QTRY_VERIFY(grid->rows().rows() > std::size_t(rows));
        // Back to log order, so that row 1 is surely from before the rotation and the row after
        // the old ones is the first of the new file.
        grid->sortRows(0, ResultGrid::Order::Log);
        // Clears what the earlier jumps selected. If the selection is still empty after the
        // activations, no jump took place.
        viewer->textView()->setSelection(0, 0);
        main->childWindows()->show(result);
        // Activated twice on purpose: the reason must appear in the note once and not pile up.
        grid->activateRow(1);
        grid->activateRow(1);
        idle();
        // A refused jump must also leave the result window in front, where the note can be read.
        QCOMPARE(main->childWindows()->active(), result);
        QCOMPARE(viewer->textView()->selLength(), std::uint64_t(0));
        QVERIFY2(result->liveNote().startsWith(QStringLiteral("Live since ")), qPrintable(result->liveNote()));
        QCOMPARE(result->liveNote().count(QStringLiteral("no longer in the viewer")), 1);
        // The new file's rows lead to its lines.
        QVERIFY(jumpFrom(grid, rows + 1, false, viewer, marker) >= 0);
    }

    // A row whose viewer was closed says so in the status line, once however often it is
    // asked; a live window's "Frozen" note stays.
    void jumpAfterTheViewerClosed_data()
    {
        // A finished report and a live window lose their viewer in different ways: one has had no
        // note so far, while the other already shows that it is frozen.
        QTest::addColumn<bool>("following");
        QTest::newRow("finished report") << false;
        QTest::newRow("live window") << true;
    }
    void jumpAfterTheViewerClosed()
    {
        QFETCH(bool, following);
        openNow(main->files(), writeLog(QStringLiteral("closed.log"), manyPlayers(4)));
        idle();
        LogViewer *viewer = main->files()->selectedViewer();
        viewer->setFollowing(following);
        main->reports()->extract(zarv::PlayersReport);
        idle();
        ReportWindow *result = activeResult();
        QVERIFY(result);
        main->childWindows()->close(viewer);
        idle();
        // Two different rows and then the first again, so neither a new row nor a repeated one may
        // add the text a second time.
        for (int r : {1, 2, 1}) {
            result->grid()->activateRow(r);
            idle();
        }
        QCOMPARE(main->childWindows()->active(), result);
        const QString note = result->liveNote();
        QCOMPARE(note.count(QStringLiteral("log viewer was closed"), Qt::CaseInsensitive), 1);
        // Only the window that was live may begin with the frozen note; in the other the reason
        // stands by itself.
        QCOMPARE(note.startsWith(QStringLiteral("Frozen")), following);
        QVERIFY(result->findChild<QStatusBar *>()->isVisible());
    }

    // A finished report's window has no status line.
    void finishedReportHasNoNote()
    {
        ResultGrid *grid = cheaterWindow({"Delta|192.0.2.10|48|0|7|m|t|a"});
        QVERIFY(grid);
        // The grid's parent is the report window itself, which saves asking the frame for the
        // active one.
        auto *result = qobject_cast<ReportWindow *>(grid->parentWidget());
        QVERIFY(result);
        QVERIFY(result->liveNote().isEmpty());
        // The status bar exists in this window too and is merely hidden, so the test asks for its
        // visibility and not for its absence.
        QVERIFY(!result->findChild<QStatusBar *>()->isVisible());
    }

    // --- filter -----------------------------------------------------------------------

    // Types into the window's filter field and waits for the rows it leaves.
    static void typeFilter(ReportWindow *result, const QString &text)
    {
        // The field gets the focus as it would from a click, so the keys go through the same path
        // as a user's.
        result->filterField()->setFocus();
        // Qt Test types ASCII only; the rest goes in as a paste would.
        const bool ascii = std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
        if (ascii)
            QTest::keyClicks(result->filterField(), text);
        else
            result->filterField()->insert(text);
        // The filter may be applied some time after the last key, so the helper waits until the
        // grid has taken on the whole text. An empty text matches at once.
        QTRY_COMPARE(result->grid()->filter(), text);
    }

    void filterRows_data()
    {
        // The rows shown and the text of the counter are checked side by side, because the counter
        // has its own wording without a filter.
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("names");  // column 0 of the rows shown
        QTest::addColumn<QString>("count");
        QTest::newRow("no filter") << "" << QStringList({"Delta", "echo", QString::fromLatin1("J\xfcrgen")}) << "3 rows";
        QTest::newRow("any cell: a message") << "hack" << QStringList({"Delta", QString::fromLatin1("J\xfcrgen")}) << "2 of 3 rows";
        QTest::newRow("any cell: an IP") << "192.0.2." << QStringList({"Delta", "echo"}) << "2 of 3 rows";
        QTest::newRow("case ignored") << "ECHO" << QStringList({"echo"}) << "1 of 3 rows";
        // A capital Ü has to find the ü in the name, so case is ignored beyond ASCII as well.
        QTest::newRow("case ignored through the code page") << QString::fromLatin1("J\xdcR") << QStringList({QString::fromLatin1("J\xfcrgen")}) << "1 of 3 rows";
        // The user types the sign as shown on screen, while the log holds it as the single byte
        // 0x80.
        QTest::newRow("the euro sign as shown") << QString::fromUtf8("€") << QStringList({"echo"}) << "1 of 3 rows";
        // In Delta's row the time 12:30 stands right before the action "kicked". A search over the
        // joined row would find "30kicked" across the two cells, and this must not happen.
        QTest::newRow("never across two cells") << "30kicked" << QStringList() << "0 of 3 rows";
        // A character with no byte in the code page cannot occur in a log, so it leaves no rows.
        // Dropping it from the search text would instead show them all.
        QTest::newRow("a character the code page lacks") << QString::fromUtf8("Ω") << QStringList() << "0 of 3 rows";
    }

    void filterRows()
    {
        QFETCH(QString, filter);
        QFETCH(QStringList, names);
        QFETCH(QString, count);
        ResultGrid *grid = cheaterWindow({"Delta|192.0.2.10|48|0|7|speed hack|12:30|kicked",
                                          QString::fromLatin1("echo|192.0.2.11|5|1|2|aimbot \x80 5|12:31|banned"),
                                          QString::fromLatin1("J\xfcrgen|10.0.0.1|9|0|7|Wallhack|12:32|kicked")});
        QVERIFY(grid);
        ReportWindow *result = activeResult();
        QCOMPARE(result->filterField()->placeholderText(), QStringLiteral("Filter rows"));
        typeFilter(result, filter);
        QCOMPARE(result->rowCountText(), count);
        QCOMPARE(grid->shownRows(), std::size_t(names.size()));
        // The extra row has to be blank, so no row that was filtered out is left standing below
        // the ones that match.
        QCOMPARE(column(grid, 0, int(names.size()) + 1), names + QStringList(""));
        // The grid keeps its filler rows, and the table all of the report.
        QCOMPARE(grid->rowCount(), 62);
        // The filter only hides rows; the table still holds all three, and clearing the field can
        // bring them back.
        QCOMPARE(grid->rows().rows(), std::size_t(3));
    }

    // Esc in the field empties it and brings the rows back at once: the checks after the key do
    // not wait. The short samples fill only the name and the IP.
    void escClearsTheFilter()
    {
        ResultGrid *grid = cheaterWindow({"Delta|1", "Echo|2"});
        QVERIFY(grid);
        ReportWindow *result = activeResult();
        typeFilter(result, "ech");
        QCOMPARE(result->rowCountText(), QStringLiteral("1 of 2 rows"));
        QTest::keyClick(result->filterField(), Qt::Key_Escape);
        QCOMPARE(result->filterField()->text(), QString());
        QCOMPARE(result->rowCountText(), QStringLiteral("2 rows"));
        QCOMPARE(column(grid, 0, 2), QStringList({"Delta", "Echo"}));
    }

    // The frame's command keys leave the field's own editing alone.
    void editingKeysReachTheFilter()
    {
        ResultGrid *grid = cheaterWindow({"Delta|1", "Echo|2"});
        QVERIFY(grid);
        QLineEdit *field = activeResult()->filterField();
        field->setFocus();
        // From "xdel", Home and Delete take away the x, and End and Backspace the l, which leaves
        // "de". If the frame took one of these keys for itself, the text would differ.
        QTest::keyClicks(field, "xdel");
        QTest::keyClick(field, Qt::Key_Home);
        QTest::keyClick(field, Qt::Key_Delete);
        QTest::keyClick(field, Qt::Key_End);
        QTest::keyClick(field, Qt::Key_Backspace);
        QCOMPARE(field->text(), QStringLiteral("de"));
        // Ctrl+A has to select the field's text and not the grid's cells, so that the next letters
        // replace "de".
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(field, "ech");
        QCOMPARE(field->text(), QStringLiteral("ech"));
        // Find searches logs: it stays off in the filter, and Ctrl+F types nothing there.
        FramePeek::findCommands(*main)->setSearchText(QStringLiteral("ech"));
        // A search text was set just before, so these commands are not off merely for lack of
        // something to find.
        QVERIFY(!FramePeek::command(*main, "findCommand")->reevaluate());
        QVERIFY(!FramePeek::command(*main, "findNextCommand")->reevaluate());
        // After Return the rows are compared without waiting, so the filter has to be in force
        // once the key is handled.
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(column(grid, 0, 2), QStringList({"Echo", ""}));
        // Down leaves the field for the grid, which lets a user filter and then pick a row without
        // the mouse.
        QTest::keyClick(field, Qt::Key_Down);
        QCOMPARE(QApplication::focusWidget(), grid);
    }

    // Sort, Select All and Copy, and the export take the rows shown, in the order shown.
    void filteredRowsOnly_data()
    {
        // The first column names the steps to take, and the body reads it by its beginning and
        // end.
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("expected");
        QTest::newRow("sort") << "sort" << "Alpha|bravo|Delta|";
        QTest::newRow("sort descending") << "sort twice" << "Delta|bravo|Alpha|";
        QTest::newRow("select all, copy") << "copy"
                                          << "Playername\tIP\r\nDelta\tip\r\nAlpha\tip\r\nbravo\tip\r\n";
        QTest::newRow("export") << "export" << "Playername,IP\nDelta,ip\nAlpha,ip\nbravo,ip\n";
        QTest::newRow("export sorted") << "sort, export" << "Playername,IP\nAlpha,ip\nbravo,ip\nDelta,ip\n";
    }

    void filteredRowsOnly()
    {
        QFETCH(QString, what);
        QFETCH(QString, expected);
        // "hack" leaves Delta, Alpha and bravo, the last one by its capitals. Echo and Charlie
        // would sort between them, so they would show if a step went over all rows.
        ResultGrid *grid = cheaterWindow({"Delta|ip|1|0|7|speed hack", "echo|ip|1|0|7|aimbot", "Alpha|ip|1|0|7|wallhack",
                                          "Charlie|ip|1|0|7|none", "bravo|ip|1|0|7|HACK"});
        QVERIFY(grid);
        typeFilter(activeResult(), "hack");
        // True for "sort", "sort twice" and "sort, export". One click sorts upwards and the second
        // click below turns it downwards.
        if (what.startsWith("sort"))
            clickHeader(grid, 0);
        if (what == "sort twice")
            clickHeader(grid, 0);
        QString actual;
        if (what.startsWith("sort") && !what.endsWith("export")) {
            // Four rows are joined though three match, which gives the bar at the end of the
            // expected text.
            actual = column(grid, 0, 4).join(u'|');
        } else if (what == "copy") {
            // The copy is asked of the grid directly, after Select All in it, so both steps have
            // to respect the filter.
            grid->setFocus();
            grid->selectAll();
            grid->copy();
            // Only the first two columns: the rest are the same in every row.
            for (const QString &line : QGuiApplication::clipboard()->text().split("\r\n", Qt::SkipEmptyParts))
                actual += line.section(u'\t', 0, 1) + "\r\n";
        } else {
            // Read back through csvRecords(), so only the first two fields of each record are
            // compared, as with the copied text.
            const QString out = dir.filePath(QStringLiteral("filtered.csv"));
            grid->exportCsv(out);
            for (const QByteArrayList &record : csvRecords(readAll(out)))
                actual += QString::fromUtf8(record[0] + "," + record[1]) + "\n";
        }
        QCOMPARE(actual, expected);
    }

    // A live window with a filter set shows the new rows that match, sorted or not, and its
    // status line goes on saying how it follows the log.
    void liveWindowWithAFilter_data()
    {
        QTest::addColumn<bool>("sorted");
        QTest::newRow("log order") << false;
        QTest::newRow("sorted") << true;
    }

    void liveWindowWithAFilter()
    {
        QFETCH(bool, sorted);
        // One row that will match and one that will not, so the counter starts at 1 of 2.
        const QString path = writeLog(QStringLiteral("livefilter.log"),
                                      "x\r\n" + cheaterBlock({"Old", "ip", "1", "0", "7", "speed hack"})
                                          + cheaterBlock({"Calm", "ip", "1", "0", "7", "none"}));
        openNow(main->files(), path);
        idle();
        LogViewer *viewer = main->files()->selectedViewer();
        viewer->setFollowing(true);
        main->reports()->extract(zarv::CheatersReport);
        idle();
        ReportWindow *result = activeResult();
        QVERIFY(result);
        ResultGrid *grid = result->grid();
        // Sorted before the growth, so the new rows have to be put in their places and not just
        // added below.
        if (sorted)
            clickHeader(grid, 0);
        typeFilter(result, "HACK");
        QCOMPARE(result->rowCountText(), QStringLiteral("1 of 2 rows"));
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::Append));
            // Three more blocks, of which New and Ann match. That makes 3 of 5 rows, and sorted
            // they stand around Old as Ann, New, Old.
            const std::string more = cheaterBlock({"New", "ip", "1", "0", "7", "wallhack"})
                                     + cheaterBlock({"Quiet", "ip", "1", "0", "7", "none"})
                                     + cheaterBlock({"Ann", "ip", "1", "0", "7", "hack"});
            file.write(more.data(), qint64(more.size()));
        }
        viewer->checkFile();
        QTRY_COMPARE(result->rowCountText(), QStringLiteral("3 of 5 rows"));
        QCOMPARE(column(grid, 0, 4), sorted ? QStringList({"Ann", "New", "Old", ""}) : QStringList({"Old", "New", "Ann", ""}));
        // The filter's counter and the live note are separate texts, and setting one must not push
        // out the other.
        QVERIFY2(result->liveNote().startsWith(QStringLiteral("Live since ")), qPrintable(result->liveNote()));
        QVERIFY(result->findChild<QStatusBar *>()->isVisible());
    }

    // A row that a live update rewrites is matched again: a player whose connect text comes
    // later starts to match "yes", beside a new row that matches.
    void liveRowThatChangesIsFilteredAgain()
    {
        // Bo has spawned but not connected, so the cell for verified shows "---" and the filter
        // "yes" finds nothing.
        const QString path = writeLog(QStringLiteral("liverow.log"), "x\r\n[Bo] Spawning ZARV\r\n");
        openNow(main->files(), path);
        idle();
        LogViewer *viewer = main->files()->selectedViewer();
        viewer->setFollowing(true);
        main->reports()->extract(zarv::PlayersReport);
        idle();
        ReportWindow *result = activeResult();
        QVERIFY(result);
        typeFilter(result, "yes");
        // The singular "row" belongs to the total of 1.
        QCOMPARE(result->rowCountText(), QStringLiteral("0 of 1 row"));
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::Append));
            // The first line completes the row that is already there, and the next two add a new
            // one. Both changes arrive in the same update, so matching only the added rows would
            // leave Bo out.
            file.write("Bo @ 9\r\n[Cy] Spawning ZARV\r\nCy @ 8\r\n");
        }
        viewer->checkFile();
        QTRY_COMPARE(result->rowCountText(), QStringLiteral("2 of 2 rows"));
        QCOMPARE(column(result->grid(), 0, 3), QStringList({"Bo", "Cy", ""}));
    }

    // --- copy -------------------------------------------------------------------------

    void copySelectedCells_data()
    {
        // An empty list of cells stands for Select All; otherwise the four numbers give a block,
        // counted from the header as row 0.
        QTest::addColumn<bool>("players");
        QTest::addColumn<QStringList>("log");
        QTest::addColumn<QList<int>>("cells");  // top, left, bottom, right in grid rows
        QTest::addColumn<QString>("text");
        const QStringList cheaters = {"Server log opened", "!! CLIENT CHEAT WARNING !!", "Details follow",
                                      "Playername: Delta", "IP: 192.0.2.10", "Ping: 48", "Packetloss: 0", "Type: 7",
                                      "Message: value out of range", "TimeStamp: 12:30:45", "Action: kicked",
                                      "!! CLIENT CHEAT WARNING !!", "Details follow", "Playername: Echo",
                                      "IP: 192.0.2.11", "Ping:112"};
        // A single cell is copied as bare text, without a line end, so it can be pasted into the
        // middle of other text.
        QTest::newRow("one cell, no line end") << false << cheaters << QList<int>{1, 1, 1, 1} << "192.0.2.10";
        QTest::newRow("a row") << false << cheaters << QList<int>{1, 0, 1, 7}
                               << "Delta\t192.0.2.10\t48\t0\t7\tvalue out of range\t12:30:45\tkicked\r\n";
        QTest::newRow("several cells") << false << cheaters << QList<int>{1, 0, 2, 2}
                                       << "Delta\t192.0.2.10\t48\r\nEcho\t192.0.2.11\t12\r\n";
        // Echo's row from Ping to Type: the value 12 and two empty cells. Their tabs are kept so
        // that the columns stay in line when pasted.
        QTest::newRow("empty cells stay in place") << false << cheaters << QList<int>{2, 2, 2, 4}
                                                   << "12\t\t\r\n";
        // The text is converted from the code page, and the connect cell gets an apostrophe
        // because it starts with "@".
        QTest::newRow("bytes above 0x7F through the code page")
            << true << QStringList({"x", QString::fromLatin1("[J\xfcrgen] Spawning ZARV"), QString::fromLatin1("J\xfcrgen @ \x80 5\x9f")})
            << QList<int>{1, 0, 1, 2} << QString::fromUtf8("Jürgen\t'@ € 5Ÿ\tyes\r\n");
        const QStringList players = {"x", "[Al] Spawning ZARV", "[Bo] Spawning ZARV", "Al @ 1"};
        // The block reaches from Bo's row down to row 9 and out to the last column, but the report
        // has only two rows and three columns. What is left is Bo's empty connect cell and "---",
        // which starts with a minus and so gets an apostrophe.
        QTest::newRow("the grid's empty rows and columns left out")
            << true << players << QList<int>{2, 1, 9, 7} << "\t'---\r\n";
        QTest::newRow("one empty report cell") << true << players << QList<int>{2, 1, 2, 1} << "";
        // Only a selection of the whole grid brings the header line along; the blocks above are
        // copied without it.
        QTest::newRow("Select All: the header line first, only the report's columns")
            << true << players << QList<int>{}
            << "Playername\tConnected\tVerified\r\nAl\t'@ 1\tyes\r\nBo\t\t'---\r\n";
        QTest::newRow("Select All of cheaters")
            << false << cheaters << QList<int>{}
            << "Playername\tIP\tPing\tPacketloss\tType\tMessage\tTimeStamp\tAction\r\n"
               "Delta\t192.0.2.10\t48\t0\t7\tvalue out of range\t12:30:45\tkicked\r\n"
               "Echo\t192.0.2.11\t12\t\t\t\t\t\r\n";
        // A tab would split the cell, a quote at its start would be taken as quoting.
        const QStringList quotes = {"x", "[\"Al\"] Spawning ZARV", "[B\to] Spawning ZARV", "[Cy\"] Spawning ZARV",
                                    "\"Al\" @ \"1\"", "B\to @ 2\t3", "Cy\" @ 3"};
        // The apostrophe is put on before the quoting and ends up inside the quotes: @ "1" first
        // becomes '@ "1" and then has its quotes doubled and is enclosed. Cy" shows that a quote
        // at the end of a cell is treated the same way.
        QTest::newRow("cells with a tab or a quote quoted")
            << true << quotes << QList<int>{1, 0, 3, 1}
            << "\"\"\"Al\"\"\"\t\"'@ \"\"1\"\"\"\r\n\"B\to\"\t\"'@ 2\t3\"\r\n\"Cy\"\"\"\t'@ 3\r\n";
        // Copied alone the cell cannot be split into columns, so its tab goes out as it is.
        QTest::newRow("one cell alone is never quoted") << true << quotes << QList<int>{2, 0, 2, 0} << "B\to";
        // Pasted into a spreadsheet, a cell that starts like a formula would run: the export's apostrophe.
        const QStringList formulas = {"x", "[=1+1] Spawning ZARV", "[-2] Spawning ZARV", "=1+1 @ x", "-2 @ y"};
        // The cells begin with "=", "-" and "@", and each gets its apostrophe, in the name column
        // as well as in the connect column.
        QTest::newRow("cells that start like a formula") << true << formulas << QList<int>{1, 0, 2, 1}
                                                          << "'=1+1\t'@ x\r\n'-2\t'@ y\r\n";
        QTest::newRow("one such cell alone stays as it is") << true << formulas << QList<int>{1, 0, 1, 0} << "=1+1";
    }

    void copySelectedCells()
    {
        QFETCH(bool, players);
        QFETCH(QStringList, log);
        QFETCH(QList<int>, cells);
        QFETCH(QString, text);
        openNow(main->files(), writeLog(QStringLiteral("copy.log"), joinLines(log)));
        idle();
        players ? main->reports()->extract(zarv::PlayersReport) : main->reports()->extract(zarv::CheatersReport);
        idle();
        ResultGrid *grid = activeResult()->grid();
        grid->setFocus();
        // An empty list has no corners to read, so it has to be caught before the first index is
        // used.
        if (cells.isEmpty())
            grid->selectAll();
        else
            selectCells(grid, cells[0], cells[1], cells[2], cells[3]);
        idle();
        // Emptied first, so that text left by the previous data row cannot pass for the result of
        // this one.
        QGuiApplication::clipboard()->clear();
        // Checked before the trigger because a disabled action ignores it, and the failure would
        // then show only as an empty clipboard.
        QVERIFY(FramePeek::action(*main, "copyAction")->isEnabled());
        FramePeek::action(*main, "copyAction")->trigger();
        QCOMPARE(QGuiApplication::clipboard()->text(), text);
    }

    // Cells outside the report are no part of it: Copy is off for them and copies nothing.
    void copyOfTheGridsFillerOnly()
    {
        ResultGrid *grid = cheaterWindow({"Delta|192.0.2.10|48|0|7|m|t|a"});
        QVERIFY(grid);
        grid->setFocus();
        // The report has one row, so grid rows 3 to 5 are blank ones below it.
        selectCells(grid, 3, 0, 5, 7);
        idle();
        // The selection model does hold these cells; the grid counts only those that belong to the
        // report.
        QVERIFY(!grid->hasSelectedCells());
        QVERIFY(!FramePeek::action(*main, "copyAction")->isEnabled());
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        // The key is sent even though the action is off, to show that this way round the menu
        // leaves the clipboard alone as well.
        QTest::keyClick(grid, Qt::Key_Insert, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
    }

    // Every way to Copy reaches the focused grid.
    void copyRoutes_data()
    {
        // The names are mapped to the action, the keys, the tool button or the context menu in the
        // body, and the same clipboard text is expected from them all.
        QTest::addColumn<QString>("route");
        QTest::newRow("Edit > Copy") << "item";
        QTest::newRow("Ctrl+C") << "Ctrl+C";
        QTest::newRow("Ctrl+Insert") << "Ctrl+Insert";
        QTest::newRow("tool button") << "button";
        QTest::newRow("context menu") << "menu";
    }

    void copyRoutes()
    {
        QFETCH(QString, route);
        ResultGrid *grid = cheaterWindow({"Delta|192.0.2.10|48|0|7|m|t|a", "Echo|192.0.2.11|5|1|2|m|t|a"});
        QVERIFY(grid);
        grid->setFocus();
        // Two cells of the second row and not the whole of it, so a route that copied the row or
        // the report would give a different text.
        selectCells(grid, 2, 0, 2, 1);
        idle();
        // A known text beforehand makes a route that does nothing fail with "before" in the
        // message.
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        if (route == "item") {
            FramePeek::action(*main, "copyAction")->trigger();
        } else if (route == "Ctrl+C") {
            QTest::keyClick(grid, Qt::Key_C, Qt::ControlModifier);
        } else if (route == "Ctrl+Insert") {
            QTest::keyClick(grid, Qt::Key_Insert, Qt::ControlModifier);
        } else if (route == "button") {
            QVERIFY(FramePeek::action(*main, "copyButtonAction")->isEnabled());
            FramePeek::action(*main, "copyButtonAction")->trigger();
        } else {
            // The caller owns the menu that is returned. It is never shown: its action is looked
            // up by name and triggered, which avoids a popup that would wait for input.
            std::unique_ptr<QMenu> menu(grid->makeContextMenu());
            menu->findChild<QAction *>(QStringLiteral("gridCopyAction"))->trigger();
        }
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("Echo\t192.0.2.11\r\n"));
    }

    // Copy follows its target: the focused text view with a selection, or the focused grid
    // with one; the Copy button follows it into the result window whatever the viewer had.
    void copyStateFollowsFocus_data()
    {
        // The result window must behave the same in both cases, so the viewer's own state is the
        // only thing that varies.
        QTest::addColumn<bool>("viewerSelection");
        QTest::newRow("viewer without selection") << false;
        QTest::newRow("viewer with selection") << true;
    }

    void copyStateFollowsFocus()
    {
        QFETCH(bool, viewerSelection);
        openNow(main->files(), writeLog(QStringLiteral("focus.log"), manyCheaters(3)));
        idle();
        LogViewer *viewer = main->files()->selectedViewer();
        // Copy looks at the focused widget, so the viewer's text has to hold the focus before its
        // selection can count.
        viewer->textView()->setFocus();
        if (viewerSelection)
            viewer->textView()->selectAll();
        idle();
        QCOMPARE(FramePeek::action(*main, "copyAction")->isEnabled(), viewerSelection);

        main->reports()->extract(zarv::CheatersReport);
        idle();
        ResultGrid *grid = activeResult()->grid();
        // The report window opens with the focus in its grid and a cell already selected, so Copy
        // works without a click first.
        QCOMPARE(QApplication::focusWidget(), grid);
        QVERIFY(grid->hasSelectedCells());
        QVERIFY(FramePeek::action(*main, "copyAction")->isEnabled());
        QVERIFY(FramePeek::action(*main, "copyButtonAction")->isEnabled());

        // A focused grid without a selection is no target, so both the menu item and the button
        // have to go off.
        grid->clearSelection();
        idle();
        QVERIFY(!FramePeek::action(*main, "copyAction")->isEnabled());
        QVERIFY(!FramePeek::action(*main, "copyButtonAction")->isEnabled());
        // Moving with an arrow key selects the new current cell, which brings Copy back.
        QTest::keyClick(grid, Qt::Key_Down);
        idle();
        QVERIFY(FramePeek::action(*main, "copyAction")->isEnabled());
        // Ctrl+A and Ctrl+C from the keyboard: the whole report, its header line first.
        QTest::keyClick(grid, Qt::Key_A, Qt::ControlModifier);
        idle();
        QTest::keyClick(grid, Qt::Key_C, Qt::ControlModifier);
        // Three cheaters and the header line make four line ends.
        QCOMPARE(QGuiApplication::clipboard()->text().count(QStringLiteral("\r\n")), 4);
        QVERIFY(QGuiApplication::clipboard()->text().startsWith(QStringLiteral("Playername\t")));

        // Back in the viewer, Copy shows the viewer's selection again, and the button is on,
        // as after every activation of a viewer.
        main->childWindows()->show(viewer);
        viewer->textView()->setFocus();
        idle();
        QCOMPARE(FramePeek::action(*main, "copyAction")->isEnabled(), viewerSelection);
        QVERIFY(FramePeek::action(*main, "copyButtonAction")->isEnabled());
    }

    void contextMenu()
    {
        // One data row is enough: the menu is the same for any report, and the first cell is
        // selected from the start, which turns Copy on.
        ResultGrid *grid = cheaterWindow({"Delta|192.0.2.10|48|0|7|m|t|a"});
        QVERIFY(grid);
        std::unique_ptr<QMenu> menu(grid->makeContextMenu());
        QStringList items;
        for (QAction *action : menu->actions())
            items << (action->isSeparator() ? QStringLiteral("-") : action->text());
        QCOMPARE(items, QStringList({"&Copy", "Select &All", "-", "&Sort", "-", "&Export as CSV..."}));
        // Sort: every column with a header both ways, then the log's order.
        items.clear();
        for (QAction *action : menu->findChild<QMenu *>(QStringLiteral("gridSortMenu"))->actions())
            items << (action->isSeparator() ? QStringLiteral("-") : action->text());
        // Two entries for each of the 8 columns, a separator and the entry for the log's order: 18
        // in all.
        QCOMPARE(items.size(), 2 * ResultGrid::ColCount + 2);
        QCOMPARE(items.mid(0, 4), QStringList({"Playername, ascending", "Playername, descending", "IP, ascending",
                                               "IP, descending"}));
        QCOMPARE(items.mid(items.size() - 2), QStringList({"-", "&Log Order"}));
        QVERIFY(menu->findChild<QAction *>(QStringLiteral("gridCopyAction"))->isEnabled());
        menu->findChild<QAction *>(QStringLiteral("gridSelectAllAction"))->trigger();
        // Select All marks the whole grid with its blank rows: 61 rows by 8 columns are 488 cells.
        // Leaving out the blank ones is the work of the copy.
        QCOMPARE(grid->selectionModel()->selectedIndexes().size(), (grid->rowCount() - 1) * ResultGrid::ColCount);
        grid->clearSelection();
        // A second menu is made because the state of its actions is set when it is built.
        std::unique_ptr<QMenu> none(grid->makeContextMenu());
        QVERIFY(!none->findChild<QAction *>(QStringLiteral("gridCopyAction"))->isEnabled());
    }

    // --- export -----------------------------------------------------------------------

    void exportEqualsZarvReport_data()
    {
        // An empty log path asks the body to write a log of its own with cells that need quoting.
        QTest::addColumn<bool>("players");
        QTest::addColumn<QString>("log");
        const QString samples = QStringLiteral(ZARV_SAMPLES);
        QTest::newRow("crowd.log players") << true << samples + "/crowd.log";
        QTest::newRow("crowd.log cheaters") << false << samples + "/crowd.log";
        QTest::newRow("server.log players") << true << samples + "/server.log";
        QTest::newRow("wide16.log players") << true << samples + "/wide16.log";
        QTest::newRow("wide16.log cheaters") << false << samples + "/wide16.log";
        QTest::newRow("match.zlg cheaters") << false << samples + "/match.zlg";
        QTest::newRow("cells to quote") << false << QString();
    }

    void exportEqualsZarvReport()
    {
        QFETCH(bool, players);
        QFETCH(QString, log);
        if (log.isEmpty()) {
            std::string text = "Server log opened\r\n";
            // This name holds a comma and quotes, and the message a semicolon and a byte above
            // 0x7F. The action is left empty, so the record also ends in an empty field.
            text += cheaterBlock({"Delta, \"the\" one", "192.0.2.10", "48", "0", "7", QString::fromLatin1("caf\xe9;x"), "12:30", ""});
            text += cheaterBlock({"Echo", "192.0.2.11", "5", "1", "2", "plain", "12:31", "kicked"});
            log = writeLog(QStringLiteral("quote.log"), text);
        }
        QProcess report;
        // The command line program serves as the reference: both get the same log file, and its
        // standard output is taken as the expected report.
        report.start(QStringLiteral(ZARV_REPORT), {players ? "players" : "cheaters", log});
        QVERIFY(report.waitForFinished(60000));
        // Checked before the output is used, since a failed run might still have printed part of a
        // report.
        QCOMPARE(report.exitCode(), 0);
        const QByteArray expected = report.readAllStandardOutput();

        openNow(main->files(), log);
        idle();
        players ? main->reports()->extract(zarv::PlayersReport) : main->reports()->extract(zarv::CheatersReport);
        idle();
        ResultGrid *grid = activeResult()->grid();
        const QString out = dir.filePath(QStringLiteral("export.csv"));
        // The name is the same for each data row, so an older export could otherwise be compared
        // when nothing was written.
        QFile::remove(out);
        // Replaces the question for a file name. The lambda refers to the local path, so it has to
        // be taken out again before this function ends.
        setExportFileChooser([&](QWidget *) { return out; });
        std::unique_ptr<QMenu> menu(grid->makeContextMenu());
        menu->findChild<QAction *>(QStringLiteral("gridExportAction"))->trigger();
        setExportFileChooser({});
        // The same records, in UTF-8, a cell that starts as a formula would with a ' before it.
        const QList<QByteArrayList> script = csvRecords(expected), sheet = csvRecords(readAll(out));
        QCOMPARE(sheet.size(), script.size());
        for (qsizetype r = 0; r < script.size(); ++r) {
            QCOMPARE(sheet[r].size(), script[r].size());
            for (qsizetype k = 0; k < script[r].size(); ++k) {
                // The program's output is in the log's code page, so its cells are converted
                // before they are compared with the export.
                const QByteArray cell = QByteArray::fromStdString(zarv::cp1252ToUtf8(script[r][k].toStdString()));
                // The rule is applied here to the expected side: -5 becomes '-5, while a-5 stays.
                // Only the first byte decides.
                const bool formula = !cell.isEmpty() && QByteArray("=+-@\t").contains(cell[0]);
                QCOMPARE(sheet[r][k], formula ? "'" + cell : cell);
            }
        }
    }

    // The export is for spreadsheets: UTF-8 without a byte order mark, and no cell that a
    // spreadsheet would run.
    void exportForSpreadsheets_data()
    {
        // Each row pairs the bytes of one cell with the field written for it, quotes and
        // apostrophe included.
        QTest::addColumn<QByteArray>("cell");  // bytes as in the log
        QTest::addColumn<QByteArray>("field");  // as exported
        // The apostrophe comes first and the quoting second: the cell contains quotes, so they are
        // doubled and the whole field, apostrophe included, is enclosed.
        QTest::newRow("formula") << QByteArray("=HYPERLINK(\"http://x\")") << QByteArray("\"'=HYPERLINK(\"\"http://x\"\")\"");
        QTest::newRow("plus") << QByteArray("+1+1") << QByteArray("'+1+1");
        QTest::newRow("minus") << QByteArray("-2+3") << QByteArray("'-2+3");
        QTest::newRow("a lone minus") << QByteArray("-") << QByteArray("'-");
        QTest::newRow("at") << QByteArray("@SUM(A1)") << QByteArray("'@SUM(A1)");
        // A tab at the start gets the apostrophe but no quotes, while the carriage return in the
        // next row needs both, as it would otherwise look like a line end.
        QTest::newRow("tab") << QByteArray("\t=1") << QByteArray("'\t=1");
        QTest::newRow("CR") << QByteArray("\r=1") << QByteArray("\"'\r=1\"");
        QTest::newRow("formula with a comma") << QByteArray("=1,2") << QByteArray("\"'=1,2\"");
        QTest::newRow("= later in the cell") << QByteArray("a=1") << QByteArray("a=1");
        // A semicolon is no separator in this file, yet the field is quoted so that a program
        // which splits there still keeps it whole.
        QTest::newRow("semicolon, where many locales split") << QByteArray("a;b") << QByteArray("\"a;b\"");
        // The first byte is a blank and not "=", so the cell stays as it is.
        QTest::newRow("blank first") << QByteArray(" =1") << QByteArray(" =1");
        QTest::newRow("umlaut") << QByteArray("J\xfcrgen") << QByteArray("J\xc3\xbcrgen");
        // Bytes above 0x7F grow in UTF-8: 0x80 becomes the three bytes of the euro sign, and 0x9F
        // and 0xFF two bytes each.
        QTest::newRow("euro and the rest of the code page") << QByteArray("\x80\x9f\xff") << QByteArray("\xe2\x82\xac\xc5\xb8\xc3\xbf");
        QTest::newRow("minus and umlaut") << QByteArray("-\xe4") << QByteArray("'-\xc3\xa4");
        QTest::newRow("empty") << QByteArray() << QByteArray();
    }

    void exportForSpreadsheets()
    {
        QFETCH(QByteArray, cell);
        QFETCH(QByteArray, field);
        ResultGrid grid;
        // The headers are set by hand because no report fills this grid. The column comes first
        // and the row second, as with cell().
        grid.setCell(0, 0, "Playername");
        grid.setCell(1, 0, "Connected");
        zarv::ResultTable rows(2);
        // Built from pointer and length, so the cell is passed on exactly, whatever bytes it
        // holds.
        const std::string_view cells[] = {std::string_view(cell.data(), std::size_t(cell.size())), "x"};
        rows.appendRow(cells, 2);
        grid.setRows(std::move(rows));
        const QString out = dir.filePath(QStringLiteral("sheet.csv"));
        grid.exportCsv(out);
        // The whole file is compared. As it must begin with the first header's letters, a byte
        // order mark would fail here, and so would fields for the columns without a header.
        QCOMPARE(readAll(out), "Playername,Connected\n" + field + ",x\n");
    }

    void exportFollowsTheSortAndCancelWritesNothing()
    {
        ResultGrid *grid = cheaterWindow({"b|1|2|3|4|5|6|7", "a|1|2|3|4|5|6|7"});
        QVERIFY(grid);
        const QString out = dir.filePath(QStringLiteral("sorted.csv"));
        QFile::remove(out);
        // An empty name is what the chooser returns when the user cancels.
        setExportFileChooser([](QWidget *) { return QString(); });
        grid->exportCsvAs();
        // The file was deleted above, so it could only exist now if the cancelled export had
        // written something.
        QVERIFY(!QFile::exists(out));
        setExportFileChooser({});
        // The log has b before a. After one click a comes first, and the file has to follow the
        // order on screen.
        clickHeader(grid, 0);
        grid->exportCsv(out);
        QCOMPARE(readAll(out), QByteArray("Playername,IP,Ping,Packetloss,Type,Message,TimeStamp,Action\n"
                                          "a,1,2,3,4,5,6,7\nb,1,2,3,4,5,6,7\n"));
    }

    void exportFailureShowsTheErrorAndKeepsTheOldFile()
    {
        ResultGrid *grid = cheaterWindow({"a|1|2|3|4|5|6|7"});
        QVERIFY(grid);
        QStringList errors;
        // Collects the error texts in place of showing them; the local list is captured by
        // reference, so the handler is taken out before the checks.
        ErrorBox::setShow([&](const QString &, const QString &text) { errors << text; });
        // The folder does not exist, so the file cannot be created and the export fails when it
        // opens it.
        setExportFileChooser([this](QWidget *) { return dir.filePath(QStringLiteral("no/such/folder/x.csv")); });
        std::unique_ptr<QMenu> menu(grid->makeContextMenu());
        menu->findChild<QAction *>(QStringLiteral("gridExportAction"))->trigger();
        setExportFileChooser({});
        ErrorBox::setShow({});
        // One failure gives one message, and the message has to name the file.
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors[0].contains(QStringLiteral("x.csv")), qPrintable(errors[0]));
    }

    // --- sort -------------------------------------------------------------------------

    void sortByHeaderClicks_data()
    {
        // The clicks go round in three steps: ascending, descending and back to the log's order,
        // with a fourth starting over.
        QTest::addColumn<int>("col");
        QTest::addColumn<int>("clicks");
        QTest::addColumn<QStringList>("names");  // column 0 after the clicks
        QTest::addColumn<int>("indicator");      // the header's sort section, -1 none
        QTest::addColumn<int>("order");          // Qt::SortOrder
        // Rows: name | ping | packetloss | type; names and types tie, ping and loss by value.
        QTest::newRow("name ascending, case ignored, ties in log order")
            << 0 << 1 << QStringList({"alpha", "Alpha", "ALPHA", "bravo", "Charlie", "delta"}) << 0 << int(Qt::AscendingOrder);
        // The three spellings of alpha stay in the order of the log while the groups around them
        // turn. Simply reversing the ascending list would put ALPHA before alpha.
        QTest::newRow("name descending, ties still in log order")
            << 0 << 2 << QStringList({"delta", "Charlie", "bravo", "alpha", "Alpha", "ALPHA"}) << 0 << int(Qt::DescendingOrder);
        QTest::newRow("third click: the log's order")
            << 0 << 3 << QStringList({"bravo", "alpha", "Charlie", "Alpha", "delta", "ALPHA"}) << -1 << int(Qt::AscendingOrder);
        QTest::newRow("fourth click starts again")
            << 0 << 4 << QStringList({"alpha", "Alpha", "ALPHA", "bravo", "Charlie", "delta"}) << 0 << int(Qt::AscendingOrder);
        // As text 1000 would come before 9; by value the order is 9, 9, 100, 1000. The cells
        // without a number stand in front, "-" before "x", so they are ordered by their text.
        QTest::newRow("Ping by value, no number first")
            << 2 << 1 << QStringList({"delta", "Charlie", "alpha", "ALPHA", "bravo", "Alpha"}) << 2 << int(Qt::AscendingOrder);
        // Here the cells without a number go to the end, and their order turns as well: Charlie's
        // "x" now stands before delta's "-".
        QTest::newRow("Ping by value, descending")
            << 2 << 2 << QStringList({"Alpha", "bravo", "alpha", "ALPHA", "Charlie", "delta"}) << 2 << int(Qt::DescendingOrder);
        // The values are 0.25, 0.5, 1, 1, 2 and 10, so fractions count and 10 comes after 2.
        QTest::newRow("Packetloss by value, fractions")
            << 3 << 1 << QStringList({"Charlie", "bravo", "alpha", "ALPHA", "Alpha", "delta"}) << 3 << int(Qt::AscendingOrder);
        QTest::newRow("Type as text, naturally: 7 before 10")
            << 4 << 1 << QStringList({"bravo", "alpha", "Charlie", "delta", "ALPHA", "Alpha"}) << 4 << int(Qt::AscendingOrder);
    }

    void sortByHeaderClicks()
    {
        QFETCH(int, col);
        QFETCH(int, clicks);
        QFETCH(QStringList, names);
        QFETCH(int, indicator);
        QFETCH(int, order);
        ResultGrid *grid = sortSample();
        QVERIFY(grid);
        // Copied before the first click, so it can be compared with the table after the sorting.
        const std::string firstStored(grid->rows().cell(0, 0));
        for (int i = 0; i < clicks; ++i)
            clickHeader(grid, col);
        QCOMPARE(column(grid, 0, 6), names);
        QCOMPARE(grid->horizontalHeader()->sortIndicatorSection(), indicator);
        if (indicator >= 0)
            QCOMPARE(int(grid->horizontalHeader()->sortIndicatorOrder()), order);
        // Whole rows move together, the rows past the report stay empty, and the table
        // itself keeps the log's order: the sort orders row numbers, not cells.
        const int alpha = names.indexOf(QStringLiteral("Alpha")) + 1;
        // Found by the exact spelling, since two more rows differ from it only in case. A sort
        // that moved the name column alone would leave another row's numbers beside it.
        QCOMPARE(row(grid, alpha).join('|'), QStringLiteral("Alpha|ip|1000|2|10|m|t|a"));
        // The report has six rows, so the seventh must be blank in either direction; blank rows
        // must not take part in the sort.
        QCOMPARE(row(grid, 7).join('|'), QStringLiteral("|||||||"));
        QCOMPARE(std::string(grid->rows().cell(0, 0)), firstStored);
        // The header row is never selected by a click.
        for (const QModelIndex &index : grid->selectionModel()->selectedIndexes())
            QCOMPARE(index, grid->currentIndex());
    }

    // Sorting without the mouse: Tab to the header, Left and Right to a column, Enter or Space
    // as a click; its menu and the grid's Sort menu (Menu key, Shift+F10) for either direction.
    void sortFromTheKeyboard_data()
    {
        // Column 2 is Ping, and most rows aim at it, so that the same three orders can serve for
        // many ways to get there.
        QTest::addColumn<int>("startColumn");  // the grid's current cell's
        QTest::addColumn<bool>("sortedFirst");  // by a click on Ping's header
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QStringList>("names");  // column 0 after the keys
        QTest::addColumn<int>("indicator");
        QTest::addColumn<int>("order");
        const QStringList pingUp{"delta", "Charlie", "alpha", "ALPHA", "bravo", "Alpha"};
        const QStringList pingDown{"Alpha", "bravo", "alpha", "ALPHA", "Charlie", "delta"};
        const QStringList logOrder{"bravo", "alpha", "Charlie", "Alpha", "delta", "ALPHA"};
        const int up = int(Qt::AscendingOrder), down = int(Qt::DescendingOrder);
        // Tab enters the header at the column of the current cell, which is why Enter sorts by
        // Ping straight away.
        QTest::newRow("header: Enter") << 2 << false << QStringList{"Tab", "Return"} << pingUp << 2 << up;
        // Starts in the IP column and goes one to the right. The two presses of Space then act
        // like two clicks.
        QTest::newRow("header: Right, Space twice") << 1 << false << QStringList{"Tab", "Right", "Space", "Space"} << pingDown << 2 << down;
        QTest::newRow("header: a fourth Space starts again")
            << 2 << false << QStringList{"Tab", "Space", "Space", "Space", "Space"} << pingUp << 2 << up;
        QTest::newRow("header menu by the Menu key: its column first")
            << 2 << false << QStringList{"Tab", "Menu", "Return"} << pingUp << 2 << up;
        // The menu opens on the ascending entry of the column it was called for, and one step down
        // is the descending one.
        QTest::newRow("header menu by Shift+F10: descending")
            << 2 << false << QStringList{"Tab", "Shift+F10", "Down", "Return"} << pingDown << 2 << down;
        // The entries come in pairs for each column. From "Playername, ascending" four steps down
        // lead past its other direction and the two for IP to "Ping, ascending".
        QTest::newRow("header menu: another column")
            << 0 << false << QStringList{"Tab", "Menu", "Down", "Down", "Down", "Down", "Return"} << pingUp << 2 << up;
        // S opens the Sort menu on its first entry, and five steps down reach "Ping, descending",
        // one further than in the row above.
        QTest::newRow("grid menu: Sort") << 0 << false << QStringList{"Shift+F10", "S", "Down", "Down", "Down", "Down", "Down", "Return"}
                                         << pingDown << 2 << down;
        // L is the underlined letter of the Log Order entry. The grid is sorted by a click first,
        // so that there is an order to take back.
        QTest::newRow("grid menu: Log Order")
            << 2 << true << QStringList{"Menu", "S", "L"} << logOrder << -1 << up;
    }

    void sortFromTheKeyboard()
    {
        ResultGrid *grid = sortSample();
        QVERIFY(grid);
        QFETCH(int, startColumn);
        QFETCH(bool, sortedFirst);
        QFETCH(QStringList, keys);
        if (sortedFirst)
            clickHeader(grid, 2);
        grid->setFocus();
        // Sets the column that the header takes over on Tab. It comes after the click above, which
        // leaves the sorting as it is.
        grid->selectionModel()->setCurrentIndex(grid->model()->index(0, startColumn), QItemSelectionModel::ClearAndSelect);
        const QMap<QString, QKeyCombination> named{
            {"Tab", Qt::Key_Tab}, {"Return", Qt::Key_Return},
            {"Space", Qt::Key_Space}, {"Right", Qt::Key_Right}, {"Down", Qt::Key_Down}, {"Menu", Qt::Key_Menu},
            {"Shift+F10", Qt::SHIFT | Qt::Key_F10}, {"S", Qt::Key_S}, {"L", Qt::Key_L}};
        for (const QString &key : keys) {
            // With a menu open the keys belong to it, or to the submenu on top; otherwise they go
            // to the widget with the focus. It is asked again for each key, because the keys open
            // and close menus.
            QWidget *to = QApplication::activePopupWidget() ? QApplication::activePopupWidget() : QApplication::focusWidget();
            QVERIFY2(to, qPrintable(key));
            const QKeyCombination k = named.value(key);
            QTest::keyClick(to, k.key(), k.keyboardModifiers());
            // Gives a menu time to open or close before the next key looks for its receiver.
            idle();
        }
        // A menu left open would mean that the last key chose nothing, and it would also take the
        // keys of later tests.
        QVERIFY(!QApplication::activePopupWidget());
        QFETCH(QStringList, names);
        QFETCH(int, indicator);
        QFETCH(int, order);
        QCOMPARE(column(grid, 0, 6), names);
        QCOMPARE(grid->horizontalHeader()->sortIndicatorSection(), indicator);
        if (indicator >= 0)
            QCOMPARE(int(grid->horizontalHeader()->sortIndicatorOrder()), order);
    }

    // Text columns sort naturally: runs of digits by their value, the rest ignoring case.
    void sortNaturally_data()
    {
        // The names are given in log order, which also decides between names that count as equal.
        QTest::addColumn<QStringList>("names");  // in the log's order
        QTest::addColumn<int>("clicks");
        QTest::addColumn<QStringList>("sorted");
        QTest::newRow("Alpha_2 before Alpha_10")
            << QStringList({"Alpha_10", "Alpha_2", "alpha_1"}) << 1 << QStringList({"alpha_1", "Alpha_2", "Alpha_10"});
        QTest::newRow("descending")
            << QStringList({"Alpha_10", "Alpha_2", "alpha_1"}) << 2 << QStringList({"Alpha_10", "Alpha_2", "alpha_1"});
        // 7 and 007 have the same value, so they stay in log order, and a08 comes after them and
        // before a010.
        QTest::newRow("leading zeros: by value, ties in log order")
            << QStringList({"a010", "a7", "a007", "a08", "a0"}) << 1 << QStringList({"a0", "a7", "a007", "a08", "a010"});
        // The values go down from 10 to 7, but a7 still stands before a007, as in the log.
        QTest::newRow("descending ties still in log order")
            << QStringList({"a010", "a7", "a007", "a08"}) << 2 << QStringList({"a010", "a08", "a7", "a007"});
        // A name that is the beginning of another comes first, so x2 stands before x2y9. The first
        // number decides before the second one: x10 is last although its text is shorter.
        QTest::newRow("mixed text and several numbers")
            << QStringList({"x2y10", "x10", "x2y9", "x2", "X2y9z"}) << 1 << QStringList({"x2", "x2y9", "X2y9z", "x2y10", "x10"});
        QTest::newRow("digits before letters, punctuation before digits")
            << QStringList({"b", "10", "a", "2", "-1"}) << 1 << QStringList({"-1", "2", "10", "a", "b"});
        // Both long numbers are beyond 64 bits, and the larger one is larger by just one. Reading
        // them into an integer would overflow, so the digits themselves have to be compared.
        QTest::newRow("numbers longer than 64 bits")
            << QStringList({"n100000000000000000000", "n99999999999999999999", "n3"}) << 1
            << QStringList({"n3", "n99999999999999999999", "n100000000000000000000"});
        // The names agree up to their last number, so a comparison that looked only at the first
        // bytes would call them equal.
        QTest::newRow("long equal prefix, the number decides")
            << QStringList({"same-long-prefix-of-the-name-12", "same-long-prefix-of-the-name-3"}) << 1
            << QStringList({"same-long-prefix-of-the-name-3", "same-long-prefix-of-the-name-12"});
    }

    void sortNaturally()
    {
        QFETCH(QStringList, names);
        QFETCH(int, clicks);
        QFETCH(QStringList, sorted);
        QStringList rows;
        // A second cell is added so that each block has a name and an IP; the rest stays empty.
        for (const QString &name : names)
            rows << name + "|ip";
        ResultGrid *grid = cheaterWindow(rows);
        QVERIFY(grid);
        for (int i = 0; i < clicks; ++i)
            clickHeader(grid, 0);
        QCOMPARE(column(grid, 0, int(names.size())), sorted);
    }

    // Long cells that agree for many bytes, and bytes above 0x7F.
    void sortLongAndHighBytes()
    {
        // Longer than a short key of leading bytes, so that these names have to be compared in
        // full.
        const QString same = QStringLiteral("identical-prefix-longer-than-sixteen-bytes-");
        ResultGrid *grid = cheaterWindow({same + "b|1", same + "A|2", QString::fromLatin1("\xe4x|3"), same + "a|4",
                                          "0|5", "zz|6", same + "|7"});
        QVERIFY(grid);
        clickHeader(grid, 0);
        // The IP cell serves as each row's number in the log. "0" comes first, then the bare
        // prefix, then A and a as a tie in log order (2 before 4), then b and zz. The byte 0xE4
        // stands after the letters.
        QCOMPARE(column(grid, 1, 7), QStringList({"5", "7", "2", "4", "1", "6", "3"}));
        clickHeader(grid, 0);
        // Turned round except for the tie: 2 still comes before 4.
        QCOMPARE(column(grid, 1, 7), QStringList({"3", "6", "1", "2", "4", "7", "5"}));
    }

    void dragOnAHeaderBorderDoesNotSort()
    {
        ResultGrid *grid = cheaterWindow({"b|1|2|3|4|5|6|7", "a|1|2|3|4|5|6|7"});
        QVERIFY(grid);
        QWidget *header = grid->horizontalHeader()->viewport();
        // The same border as in columnsResizeInTheHeaderOnly(): from 157 to 190 the column grows
        // by 33 pixels.
        QTest::mousePress(header, Qt::LeftButton, {}, QPoint(157, 9));
        QTest::mouseMove(header, QPoint(190, 9));
        QTest::mouseRelease(header, Qt::LeftButton, {}, QPoint(190, 9));
        QCOMPARE(grid->horizontalHeader()->sectionSize(0), 158 + 33);
        // The release happens over the header, where a click would sort. No indicator and the
        // unchanged order of b and a prove that the drag was not taken as one.
        QCOMPARE(grid->horizontalHeader()->sortIndicatorSection(), -1);
        QCOMPARE(column(grid, 0, 2), QStringList({"b", "a"}));
    }
};

// Makes the QApplication that the widgets need and runs the private slots. The generated file
// after it is included because a class with Q_OBJECT in a source file has its meta-object code
// there.
QTEST_MAIN(ResultWindowTest)
#include "tst_result_window.moc"
