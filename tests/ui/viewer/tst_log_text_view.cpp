// The read-only text view: loading, caret and selection, copy, scrolling, painting, errors.
#include "tests/support/LinesText.h"
#include "ui/common/ErrorBox.h"
#include "ui/common/ViewerStyle.h"
#include "ui/viewer/LogTextView.h"
#include "text/Errors.h"
#include "tests/support/ImageLoad.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QApplication>
#include <QImage>
#include <QMimeData>
#include <QProgressDialog>
#include <QScopeGuard>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

namespace {

// Parses into a local LogLines and hands that to the view. The local one has default options, so a
// limit set on the view's own lines can take effect in takeLines and not before.
void load(LogTextView &view, const std::string &bytes)
{
    zarv::LogLines lines;
    zarv::loadText(lines, bytes);
    view.takeLines(lines);
}

std::string repeat(const std::string &piece, int times)
{
    std::string out;
    // The product is taken in std::size_t, and the one reservation covers the whole result, which
    // matters for the callers that ask for hundreds of thousands of copies.
    out.reserve(piece.size() * std::size_t(times));
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

// A view that is sized, shown and exposed before its text arrives, so that grabs, caret rectangles
// and page counts come from a laid-out window.
struct Shown {
    explicit Shown(const std::string &text, QSize size = QSize(400, 300))
    {
        view.resize(size);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.setFocus();
        load(view, text);
    }
    LogTextView view;
};

// Finds where a byte is painted by putting the caret there and reading its rectangle, then
// restores the selection. The point is in viewport coordinates. setSelection can scroll and the
// scroll position is not put back here, so callers pass offsets that are already on the page.
QPoint pointOf(LogTextView &view, std::uint64_t offset)
{
    const std::uint64_t s = view.selStart(), l = view.selLength();
    view.setSelection(offset, 0);
    const QPoint p = view.caretRect().center();
    view.setSelection(s, l);
    return p;
}

// Compares the low 24 bits, so alpha plays no part. Pixels blended at the edges of a glyph have
// another colour and are not counted, which is why the checks on text use lower bounds and not
// exact numbers.
int countColour(const QImage &image, QRgb colour)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += (image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF);
    return n;
}

// A big copy ends on its own, while the event loop runs.
void waitForCopy(const LogTextView &view)
{
    // The 120000 ms are an upper bound: polling ends as soon as copying() turns false.
    QTRY_VERIFY_WITH_TIMEOUT(!view.copying(), 120000);
}

// The tests below use offsets into this text as plain numbers, so changing it breaks them. For
// example "def" is bytes 4 to 6, the first break is bytes 7 and 8, and byte 17 is the "m" of the
// last line.
const char *const ThreeLines = "abc def\r\nghij\r\nklmno";

} // namespace

// Drives the view as a user would, with key, mouse, wheel and focus events, and reads the result
// back through its caret, selection, scroll position and grabbed pixels. Slots ending in _data
// supply the rows for the slot of the same name. Zoom, font, copy quiet time and the error box's
// handler are static and outlive a view, so a test that changes one has to leave it restored, by
// cleanup() or by a scope guard.
class TestLogTextView : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void changeIsSignalledOncePerNewText();
    void capacityRefusesLongerText();
    void readOnly_data();
    void readOnly();
    void keySelection_data();
    void keySelection();
    void keyDownBeforeKeyUpAfter();
    void shiftClickExtendsSelection();
    void dragSelects();
    void doubleClickSelectsWord();
    void copy_data();
    void copy();
    void selectionOfferFollowsItsText_data();
    void selectionOfferFollowsItsText();
    void longCopyShowsProgressAndEscCancels_data();
    void longCopyShowsProgressAndEscCancels();
    void setSelectionScrollsIntoView();
    void selectLineStandsAThirdDown_data();
    void selectLineStandsAThirdDown();
    void longLineScrollRangeReachesItsEnd_data();
    void longLineScrollRangeReachesItsEnd();
    void longLineXIsTheSumOfItsBytes();
    void scaledScrollBarStillReachesEveryLine();
    void paintsViewerColours();
    void nulIsShownAsMark();
    void findMarkerPaintsUntilFocusOrNewText();
    void frameStopsMatchingAfterItsBudget();
    void handlerErrorEndsInTheBox_data();
    void handlerErrorEndsInTheBox();
    void zoomScalesLinesAndKeepsTheFirstLine_data();
    void zoomScalesLinesAndKeepsTheFirstLine();
    void ctrlWheelZooms();
    void lookIsRestoredFromSettings_data();
    void lookIsRestoredFromSettings();
    void everyFontHitTestsWhereItPaints_data();
    void everyFontHitTestsWhereItPaints();
};

void TestLogTextView::initTestCase()
{
    // The settings of a test user, never the real one's.
    QStandardPaths::setTestModeEnabled(true);
    // Both names must be set before the first QSettings is made, because a default-constructed
    // QSettings takes its file from them.
    QCoreApplication::setOrganizationName(QStringLiteral("zarv"));
    QCoreApplication::setApplicationName(QStringLiteral("zarv-viewer-test"));
    QSettings settings;
    // Stands before clear(): if the path is not the test mode's, the check returns here and
    // nothing is wiped. A failed initTestCase also keeps QtTest from running the other slots.
    QVERIFY2(settings.fileName().contains(QLatin1String("qttest")), qPrintable(settings.fileName()));
    settings.clear();
    LogTextView::restoreLook();
}

void TestLogTextView::cleanup()
{
    // The zoom and font are shared by all views: each test starts from the defaults.
    QSettings().clear();
    // The settings are cleared first because restoreLook() reads them; the other way round it
    // would bring back the font and zoom that the test had stored.
    LogTextView::restoreLook();
}

void TestLogTextView::changeIsSignalledOncePerNewText()
{
    LogTextView view;
    QSignalSpy changed(&view, &LogTextView::changed);
    // An empty text loaded into an empty view is no change, so no signal is expected.
    load(view, "");
    QCOMPARE(changed.count(), 0);
    QVERIFY(!view.hasText());

    // The lone \n counts as a line break and comes back from textOf as \r\n, so the 7 bytes loaded
    // are compared with 8.
    load(view, "one\ntwo");
    QCOMPARE(changed.count(), 1);
    QCOMPARE(std::string(textOf(view.lines())), std::string("one\r\ntwo"));
    QCOMPARE(view.caretPos(), 0u);
    QVERIFY(view.hasText());
}

