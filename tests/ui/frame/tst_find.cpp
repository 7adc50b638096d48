// Search > Find... and Find next on real log text views: the dialog and its search state,
// F3, the not-found message, a viewer closed behind the dialog, and the dialog beside a
// real log viewer of the frame.
#include "tests/support/FileFixtures.h"
#include "ui/frame/Application.h"
#include "ui/frame/Commands.h"
#include "ui/frame/FindDialog.h"
#include "ui/frame/MainWindow.h"
#include "ui/viewer/LogTextView.h"
#include "ui/common/ViewerStyle.h"
#include "tests/support/ImageLoad.h"
#include "tests/support/FramePeek.h"
#include "ui/frame/FileCommands.h"
#include "ui/frame/FindCommands.h"
#include "ui/common/ErrorBox.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <cstring>

namespace {

// Tests text search and go-to-line on log text views, through the frame's commands and its
// modeless Find dialog. Two bare views in a host window serve tests that need plain text or two
// targets; openViewer() opens a real viewer where the frame matters. Typically a test loads text,
// openFind() focuses the view and runs the command, findNext() enters the text and clicks, and the
// result is read from the view's selection. Focus comes first because it decides which view is
// searched. A BoxWatcher must exist before a click that brings up a message.
void loadText(LogTextView *view, const QByteArray &text)
{
    zarv::LogLines lines;
    zarv::loadText(lines, {text.constData(), static_cast<std::size_t>(text.size())});
    view->takeLines(lines);
}

// Answers every message box that comes up, remembering what it showed.
struct BoxWatcher {
    // A box as it looked just before it was answered, copied because the box is gone when a test
    // reads this. The button text is empty if there was no OK button.
    struct Seen {
        QString title, text, button;
        QMessageBox::Icon icon;
        bool parentless;
        int width;
        bool waitCursor;
    };
    QList<Seen> seen;
    QTimer timer;
    BoxWatcher()
    {
        // A modal box runs its own event loop inside the click that raised it, so the test cannot
        // answer it itself. The timer still fires in that loop, finds the box within about 5 ms,
        // notes it and presses OK, which lets the click return. The list can therefore be read
        // right after the click.
        timer.setInterval(5);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            QAbstractButton *ok = box->button(QMessageBox::Ok);
            seen.append({box->windowTitle(), box->text(), ok ? ok->text() : QString(), box->icon(),
                         box->parentWidget() == nullptr, box->width(),
                         QApplication::overrideCursor() != nullptr});
            if (ok)
                ok->click();
        });
        timer.start();
    }
};

// The selection's box on the screen.
QRect globalSelectionRect(LogTextView *view)
{
    // The selection's rectangle is in viewport coordinates, but it is compared with the dialog's
    // frame, which is in screen coordinates. Only the corner needs mapping; the size stays the
    // same.
    const QRect r = view->selectionRect();
    return QRect(view->viewport()->mapToGlobal(r.topLeft()), r.size());
}

// The share of a box of the view (the selection's unless given) painted in a colour.
double colourShare(LogTextView *view, const QColor &colour, QRect box = QRect())
{
    const QImage image = view->viewport()->grab(box.isNull() ? view->selectionRect() : box).toImage();
    // Counts pixels whose red, green and blue equal the colour; the mask drops alpha. The match is
    // exact, so the blended edges of glyphs do not count. With 30 hits in 100 pixels the share is
    // 0.3.
    int lit = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            lit += (image.pixel(x, y) & 0xFFFFFF) == (colour.rgb() & 0xFFFFFF);
    // At least 1 as divisor, so an empty image gives a share of 0 and no division by zero.
    return double(lit) / std::max(1, image.width() * image.height());
}

// The share of the selection's box painted in the text colour: most of it while the
// selection is shown inverted, little for the glyphs alone.
double litShare(LogTextView *view) { return colourShare(view, ViewerText); }

} // namespace

// Each test and each data row gets a new frame, host and pair of views, so the search text and
// options kept by one frame do not reach the next test.
class TestFind : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void findNextWalksMatchesWithoutWrap();
    void optionsTakeEffect_data();
    void optionsTakeEffect();
    void upFromSelectedMatchFindsTheOneBefore();
    void f3RepeatsInFocusedView();
    void dialogIsReusedAndReappearsWhereClosed();
    void closedViewerMakesFindNextDoNothing();
    void textOutsideTheCodePage();
    void longTextMatchNearTheEnd();
    void selectionHiddenWhileDialogHasFocus();
    void markerShowsTheMatchWhileDialogHasFocus();
    void dialogStepsOffTheMatch_data();
    void dialogStepsOffTheMatch();
    void goToLine_data();
    void goToLine();
    void matchStandsWithContext_data();
    void matchStandsWithContext();

