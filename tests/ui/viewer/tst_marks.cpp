// Marks: Ctrl+F2 sets and clears the caret line's mark, F2 and Shift+F2 go from mark to mark
// (wrapping around), the margin shows them, a rotation clears them, and the Matching Lines
// pane lists them with the matches.
#include "tests/support/FileFixtures.h"
#include "tests/support/RowPixels.h"
#include "tests/support/FramePeek.h"
#include "ui/common/ViewerStyle.h"
#include "ui/frame/Commands.h"
#include "ui/viewer/HighlightRules.h"
#include "ui/viewer/MatchingLinesPane.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QSignalSpy>

namespace {

// Each line is four bytes with its break, so line n starts at offset 4n, and "l2" or any other
// line's text occurs on that line alone.
const QByteArray TenLines = "l0\r\nl1\r\nl2\r\nl3\r\nl4\r\nl5\r\nl6\r\nl7\r\nl8\r\nl9\r\n";
const QColor MarkBar(255, 200, 0);

std::int64_t caretLine(LogViewer *viewer)
{
    const LogTextView *view = viewer->textView();
    return view->lines().lineOfOffset(view->caretPos());
}

// A selection of length 0 is a bare caret. It stands at the start of the line, and nothing is
// selected when the key under test arrives.
void putCaret(LogViewer *viewer, std::int64_t line)
{
    LogTextView *view = viewer->textView();
    view->setSelection(view->lines().lineStart(line), 0);
}

// qlonglong and std::int64_t can be different types of the same size, and vectors of the two do
// not compare, so the values are copied over one by one.
std::vector<std::int64_t> linesOf(const QList<qlonglong> &list) { return {list.begin(), list.end()}; }

QList<qlonglong> listedBy(const MatchingLinesPane *pane)
{
    QList<qlonglong> out;
    for (std::int64_t i = 0; i < pane->listed().size(); ++i)
        out << pane->listed()[i];
    return out;
}

} // namespace

// Each test opens a log in a fresh main window, sets marks by key or through toggleMark(), and
// looks at the result from several sides: the viewer's list of marks, the pixels of a painted row,
// the commands' state and the Matching Lines pane. The pane searches on its own time, so
// finishSearch() must come before its list is read.
class TestMarks : public QObject {
    Q_OBJECT
    FrameFixture f;

private slots:
    void init() { f.setUp(); }
    void cleanup()
    {
        // The rules are shared by the whole program, not owned by the window: those set by one
        // test would colour the rows of the next. Cleanup runs after every data row, also after a
        // failed one.
        HighlightRules::shared().setRules({});
        f.tearDown();
    }

    void keysMoveBetweenMarks_data()
    {
        QTest::addColumn<QList<qlonglong>>("marks");
        QTest::addColumn<qlonglong>("caret");
        QTest::addColumn<bool>("backwards");
        QTest::addColumn<qlonglong>("expected");
        const QList<qlonglong> three{2, 5, 8};
        // The search goes strictly past the caret's line in either direction, so a caret on a mark
        // moves on to the next one. Past the last mark it starts again at the other end: from 8
        // forwards to 2, from 1 backwards to 8.
        QTest::newRow("next after the caret") << three << 3LL << false << 5LL;
        QTest::newRow("next from a mark") << three << 5LL << false << 8LL;
        QTest::newRow("next before all") << three << 0LL << false << 2LL;
        QTest::newRow("next wraps to the first") << three << 8LL << false << 2LL;
        QTest::newRow("previous before the caret") << three << 6LL << true << 5LL;
        QTest::newRow("previous from a mark") << three << 5LL << true << 2LL;
        QTest::newRow("previous wraps to the last") << three << 1LL << true << 8LL;
        QTest::newRow("one mark, on it") << QList<qlonglong>{4} << 4LL << false << 4LL;
        QTest::newRow("no marks: the caret stays") << QList<qlonglong>{} << 6LL << true << 6LL;
    }
    void keysMoveBetweenMarks()
    {
        QFETCH(QList<qlonglong>, marks);
        QFETCH(qlonglong, caret);
        QFETCH(bool, backwards);
        QFETCH(qlonglong, expected);
        LogViewer *viewer = f.open(QStringLiteral("marks.log"), TenLines);
        QVERIFY(viewer);
        for (qlonglong line : marks)
            viewer->toggleMark(line);
        // The marks come back in ascending line order, the order in which the rows above give
        // them.
        QCOMPARE(viewer->marks(), linesOf(marks));
        putCaret(viewer, caret);
        viewer->textView()->setFocus();
        QTest::keyClick(viewer->textView(), Qt::Key_F2, backwards ? Qt::ShiftModifier : Qt::NoModifier);
        QCOMPARE(caretLine(viewer), expected);
        QCOMPARE(viewer->textView()->selLength(), 0u);
    }