void TestLogTextView::capacityRefusesLongerText()
{
    LogTextView view;
    // The limit sits on the view's own lines, not on the local ones in load(). Ten bytes against a
    // capacity of five must be refused on the way into the view, before changed is emitted and
    // with the view still empty.
    view.lines().setLoadOptions({.capacity = 5});
    QSignalSpy changed(&view, &LogTextView::changed);
    QVERIFY_THROWS_EXCEPTION(zarv::CapacityError, load(view, "0123456789"));
    QCOMPARE(changed.count(), 0);
    QVERIFY(view.lines().size() == 0);
}

// Keys that would edit the text in an ordinary editor. The column typed holds the characters sent
// after the key; where it is empty, none are sent.
void TestLogTextView::readOnly_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("typed");
    QTest::newRow("letter") << int(Qt::Key_X) << int(Qt::NoModifier) << "x";
    QTest::newRow("backspace") << int(Qt::Key_Backspace) << int(Qt::NoModifier) << "";
    QTest::newRow("delete") << int(Qt::Key_Delete) << int(Qt::NoModifier) << "";
    QTest::newRow("return") << int(Qt::Key_Return) << int(Qt::NoModifier) << "\r";
    QTest::newRow("paste") << int(Qt::Key_V) << int(Qt::ControlModifier) << "";
    QTest::newRow("cut") << int(Qt::Key_X) << int(Qt::ControlModifier) << "";
    QTest::newRow("shift+insert") << int(Qt::Key_Insert) << int(Qt::ShiftModifier) << "";
    QTest::newRow("shift+delete") << int(Qt::Key_Delete) << int(Qt::ShiftModifier) << "";
    QTest::newRow("undo") << int(Qt::Key_Z) << int(Qt::ControlModifier) << "";
    QTest::newRow("tab") << int(Qt::Key_Tab) << int(Qt::NoModifier) << "\t";
}

void TestLogTextView::readOnly()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, typed);
    Shown s(ThreeLines);
    // Gives paste something to insert. With an empty clipboard an unchanged text would prove
    // nothing.
    QGuiApplication::clipboard()->setText(QStringLiteral("pasted"));
    // Five selected bytes, so that cut, delete and typing over a selection would each have
    // something to remove.
    s.view.setSelection(2, 5);
    QSignalSpy changed(&s.view, &LogTextView::changed);

    QTest::keyClick(&s.view, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QTest::keyClicks(&s.view, typed);
    // The editing calls are also made directly, since a menu or another caller could reach them
    // without any key.
    s.view.paste();
    s.view.cut();
    s.view.deleteSelection();
    s.view.undo();

    QCOMPARE(std::string(textOf(s.view.lines())), std::string(ThreeLines));
    QCOMPARE(changed.count(), 0);
    QVERIFY(!s.view.canUndo());
}

// Keys are pressed in turn from caret 0, and the results are byte offsets. The caret is listed
// apart from the selection because it can be at either end: after Ctrl+End and Ctrl+Shift+Home the
// selection is 0 to 20 with the caret at 0.
void TestLogTextView::keySelection_data()
{
    // Text: "abc def\r\nghij\r\nklmno"; line starts 0, 9, 15; size 20.
    QTest::addColumn<QList<QKeyCombination>>("keys");
    QTest::addColumn<qulonglong>("start");
    QTest::addColumn<qulonglong>("length");
    QTest::addColumn<qulonglong>("caret");
    using K = QKeyCombination;
    const auto S = Qt::ShiftModifier;
    const auto C = Qt::ControlModifier;
    QTest::newRow("shift+right twice") << QList<K>{K(S, Qt::Key_Right), K(S, Qt::Key_Right)} << 0ull << 2ull << 2ull;
    QTest::newRow("right steps over the break") << QList<K>{K(C, Qt::Key_Right), K(C, Qt::Key_Right), K(Qt::Key_Right)} << 9ull << 0ull << 9ull;
    // Down and Home lead to 9, the start of the second line. Left then goes to 7, the end of the
    // first line: the two bytes of a break are one step, and the caret never rests at 8.
    QTest::newRow("end then left") << QList<K>{K(Qt::Key_Down), K(Qt::Key_Home), K(Qt::Key_Left)} << 7ull << 0ull << 7ull;
    // Two steps right give column 2, and Down keeps it: 9 + 2 = 11.
    QTest::newRow("down keeps the column") << QList<K>{K(Qt::Key_Right), K(Qt::Key_Right), K(Qt::Key_Down)} << 11ull << 0ull << 11ull;
    QTest::newRow("up on the first line stays") << QList<K>{K(Qt::Key_Up)} << 0ull << 0ull << 0ull;
    QTest::newRow("shift+end") << QList<K>{K(Qt::Key_Down), K(S, Qt::Key_End)} << 9ull << 4ull << 13ull;
    QTest::newRow("shift+down across lines") << QList<K>{K(S, Qt::Key_Down), K(S, Qt::Key_Down)} << 0ull << 15ull << 15ull;
    QTest::newRow("ctrl+end") << QList<K>{K(C, Qt::Key_End)} << 20ull << 0ull << 20ull;
    QTest::newRow("shift+ctrl+home from the end") << QList<K>{K(C, Qt::Key_End), K(S | C, Qt::Key_Home)} << 0ull << 20ull << 0ull;
    // The page is taller than the three lines, so the caret stops on the last line in its old
    // column 0, at 15 and not at the text's end, 20.
    QTest::newRow("page down to the last line") << QList<K>{K(S, Qt::Key_PageDown)} << 0ull << 15ull << 15ull;
    QTest::newRow("ctrl+a") << QList<K>{K(C, Qt::Key_A)} << 0ull << 20ull << 20ull;
    // Ctrl+A leaves the caret at 20 on the last line; Home without Shift takes it to 15 and drops
    // the selection.
    QTest::newRow("movement collapses") << QList<K>{K(C, Qt::Key_A), K(Qt::Key_Home)} << 15ull << 0ull << 15ull;
}

void TestLogTextView::keySelection()
{
    QFETCH(QList<QKeyCombination>, keys);
    QFETCH(qulonglong, start);
    QFETCH(qulonglong, length);
    QFETCH(qulonglong, caret);
    Shown s(ThreeLines);
    for (const QKeyCombination k : keys)
        QTest::keyClick(&s.view, k.key(), k.keyboardModifiers());
    QCOMPARE(s.view.selStart(), start);
    QCOMPARE(s.view.selLength(), length);
    QCOMPARE(s.view.caretPos(), caret);
    QCOMPARE(s.view.hasSelectedText(), length > 0);
}

