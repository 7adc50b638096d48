// Highlight rules: the first rule that matches a line colours it, as painted; the rules kept
// between runs (and not taken for a damaged settings file); none at the first run, the cheat warning
// rule ready-made in the dialog that edits them, which will not take a pattern that does not compile.
#include "tests/support/RowPixels.h"
#include "analysis/CheaterReport.h"
#include "tests/support/ImageLoad.h"
#include "ui/common/ViewerStyle.h"
#include "ui/viewer/HighlightRulesDialog.h"
#include "ui/frame/Session.h"
#include "ui/viewer/HighlightRules.h"
#include "ui/viewer/LineLook.h"
#include "ui/viewer/LogViewer.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>

namespace {

const QColor Red(200, 0, 0), Green(0, 160, 0), Teal(0, 120, 120), White(255, 255, 255), Black(0, 0, 0);

HighlightRule rule(const QString &pattern, bool regex, bool matchCase, const QColor &text, const QColor &background)
{
    return {pattern, regex, matchCase, text, background};
}

// The cheat marker first, then an expression, then a plain word in any case.
QList<HighlightRule> threeRules()
{
    return {rule(QStringLiteral("CLIENT CHEAT WARNING"), false, true, White, Red),
            rule(QStringLiteral("^Kill .* by "), true, true, Black, Green),
            rule(QStringLiteral("kill"), false, false, QColor(), Teal)};
}

const char *const Lines[] = {"Kill Bob by Al CLIENT CHEAT WARNING", "Kill Bob by Al", "the KILL count",
                             "client cheat warning", "quiet line"};

void load(LogTextView *view, const std::string &bytes)
{
    zarv::LogLines lines;
    zarv::loadText(lines, bytes);
    view->takeLines(lines);
}

} // namespace

