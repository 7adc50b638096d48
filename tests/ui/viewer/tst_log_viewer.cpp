// The log viewer: caret read-out and its timing, caption, layout, activation and close.
#include "tests/support/LinesText.h"
#include "ui/frame/ChildWindows.h"
#include "ui/frame/MainWindow.h"
#include "ui/common/ElidedLabel.h"
#include "ui/viewer/LogTextView.h"
#include "ui/viewer/LogViewer.h"
#include "tests/support/ImageLoad.h"
#include "tests/support/FramePeek.h"

#include <QApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QStatusBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <string>

namespace {

// Builds the line index in memory and hands it to the text view alone. No file is involved, so the
// viewer's path and caption stay as they were; tests that need a real file use showFile().
void load(LogTextView *view, const std::string &bytes)
{
    zarv::LogLines lines;
    zarv::loadText(lines, bytes);
    view->takeLines(lines);
}

// A viewer on screen at its design size with the focus in its text. The text is loaded last, after
// the window is exposed and focused, so what a test reads first is the state right after a load,
// before any key or mouse event.
struct Viewer {
    explicit Viewer(const std::string &text) : editor(nullptr)
    {
        editor.resize(LogViewer::designSize());
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        editor.textView()->setFocus();
        load(editor.textView(), text);
    }
    LogViewer editor;
};

// Writes the file, and shows it in the viewer as the open sequence would.
bool showFile(LogViewer &editor, const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return false;
    // Closing flushes what QFile still buffers; without it loadFromFile() below could read a
    // shorter file than the one just written.
    file.close();
    editor.resize(LogViewer::designSize());
    editor.setFilePath(path);
    zarv::LogLines loaded;
    // The core takes a byte string, so the name goes through encodeName(), the encoding that Qt
    // itself uses for file names.
    loaded.loadFromFile(QFile::encodeName(path).toStdString());
    editor.textView()->takeLines(loaded);
    editor.show();
    return QTest::qWaitForWindowExposed(&editor);
}

// The start of line `row` on screen.
QPoint rowStart(LogTextView *view, int row)
{
    // Rows share the caret's height and begin one pixel down; half a height more lands in the
    // middle of the row, clear of its neighbours. With a height of 16, row 1 gives y = 1 + 16 + 8
    // = 25. The row counts from the top of the view, so it equals the line number as long as the
    // view is not scrolled.
    const int h = view->caretRect().height();
    return QPoint(1, 1 + row * h + h / 2);
}

} // namespace

// Drives a real viewer with key, mouse and paint events and reads back what its status bar says.
// Tests with a _data() partner run once for each of its rows. Most load their text from memory
// through Viewer or load(); the text facts and the cut-short file need a file on disk and go
// through showFile(), and one test puts the viewer into a whole MainWindow.
class TestLogViewer : public QObject {
    Q_OBJECT
private slots:
    void caretReadOutText_data();
    void caretReadOutText();
    void freshLogShowsTheStart();
    void readOutAfterKeys_data();
    void readOutAfterKeys();
    void readOutLagsWhileAKeyRepeats();
    void emptyLogStaysBlankUntilAClick();
    void sevenDigitLineNumber();
    void commandSelectionWaitsForTheNextKeyOrMouse();
    void filePathSetsTheCaption_data();
    void filePathSetsTheCaption();
    void layout();
    void activationAndCloseDriveTheFrame();
    void fileCutShortIsNoticed();
    void longPanelTextIsElided_data();
    void longPanelTextIsElided();
    void textFactsPanel_data();
    void textFactsPanel();
};

// Line and column count from 0 and are padded on the left to six and four characters. These are
// least widths: a longer number pushes the text wider and is not cut, as 1234567 and 12345 show.
void TestLogViewer::caretReadOutText_data()
{
    QTest::addColumn<qlonglong>("line");
    QTest::addColumn<qlonglong>("column");
    QTest::addColumn<QString>("expected");
    QTest::newRow("start") << 0ll << 0ll << "     0:   0";
    QTest::newRow("example") << 1234ll << 56ll << "  1234:  56";
    QTest::newRow("wide line") << 1234567ll << 0ll << "1234567:   0";
    QTest::newRow("wide column") << 5ll << 12345ll << "     5:12345";
    // Five thousand million does not fit in 32 bits, so this row fails if the line number is
    // narrowed anywhere on its way to the text.
    QTest::newRow("beyond 32 bits") << 5000000000ll << 0ll << "5000000000:   0";
}