// Records the caret at the moment each signal fires, which shows the order: keyDown comes before
// the key has moved the caret, keyUp after.
void TestLogTextView::keyDownBeforeKeyUpAfter()
{
    Shown s(ThreeLines);
    QList<std::uint64_t> seen;
    connect(&s.view, &LogTextView::keyDown, this, [&] { seen << s.view.caretPos(); });
    connect(&s.view, &LogTextView::keyUp, this, [&] { seen << s.view.caretPos(); });

    QTest::keyPress(&s.view, Qt::Key_Down);
    // The last argument marks the event as an auto-repeat. It is built by hand so that it can
    // follow the press with no release between.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier, QString(), true);
    QCoreApplication::sendEvent(&s.view, &repeat);
    // The release of a repeat must stay silent; a keyUp here would add a second 15 to the list.
    QKeyEvent repeatUp(QEvent::KeyRelease, Qt::Key_Down, Qt::NoModifier, QString(), true);
    QCoreApplication::sendEvent(&s.view, &repeatUp);
    QTest::keyRelease(&s.view, Qt::Key_Down);

    // down (at 0), repeat (at 9), no key-up for the repeat, release (at 15)
    QCOMPARE(seen, (QList<std::uint64_t>{0, 9, 15}));
}

void TestLogTextView::shiftClickExtendsSelection()
{
    Shown s(ThreeLines);
    int mouseUps = 0;
    connect(&s.view, &LogTextView::mouseUp, this, [&] { ++mouseUps; });
    // Mouse events go to the viewport, the coordinate system that pointOf() returns.
    QTest::mouseClick(s.view.viewport(), Qt::LeftButton, {}, pointOf(s.view, 2));
    QCOMPARE(s.view.caretPos(), 2u);
    QCOMPARE(s.view.selLength(), 0u);
    // The first click's caret is the anchor, so the selection is 17 - 2 = 15 bytes, four of which
    // are the two line breaks.
    QTest::mouseClick(s.view.viewport(), Qt::LeftButton, Qt::ShiftModifier, pointOf(s.view, 17));
    QCOMPARE(s.view.selStart(), 2u);
    QCOMPARE(s.view.selLength(), 15u);
    QCOMPARE(s.view.caretPos(), 17u);
    QCOMPARE(mouseUps, 2);
}