private:
    // Looked up on each call, because a closed dialog is deleted and a stored pointer would
    // dangle. Null while there is no dialog.
    FindDialog *dialog() const { return main->findChild<FindDialog *>(); }
    void focus(LogTextView *view);
    void openFind(LogTextView *view);
    void findNext(const QString &text);
    void settle();
    LogTextView *openViewer(const QByteArray &text);

    MainWindow *main = nullptr;
    QWidget *host = nullptr;
    // Both views belong to host, so cleanup() does not delete them itself.
    LogTextView *view1 = nullptr;
    LogTextView *view2 = nullptr;
    QTemporaryDir files;
};

void TestFind::init()
{
    main = new MainWindow;
    main->show();
    host = new QWidget;
    auto *layout = new QHBoxLayout(host);
    view1 = new LogTextView;
    view2 = new LogTextView;
    // The layout is already installed on host, so adding a view makes host its parent.
    layout->addWidget(view1);
    layout->addWidget(view2);
    host->resize(600, 300);
    host->show();
    QVERIFY(QTest::qWaitForWindowExposed(host));
}

void TestFind::cleanup()
{
    delete host;
    delete main;
    host = nullptr;
    main = nullptr;
    // Outside an event loop a plain sendPostedEvents() leaves deferred deletions waiting, so they
    // are requested by type. Otherwise such objects would live on into the next test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void TestFind::settle()
{
    // Ordinary posted events go first because handling them may schedule deletions, which the
    // second call then carries out. The last call takes what the window system and timers have
    // ready.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

void TestFind::focus(LogTextView *view)
{
    host->activateWindow();
    // activateWindow() is only a request to the window system; this call makes host the active
    // window for Qt at once.
    QApplication::setActiveWindow(host);
    view->setFocus(Qt::OtherFocusReason);
    settle();
    // Guards the premise of the searches that follow. A failed check returns from this helper
    // only: the test is marked as failed, but its caller runs on.
    QCOMPARE(MainWindow::focusedTextView(), static_cast<TextCommandTarget *>(view));
}

// A log viewer of the frame, opened as the user opens one, with the text and the focus.
LogTextView *TestFind::openViewer(const QByteArray &text)
{
    // The host was shown last in init(), so the frame must be made active before a viewer in it
    // can get the focus.
    QApplication::setActiveWindow(main);
    const QString path = files.filePath(QStringLiteral("find.log"));
    if (!writeBytes(path, text))
        return nullptr;
    openNow(main->files(), path);
    settle();
    // The result is null if the active child is not a log viewer, as it is after a failed write,
    // so callers check it before use.
    auto *viewer = qobject_cast<LogViewer *>(main->childWindows()->active());
    return viewer ? viewer->textView() : nullptr;
}

// May also be called while the dialog is open; the same dialog then comes forward with its input
// unchanged.
void TestFind::openFind(LogTextView *view)
{
    focus(view);
    QVERIFY(FramePeek::command(*main, "findCommand")->run());
    settle();
    QVERIFY(dialog());
    QVERIFY(dialog()->isVisible());
    QVERIFY(!dialog()->isModal());
}

void TestFind::findNext(const QString &text)
{
    FindDialog *d = dialog();
    // The text must go in before the click, since the button is disabled while the field is empty.
    // A not-found message comes up and is answered within the click, so the outcome can be checked
    // right after this call.
    d->textEdit()->setText(text);
    QTest::mouseClick(d->findNextButton(), Qt::LeftButton);
}

void TestFind::findNextWalksMatchesWithoutWrap()
{
    // Each of the first two lines has 9 characters and a two-byte line end, so the matches start
    // at 0, 11 and 22.
    loadText(view1, "error one\r\nERROR two\r\nError three\r\n");
    focus(view1);
    // Re-evaluated before its state is read, so that the answer reflects the focus and search text
    // of this moment.
    FramePeek::command(*main, "findNextCommand")->reevaluate();
    QVERIFY(!FramePeek::command(*main, "findNextCommand")->isEnabled());
    QVERIFY(!FramePeek::findCommands(*main)->hasSearchText());

    openFind(view1);
    QCOMPARE(dialog()->findText(), QString());
    QVERIFY(dialog()->down());
    QVERIFY(!dialog()->wholeWord());
    QVERIFY(!dialog()->matchCase());
    QVERIFY(!dialog()->findNextButton()->isEnabled());
    QCOMPARE(dialog()->textEdit()->maxLength(), 255);

    BoxWatcher boxes;
    findNext("error");
    QCOMPARE(view1->selStart(), 0u);
    QCOMPARE(view1->selLength(), 5u);
    QVERIFY(FramePeek::findCommands(*main)->hasSearchText());
    QTest::mouseClick(dialog()->findNextButton(), Qt::LeftButton);
    QCOMPARE(view1->selStart(), 11u);
    QTest::mouseClick(dialog()->findNextButton(), Qt::LeftButton);
    QCOMPARE(view1->selStart(), 22u);
    QVERIFY(boxes.seen.isEmpty());

    // The text is still there before the caret, but the search does not wrap.
    QTest::mouseClick(dialog()->findNextButton(), Qt::LeftButton);
    QCOMPARE(boxes.seen.size(), 1);
    QCOMPARE(boxes.seen[0].text, QStringLiteral("Text nicht gefunden: \"error\""));
    QCOMPARE(boxes.seen[0].title, ErrorBox::title());
    QCOMPARE(boxes.seen[0].icon, QMessageBox::NoIcon);
    QCOMPARE(boxes.seen[0].button, QStringLiteral("OK"));
    QVERIFY(boxes.seen[0].parentless);
    // An override cursor must be gone before the message appears, or the user would face the box
    // with a wait cursor.
    QVERIFY(!boxes.seen[0].waitCursor);
    // Wide enough for the whole caption in a title bar's bold font, beside its buttons.
    QFont captionFont = QApplication::font();
    captionFont.setBold(true);
    QVERIFY(boxes.seen[0].width > QFontMetrics(captionFont).horizontalAdvance(ErrorBox::title()) + 100);
    // A failed search leaves the last match selected instead of clearing it or moving the caret.
    QCOMPARE(view1->selStart(), 22u);
    QCOMPARE(view1->selLength(), 5u);

    // Find next is enabled from now on while a view with text has the focus.
    focus(view1);
    FramePeek::command(*main, "findNextCommand")->reevaluate();
    QVERIFY(FramePeek::command(*main, "findNextCommand")->isEnabled());
}

void TestFind::optionsTakeEffect_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("search");
    QTest::addColumn<bool>("wholeWord");
    QTest::addColumn<bool>("matchCase");
    QTest::addColumn<int>("expected");  // -1: the not-found message
    // In this text ERROR starts at 2 and error at 8, so the same search ends at 2 or 8 depending
    // on the case option alone.
    QTest::newRow("case ignored finds ERROR") << QByteArray("x ERROR error") << "error" << false
                                              << false << 2;
    QTest::newRow("match case finds only error") << QByteArray("x ERROR error") << "error"
                                                 << false << true << 8;
    // The letters "log" also occur inside catalog, at 5, and login, at 9. Both have a letter on at
    // least one side, so the first whole word is at 15.
    QTest::newRow("whole word skips catalog and login")
        << QByteArray(" catalog login log") << "log" << true << false << 15;
    QTest::newRow("whole word misses the first word from the start")
        << QByteArray("log file") << "log" << true << false << -1;
}

void TestFind::optionsTakeEffect()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, search);
    QFETCH(bool, wholeWord);
    QFETCH(bool, matchCase);
    QFETCH(int, expected);
    loadText(view1, text);
    openFind(view1);
    dialog()->wholeWordBox()->setChecked(wholeWord);
    dialog()->matchCaseBox()->setChecked(matchCase);
    BoxWatcher boxes;
    findNext(search);
    if (expected < 0) {
        QCOMPARE(boxes.seen.size(), 1);
        // Nothing was selected before the search, and a failed one must not select anything.
        QCOMPARE(view1->selLength(), 0u);
    } else {
        QVERIFY(boxes.seen.isEmpty());
        QCOMPARE(view1->selStart(), std::uint64_t(expected));
        QCOMPARE(view1->selLength(), std::uint64_t(search.size()));
    }
}

