// The Matching Lines pane of a log viewer: what it lists against the core's own search, a
// followed log that grows, a pattern in error, the jump to a listed line, copying, and the
// frame's command that opens it.
#include "tests/support/FileFixtures.h"
#include "tests/support/LinesText.h"
#include "tests/support/FramePeek.h"
#include "text/MatchingLines.h"
#include "ui/frame/Commands.h"
#include "ui/viewer/MatchingLinesPane.h"

#include <QCheckBox>
#include <QClipboard>
#include <QLineEdit>
#include <QScrollBar>

#include <unistd.h>

namespace {

std::vector<std::int64_t> listedLines(const MatchingLinesPane *pane)
{
    std::vector<std::int64_t> lines;
    for (std::int64_t i = 0; i < pane->listed().size(); ++i)
        lines.push_back(pane->listed()[i]);
    return lines;
}

std::vector<std::int64_t> expectedLines(const QString &path, const zarv::LineQuery &query)
{
    zarv::LogLines lines;
    lines.loadFromFile(path.toStdString());
    zarv::LineList found;
    zarv::findMatchingLines(lines, query, 0, lines.count(), found);
    std::vector<std::int64_t> out;
    for (std::int64_t i = 0; i < found.size(); ++i)
        out.push_back(found[i]);
    return out;
}

void search(MatchingLinesPane *pane, const QString &pattern, const QString &exclude = {}, bool regex = false)
{
    pane->regexBox()->setChecked(regex);
    pane->excludeField()->setText(exclude);
    pane->patternField()->setText(pattern);
    pane->searchNow();
    pane->finishSearch();
}

const QByteArray Log = "ZARV log opened\r\n"
                       "12:00 Player wolf_pack connected\r\n"
                       "12:01 chat: hello\r\n"
                       "12:02 Player Wolf_Pack said wolf_pack twice\n"
                       "12:03 Player lamb connected\r"
                       "12:04 wolf_pack left\r\n";

} // namespace

class TestMatchingLinesPane : public QObject {
    Q_OBJECT
    FrameFixture f;
    QStringList errors_;

private slots:
    void init()
    {
        f.setUp();
        errors_.clear();
        ErrorBox::setShow([this](const QString &, const QString &text) { errors_ << text; });
    }
    void cleanup()
    {
        ErrorBox::setShow({});
        f.tearDown();
    }