void TestLogTextView::dragSelects()
{
    Shown s(repeat("line of text\r\n", 200));
    const QPoint from = pointOf(s.view, 5);
    QTest::mousePress(s.view.viewport(), Qt::LeftButton, {}, from);
    // A point 20 pixels below the viewport, with the left button named as held but not as the
    // cause of the event, as in a drag. This is the one move sent, so scrolling beyond it has to
    // come from the view itself.
    QMouseEvent move(QEvent::MouseMove, QPointF(from.x(), s.view.viewport()->height() + 20),
                     s.view.viewport()->mapToGlobal(QPointF(from.x(), s.view.viewport()->height() + 20)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(s.view.viewport(), &move);
    // Held below the text, the view keeps scrolling down.
    QTRY_VERIFY(s.view.firstVisibleLine() > 2);
    // Released back at the starting point, so the end of the selection must come from the drag and
    // not from where the button is let go.
    QTest::mouseRelease(s.view.viewport(), Qt::LeftButton, {}, from);
    QCOMPARE(s.view.selStart(), 5u);
    // A line is 12 characters and a break, 14 bytes, so this asks for more than a full page of
    // selected text.
    QVERIFY(s.view.selLength() > 14u * std::uint64_t(s.view.visibleLineCount()));
}

void TestLogTextView::doubleClickSelectsWord()
{
    Shown s(ThreeLines);
    // Offset 5 is the "e" in "def"; the word around it is bytes 4 to 6.
    const QPoint at = pointOf(s.view, 5);
    QTest::mouseDClick(s.view.viewport(), Qt::LeftButton, {}, at);
    QCOMPARE(s.view.selStart(), 4u);
    QCOMPARE(s.view.selLength(), 3u);
}

void TestLogTextView::copy_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<qulonglong>("start");
    QTest::addColumn<qulonglong>("length");
    QTest::addColumn<QString>("expected");
    QTest::newRow("ascii across a break") << QByteArray("abc\r\ndef") << 1ull << 5ull << "bc\r\nd";
    // Nine bytes become nine characters, but more than nine bytes of UTF-8: \x80 is the euro sign,
    // which takes three.
    QTest::newRow("windows-1252") << QByteArray("\x80 \xe4\xf6\xfc \x85 \x9f") << 0ull << 9ull
                                  << QString::fromUtf16(u"\u20ac \u00e4\u00f6\u00fc \u2026 \u0178");
    // The length is given because the constructor would otherwise end the text at the NUL.
    QTest::newRow("nul as a blank") << QByteArray("a\0b", 3) << 0ull << 3ull << "a b";
    QTest::newRow("all of it") << QByteArray("x\r\n") << 0ull << 3ull << "x\r\n";
    // Runs of 8, 8, 9 and 19 ASCII bytes with one other byte between them: 8 + 1 + 8 + 1 + 9 + 1 +
    // 19 = 47. The literal is split after \x80 because a hex escape takes in every hex digit that
    // follows, and "abcdef" would be read as such.
    QTest::newRow("long runs of ascii between others")
        << QByteArray("12345678\x80" "abcdefgh\0ijklmnopq\xfc" "rstuvwxyz0123456789", 47) << 0ull << 47ull
        << QString::fromUtf16(u"12345678\u20ac" "abcdefgh ijklmnopq\u00fc" "rstuvwxyz0123456789");
}

void TestLogTextView::copy()
{
    QFETCH(QByteArray, text);
    QFETCH(qulonglong, start);
    QFETCH(qulonglong, length);
    QFETCH(QString, expected);
    LogTextView view;
    load(view, text.toStdString());
    // A known text in the clipboard, so that a copy that does nothing is noticed.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    view.setSelection(start, length);
    view.copy();
    QCOMPARE(QGuiApplication::clipboard()->text(), expected);
    QCOMPARE(view.selectedText(), expected);
    // Held once, as the UTF-8 bytes that other programs paste: not a string converted anew
    // for every request.
    const QMimeData *held = QGuiApplication::clipboard()->mimeData();
    QCOMPARE(held->formats(), QStringList({"text/plain"}));
    const QByteArray given = held->data("text/plain"), again = held->data("text/plain");
    QCOMPARE(given, expected.toUtf8());
    // Compares addresses, not contents. QByteArray shares its buffer when it is copied, so equal
    // pointers mean that both requests were served from one stored array; both results are still
    // held here, so a new array could not reuse the address.
    QVERIFY(given.constData() == again.constData());
    // The primary selection's offer gives the same bytes.
    const std::unique_ptr<QMimeData> offer(view.selectionOffer());
    QCOMPARE(offer->formats(), QStringList({"text/plain"}));
    QCOMPARE(offer->data("text/plain"), given);
    QCOMPARE(offer->text(), expected);

    // Cut copies as well, and leaves the text whole.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    // The clipboard was reset just before, so the expected text can come from cut() alone and not
    // from the earlier copy().
    view.cut();
    QCOMPARE(QGuiApplication::clipboard()->text(), expected);
    QCOMPARE(QByteArray::fromStdString(textOf(view.lines())), text);
}

// The offer keeps a range, not bytes: what it gives is read when it is asked, from the text it was
// made for (a file cut short meanwhile gives what it still holds), and nothing once the view holds
// another text or is gone.
void TestLogTextView::selectionOfferFollowsItsText_data()
{
    QTest::addColumn<QString>("then");
    QTest::addColumn<bool>("whole");   // the selection as it was made
    QTest::addColumn<QByteArray>("given");  // else
    QTest::newRow("nothing") << "" << true << QByteArray();
    QTest::newRow("the file grew, followed") << "grow" << true << QByteArray();
    // The file is cut to 7 bytes and the selection starts at 5, so bytes 5 and 6 are left of it:
    // "tw".
    QTest::newRow("the file was cut short") << "cut" << false << QByteArray("tw");
    QTest::newRow("another text") << "load" << false << QByteArray();
    QTest::newRow("the view closed") << "close" << false << QByteArray();
}

void TestLogTextView::selectionOfferFollowsItsText()
{
    QFETCH(QString, then);
    QFETCH(bool, whole);
    QFETCH(QByteArray, given);
    // Declared before the view and the offer, so it is destroyed after them and the file exists
    // for as long as they do.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("server.log"));
    // Longer than the view reads for its lines: the offer reads the file, not what the view has seen.
    const QByteArray bytes = "one\r\ntwo\r\nthree\r\n" + QByteArray("filler line\r\n").repeated(6000);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    file.close();
    auto view = std::make_unique<LogTextView>();
    zarv::LogLines loaded;
    loaded.loadFromFile(QFile::encodeName(path).toStdString());
    view->takeLines(loaded);
    // The length given is that of the whole text although the selection starts at 5, so it reaches
    // five bytes past the end. It has to be clipped: the offer is expected to hold bytes.mid(5).
    view->setSelection(5, view->lines().size());
    const std::unique_ptr<QMimeData> offer(view->selectionOffer());
    if (then == "grow") {
        QVERIFY(file.open(QIODevice::Append) && file.write("four\r\n") == 6);
        file.close();
        // The lines take in the appended bytes first, and the view is told afterwards, with the
        // size from before the growth.
        QCOMPARE(view->lines().extend(), zarv::LogLines::Growth::Grew);
        view->textGrew(std::uint64_t(bytes.size()));
    } else if (then == "cut") {
        QVERIFY(QFile::resize(path, 7));
    } else if (then == "load") {
        load(*view, "another text\r\n");
    } else if (then == "close") {
        // The offer outlives the view it was made from and is still asked for its data below.
        view.reset();
    }
    // For a grown file too this is the old text from byte 5 on: the appended "four\r\n" lies
    // behind the selected range and must not appear.
    if (whole)
        given = bytes.mid(5);
    QCOMPARE(offer->data("text/plain"), given);
    // An offer with nothing left to give names no format at all, so a program that asks sees no
    // empty text.
    QCOMPARE(offer->formats(), given.isEmpty() ? QStringList() : QStringList({"text/plain"}));
    QVERIFY(offer->data("text/html").isEmpty());
}

// A big copy is made on a worker: copy() returns at once, the window goes on with its events (no
// nested loop: a zero timer posted before fires only after copy() returned), the dialog shows
// after the quiet time, and Esc, in the dialog or before it shows, or closing the view ends it
// with the clipboard as it was.
void TestLogTextView::longCopyShowsProgressAndEscCancels_data()
{
    QTest::addColumn<QString>("then");
    QTest::addColumn<int>("quiet");
    QTest::newRow("runs to its end") << "" << 0;
    QTest::newRow("Esc in the dialog") << "esc" << 0;
    // Ten minutes of quiet time, so the dialog cannot appear during the test and Esc has to reach
    // the view itself.
    QTest::newRow("Esc before the dialog shows") << "esc" << 600000;
    QTest::newRow("the view closes") << "close" << 0;
}

void TestLogTextView::longCopyShowsProgressAndEscCancels()
{
    QFETCH(QString, then);
    QFETCH(int, quiet);
    LogTextView::setCopyQuietTime(quiet);
    // The quiet time is shared by all views. A guard restores it because a failed check returns
    // from the function at once and would skip a plain call at the end.
    const auto restore = qScopeGuard([] { LogTextView::setCopyQuietTime(500); });
    // Held by pointer so that the "close" row can destroy the view in the middle of a copy. A line
    // is 40 bytes, and 300000 of them make 12,000,000, the 12 MB named in the dialog's label.
    auto s = std::make_unique<Shown>(repeat("12:00:01 [Server] heartbeat \xe4 state=ok\r\n", 300000));
    s->view.selectAll();
    const QString whole = s->view.selectedText();
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    bool returned = false, firedInside = false, fired = false;
    QTimer::singleShot(0, [&] {
        fired = true;
        // True if the timer fires while keyClick() is still running, which takes a nested event
        // loop.
        firedInside = !returned;
    });
    QTest::keyClick(&s->view, Qt::Key_C, Qt::ControlModifier);
    returned = true;

    // Checked before any event is processed: a copy made inside the key handler would be over by
    // now.
    QVERIFY(s->view.copying());
    auto *dialog = qobject_cast<QProgressDialog *>(QApplication::activeModalWidget());
    // With a quiet time of 0 the dialog must be up already when the key click returns; otherwise
    // there must be none.
    QCOMPARE(dialog != nullptr, quiet == 0);
    if (dialog) {
        QCOMPARE(dialog->objectName(), QStringLiteral("copyProgress"));
        QCOMPARE(dialog->labelText(), QStringLiteral("Copying 12 MB to the clipboard (Esc cancels)"));
    }
    if (then == "esc")
        QTest::keyClick(dialog ? static_cast<QWidget *>(dialog) : &s->view, Qt::Key_Escape);
    // After the reset there is no view left to ask for copying(), so this row does not wait for
    // it.
    if (then == "close")
        s.reset();
    else
        waitForCopy(s->view);
    // Lets the event loop run until the timer has fired; without that, firedInside would be false
    // for want of any firing.
    QTRY_VERIFY(fired);
    QVERIFY(!firedInside);
    QVERIFY(!QApplication::activeModalWidget());
    QCOMPARE(QGuiApplication::clipboard()->text(), then.isEmpty() ? whole : QStringLiteral("before"));
}

void TestLogTextView::setSelectionScrollsIntoView()
{
    std::string text = repeat("short line\r\n", 1000);
    text += std::string(5000, 'w') + "needle\r\n";
    Shown s(text);
    QCOMPARE(s.view.firstVisibleLine(), 0);

    const std::uint64_t line900 = 900 * 12;
    s.view.setSelection(line900 + 6, 4);
    QVERIFY(s.view.firstVisibleLine() <= 900);
    QVERIFY(900 < s.view.firstVisibleLine() + s.view.visibleLineCount());
    QCOMPARE(s.view.selectedText(), QStringLiteral("line"));

    const std::uint64_t needle = 1000 * 12 + 5000;
    s.view.setSelection(needle, 6);
    QVERIFY(s.view.viewport()->rect().contains(s.view.caretRect().topLeft()));
    QVERIFY(s.view.horizontalOffset() > 0);
    // The view scrolls down no further than it must: the line of the match becomes the last one on
    // the page.
    QCOMPARE(s.view.firstVisibleLine() + s.view.visibleLineCount() - 1, 1000);

    s.view.setSelection(0, 0);
    QCOMPARE(s.view.firstVisibleLine(), 0);
    QCOMPARE(s.view.horizontalOffset(), 0);
}

// A report row's line: selected whole (without its break), the caret at its start, a third of
// the page above it where the text has that much, the page never scrolled past the text's ends.
void TestLogTextView::selectLineStandsAThirdDown_data()
{
    QTest::addColumn<qint64>("line");
    QTest::addColumn<qint64>("shownLine");  // the line selected: past the end, the last with text
    QTest::addColumn<QString>("where");     // "third", "top" (the first page), "bottom" (the last)
    QTest::newRow("first line") << qint64(0) << qint64(0) << "top";
    QTest::newRow("within the first third") << qint64(3) << qint64(3) << "top";
    QTest::newRow("middle") << qint64(500) << qint64(500) << "third";
    QTest::newRow("the long line at the end") << qint64(1000) << qint64(1000) << "bottom";
    QTest::newRow("past the end") << qint64(5000) << qint64(1000) << "bottom";
}

void TestLogTextView::selectLineStandsAThirdDown()
{
    QFETCH(qint64, line);
    QFETCH(qint64, shownLine);
    QFETCH(QString, where);
    std::string text = repeat("short line\r\n", 1000);
    text += std::string(5000, 'w') + "needle\r\n";
    Shown s(text);
    // Starts from a scrolled page, so the "top" rows also have to scroll and cannot pass by
    // standing still.
    s.view.setSelection(600 * 12, 0);  // somewhere else first
    s.view.selectLine(line);
    const zarv::LogLines &lines = s.view.lines();
    QCOMPARE(s.view.caretPos(), lines.lineStart(shownLine));
    QCOMPARE(s.view.selStart(), lines.lineStart(shownLine));
    QCOMPARE(s.view.selLength(), lines.lineLength(shownLine));
    // The caret is at the line's start, so even the line of 5006 bytes must not scroll the view
    // sideways.
    QCOMPARE(s.view.horizontalOffset(), 0);
    const int page = s.view.visibleLineCount();
    // With more than six lines page / 3 is at least 2, so a line placed at the very top cannot
    // pass as standing a third down.
    QVERIFY(page > 6);
    const std::int64_t first = s.view.firstVisibleLine();
    if (where == "top")
        QCOMPARE(first, 0);
    else if (where == "third")
        QCOMPARE(shownLine - first, page / 3);
    else
        QCOMPARE(first + page - 1, 1001);  // the empty line after the last break shows last
}

void TestLogTextView::longLineScrollRangeReachesItsEnd_data()
{
    QTest::addColumn<int>("length");
    QTest::newRow("100 thousand") << 100000;
    // Above the size that is measured exactly at load.
    QTest::newRow("20 million") << 20000000;
}

void TestLogTextView::longLineScrollRangeReachesItsEnd()
{
    QFETCH(int, length);
    // The line under test begins at byte 7, after "first" and its break, and ends with a tab and
    // "end", 4 bytes more. The tab makes the width depend on more than the sum of equal glyphs.
    std::string text = "first\r\n" + std::string(std::size_t(length), 'm') + "\tend\r\nlast";
    Shown s(text);
    const std::int64_t width = s.view.lineWidth(1);
    QVERIFY(width > s.view.viewport()->width());

    QScrollBar *bar = s.view.horizontalScrollBar();
    bar->triggerAction(QAbstractSlider::SliderToMaximum);
    // The right edge of the viewport, in the line's coordinates, has to reach the line's width; a
    // range computed too small would leave the end out of reach.
    QVERIFY2(s.view.horizontalOffset() + s.view.viewport()->width() >= width,
             qPrintable(QStringLiteral("%1 + %2 < %3").arg(s.view.horizontalOffset())
                            .arg(s.view.viewport()->width()).arg(width)));

    // The end of the line is painted there.
    const QImage image = s.view.viewport()->grab().toImage();
    // Some pixels in the text colour must show, so the range does not lead to an empty area
    // either.
    QVERIFY(countColour(image, qRgb(0, 255, 8)) > 0);

    // The End key brings the caret to the line's end and into view.
    s.view.setSelection(7, 0);
    QTest::keyClick(&s.view, Qt::Key_End);
    // For the shorter row this is 7 + 100000 + 4 = 100011.
    QCOMPARE(s.view.caretPos(), std::uint64_t(7 + length + 4));
    QVERIFY(s.view.viewport()->rect().contains(s.view.caretRect().topLeft()));
}

// Along a line long enough to keep marks of its x positions, x is still the sum of its bytes'
// widths: the same as along a short line, byte by byte.
void TestLogTextView::longLineXIsTheSumOfItsBytes()
{
    const std::string piece = "Wi l.@\x01m";  // glyphs of several widths and a marked control byte
    // Measures x within the line, not in the viewport: setSelection scrolls a far caret into view,
    // so the horizontal offset is added back. The callers subtract two such values, which cancels
    // any margin.
    const auto xAt = [](LogTextView &view, std::uint64_t offset) {
        view.setSelection(offset, 0);
        return std::int64_t(view.caretRect().center().x()) + view.horizontalOffset();
    };
    // "x" and its break are 3 bytes, so the measured line starts at offset 3 in both texts.
    Shown once("x\r\n" + piece + "\r\n");
    const std::int64_t w = xAt(once.view, 3 + piece.size()) - xAt(once.view, 3);
    QVERIFY(w > 0);
    std::string line;
    for (int k = 0; k < 3000; ++k)
        line += piece;
    Shown many("x\r\n" + line + "\r\n");
    // The piece is 8 bytes, so k = 1000 looks at byte 8000 of the line and k = 3000 at its very
    // end, 24000. An error that adds up along the line would show as a difference from k * w.
    for (std::int64_t k : {1000, 2048, 2999, 3000})
        QCOMPARE(xAt(many.view, 3 + std::uint64_t(k) * piece.size()) - xAt(many.view, 3), k * w);
}

void TestLogTextView::scaledScrollBarStillReachesEveryLine()
{
    Shown s(repeat("row\r\n", 5000));
    // The text has 5001 lines, the empty one after the last break included, while the bar gets at
    // most 1000 steps, so one step stands for several lines.
    s.view.setScrollBarLimit(1000);
    QScrollBar *bar = s.view.verticalScrollBar();
    QCOMPARE(bar->maximum(), 1000);
    // The largest first line: with it the last line is the lowest on the page.
    const std::int64_t lastTop = 5001 - s.view.visibleLineCount();

    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    QCOMPARE(s.view.firstVisibleLine(), 1);  // an arrow still moves one line
    bar->triggerAction(QAbstractSlider::SliderToMaximum);
    QCOMPARE(s.view.firstVisibleLine(), lastTop);
    QCOMPARE(bar->value(), 1000);
    bar->setValue(500);
    // A bar step is worth lastTop / 1000, just under 5 lines, so the middle of the bar can be that
    // far from the middle of the text.
    QVERIFY(qAbs(s.view.firstVisibleLine() - lastTop / 2) <= 5);

    QTest::keyClick(&s.view, Qt::Key_End, Qt::ControlModifier);
    // Keys set the line directly, and the bar must still follow to its exact end, not to a value
    // next to it.
    QCOMPARE(s.view.firstVisibleLine(), lastTop);
    QCOMPARE(bar->value(), 1000);
    QTest::keyClick(&s.view, Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(s.view.firstVisibleLine(), 0);
    QCOMPARE(bar->value(), 0);
}

void TestLogTextView::paintsViewerColours()
{
    Shown s("HHHH IIII llll\r\nsecond line");
    const QImage image = s.view.viewport()->grab().toImage();
    // Five pixels in from the lower right corner, clear of the two short lines, so this pixel
    // shows the background.
    const QPoint blank(image.width() - 5, image.height() - 5);
    QCOMPARE(image.pixel(blank) & 0xFFFFFF, qRgb(0, 2, 86) & 0xFFFFFF);
    QVERIFY(countColour(image, qRgb(0, 255, 8)) > 20);

    // A selection is shown inverted: its cells are filled with the text colour.
    const int before = countColour(image, qRgb(0, 255, 8));
    s.view.selectAll();
    const QImage selected = s.view.viewport()->grab().toImage();
    // Glyph strokes cover a small part of their cells, so filling the cells must give several
    // times as many pixels in that colour as the strokes alone.
    QVERIFY(countColour(selected, qRgb(0, 255, 8)) > 4 * before);
    // Even with everything selected, the fill must not spread to the area without text.
    QVERIFY(selected.pixel(blank) == image.pixel(blank));
}

void TestLogTextView::nulIsShownAsMark()
{
    // The same letters without a NUL: none of the mark's colour may appear here, so what is
    // counted in the other view comes from the NUL.
    Shown plain("ab");
    Shown withNul(std::string("a\0b", 3));
    QCOMPARE(withNul.view.lines().size(), std::uint64_t(3));
    const QImage a = plain.view.viewport()->grab().toImage();
    const QImage b = withNul.view.viewport()->grab().toImage();
    QCOMPARE(countColour(a, qRgb(0, 150, 70)), 0);
    QVERIFY(countColour(b, qRgb(0, 150, 70)) > 4);
}

// A find match marked for a view without the focus: painted under its bytes alone, across a
// line break too; it goes when the view gets the focus and with a new text.
void TestLogTextView::findMarkerPaintsUntilFocusOrNewText()
{
    Shown s(ThreeLines);
    const QRgb marker = LogTextView::findMarkerColour().rgb();
    const int h = s.view.lineHeight();
    // Counts marker pixels in the strip of one line; the lines start one pixel below the top. A
    // value for right limits the strip to what lies left of that x, and -1 takes the full width.
    const auto markedInRow = [&](int row, int right = -1) {
        const QImage image = s.view.viewport()->grab().toImage();
        return countColour(image.copy(0, 1 + row * h, right < 0 ? image.width() : right, h), marker);
    };
    QCOMPARE(markedInRow(0), 0);

    // Bytes 4 to 10: three of "def", two of the break and two of "gh" make 7.
    s.view.setFindMarker(4, 7);  // "def", the break, "gh"
    QVERIFY(s.view.findMarker());
    QCOMPARE(s.view.findMarker()->start, 4u);
    QCOMPARE(s.view.findMarker()->length, 7u);
    QVERIFY(markedInRow(0) > 10);
    QCOMPARE(markedInRow(0, pointOf(s.view, 4).x() - 1), 0);  // not under "abc "
    QVERIFY(markedInRow(1) > 10);
    QCOMPARE(markedInRow(2), 0);
    QCOMPARE(s.view.selLength(), 0u);  // the selection is another thing

    QFocusEvent in(QEvent::FocusIn, Qt::ActiveWindowFocusReason);
    // Sent by hand because Shown has already asked for the focus, and setFocus() on a widget that
    // has it sends no new event.
    QCoreApplication::sendEvent(&s.view, &in);
    QVERIFY(!s.view.findMarker());
    QCOMPARE(markedInRow(0), 0);

    s.view.setFindMarker(0, 3);
    QVERIFY(markedInRow(0) > 10);
    load(s.view, "new text");
    QVERIFY(!s.view.findMarker());
    QCOMPARE(markedInRow(0), 0);
}

// Once a frame has used its time for matching, its other lines are painted without asking for
// matches, their marks still shown.
void TestLogTextView::frameStopsMatchingAfterItsBudget()
{
    Shown s(repeat("a line\r\n", 40));
    std::vector<bool> mayMatch;
    // Called while lines are painted. It notes whether matching was still allowed for each line
    // and marks them all, so the marks can be checked on lines that were not matched.
    s.view.setDecorator([&](std::int64_t, std::string_view, LineLook &look) {
        mayMatch.push_back(look.mayMatch);
        look.marked = true;
        QElapsedTimer spent;  // some time, however short the clock's tick
        spent.start();
        // Spins until the clock has visibly moved. If a line took no measurable time, the zero
        // budget might not count as used up and a second line would be allowed to match.
        while (spent.nsecsElapsed() == 0) {
        }
    });
    s.view.setMatchBudget(0);
    s.view.viewport()->grab();
    const int rows = s.view.visibleLineCount();
    QVERIFY(rows > 5);
    QVERIFY(mayMatch.size() >= std::size_t(rows));
    QCOMPARE(mayMatch.front(), true);
    // The first line is asked before any time is spent; after it the budget of 0 is gone, so
    // exactly one entry is true.
    QCOMPARE(std::count(mayMatch.begin(), mayMatch.end(), true), 1);
    const QImage image = s.view.viewport()->grab().toImage();
    // Samples the left edge of the last full row, half a line down: a line painted without
    // matching still shows its mark.
    QCOMPARE(image.pixelColor(0, 1 + (rows - 1) * s.view.lineHeight() + s.view.lineHeight() / 2), QColor(255, 200, 0));

    // The second grab above ran the decorator too, so its entries have to go before the normal
    // budget is tested.
    mayMatch.clear();
    s.view.setMatchBudget(PaintMatchBudgetNs);
    s.view.viewport()->grab();
    QVERIFY(std::count(mayMatch.begin(), mayMatch.end(), true) >= rows);
}

void TestLogTextView::handlerErrorEndsInTheBox_data()
{
    QTest::addColumn<QString>("handler");
    QTest::newRow("key press") << "key press";
    QTest::newRow("key release") << "key release";
    QTest::newRow("mouse release") << "mouse release";
    QTest::newRow("paint") << "paint";
}

void TestLogTextView::handlerErrorEndsInTheBox()
{
    QFETCH(QString, handler);
    Shown s(ThreeLines);
    QStringList shown;
    // Collects the messages in a list in place of showing the box, so the test can go on without
    // anyone closing it.
    ErrorBox::setShow([&](const QString &, const QString &text) { shown << text; });
    // The handler refers to the local list, so it must be gone before the list is, also when a
    // check fails and returns early.
    const auto restore = qScopeGuard([] { ErrorBox::setShow({}); });
    const auto fail = [] { throw zarv::ReadError(); };

    if (handler == "key press") {
        connect(&s.view, &LogTextView::keyDown, this, fail);
        QTest::keyPress(&s.view, Qt::Key_Right);
    } else if (handler == "key release") {
        connect(&s.view, &LogTextView::keyUp, this, fail);
        QTest::keyRelease(&s.view, Qt::Key_Right);
    } else if (handler == "paint") {
        s.view.setDecorator([&](std::int64_t, std::string_view, LineLook &) { fail(); });
        // The text has three lines but one message is expected, so a frame must not report once
        // for every line.
        s.view.viewport()->grab();
    } else {
        connect(&s.view, &LogTextView::mouseUp, this, fail);
        QTest::mouseClick(s.view.viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    }
    // The error ends in the box; it does not unwind through Qt to the caller.
    QCOMPARE(shown, QStringList{QStringLiteral("Stream-Lesefehler.")});
}

// Zoom: every view follows the shared step; the line height grows and shrinks with it, the first
// visible line stays, and the step is kept in the settings.
void TestLogTextView::zoomScalesLinesAndKeepsTheFirstLine_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::newRow("in") << 0 << 1;
    QTest::newRow("out") << 0 << -1;
    QTest::newRow("far in") << 0 << 4;
    QTest::newRow("reset") << 3 << 0;
    // Already at the limit, so the step stays the same and the line height must be unchanged, not
    // merely no smaller.
    QTest::newRow("past the largest") << LogTextView::MaxZoom << LogTextView::MaxZoom + 5;
    QTest::newRow("past the smallest") << LogTextView::MinZoom << LogTextView::MinZoom - 5;
}

void TestLogTextView::zoomScalesLinesAndKeepsTheFirstLine()
{
    QFETCH(int, from);
    QFETCH(int, to);
    Shown s(repeat("a line of the log\tand a column\r\n", 2000));
    // Never shown and given no text, yet its line height has to change with the shared zoom.
    LogTextView other;
    LogTextView::setZoom(from);
    const int before = s.view.lineHeight();
    s.view.selectLine(700);
    const std::int64_t first = s.view.firstVisibleLine();
    const std::uint64_t caret = s.view.caretPos(), selected = s.view.selLength();
    QVERIFY(first > 0);

    LogTextView::setZoom(to);
    const int step = std::clamp(to, LogTextView::MinZoom, LogTextView::MaxZoom);
    QCOMPARE(LogTextView::zoom(), step);
    const int after = s.view.lineHeight();
    if (step > from)
        QVERIFY2(after > before, qPrintable(QStringLiteral("%1 -> %2").arg(before).arg(after)));
    else if (step < from)
        QVERIFY2(after < before, qPrintable(QStringLiteral("%1 -> %2").arg(before).arg(after)));
    else
        QCOMPARE(after, before);
    QCOMPARE(other.lineHeight(), after);  // one zoom for all views
    QCOMPARE(s.view.firstVisibleLine(), first);
    QCOMPARE(s.view.caretPos(), caret);
    QCOMPARE(s.view.selLength(), selected);
    // Widths follow the new metrics: the caret stands at its line's measured end.
    s.view.setSelection(s.view.lines().lineStart(701) + s.view.lines().lineLength(701), 0);
    // The caret may have been scrolled sideways into view, so the horizontal offset is taken off
    // the measured width.
    QCOMPARE(s.view.caretRect().left(), 2 + int(s.view.lineWidth(701)) - int(s.view.horizontalOffset()));
    // The step stored is the clamped one: a request for MaxZoom + 5 leaves MaxZoom in the
    // settings.
    QCOMPARE(QSettings().value(QStringLiteral("view/zoom")).toInt(), step);
    if (step == 0)
        QCOMPARE(s.view.textFont(), LogTextView::chosenFont());
}

void TestLogTextView::ctrlWheelZooms()
{
    Shown s(repeat("line\r\n", 100));
    const int before = s.view.lineHeight();
    const QPoint at = s.view.viewport()->rect().center();
    auto wheel = [&](int delta, Qt::KeyboardModifiers modifiers) {
        // The movement is given as an angle, in which 120 is one notch of a usual wheel; the pixel
        // delta is left empty.
        QWheelEvent event(at, s.view.viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                          modifiers, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(s.view.viewport(), &event);
    };
    wheel(120, Qt::ControlModifier);
    QCOMPARE(LogTextView::zoom(), 1);
    QVERIFY(s.view.lineHeight() > before);
    wheel(60, Qt::ControlModifier);  // half a notch: nothing yet
    QCOMPARE(LogTextView::zoom(), 1);
    // The 60 kept from before and -180 make -120, one whole step down, so the zoom goes from 1
    // back to 0. Had the half notch been dropped, -180 alone would leave a rest of -60 behind.
    wheel(-180, Qt::ControlModifier);  // the half notch and one down
    QCOMPARE(LogTextView::zoom(), 0);
    QCOMPARE(s.view.lineHeight(), before);
    wheel(-240, Qt::NoModifier);  // without Ctrl the wheel scrolls
    QCOMPARE(LogTextView::zoom(), 0);
}

// The font and zoom come back from the settings; without them, or with nonsense there, the
// default font at its own size, exactly as before any was chosen.
void TestLogTextView::lookIsRestoredFromSettings_data()
{
    QFont fixed(QStringLiteral("DejaVu Sans Mono"));
    fixed.setPointSize(13);
    QTest::addColumn<QVariant>("zoom");  // invalid: not in the settings
    QTest::addColumn<QVariant>("font");
    QTest::addColumn<int>("zoomAfter");
    QTest::addColumn<QString>("fontAfter");  // empty: the default font
    QTest::newRow("nothing kept") << QVariant() << QVariant() << 0 << QString();
    QTest::newRow("zoomed in") << QVariant(3) << QVariant() << 3 << QString();
    QTest::newRow("zoomed out") << QVariant(-2) << QVariant() << -2 << QString();
    QTest::newRow("a chosen font") << QVariant() << QVariant(fixed.toString()) << 0 << fixed.toString();
    QTest::newRow("both") << QVariant(2) << QVariant(fixed.toString()) << 2 << fixed.toString();
    QTest::newRow("zoom not a number") << QVariant("big") << QVariant() << 0 << QString();
    // A stored value out of range is discarded and gives 0, unlike setZoom(), which clamps to the
    // nearest limit.
    QTest::newRow("zoom out of range") << QVariant(99) << QVariant() << 0 << QString();
    QTest::newRow("font not a font") << QVariant() << QVariant(",,,") << 0 << QString();
}

void TestLogTextView::lookIsRestoredFromSettings()
{
    QFETCH(QVariant, zoom);
    QFETCH(QVariant, font);
    QFETCH(int, zoomAfter);
    QFETCH(QString, fontAfter);
    // Made before the settings are written: it supplies the default font and height, and later
    // shows that existing views follow restoreLook().
    LogTextView plain;
    const QFont defaultFont = plain.font();
    const int defaultHeight = plain.lineHeight();
    {
        QSettings settings;
        if (zoom.isValid())
            settings.setValue(QStringLiteral("view/zoom"), zoom);
        if (font.isValid())
            settings.setValue(QStringLiteral("view/font"), font);
    }
    // Expects the warning as well as hiding it: QtTest fails a test whose announced message does
    // not arrive. A zoom that was given but ends as 0 marks the rows with nonsense in them.
    if (zoom.isValid() && zoomAfter == 0)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("zoom setting")));
    if (font.isValid() && fontAfter.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("font setting")));
    LogTextView::restoreLook();
    LogTextView view;
    QCOMPARE(LogTextView::zoom(), zoomAfter);
    QCOMPARE(plain.lineHeight(), view.lineHeight());  // a view made before follows too
    if (fontAfter.isEmpty()) {
        QCOMPARE(LogTextView::chosenFont(), viewerFont());
    } else {
        QFont expected;
        QVERIFY(expected.fromString(fontAfter));
        QCOMPARE(LogTextView::chosenFont(), expected);
    }
    // With both at their defaults, a new view must match the one measured before anything was
    // stored.
    if (fontAfter.isEmpty() && zoomAfter == 0) {
        QCOMPARE(view.font(), defaultFont);
        QCOMPARE(view.lineHeight(), defaultHeight);
    }
    // What made no sense is gone from the settings.
    QSettings settings;
    // Present just when a usable zoom was stored: both "big" and 99 must have been removed by
    // restoreLook().
    QCOMPARE(settings.contains(QStringLiteral("view/zoom")), zoom.isValid() && zoomAfter != 0);
    QCOMPARE(settings.contains(QStringLiteral("view/font")), !fontAfter.isEmpty());

    // A font chosen now is used at once and kept.
    QFont chosen(QStringLiteral("DejaVu Serif"));
    chosen.setPixelSize(17);
    LogTextView::setChosenFont(chosen);
    QCOMPARE(view.font().family(), view.textFont().family());
    QCOMPARE(LogTextView::chosenFont(), chosen);
    QFont kept;
    // The setting holds the font as text, so it is read back with fromString() before it is
    // compared.
    QVERIFY(kept.fromString(settings.value(QStringLiteral("view/font")).toString()));
    QCOMPARE(kept, chosen);
}