void TestLogViewer::caretReadOutText()
{
    QFETCH(qlonglong, line);
    QFETCH(qlonglong, column);
    QFETCH(QString, expected);
    // The leading :: is needed: inside this class the plain name means the test slot, which hides
    // the free function under test.
    QCOMPARE(::caretReadOutText(line, column), expected);
}

void TestLogViewer::freshLogShowsTheStart()
{
    LogViewer editor(nullptr);
    // Before a text is taken the read-out is blank rather than 0:0. Loading one writes the start
    // position without any key, and without the window being shown.
    QCOMPARE(editor.caretReadOut(), QString());
    load(editor.textView(), "one\r\ntwo\r\nthree\r\n");
    QCOMPARE(editor.caretReadOut(), QStringLiteral("     0:   0"));
}

void TestLogViewer::readOutAfterKeys_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QList<QKeyCombination>>("keys");
    QTest::addColumn<QString>("expected");
    using K = QKeyCombination;
    QTest::newRow("three lines, down twice")
        << QByteArray("first\r\nsecond\r\nthird") << QList<K>{K(Qt::Key_Down), K(Qt::Key_Down)} << "     2:   0";
    QTest::newRow("end of a line") << QByteArray("abcdef\r\nx") << QList<K>{K(Qt::Key_End)} << "     0:   6";
    QTest::newRow("selection end, forwards")
        << QByteArray("abcdef\r\nxyz") << QList<K>{K(Qt::ShiftModifier, Qt::Key_Down), K(Qt::ShiftModifier, Qt::Key_End)}
        << "     1:   3";
    // Made backwards across lines: the column within the selection end's own line.
    QTest::newRow("selection end, backwards")
        << QByteArray("abcdef\r\nxyz") << QList<K>{K(Qt::Key_Down), K(Qt::Key_Right), K(Qt::ShiftModifier, Qt::Key_Up)}
        << "     1:   1";
    QTest::newRow("after a final break")
        << QByteArray("a\r\nb\r\n") << QList<K>{K(Qt::ControlModifier, Qt::Key_End)} << "     2:   0";
    // Right moves the caret to column 1; Z then neither moves it nor enters the text, which the
    // last check of the test confirms for every row.
    QTest::newRow("typing changes nothing") << QByteArray("abc") << QList<K>{K(Qt::Key_Right), K(Qt::Key_Z)}
                                            << "     0:   1";
}

void TestLogViewer::readOutAfterKeys()
{
    QFETCH(QByteArray, text);
    QFETCH(QList<QKeyCombination>, keys);
    QFETCH(QString, expected);
    Viewer v(text.toStdString());
    // keyClick() sends a press and a release. The release matters: the read-out is brought up to
    // date there, while after a press alone it still shows the place before the key.
    for (const QKeyCombination k : keys)
        QTest::keyClick(v.editor.textView(), k.key(), k.keyboardModifiers());
    QCOMPARE(v.editor.caretReadOut(), expected);
    QCOMPARE(std::string(textOf(v.editor.textView()->lines())), text.toStdString());
}

void TestLogViewer::readOutLagsWhileAKeyRepeats()
{
    Viewer v("a\r\nb\r\nc\r\nd");
    LogTextView *memo = v.editor.textView();
    QTest::keyPress(memo, Qt::Key_Down);
    // Written before the key acted.
    QCOMPARE(v.editor.caretReadOut(), QStringLiteral("     0:   0"));
    QCOMPARE(memo->caretPos(), 3u);

    // The last argument marks the event as an auto-repeat, as a held key produces: a second press
    // with no release between. sendEvent() delivers it before returning, so the checks below see
    // its effect at once.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier, QString(), true);
    QCoreApplication::sendEvent(memo, &repeat);
    QCOMPARE(v.editor.caretReadOut(), QStringLiteral("     1:   0"));
    QCOMPARE(memo->caretPos(), 6u);

    QTest::keyRelease(memo, Qt::Key_Down);
    QCOMPARE(v.editor.caretReadOut(), QStringLiteral("     2:   0"));
}