void TestFind::upFromSelectedMatchFindsTheOneBefore()
{
    // The matches are at 0, 4 and 8, and the last is selected. An upward search from the
    // selection's end, 11, would find the match at 8 again; it has to start before the selection
    // to reach 4 and then 0.
    loadText(view1, "log log log");
    view1->setSelection(8, 3);
    openFind(view1);
    QTest::mouseClick(dialog()->upButton(), Qt::LeftButton);
    QVERIFY(!dialog()->down());
    findNext("log");
    QCOMPARE(view1->selStart(), 4u);
    QTest::mouseClick(dialog()->findNextButton(), Qt::LeftButton);
    QCOMPARE(view1->selStart(), 0u);
}

void TestFind::f3RepeatsInFocusedView()
{
    // The only match in view1 is at 6; those in view2 are at 0 and 11. The differing offsets show
    // which view a search has acted on.
    loadText(view1, "alpha beta");
    loadText(view2, "beta gamma beta");
    openFind(view1);
    findNext("beta");
    QCOMPARE(view1->selStart(), 6u);

    // F3 goes to whichever view has the focus, with the same text and options.
    focus(view2);
    QTest::keyClick(view2, Qt::Key_F3);
    QCOMPARE(view2->selStart(), 0u);
    QCOMPARE(view2->selLength(), 4u);
    QTest::keyClick(view2, Qt::Key_F3);
    QCOMPARE(view2->selStart(), 11u);
    QCOMPARE(view1->selStart(), 6u);

    // F3 made view2 the target of the dialog's Find Next too.
    BoxWatcher boxes;
    QTest::mouseClick(dialog()->findNextButton(), Qt::LeftButton);
    QCOMPARE(boxes.seen.size(), 1);
    QCOMPARE(view2->selStart(), 11u);
}