// Fixed pitch or proportional, at any zoom: a click lands on the byte painted there, and the
// caret at a line's end stands at the line's measured width.
void TestLogTextView::everyFontHitTestsWhereItPaints_data()
{
    QTest::addColumn<QString>("family");  // empty: the default
    QTest::addColumn<int>("pixels");
    QTest::addColumn<int>("zoom");
    QTest::newRow("default") << QString() << 0 << 0;
    QTest::newRow("default zoomed in") << QString() << 0 << 3;
    QTest::newRow("fixed pitch") << "DejaVu Sans Mono" << 13 << 0;
    QTest::newRow("proportional serif") << "DejaVu Serif" << 15 << 0;
    QTest::newRow("proportional zoomed out") << "DejaVu Serif" << 15 << -2;
}

void TestLogTextView::everyFontHitTestsWhereItPaints()
{
    QFETCH(QString, family);
    QFETCH(int, pixels);
    QFETCH(int, zoom);
    // An empty family leaves the default font in place, which cleanup() restored after the row
    // before.
    if (!family.isEmpty()) {
        QFont font(family);
        font.setPixelSize(pixels);
        LogTextView::setChosenFont(font);
    }
    LogTextView::setZoom(zoom);
    // Narrow and wide glyphs, repeated bars and a tab, so a position computed with one average
    // width would miss somewhere along its 29 bytes.
    const std::string line = "iiii WWWW mm.ll\tTab |||| 0123";
    Shown s(line + "\r\n" + line + "\r\n");
    const QFontMetrics fm(s.view.textFont());
    QCOMPARE(s.view.lineHeight(), std::max(1, fm.height()));
    // Runs up to and including line.size(), because the place after the last byte is a caret
    // position too.
    for (std::uint64_t offset = 0; offset <= line.size(); ++offset) {
        const QPoint at = pointOf(s.view, offset);
        QCOMPARE(s.view.offsetAt(at), offset);
        // The same x one line lower must hit the same column of the second, equal line: 29 bytes
        // and the break's 2 further on, so offset 0 becomes 31.
        QCOMPARE(s.view.offsetAt(at + QPoint(0, s.view.lineHeight())), offset + line.size() + 2);
    }
    QCOMPARE(s.view.lineWidth(0) > 0, true);
    s.view.setSelection(line.size(), 0);
    QCOMPARE(s.view.caretRect().left(), 2 + int(s.view.lineWidth(0)));
}

// The moc output is included below because the Q_OBJECT class is defined in this source file and
// not in a header.
QTEST_MAIN(TestLogTextView)
#include "tst_log_text_view.moc"