// An empty text differs from a text with lines: taking it writes no position. The click puts the
// caret at the only place there is, and that gives the first read-out.
void TestLogViewer::emptyLogStaysBlankUntilAClick()
{
    Viewer v("");
    QCOMPARE(v.editor.caretReadOut(), QString());
    QTest::mouseClick(v.editor.textView()->viewport(), Qt::LeftButton, {}, QPoint(30, 30));
    QCOMPARE(v.editor.caretReadOut(), QStringLiteral("     0:   0"));
}

void TestLogViewer::sevenDigitLineNumber()
{
    std::string text;
    for (int i = 0; i < 1234567; ++i)
        text += "\r\n";
    Viewer v(text);
    QTest::keyClick(v.editor.textView(), Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(v.editor.caretReadOut(), QStringLiteral("1234567:   0"));
}

void TestLogViewer::commandSelectionWaitsForTheNextKeyOrMouse()
{
    Viewer v("first\r\nsecond line\r\nthird");
    LogTextView *memo = v.editor.textView();
    memo->setSelection(7, 6);  // as Find selects a match
    QCOMPARE(v.editor.caretReadOut(), QStringLiteral("     0:   0"));
    memo->selectAll();
    QCOMPARE(v.editor.caretReadOut(), QStringLiteral("     0:   0"));

    // A mouse button released in the text shows the position reached.
    QTest::mouseClick(memo->viewport(), Qt::LeftButton, {}, rowStart(memo, 1));
    QCOMPARE(v.editor.caretReadOut(), QStringLiteral("     1:   0"));
    memo->setSelection(7, 6);
    // A release alone, with no press before it that could change the selection. The pointer is
    // near the top left corner, yet the read-out becomes 1:6: it follows the selection's end, not
    // the mouse, and a right button serves as well as a left one.
    QTest::mouseRelease(memo->viewport(), Qt::RightButton, {}, QPoint(5, 5));
    QCOMPARE(v.editor.caretReadOut(), QStringLiteral("     1:   6"));
}

void TestLogViewer::filePathSetsTheCaption_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("caption");
    QTest::newRow("full path") << "/home/server/logs/server.zlg" << "server.zlg";
    QTest::newRow("bare name") << "console.log" << "console.log";
    QTest::newRow("root") << "/x.log" << "x.log";
}

// None of these files needs to exist: the caption comes from the path's text. filePath() must keep
// the path whole while the title has just the name, the same one bareFileName() gives.
void TestLogViewer::filePathSetsTheCaption()
{
    QFETCH(QString, path);
    QFETCH(QString, caption);
    LogViewer editor(nullptr);
    editor.setFilePath(path);
    QCOMPARE(editor.filePath(), path);
    QCOMPARE(editor.windowTitle(), caption);
    QCOMPARE(bareFileName(path), caption);
}

void TestLogViewer::layout()
{
    Viewer v("text");
    LogViewer &e = v.editor;
    QCOMPARE(e.statusBar()->height(), 19);
    QCOMPARE(e.statusBar()->geometry().bottom(), e.rect().bottom());
    QCOMPARE(e.textView()->geometry().top(), 0);
    // QRect::bottom() is the last row inside the rectangle, hence the + 1: the text view must end
    // exactly where the status bar starts, with neither gap nor overlap.
    QCOMPARE(e.textView()->geometry().bottom() + 1, e.statusBar()->geometry().top());
    QCOMPARE(e.textView()->width(), e.width());
    // Direct children only: the label with the text facts sits inside a panel of its own and must
    // not be counted among the four.
    const QList<QLabel *> panels = e.statusBar()->findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly);
    QCOMPARE(panels.size(), 4);
    QCOMPARE(panels[0]->width(), 80);
    QCOMPARE(panels[1]->width(), 100);
    QCOMPARE(panels[2]->width(), 100);
    // The first three panels have fixed widths; the last, which holds the path or the note, has to
    // be wider than those. No path was set here, so its text is empty too.
    QVERIFY(panels[3]->width() > 100);
    QCOMPARE(panels[0]->text(), QStringLiteral("     0:   0"));
    for (int i = 1; i < 4; ++i)
        QVERIFY(panels[i]->text().isEmpty());
}