void TestFind::dialogIsReusedAndReappearsWhereClosed()
{
    loadText(view1, "one two");
    openFind(view1);
    FindDialog *first = dialog();
    dialog()->matchCaseBox()->setChecked(true);
    findNext("two");
    // Replaces the field's text without a search, to tell apart what an open dialog shows and what
    // a new one remembers.
    dialog()->textEdit()->setText("typed but not searched");

    // Find while the dialog is open brings the same one forward, as it is.
    openFind(view1);
    QCOMPARE(dialog(), first);
    QCOMPARE(dialog()->findText(), QStringLiteral("typed but not searched"));

    dialog()->move(123, 145);
    settle();
    // The position is read back after events are handled, because the window system may place the
    // dialog elsewhere than asked.
    const QPoint place = dialog()->pos();
    QTest::mouseClick(dialog()->cancelButton(), Qt::LeftButton);
    settle();
    // Cancel deletes the dialog and does not just hide it. The search state lives in the frame's
    // find commands, so it survives, as the next check shows.
    QVERIFY(!dialog());
    QVERIFY(FramePeek::findCommands(*main)->hasSearchText());

    openFind(view1);
    QVERIFY(dialog() != nullptr);
    QCOMPARE(dialog()->pos(), place);
    // A new dialog starts from the last text searched for, "two", and not from the text typed
    // later and dropped.
    QCOMPARE(dialog()->findText(), QStringLiteral("two"));
    QVERIFY(dialog()->matchCase());
    QVERIFY(dialog()->down());
    QCOMPARE(main->findChildren<FindDialog *>().size(), 1);
}

void TestFind::closedViewerMakesFindNextDoNothing()
{
    loadText(view1, "abc abc");
    loadText(view2, "abc abc");
    openFind(view1);
    findNext("abc");
    QCOMPARE(view1->selStart(), 0u);
    // The dialog stays open with this view as its target, so the target must be dropped when the
    // view dies or the next click would use a dead object.
    delete view1;
    view1 = nullptr;
    BoxWatcher boxes;
    QTest::mouseClick(dialog()->findNextButton(), Qt::LeftButton);
    settle();
    // Neither a message nor a move to the other view: view2 has a match at 0, so a search there
    // would have left a selection.
    QVERIFY(boxes.seen.isEmpty());
    QCOMPARE(view2->selLength(), 0u);
}