    void listsWhatTheSearchFinds_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("exclude");
        QTest::addColumn<bool>("regex");
        QTest::addColumn<QString>("status");
        QTest::newRow("plain, any case") << "wolf_pack" << "" << false << "3 of 6 lines";
        QTest::newRow("with exclude") << "wolf_pack" << "said" << false << "2 of 6 lines";
        QTest::newRow("regex") << "Player [a-z_]+ connected$" << "" << true << "2 of 6 lines";
        QTest::newRow("exclude only") << "" << "Player" << false << "3 of 6 lines";
    }

    void listsWhatTheSearchFinds()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, exclude);
        QFETCH(bool, regex);
        QFETCH(QString, status);
        LogViewer *viewer = f.open(QStringLiteral("server.log"), Log);
        QVERIFY(viewer);
        QVERIFY(FramePeek::command(*f.main, "matchingLinesCommand")->reevaluate());
        QVERIFY(FramePeek::command(*f.main, "matchingLinesCommand")->run());
        MatchingLinesPane *pane = viewer->matchingLines();
        QVERIFY(pane && viewer->matchingLinesShown());
        QVERIFY(pane->patternField()->hasFocus());
        search(pane, pattern, exclude, regex);
        zarv::LineQuery query{pattern.toStdString(), exclude.toStdString(), {false, false, regex}};
        QCOMPARE(listedLines(pane), expectedLines(viewer->filePath(), query));
        QCOMPARE(pane->statusText(), status);
        QVERIFY(errors_.isEmpty());
    }

    void patternInErrorIsToldInThePane()
    {
        LogViewer *viewer = f.open(QStringLiteral("server.log"), Log);
        viewer->showMatchingLines();
        MatchingLinesPane *pane = viewer->matchingLines();
        search(pane, QStringLiteral("wolf(pack"), {}, true);
        QVERIFY2(pane->statusText().contains(QStringLiteral("missing closing parenthesis")), qPrintable(pane->statusText()));
        QCOMPARE(pane->listed().size(), 0);
        QVERIFY(errors_.isEmpty());
        // Mended, it searches again.
        search(pane, QStringLiteral("wolf(_pack)"), {}, true);
        QCOMPARE(pane->listed().size(), 3);
    }

    // An expression that would run for ages on a line (no b to look for first, so every way to
    // split the a's is tried) ends the search with a note in the pane,
    // and painting that line in the text and in the list marks nothing rather than failing.
    void runawayExpressionEndsInThePane()
    {
        LogViewer *viewer = f.open(QStringLiteral("server.log"), "ok b\r\n" + QByteArray(40, 'a') + "\r\nb\r\n");
        viewer->showMatchingLines();
        MatchingLinesPane *pane = viewer->matchingLines();
        search(pane, QStringLiteral("(a+)+[bc]"), {}, true);
        QVERIFY2(pane->statusText().contains(QStringLiteral("too many steps")), qPrintable(pane->statusText()));
        viewer->textView()->viewport()->grab();
        pane->list()->viewport()->grab();
        QVERIFY(errors_.isEmpty());
    }

    // A pattern that ran away in the search, or on a line being painted (where the steps allowed
    // are fewer), marks nothing from then on: no paint waits on it again.
    void runawayPatternMarksNothing_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("status");
        QTest::newRow("in the search") << QByteArray(40, 'a') << "too many steps";
        // The search stops at the line's first match; painting looks for the rest.
        QTest::newRow("in a paint") << "ab" + QByteArray(19, 'a') + "Xb" << "matches not marked";
    }
    void runawayPatternMarksNothing()
    {
        QFETCH(QByteArray, line);
        QFETCH(QString, status);
        LogViewer *viewer = f.open(QStringLiteral("server.log"), "ab\r\n" + line + "\r\n");
        viewer->showMatchingLines();
        MatchingLinesPane *pane = viewer->matchingLines();
        search(pane, QStringLiteral("(a+)+[bc]"), {}, true);
        viewer->textView()->viewport()->grab();
        pane->list()->viewport()->grab();
        QVERIFY2(pane->statusText().contains(status), qPrintable(pane->statusText()));
        std::vector<zarv::MatchSpan> spans;
        pane->spansOf(0, "ab", spans);
        QVERIFY(spans.empty());
        QVERIFY(errors_.isEmpty());
    }

    // A listed line chosen: the caret on it with its first match selected.
    void choosingALineSelectsItsMatch()
    {
        LogViewer *viewer = f.open(QStringLiteral("server.log"), Log);
        viewer->showMatchingLines();
        MatchingLinesPane *pane = viewer->matchingLines();
        search(pane, QStringLiteral("WOLF_PACK"));
        MatchingLinesList *list = pane->list();
        list->setFocus();
        list->setCurrentRow(1);
        QTest::keyClick(list, Qt::Key_Return);
        LogTextView *view = viewer->textView();
        QVERIFY(view->hasFocus());
        const zarv::LogLines &lines = view->lines();
        QCOMPARE(lines.lineOfOffset(view->selStart()), 3);
        QCOMPARE(view->selStart(), lines.lineStart(3) + 13);
        QCOMPARE(view->selLength(), 9u);
        QCOMPARE(viewer->caretReadOut(), caretReadOutText(3, 22));
    }

    void copiesTheListedLines()
    {
        LogViewer *viewer = f.open(QStringLiteral("server.log"), Log);
        viewer->showMatchingLines();
        MatchingLinesPane *pane = viewer->matchingLines();
        search(pane, QStringLiteral("connected"));
        pane->list()->setFocus();
        QTest::keyClick(pane->list(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(pane->list(), Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(),
                 QStringLiteral("12:00 Player wolf_pack connected\n12:03 Player lamb connected\n"));
    }

    // Lines that arrive in a followed log are looked at as they come, the last line too when it goes on.
    void followedLogAddsNewMatches()
    {
        LogViewer *viewer = f.open(QStringLiteral("server.log"), Log);
        viewer->showMatchingLines();
        MatchingLinesPane *pane = viewer->matchingLines();
        search(pane, QStringLiteral("wolf_pack"));
        viewer->setFollowing(true);
        for (const QByteArray &more : {QByteArray("12:05 wolf_pack back\r\n12:06 nothing\r\n12:07 wol"),
                                       QByteArray("f_pack again\r\n12:08 quiet"), QByteArray(" wolf_pack\r\n")}) {
            QFile file(viewer->filePath());
            QVERIFY(file.open(QIODevice::Append) && file.write(more) == more.size());
            file.close();
            viewer->checkFile();
            pane->finishSearch();
            zarv::LineQuery query{"wolf_pack", "", {}};
            QCOMPARE(listedLines(pane), expectedLines(viewer->filePath(), query));
        }
        QCOMPARE(pane->listed().size(), 6);
    }

    // A save in place (the log has a second name) indexes the text anew: it waits for the search
    // that reads the text, and the list is the whole one.
    void saveInPlaceWaitsForTheSearch()
    {
        QByteArray log;
        for (int i = 0; i < 400000; ++i)
            log += "12:00 line " + QByteArray::number(i) + (i % 7 ? " quiet\r\n" : " wolf_pack\r\n");
        LogViewer *viewer = f.open(QStringLiteral("server.log"), log);
        QVERIFY(::link(QFile::encodeName(viewer->filePath()).constData(),
                       QFile::encodeName(f.path(QStringLiteral("second-name.log"))).constData()) == 0);
        viewer->showMatchingLines();
        MatchingLinesPane *pane = viewer->matchingLines();
        pane->patternField()->setText(QStringLiteral("wolf_pack"));
        pane->searchNow();
        f.main->files()->save();
        QVERIFY(errors_.isEmpty());
        pane->finishSearch();
        QCOMPARE(pane->listed().size(), 400000 / 7 + 1);
        QCOMPARE(readBytes(viewer->filePath()), log);
    }

    // Esc in the pane stops the search that runs; with none running it closes the pane,
    // wherever in the pane the focus is.
    void escStopsTheSearchThenCloses_data()
    {
        QTest::addColumn<QString>("focus");
        QTest::newRow("pattern") << "patternField";
        QTest::newRow("exclude") << "excludeField";
        QTest::newRow("list") << "matchingLinesList";
        QTest::newRow("a box") << "matchCaseBox";
    }
    void escStopsTheSearchThenCloses()
    {
        QFETCH(QString, focus);
        QByteArray log;
        for (int i = 0; i < 20000; ++i)
            log += "12:00 line " + QByteArray::number(i) + " wolf_pack\r\n";
        LogViewer *viewer = f.open(QStringLiteral("server.log"), log);
        viewer->showMatchingLines();
        MatchingLinesPane *pane = viewer->matchingLines();
        search(pane, QStringLiteral("wolf_pack"));
        QWidget *target = pane->findChild<QWidget *>(focus);
        QVERIFY(target);
        target->setFocus();
        // Nothing hands the search's end over before the next turn of the event loop.
        pane->patternField()->setText(QStringLiteral("line"));
        pane->searchNow();
        QVERIFY(pane->searching());
        QTest::keyClick(target, Qt::Key_Escape);
        QVERIFY(!pane->searching());
        QVERIFY(pane->statusText().endsWith(QStringLiteral(" - stopped")));
        QVERIFY(viewer->matchingLinesShown());
        QTest::keyClick(target, Qt::Key_Escape);
        QVERIFY(!viewer->matchingLinesShown());
        QVERIFY(viewer->textView()->hasFocus());
        QVERIFY(errors_.isEmpty());
    }

    // On a followed log, a list that shows its last row keeps showing it as lines arrive; one
    // scrolled elsewhere stays where it is.
    void followedLogListKeepsItsTail_data()
    {
        QTest::addColumn<bool>("atEnd");
        QTest::newRow("at the end") << true;
        QTest::newRow("scrolled up") << false;
    }
    void followedLogListKeepsItsTail()
    {
        QFETCH(bool, atEnd);
        QByteArray log;
        for (int i = 0; i < 300; ++i)
            log += "12:00 wolf_pack " + QByteArray::number(i) + "\r\n";
        LogViewer *viewer = f.open(QStringLiteral("server.log"), log);
        viewer->showMatchingLines();
        MatchingLinesPane *pane = viewer->matchingLines();
        search(pane, QStringLiteral("wolf_pack"));
        viewer->setFollowing(true);
        QScrollBar *bar = pane->list()->verticalScrollBar();
        QVERIFY(bar->maximum() > 10);
        bar->setValue(atEnd ? bar->maximum() : 5);
        QFile file(viewer->filePath());
        QVERIFY(file.open(QIODevice::Append));
        QVERIFY(file.write("12:01 wolf_pack late\r\n12:02 wolf_pack later\r\n") > 0);
        file.close();
        const int before = bar->maximum();
        viewer->checkFile();
        pane->finishSearch();
        QCOMPARE(pane->listed().size(), 302);
        QCOMPARE(bar->maximum(), before + 2);
        QCOMPARE(bar->value(), atEnd ? bar->maximum() : 5);
    }

    void closingThePaneStopsHighlighting()
    {
        LogViewer *viewer = f.open(QStringLiteral("server.log"), Log);
        viewer->showMatchingLines();
        search(viewer->matchingLines(), QStringLiteral("wolf"));
        QVERIFY(viewer->matchingLinesShown());
        viewer->hideMatchingLines();
        QVERIFY(!viewer->matchingLinesShown());
        QVERIFY(viewer->textView()->hasFocus());
    }
};

QTEST_MAIN(TestMatchingLinesPane)
#include "tst_matching_lines_pane.moc"