void TestLogViewer::activationAndCloseDriveTheFrame()
{
    MainWindow main;
    main.show();
    QApplication::setActiveWindow(&main);
    QVERIFY(QTest::qWaitForWindowActive(&main));
    QVERIFY(!FramePeek::documentCommandsEnabled(main));

    // A QPointer turns null when the viewer is destroyed, which is how the end of the test can
    // tell that closing really deleted it.
    QPointer<LogViewer> editor = main.newViewer();
    editor->setFilePath(QStringLiteral("/tmp/some/server.log"));
    QMdiSubWindow *window = main.childWindows()->add(editor, LogViewer::designSize());
    // The design size, as far as the frame's child area has room for it.
    QCOMPARE(window->size(),
             LogViewer::designSize().boundedTo(FramePeek::child<QMdiArea>(main, "mdiArea")->viewport()->size()));
    QCOMPARE(window->windowTitle(), QStringLiteral("server.log"));
    QVERIFY(FramePeek::documentCommandsEnabled(main));
    QCOMPARE(main.childWindows()->active(), editor.data());
    // The focus may settle some turns of the event loop after the window is added, so this is
    // polled instead of checked once.
    QTRY_COMPARE(QApplication::focusWidget(), editor->textView());
    // The text view is the window's only stop for Tab.
    QTest::keyClick(editor->textView(), Qt::Key_Tab);
    QTest::keyClick(editor->textView(), Qt::Key_Tab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), editor->textView());

    main.childWindows()->close(editor);
    // The commands must go off as soon as the window is closed, before the viewer object itself is
    // gone.
    QVERIFY(!FramePeek::documentCommandsEnabled(main));
    // The test function runs outside the event loop's normal turn, where deferred deletions would
    // be carried out, so they are asked for by their event type; a null receiver means those of
    // all objects.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QTRY_VERIFY(editor.isNull());
}

// The last panel cuts what does not fit with "…": a path in its middle (its start and its file name
// stay), a note at its end; the tip and fileNote() give it whole.
void TestLogViewer::longPanelTextIsElided_data()
{
    QTest::addColumn<int>("folders");  // how deep the path is
    QTest::addColumn<bool>("note");    // the file changed on disk: a note with the path
    QTest::addColumn<bool>("cut");
    QTest::newRow("short path") << 1 << false << false;
    QTest::newRow("long path") << 40 << false << true;
    QTest::newRow("note with a long path") << 40 << true << true;
}

void TestLogViewer::longPanelTextIsElided()
{
    QFETCH(int, folders);
    QFETCH(bool, note);
    QFETCH(bool, cut);
    QString path = QStringLiteral("/srv");
    for (int i = 0; i < folders; ++i)
        path += QStringLiteral("/folder%1").arg(i);
    path += QStringLiteral("/server.log");
    LogViewer viewer(nullptr);
    viewer.resize(LogViewer::designSize());
    viewer.setFilePath(path);
    viewer.show();
    // The window has to be laid out first: how much of the text fits depends on the width the
    // panel gets on screen.
    QVERIFY(QTest::qWaitForWindowExposed(&viewer));
    if (note)
        viewer.textView()->markChangedOnDisk();
    const QString full = note ? QStringLiteral("Changed on disk since it was opened: ") + path : path;
    QTRY_COMPARE(viewer.fileNote(), full);
    auto *panel = viewer.statusBar()->findChild<ElidedLabel *>(QStringLiteral("statusPanel3"));
    QVERIFY(panel);
    // text() and the tip keep the whole string, and shownText() is what is left after cutting.
    // Code that reads the panel's text thus does not have to reckon with the cut.
    QCOMPARE(panel->text(), full);
    QCOMPARE(panel->toolTip(), full);
    const QString shown = panel->shownText();
    QVERIFY(panel->fontMetrics().horizontalAdvance(shown) <= panel->contentsRect().width());
    if (!cut) {
        QCOMPARE(shown, full);
        return;
    }
    // 0x2026 is the single character "…", not three dots. For a note it must be the last
    // character; for a path it falls between the first folder and the file name.
    QVERIFY2(shown.contains(QChar(0x2026)), qPrintable(shown));
    if (note) {
        QVERIFY2(shown.startsWith(QStringLiteral("Changed on disk")) && shown.endsWith(QChar(0x2026)), qPrintable(shown));
    } else {
        QVERIFY2(shown.startsWith(QStringLiteral("/srv/folder0")) && shown.endsWith(QStringLiteral("server.log")),
                 qPrintable(shown));
    }
}