void TestFind::textOutsideTheCodePage()
{
    loadText(view1, "price: 5 \x80 per item");
    openFind(view1);
    findNext(QStringLiteral("\u20AC per"));  // the euro sign is byte 0x80 in the code page
    // Offsets and lengths count bytes of the log: "price: 5 " takes 9, and the euro sign is one
    // byte, so the match is 5 long.
    QCOMPARE(view1->selStart(), 9u);
    QCOMPARE(view1->selLength(), 5u);

    BoxWatcher boxes;
    // Back to the start, so that the message cannot be due to the search beginning behind the
    // text. This letter has no byte in the code page, yet the message must show it unchanged.
    view1->setSelection(0, 0);
    findNext(QStringLiteral("\u03A9"));
    QCOMPARE(boxes.seen.size(), 1);
    QCOMPARE(boxes.seen[0].text, QStringLiteral("Text nicht gefunden: \"\u03A9\""));
}

void TestFind::longTextMatchNearTheEnd()
{
    QByteArray text;
    // Each line is 22 bytes, so the loop stops after 4546 lines at 100012. The warning's second
    // word starts 7 bytes later, which puts the match at 100019.
    while (text.size() < 100000)
        text += "12:00:00 Server tick\r\n";
    const int at = int(text.size());
    text += "CLIENT CHEAT WARNING\r\n";
    loadText(view1, text);
    openFind(view1);
    findNext("cheat warning");
    QCOMPARE(view1->selStart(), std::uint64_t(at + 7));
    QCOMPARE(view1->selLength(), 13u);
}

void TestFind::selectionHiddenWhileDialogHasFocus()
{
    LogTextView *memo = openViewer("first line\r\nthe match is here\r\n");
    QVERIFY(memo);
    QTRY_COMPARE(QApplication::focusWidget(), memo);
    QVERIFY(FramePeek::command(*main, "findCommand")->run());
    // Window activation may arrive late, so the check is repeated for a while instead of made
    // once.
    QTRY_VERIFY(dialog() && dialog()->isActiveWindow());

    findNext("match");
    // The first line takes 10 characters and 2 bytes of line end, and "the " takes 4 more: 12 + 4
    // = 16.
    QCOMPARE(memo->selStart(), 16u);
    QCOMPARE(memo->selLength(), 5u);
    QVERIFY(!memo->selectionShown());
    // Selected but not shown inverted, so only the strokes of the letters have the text colour.
    QVERIFY(litShare(memo) < 0.3);

    // Back in the viewer, the match shows selected.
    main->activateWindow();
    QTRY_VERIFY(memo->hasFocus());
    QVERIFY(memo->selectionShown());
    QCOMPARE(memo->selStart(), 16u);
    QCOMPARE(memo->selLength(), 5u);
    QVERIFY(litShare(memo) > 0.5);
}

// While the dialog keeps the focus, the match found is marked in a colour of its own; the next
// search moves or clears the marker, and it goes when the view gets the focus back.
void TestFind::markerShowsTheMatchWhileDialogHasFocus()
{
    LogTextView *memo = openViewer("first line\r\nthe match is here\r\nanother match\r\n");
    QVERIFY(memo);
    QTRY_COMPARE(QApplication::focusWidget(), memo);
    QVERIFY(!memo->findMarker());
    QVERIFY(FramePeek::command(*main, "findCommand")->run());
    QTRY_VERIFY(dialog() && dialog()->isActiveWindow());
    const QColor marker = LogTextView::findMarkerColour();
    // Packs start and length into one number, so that one comparison covers both: start 16 and
    // length 5 give 5016. It works while offsets stay below 1000, as they do in this text. No
    // marker gives -1.
    const auto markedAt = [memo]() -> std::int64_t {
        const auto found = memo->findMarker();
        return found ? std::int64_t(found->start) + 1000 * std::int64_t(found->length) : -1;
    };

    findNext("match");
    QCOMPARE(markedAt(), 16 + 5000);
    // Kept for later, to check that the first place is clean once the marker has moved on to the
    // second match.
    const QRect first = memo->selectionRect();
    QVERIFY(colourShare(memo, marker) > 0.5);
    QVERIFY(litShare(memo) < 0.3);  // the selection itself stays hidden

    QTest::mouseClick(dialog()->findNextButton(), Qt::LeftButton);
    // The second line ends at 31, and "another " takes 8 more: 31 + 8 = 39.
    QCOMPARE(markedAt(), 39 + 5000);
    QVERIFY(colourShare(memo, marker) > 0.5);
    QCOMPARE(colourShare(memo, marker, first), 0.0);

    {
        // The inner block ends the watcher with the message it is for, so its timer no longer runs
        // during the focus changes below.
        BoxWatcher boxes;
        QTest::mouseClick(dialog()->findNextButton(), Qt::LeftButton);
        QCOMPARE(boxes.seen.size(), 1);
    }
    QCOMPARE(markedAt(), -1);
    // Checks the whole viewport, not just the match, so a single leftover pixel in the marker
    // colour would fail.
    QCOMPARE(colourShare(memo, marker, memo->viewport()->rect()), 0.0);

    // Back in the dialog after the message, searching up.
    QApplication::setActiveWindow(dialog());
    QTRY_VERIFY(dialog()->isActiveWindow());
    QVERIFY(!memo->hasFocus());
    dialog()->setDown(false);
    QTest::mouseClick(dialog()->findNextButton(), Qt::LeftButton);
    // The failed search removed the marker but kept the selection at 39, so searching up from
    // there finds 16.
    QCOMPARE(markedAt(), 16 + 5000);
    QVERIFY(colourShare(memo, marker) > 0.5);

    main->activateWindow();
    QTRY_VERIFY(memo->hasFocus());
    QCOMPARE(markedAt(), -1);
    QCOMPARE(colourShare(memo, marker, memo->viewport()->rect()), 0.0);
    QVERIFY(litShare(memo) > 0.5);
}