    // Ctrl+F2 on the caret's line: the bar in the margin; again: gone.
    void ctrlF2TogglesTheCaretLinesMark()
    {
        LogViewer *viewer = f.open(QStringLiteral("marks.log"), TenLines);
        QVERIFY(viewer);
        // The spy starts before the first toggle, so the final count of 2 means one signal for
        // setting the mark and one for clearing it.
        QSignalSpy changed(viewer, &LogViewer::marksChanged);
        putCaret(viewer, 1);
        viewer->textView()->setFocus();
        QTest::keyClick(viewer->textView(), Qt::Key_F2, Qt::ControlModifier);
        QCOMPARE(viewer->marks(), std::vector<std::int64_t>{1});
        QCOMPARE(rowPixel(viewer->textView(), 1, 0), MarkBar);
        // The bar must stay within its own row, so the rows above and below are sampled at the
        // same place.
        QVERIFY(rowPixel(viewer->textView(), 0, 0) != MarkBar);
        QVERIFY(rowPixel(viewer->textView(), 2, 0) != MarkBar);
        QTest::keyClick(viewer->textView(), Qt::Key_F2, Qt::ControlModifier);
        QVERIFY(viewer->marks().empty());
        QVERIFY(rowPixel(viewer->textView(), 1, 0) != MarkBar);
        QCOMPARE(changed.size(), 2);
    }

    // A mark tints its row to the right edge, over a rule's background too, lightly enough
    // that the row keeps its own colour underneath.
    void markTintsTheWholeRow_data()
    {
        QTest::addColumn<QColor>("ruleBackground");
        QTest::newRow("plain line") << QColor();
        QTest::newRow("a rule's background") << QColor(0, 120, 120);
    }
    void markTintsTheWholeRow()
    {
        QFETCH(QColor, ruleBackground);
        if (ruleBackground.isValid())
            HighlightRules::shared().setRules({{QStringLiteral("l2"), false, true, QColor(), ruleBackground}});
        LogViewer *viewer = f.open(QStringLiteral("marks.log"), TenLines);
        QVERIFY(viewer);
        LogTextView *view = viewer->textView();
        // Sampled before the mark is set, as the base for the comparison: the rule's colour where
        // there is a rule, the viewer's own background otherwise.
        const QColor unmarked = rowPixel(view, 2, -3);
        QCOMPARE(unmarked, ruleBackground.isValid() ? ruleBackground : ViewerBackground);
        viewer->toggleMark(2);
        const QColor tinted = rowPixel(view, 2, -3);
        QVERIFY(tinted != unmarked);
        QCOMPARE(rowPixel(view, 2, 0), MarkBar);
        // No colour channel may shift by more than 80 of 255. Over the rule's (0, 120, 120), for
        // example, green has to stay between 40 and 200.
        for (int dc : {tinted.red() - unmarked.red(), tinted.green() - unmarked.green(), tinted.blue() - unmarked.blue()})
            QVERIFY2(std::abs(dc) <= 80, qPrintable(tinted.name()));
        if (!ruleBackground.isValid())  // the green text stays far brighter than its row
            QVERIFY(ViewerText.lightness() - tinted.lightness() > 60);
        QCOMPARE(rowPixel(view, 1, -3), ViewerBackground);
        QCOMPARE(rowPixel(view, 3, -3), ViewerBackground);
    }

    // The mark commands serve the active log viewer only.
    void markCommandsNeedALogViewer()
    {
        // The three are checked in each state: no window at all, a log viewer in front, and then a
        // result window in front while the viewer is still open.
        const QList<StandardCommand *> commands{FramePeek::command(*f.main, "toggleMarkCommand"),
                                                FramePeek::command(*f.main, "nextMarkCommand"),
                                                FramePeek::command(*f.main, "previousMarkCommand")};
        for (StandardCommand *command : commands)
            QVERIFY(!command->reevaluate());
        LogViewer *viewer = f.open(QStringLiteral("marks.log"), TenLines);
        QVERIFY(viewer);
        for (StandardCommand *command : commands)
            QVERIFY(command->reevaluate());
        f.addResult(QStringLiteral("result"));
        for (StandardCommand *command : commands)
            QVERIFY(!command->reevaluate());
    }