// Beside the panels above, one says what the text is: the file's size, its lines (grouped as the
// Matching Lines pane writes them) and how it is decoded.
void TestLogViewer::textFactsPanel_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("facts");
    QTest::newRow("8-bit") << QByteArray("one\r\ntwo\r\nthree\r\n") << QStringLiteral("17 bytes \u00b7 3 lines \u00b7 8-bit");
    // Two bytes of mark and ten characters of two bytes each give 22. The data passes through
    // std::string, which carries its length, so zero bytes in it do not end it early.
    QTest::newRow("16-bit, byte-order mark") << QByteArray::fromStdString("\xff\xfe" + widened("one\r\ntwo\r\n"))
                                              << QStringLiteral("22 bytes \u00b7 2 lines \u00b7 16-bit");
    QTest::newRow("one line") << QByteArray(1500, 'x') << QStringLiteral("1.5 kB \u00b7 1 line \u00b7 8-bit");
    // 1234 lines of two bytes are 2468 bytes. Shown as 2.5 kB, this fixes the unit at 1000 bytes:
    // divided by 1024 it would round to 2.4.
    QTest::newRow("grouped") << QByteArray("a\n").repeated(1234) << QStringLiteral("2.5 kB \u00b7 1,234 lines \u00b7 8-bit");
    QTest::newRow("empty") << QByteArray() << QStringLiteral("0 bytes \u00b7 0 lines \u00b7 8-bit");
}

void TestLogViewer::textFactsPanel()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, facts);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("server.log"));
    LogViewer editor(nullptr);
    QVERIFY(showFile(editor, path, bytes));
    QCOMPARE(editor.textFacts(), facts);
    QCOMPARE(editor.diskNote(), QString());
    // Shown whole, between the empty panels and the path, which keeps its place and text.
    auto *panel = editor.statusBar()->findChild<QWidget *>(QStringLiteral("textFactsPanel"));
    QVERIFY(panel && panel->isVisible());
    auto *label = panel->findChild<QLabel *>(QStringLiteral("textFacts"));
    QVERIFY(label->fontMetrics().horizontalAdvance(facts) <= label->contentsRect().width());
    auto *path3 = editor.statusBar()->findChild<QLabel *>(QStringLiteral("statusPanel3"));
    // Together the two checks fix the order from left to right: statusPanel2, the facts, then the
    // path, with no overlap.
    QVERIFY(panel->geometry().left() >= editor.statusBar()->findChild<QLabel *>(QStringLiteral("statusPanel2"))->geometry().right());
    QVERIFY(panel->geometry().right() < path3->geometry().left());
    QCOMPARE(path3->text(), path);
}

QTEST_MAIN(TestLogViewer)
#include "tst_log_viewer.moc"

// A log cut short by its server under the open viewer: the view shows what is still there,
// and the status bar says that the file changed.
void TestLogViewer::fileCutShortIsNoticed()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("server.log"));
    QByteArray text;
    for (int i = 0; i < 20000; ++i)  // more than the view has read when it opens
        text += "player " + QByteArray::number(i) + " joined\n";
    LogViewer editor(nullptr);
    QVERIFY(showFile(editor, path, text));
    QLabel *pathPanel = editor.statusBar()->findChild<QLabel *>(QStringLiteral("statusPanel3"));
    QCOMPARE(pathPanel->text(), path);

    // Ten bytes are less than the first line, "player 0 joined", so nearly everything the view has
    // indexed is now beyond the end of the file.
    QVERIFY(QFile::resize(path, 10));
    // The spy is set up before the key and the repaint that make the view reach for the lost text,
    // so no notice they cause can slip by uncounted.
    QSignalSpy noticed(editor.textView(), &LogTextView::fileChangedOnDisk);
    QTest::keyClick(editor.textView(), Qt::Key_End, Qt::ControlModifier);
    // repaint() paints before it returns, so the lines must already know that they are cut short
    // at the next check.
    editor.textView()->viewport()->repaint();
    QVERIFY(editor.textView()->lines().truncated());
    // wait() succeeds on a signal that arrives while it runs. The notice must therefore come from
    // the event loop, after the paint that met the missing text, and not from within that paint.
    QVERIFY(noticed.wait(5000));
    QTRY_VERIFY(pathPanel->text().startsWith(QStringLiteral("Changed on disk")));
    QVERIFY(pathPanel->text().endsWith(path));
    // Painting the missing part again and letting pending events run gives a second notice its
    // chance; the count must stay at one.
    editor.textView()->viewport()->repaint();
    QCoreApplication::processEvents();
    QCOMPARE(noticed.count(), 1);  // said once
}