void TestFind::dialogStepsOffTheMatch_data()
{
    // Where the dialog's centre starts, relative to the match's, and the side it moves to:
    // the nearer one.
    QTest::addColumn<int>("offset");
    QTest::addColumn<bool>("above");
    QTest::newRow("a little above the match") << -6 << true;
    QTest::newRow("a little below the match") << 6 << false;
}

void TestFind::dialogStepsOffTheMatch()
{
    QFETCH(int, offset);
    QFETCH(bool, above);
    LogTextView *memo = openViewer("one\r\ntwo\r\nthree\r\nfour and the needle\r\nfive\r\n");
    QVERIFY(memo);
    QTRY_COMPARE(QApplication::focusWidget(), memo);
    // The three lines before take 5, 5 and 7 bytes, 17 together, and "four and the " takes 13: 17
    // + 13 = 30.
    const std::uint64_t at = 30;
    // Selects the match only to measure its place on the screen. The selection is then reset to
    // the start, so that the real search still has to find it.
    memo->setSelection(at, 6);
    const QRect match = globalSelectionRect(memo);
    memo->setSelection(0, 0);

    QVERIFY(FramePeek::command(*main, "findCommand")->run());
    settle();
    FindDialog *d = dialog();
    const QSize size = d->frameGeometry().size();
    // Puts the dialog's centre at the match's centre plus the offset. move() places the frame's
    // corner, so half the frame's size is taken off, not half the inner size.
    d->move(match.center() + QPoint(0, offset) - QPoint(size.width() / 2, size.height() / 2));
    settle();
    // Makes sure the dialog really covers the match beforehand; otherwise it could pass without
    // having moved.
    QVERIFY(d->frameGeometry().intersects(match));

    findNext("needle");
    QCOMPARE(memo->selStart(), at);
    // The view must not have scrolled: the match is still where it was measured, and the dialog
    // alone has moved.
    QCOMPARE(globalSelectionRect(memo), match);
    const QRect frame = d->frameGeometry();
    QVERIFY(!frame.intersects(match));
    QCOMPARE(frame.bottom() < match.top(), above);
    QVERIFY(d->screen()->availableGeometry().contains(frame));
}

// Search > Go to Line (Ctrl+G): lines numbered as the caret read-out counts, from 0; the line is
// selected whole, the read-out shows it, and a line past the end is the last one.
void TestFind::goToLine_data()
{
    QTest::addColumn<QString>("answer");  // "cancel" or a line
    QTest::addColumn<qlonglong>("line");  // where the caret ends, -1: where it was
    QTest::newRow("first line") << "0" << 0LL;
    QTest::newRow("a middle line") << "57" << 57LL;
    QTest::newRow("the last line") << "199" << 199LL;
    QTest::newRow("past the end") << "5000" << 199LL;
    QTest::newRow("cancelled") << "cancel" << -1LL;
}