    // A rotated log is another text: its lines were never marked.
    void rotationClearsTheMarks()
    {
        LogViewer *viewer = f.open(QStringLiteral("rotating.log"), TenLines);
        QVERIFY(viewer);
        viewer->setFollowing(true);
        viewer->toggleMark(3);
        viewer->showMatchingLines();
        viewer->matchingLines()->withMarksBox()->setChecked(true);
        viewer->matchingLines()->finishSearch();
        // No pattern was entered, so the marked line is the whole list. This shows the pane had
        // something to lose before the rotation.
        QCOMPARE(listedBy(viewer->matchingLines()), QList<qlonglong>{3});
        // Made after the mark was set, so it counts just the change that the rotation brings.
        QSignalSpy changed(viewer, &LogViewer::marksChanged);
        // QFile::rename() does not overwrite, so a file already at that name has to go first.
        QFile::remove(viewer->filePath() + ".1");
        QVERIFY(QFile::rename(viewer->filePath(), viewer->filePath() + ".1"));
        // The new file has the same bytes as the old one. The marks must go even so: what counts
        // is that another file now stands at the path, not that its text differs.
        QVERIFY(writeBytes(viewer->filePath(), TenLines));
        QSignalSpy replaced(viewer, &LogViewer::textReplaced);
        // The replacement may take more than one look to be recognised, so up to three are
        // allowed. The loop stops at the first signal, and the count after it must be exactly 1.
        for (int look = 0; look < 3 && replaced.isEmpty(); ++look)
            viewer->checkFile();
        QCOMPARE(replaced.size(), 1);
        QVERIFY(viewer->marks().empty());
        QCOMPARE(changed.size(), 1);
        QVERIFY(rowPixel(viewer->textView(), 3, 0) != MarkBar);
        // The pane has to search again after the text was replaced; with no marks and no pattern
        // its list ends up empty.
        viewer->matchingLines()->finishSearch();
        QVERIFY(listedBy(viewer->matchingLines()).isEmpty());
    }

    // With the box on, the marked lines are listed among the matching ones, in line order.
    void paneListsMarksWithTheMatches_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<bool>("withMarks");
        QTest::addColumn<QList<qlonglong>>("marks");
        QTest::addColumn<QList<qlonglong>>("expected");
        QTest::newRow("box off: matches only") << "foo" << false << QList<qlonglong>{1, 4} << QList<qlonglong>{0, 2, 4};
        QTest::newRow("merged, a marked match once") << "foo" << true << QList<qlonglong>{1, 4} << QList<qlonglong>{0, 1, 2, 4};
        QTest::newRow("marks after the last match") << "foo" << true << QList<qlonglong>{5, 6} << QList<qlonglong>{0, 2, 4, 5, 6};
        QTest::newRow("no match, the marks") << "zzz" << true << QList<qlonglong>{3} << QList<qlonglong>{3};
        // With the box on, an empty pattern adds no lines of its own, so it does not stand for
        // "every line matches".
        QTest::newRow("no pattern: the marks") << "" << true << QList<qlonglong>{1, 3} << QList<qlonglong>{1, 3};
        QTest::newRow("no pattern, box off") << "" << false << QList<qlonglong>{1, 3} << QList<qlonglong>{};
    }
    void paneListsMarksWithTheMatches()
    {
        QFETCH(QString, pattern);
        QFETCH(bool, withMarks);
        QFETCH(QList<qlonglong>, marks);
        QFETCH(QList<qlonglong>, expected);
        LogViewer *viewer = f.open(QStringLiteral("pane.log"), "a foo\r\nb\r\nc foo\r\nd\r\ne foo\r\nf\r\ng");
        QVERIFY(viewer);
        viewer->showMatchingLines();
        MatchingLinesPane *pane = viewer->matchingLines();
        for (qlonglong line : marks)
            viewer->toggleMark(line);
        pane->withMarksBox()->setChecked(withMarks);
        pane->patternField()->setText(pattern);
        pane->searchNow();
        // Waits for the search to end, so the list is compared complete and not half filled.
        pane->finishSearch();
        QCOMPARE(listedBy(pane), expected);
        // A mark set while the pane is open is listed at once.
        viewer->toggleMark(3);
        pane->finishSearch();
        QCOMPARE(listedBy(pane).contains(3), withMarks && !marks.contains(3));
    }
};

QTEST_MAIN(TestMarks)
#include "tst_marks.moc"