class TestHighlightRules : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { HighlightRules::shared().setRules({}); }

    void firstMatchingRuleWins_data()
    {
        QTest::addColumn<int>("line");
        QTest::addColumn<QColor>("text");
        QTest::addColumn<QColor>("background");
        QTest::newRow("all three match: the first") << 0 << White << Red;
        QTest::newRow("the expression before the word") << 1 << Black << Green;
        QTest::newRow("the word in any case, the view's text colour") << 2 << QColor() << Teal;
        QTest::newRow("match case kept") << 3 << QColor() << QColor();
        QTest::newRow("no rule") << 4 << QColor() << QColor();
    }
    void firstMatchingRuleWins()
    {
        QFETCH(int, line);
        QFETCH(QColor, text);
        QFETCH(QColor, background);
        HighlightRules::shared().setRules(threeRules());
        LineLook look;
        HighlightRules::shared().apply(Lines[line], look);
        QCOMPARE(look.text, text);
        QCOMPARE(look.background, background);

        // And so the viewer paints it, the whole width of its row.
        LogViewer viewer;
        viewer.resize(LogViewer::designSize());
        viewer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&viewer));
        std::string bytes;
        for (const char *l : Lines)
            bytes += std::string(l) + "\r\n";
        load(viewer.textView(), bytes);
        QCOMPARE(rowPixel(viewer.textView(), line, -3), background.isValid() ? background : ViewerBackground);
    }

    // A change of the rules repaints the viewers that are open.
    void openViewerTakesNewRules()
    {
        LogViewer viewer;
        viewer.resize(LogViewer::designSize());
        viewer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&viewer));
        load(viewer.textView(), "quiet line\r\n");
        QCOMPARE(rowPixel(viewer.textView(), 0, -3), ViewerBackground);
        HighlightRules::shared().setRules({rule(QStringLiteral("quiet"), false, false, QColor(), Teal)});
        QCOMPARE(rowPixel(viewer.textView(), 0, -3), Teal);
    }

    void rulesKeptBetweenRuns_data()
    {
        QTest::addColumn<QList<HighlightRule>>("rules");
        QTest::newRow("three") << threeRules();
        QTest::newRow("none") << QList<HighlightRule>();
        QTest::newRow("odd text, no colours") << QList<HighlightRule>{
            rule(QStringLiteral("a/b\\c \"q\" = ; \u00e4\u20ac"), false, false, QColor(), QColor())};
    }
    void rulesKeptBetweenRuns()
    {
        QFETCH(QList<HighlightRule>, rules);
        HighlightRules::shared().setRules(rules);
        QCOMPARE(QSettings().value(QStringLiteral("highlight/rules/size")).toInt(), rules.size());
        QCOMPARE(Session::checkSettings(), QString());  // not taken for damage at the next start
        HighlightRules::shared().restore();
        QCOMPARE(HighlightRules::shared().rules(), rules);
    }

    // The first run leaves the lines in the log's own colours; the dialog offers the cheat warning
    // rule ready-made, light text on a dark red, once.
    void firstRunHasNoRulesAndOffersCheatWarnings()
    {
        QSettings().remove(QStringLiteral("highlight"));
        HighlightRules::shared().setRules(threeRules());
        QSettings().remove(QStringLiteral("highlight"));
        HighlightRules::shared().restore();
        QCOMPARE(HighlightRules::shared().rules(), QList<HighlightRule>());
        const char *const warning = "12:00:01 CLIENT CHEAT WARNING: speed hack";
        LineLook look;
        HighlightRules::shared().apply(warning, look);
        QVERIFY(!look.background.isValid() && !look.text.isValid());

        HighlightRulesDialog dialog(HighlightRules::shared().rules());
        QPushButton *cheat = dialog.cheatWarningButton();
        QVERIFY(cheat && cheat->isEnabled());
        QTest::mouseClick(cheat, Qt::LeftButton);
        QVERIFY(!cheat->isEnabled());  // one is enough
        QCOMPARE(dialog.list()->currentRow(), 0);
        QVERIFY(dialog.okButton()->isEnabled());
        const QList<HighlightRule> rules = dialog.rules();
        QCOMPARE(rules.size(), 1);
        QVERIFY(!rules[0].regex);
        QCOMPARE(rules[0].pattern.toStdString(), std::string(zarv::WarningMarker));
        HighlightRules::shared().setRules(rules);
        HighlightRules::shared().apply(warning, look);
        QVERIFY(look.background.isValid() && look.text.isValid());
        QVERIFY(look.background.red() > look.background.green() + 80);
        QVERIFY(look.text.lightness() - look.background.lightness() > 120);
        QVERIFY(look.background != ViewerBackground);
        // Removed again, it is offered again.
        dialog.removeRule();
        QVERIFY(cheat->isEnabled());
    }

    // An expression that runs away on a painted line is switched off for the session at its first
    // runaway: the text paints with the other rules, the viewers and the dialog say so, and the
    // rule stays in the settings until it is mended.
    void runawayRuleIsSwitchedOff_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::newRow("alternatives") << "(a|a)+$";
        QTest::newRow("nested repeat") << "^(a+)+$";
    }
    void runawayRuleIsSwitchedOff()
    {
        QFETCH(QString, pattern);
        const QList<HighlightRule> rules{rule(pattern, true, false, White, Red), rule(QStringLiteral("X"), false, true, QColor(), Teal)};
        HighlightRules::shared().setRules(rules);
        LogViewer viewer;
        viewer.resize(LogViewer::designSize());
        viewer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&viewer));
        std::string bytes;
        for (int i = 0; i < 30; ++i)
            bytes += std::string(40, 'a') + "X\r\n";
        load(viewer.textView(), bytes);
        QCOMPARE(rowPixel(viewer.textView(), 0, -3), Teal);
        QCOMPARE(rowPixel(viewer.textView(), 20, -3), Teal);
        auto *note = viewer.findChild<QLabel *>(QStringLiteral("highlightNote"));
        QVERIFY(note);
        QVERIFY(!note->isHidden());
        QVERIFY2(note->toolTip().contains(pattern), qPrintable(note->toolTip()));
        QCOMPARE(HighlightRules::shared().rules(), rules);
        QCOMPARE(QSettings().value(QStringLiteral("highlight/rules/size")).toInt(), 2);
        // A viewer opened later says it before it paints.
        LogViewer later;
        QVERIFY(!later.findChild<QLabel *>(QStringLiteral("highlightNote"))->isHidden());

        HighlightRulesDialog dialog(HighlightRules::shared().rules());
        QVERIFY2(dialog.problemLabel()->text().contains(QStringLiteral("Switched off")), qPrintable(dialog.problemLabel()->text()));
        QVERIFY(dialog.list()->item(0)->text().contains(QStringLiteral("off")));
        QVERIFY(dialog.okButton()->isEnabled());
        // Taken unchanged it stays off; mended, it is on again.
        HighlightRules::shared().setRules(dialog.rules());
        QVERIFY(HighlightRules::shared().switchedOff(0));
        dialog.patternField()->setText(QStringLiteral("^a+X$"));
        QVERIFY(dialog.problemLabel()->text().isEmpty());
        HighlightRules::shared().setRules(dialog.rules());
        QVERIFY(note->isHidden());
        QCOMPARE(rowPixel(viewer.textView(), 0, -3), Red);
    }

    // A frame that has no matching time left leaves its lines as they are.
    void noMatchingTimeLeftLeavesTheLine()
    {
        HighlightRules::shared().setRules(threeRules());
        LineLook look;
        look.mayMatch = false;
        HighlightRules::shared().apply(Lines[0], look);
        QVERIFY(!look.background.isValid() && !look.text.isValid());
    }

    // A pattern with a problem is shown under the field and the list is not taken.
    void patternWithAProblemIsNotTaken_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<bool>("regex");
        QTest::newRow("unclosed group") << "(unclosed" << true;
        QTest::newRow("nothing to repeat") << "*x" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("no code page character") << "\u4e2d" << false;
    }
    void patternWithAProblemIsNotTaken()
    {
        QFETCH(QString, pattern);
        QFETCH(bool, regex);
        HighlightRulesDialog dialog(threeRules());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.list()->setCurrentRow(1);
        dialog.regexBox()->setChecked(regex);
        dialog.patternField()->setText(pattern);
        QCOMPARE(dialog.rules()[1].pattern, pattern);
        QVERIFY(!dialog.problemLabel()->text().isEmpty());
        QVERIFY(!dialog.okButton()->isEnabled());
        dialog.list()->setCurrentRow(0);  // OK stays off whichever rule is shown
        QVERIFY(!dialog.okButton()->isEnabled());
        dialog.accept();
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.list()->currentRow(), 1);
        // Mended, it is taken.
        dialog.patternField()->setText(QStringLiteral("fine"));
        dialog.regexBox()->setChecked(false);
        QVERIFY(dialog.problemLabel()->text().isEmpty());
        QVERIFY(dialog.okButton()->isEnabled());
        dialog.accept();
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.rules()[1].pattern, QStringLiteral("fine"));
    }

    // Add, move up, colour, remove: the dialog's list in its order.
    void dialogEditsTheList()
    {
        HighlightRulesDialog dialog(threeRules());
        dialog.setColourChooser([](const QColor &, const QString &title) {
            return std::optional<QColor>(title.contains(QStringLiteral("Background")) ? QColor(1, 2, 3) : QColor(4, 5, 6));
        });
        dialog.addRule();
        QTest::keyClicks(dialog.patternField(), QStringLiteral("gamma"));
        dialog.chooseColour(true);
        dialog.chooseColour(false);
        dialog.moveRule(-1);
        dialog.moveRule(-1);
        dialog.list()->setCurrentRow(3);
        dialog.removeRule();
        const QList<HighlightRule> rules = dialog.rules();
        QCOMPARE(rules.size(), 3);
        QCOMPARE(rules[0], threeRules()[0]);
        QCOMPARE(rules[1], rule(QStringLiteral("gamma"), false, true, QColor(4, 5, 6), QColor(1, 2, 3)));
        QCOMPARE(rules[2], threeRules()[1]);
        QCOMPARE(dialog.list()->item(1)->text(), QStringLiteral("gamma"));
        QCOMPARE(dialog.list()->item(1)->background().color(), QColor(1, 2, 3));
    }
};

int main(int argc, char *argv[])
{
    // Never the user's own settings.
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("zarv"));
    QCoreApplication::setApplicationName(QStringLiteral("zarv-viewer"));
    TestHighlightRules test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_highlight_rules.moc"