void TestFind::goToLine()
{
    QFETCH(QString, answer);
    QFETCH(qlonglong, line);
    QByteArray text;
    for (int i = 0; i < 200; ++i)
        text += "line " + QByteArray::number(i) + "\r\n";
    LogTextView *view = openViewer(text);
    QVERIFY(view);
    QTRY_COMPARE(QApplication::focusWidget(), view);
    std::int64_t asked = -1, lastOffered = -1;
    // Stands in for the question to the user, so no dialog has to be operated. It captures locals
    // by reference and must not be called after this test function ends. An empty result means
    // cancelled, and 5000 is passed on as it is, leaving the limit to the command.
    FramePeek::findCommands(*main)->setLineChooser(
        [&](std::int64_t current, std::int64_t last) -> std::optional<std::int64_t> {
            asked = current;
            lastOffered = last;
            if (answer == "cancel")
                return std::nullopt;
            return answer.toLongLong();
        });
    QVERIFY(FramePeek::command(*main, "goToLineCommand")->reevaluate());
    QTest::keyClick(view, Qt::Key_G, Qt::ControlModifier);
    settle();
    QCOMPARE(asked, std::int64_t(0));
    // The text has 200 lines, each with a line end. The last line offered is 199 and not 200, so
    // the empty rest after the final line end does not count as a line.
    QCOMPARE(lastOffered, std::int64_t(199));
    const zarv::LogLines &lines = view->lines();
    if (line < 0) {
        QCOMPARE(view->caretPos(), 0u);
        QCOMPARE(view->selLength(), 0u);
        return;
    }
    // The caret must stay on the chosen line although the whole line is selected; at the start of
    // the next line it would make the read-out one too high.
    QCOMPARE(lines.lineOfOffset(view->caretPos()), line);
    QCOMPARE(QByteArray::fromStdString(lines.line(line)), "line " + QByteArray::number(line));
    QCOMPARE(view->selLength(), lines.lineLength(line));
    auto *viewer = qobject_cast<LogViewer *>(main->childWindows()->active());
    QVERIFY(viewer);
    QVERIFY2(viewer->caretReadOut().trimmed().startsWith(QString::number(line) + ":"), qPrintable(viewer->caretReadOut()));
    // Context around it where the text allows: not on the first or last visible row.
    if (line > 10 && line < 190) {
        QVERIFY(view->firstVisibleLine() < line - 2);
        QVERIFY(view->firstVisibleLine() + view->visibleLineCount() > line + 2);
    }
}

// A match outside the view or on its edge rows comes with lines of context above and below it;
// one well inside the view leaves the view where it is.
void TestFind::matchStandsWithContext_data()
{
    QTest::addColumn<QString>("where");  // the match's line: "inside", "lastRow", "farBelow", "farAbove"
    QTest::addColumn<bool>("scrolls");
    QTest::newRow("well inside the view") << "inside" << false;
    QTest::newRow("on the last row") << "lastRow" << true;
    QTest::newRow("far below") << "farBelow" << true;
    QTest::newRow("far above, searching up") << "farAbove" << true;
}

void TestFind::matchStandsWithContext()
{
    QFETCH(QString, where);
    QFETCH(bool, scrolls);
    const int rows = view1->visibleLineCount();
    // With at least 9 rows the middle one, used for the inside case, has 4 rows above it and so is
    // clear of the edge rows.
    QVERIFY(rows > 8);
    const int line = where == "inside" ? rows / 2 : where == "lastRow" ? rows - 1 : where == "farBelow" ? 150 : 20;
    QByteArray text;
    for (int i = 0; i < 200; ++i)
        text += (i == line ? "the needle in line " : "hay in line ") + QByteArray::number(i) + "\r\n";
    loadText(view1, text);
    const bool up = where == "farAbove";
    // The upward case needs the caret behind the match, so it goes to the end of the text.
    if (up)
        view1->setSelection(view1->lines().size(), 0);
    // Taken after the caret is placed, so a scroll caused by that is not blamed on the search.
    const std::int64_t firstBefore = view1->firstVisibleLine();
    openFind(view1);
    dialog()->setDown(!up);
    findNext(QStringLiteral("needle"));
    settle();
    const zarv::LogLines &lines = view1->lines();
    QCOMPARE(lines.lineOfOffset(view1->selStart()), line);
    const std::int64_t first = view1->firstVisibleLine();
    if (!scrolls) {
        QCOMPARE(first, firstBefore);
        return;
    }
    QVERIFY2(first + 2 <= line, qPrintable(QStringLiteral("first %1, match %2").arg(first).arg(line)));
    QVERIFY2(first + rows - 1 >= line + 2, qPrintable(QStringLiteral("first %1, match %2").arg(first).arg(line)));
}

QTEST_MAIN(TestFind)
#include "tst_find.moc"
