// The tab strip: one tab per open log viewer, its width rule, its selection rules and its
// menu, with a real main frame and real viewers.

#include "tests/support/FileFixtures.h"
#include "tests/support/FramePeek.h"

#include "ui/frame/FileTabStrip.h"
#include "ui/frame/FileCommands.h"

#include <QContextMenuEvent>
#include <QMdiSubWindow>
#include <QMenu>

// Drives the tab strip of a live main frame with simulated clicks, context-menu events and menu
// actions, then compares the strip with the frame's active window. The fixture f is set up and
// torn down around each test, so a test starts with no tabs. Viewers opened through f get tabs in
// that order, the newest selected. Closing and activating windows work in two stages, so some
// results are checked at once and others after f.idle(). Menu tests right-click first, because the
// menu items act on the tab index stored by the right-click.
class TestFileTabStrip : public QObject {
    Q_OBJECT
    FrameFixture f;

    // Sends the event straight to the strip, so menuTabIndex() is already written when this
    // returns. The menu is hidden again at once, since a popup left open would catch the mouse
    // input that follows. The reason is a parameter because a keyboard request must not take the
    // tab under pos.
    void rightClick(const QPoint &pos, QContextMenuEvent::Reason reason = QContextMenuEvent::Mouse)
    {
        FileTabStrip *tabs = f.tabs();
        QContextMenuEvent event(reason, pos, tabs->mapToGlobal(pos));
        QApplication::sendEvent(tabs, &event);
        tabs->tabMenu()->hide();
    }
    // A point with no tab under it. It relies on the width rule leaving room for one more tab: in
    // a strip of 761 with two tabs of 253, the tabs end at 506 and this point is at x 758.
    QPoint besideTheTabs() const
    {
        FileTabStrip *tabs = f.tabs();
        return QPoint(tabs->width() - 3, tabs->height() / 2);
    }

private slots:
    // QTest calls init() and cleanup() around each data row too, so the rows of one table do not
    // see each other's tabs.
    void init() { f.setUp(); }
    void cleanup() { f.tearDown(); }

    void stripSettings()
    {
        FileTabStrip *tabs = f.tabs();
        QCOMPARE(static_cast<QTabBar *>(tabs), f.main->fileTabs());
        QCOMPARE(tabs->height(), 20);
        QCOMPARE(tabs->minimumHeight(), 20);
        QCOMPARE(tabs->maximumHeight(), 20);
        QVERIFY(!tabs->expanding());
        QCOMPARE(tabs->count(), 0);
        QCOMPARE(tabs->selectedIndex(), -1);
        // No width has been worked out before the first tab. A strip that was filled and emptied
        // again differs: see lastWidthStaysWhenEmpty().
        QCOMPARE(tabs->fixedTabWidth(), 0);
        QStringList items;
        for (QAction *item : tabs->tabMenu()->actions())
            items.append(item->text());
        QCOMPARE(items, QStringList({"Ma&ximize", "&Minimize", "&Close"}));
    }

    void widthRule()
    {
        FileTabStrip *tabs = f.tabs();
        tabs->resize(761, 20);
        // The strip's width divided by the number of tabs plus one, rounded down: 761 / 2 = 380,
        // 761 / 3 = 253, 761 / 4 = 190.
        const QList<int> widths = {380, 253, 190};
        for (int n = 0; n < 3; ++n) {
            QVERIFY(f.open(QStringLiteral("w%1.log").arg(n)));
            QCOMPARE(tabs->count(), n + 1);
            QCOMPARE(tabs->fixedTabWidth(), widths[n]);
            // The earlier tabs must shrink along with the new one, so each rectangle is measured
            // again after an opening.
            for (int i = 0; i <= n; ++i)
                QCOMPARE(tabs->tabRect(i).width(), widths[n]);
        }
        // Tabs sit side by side from the left; the room of one more stays free.
        QCOMPARE(tabs->tabRect(1).left(), tabs->tabRect(0).right() + 1);

        // Closing gives the room back: with two tabs left the width grows from 190 to 761 / 3 =
        // 253.
        f.main->childWindows()->close(f.activeViewer());
        f.idle();
        QCOMPARE(tabs->count(), 2);
        QCOMPARE(tabs->fixedTabWidth(), 253);

        // A resize alone recomputes the width, with no tab added or removed: 1000 / 3 = 333.
        tabs->resize(1000, 20);
        QCOMPARE(tabs->fixedTabWidth(), 333);
        QCOMPARE(tabs->tabRect(0).width(), 333);
    }

    void widthFollowsTheFrame()
    {
        QVERIFY(f.open("a.log"));
        FileTabStrip *tabs = f.tabs();
        // Measured, not written down, because the starting width depends on the frame. One open
        // tab makes the divisor two.
        const int before = tabs->width();
        QCOMPARE(tabs->fixedTabWidth(), before / 2);
        f.main->resize(f.main->width() + 200, f.main->height());
        f.idle();
        QCOMPARE(tabs->width(), before + 200);
        QCOMPARE(tabs->fixedTabWidth(), (before + 200) / 2);
    }

    void lastWidthStaysWhenEmpty()
    {
        FileTabStrip *tabs = f.tabs();
        tabs->resize(761, 20);
        QVERIFY(f.open("a.log"));
        f.main->childWindows()->close(f.activeViewer());
        f.idle();
        QCOMPARE(tabs->count(), 0);
        // For no tabs the rule would give 761 / 1 = 761, but an emptied strip is not recomputed,
        // so the width for one tab, 761 / 2 = 380, stays.
        QCOMPARE(tabs->fixedTabWidth(), 380);
        QCOMPARE(tabs->selectedIndex(), -1);
    }

    void clickSelectsAndBringsForward()
    {
        LogViewer *a = f.open("a.log");
        LogViewer *b = f.open("b.log");
        QVERIFY(a && b);
        FileTabStrip *tabs = f.tabs();
        QCOMPARE(tabs->selectedIndex(), 1);
        // Attached after both viewers are open, so it counts only what the clicks below cause.
        QSignalSpy changes(tabs, &FileTabStrip::userSelected);

        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
        f.idle();
        QCOMPARE(changes.count(), 1);
        QCOMPARE(tabs->selectedIndex(), 0);
        QCOMPARE(f.activeViewer(), a);

        // The selected tab again: nothing.
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
        QCOMPARE(changes.count(), 1);

        // A right-click selects nothing.
        QTest::mouseClick(tabs, Qt::RightButton, {}, tabs->tabRect(1).center());
        f.idle();
        QCOMPARE(tabs->selectedIndex(), 0);
        QCOMPARE(f.activeViewer(), a);
    }

    void clickWhileResultWindowIsActive()
    {
        LogViewer *a = f.open("a.log");
        LogViewer *b = f.open("b.log");
        StandInResult *result = f.addResult("Players - b.log");
        FileTabStrip *tabs = f.tabs();
        QCOMPARE(f.main->childWindows()->active(), result);
        QCOMPARE(tabs->selectedIndex(), 1);   // the last active viewer's tab stays selected
        QVERIFY(!FramePeek::documentCommandsEnabled(*f.main));

        // Tab 1 is selected already, so this click changes no selection and the result window
        // stays in front. The click on tab 0 below does change it, and that brings a viewer
        // forward.
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
        f.idle();
        QCOMPARE(f.main->childWindows()->active(), result);

        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
        f.idle();
        QCOMPARE(f.activeViewer(), a);
        QCOMPARE(tabs->selectedIndex(), 0);
        QVERIFY(FramePeek::documentCommandsEnabled(*f.main));
        Q_UNUSED(b);
    }

    void removalKeepsOrClearsTheSelection()
    {
        LogViewer *a = f.open("a.log");
        LogViewer *b = f.open("b.log");
        LogViewer *c = f.open("c.log");
        FileTabStrip *tabs = f.tabs();
        QCOMPARE(tabs->selectedIndex(), 2);

        // A tab before the selected one: the same tab stays selected.
        f.main->childWindows()->close(a);
        // Read before idle(): the index drops from 2 to 1 during the close itself, as b moves to 0
        // and c to 1.
        QCOMPARE(tabs->selectedIndex(), 1);
        QCOMPARE(tabs->selectedViewer(), c);
        f.idle();
        QCOMPARE(f.activeViewer(), c);
        QCOMPARE(f.tabTexts(), QStringList({"b.log", "c.log"}));

        // The selected one: none until the next viewer is activated.
        f.main->childWindows()->close(c);
        // Between this close and the next activation no viewer is selected, and asking the frame
        // for one throws instead of returning null. Code that runs in this gap must be ready for
        // that. After idle() b is active and its tab, the only one left, is selected at 0.
        QCOMPARE(tabs->selectedIndex(), -1);
        QVERIFY_THROWS_EXCEPTION(zarv::TabIndexError, f.main->files()->selectedViewer());
        f.idle();
        QCOMPARE(f.activeViewer(), b);
        QCOMPARE(tabs->selectedIndex(), 0);
        QCOMPARE(f.main->files()->selectedViewer(), b);
    }

    void closingAResultWindowLeavesTheTabs()
    {
        QVERIFY(f.open("a.log"));
        LogViewer *b = f.open("b.log");
        StandInResult *result = f.addResult("Players - b.log");
        // Result windows have no tab, so none goes away here; activation returns to b, whose tab
        // had stayed selected.
        f.main->childWindows()->close(result);
        f.idle();
        QCOMPARE(f.tabTexts(), QStringList({"a.log", "b.log"}));
        QCOMPARE(f.tabs()->selectedIndex(), 1);
        QCOMPARE(f.activeViewer(), b);
    }

    void menuTabIndex_data()
    {
        QTest::addColumn<int>("where");   // tab index, -1 beside the tabs, -2 keyboard
        QTest::addColumn<int>("expected");
        QTest::newRow("first tab") << 0 << 0;
        QTest::newRow("second tab") << 1 << 1;
        QTest::newRow("beside the tabs") << -1 << -1;
        QTest::newRow("from the keyboard") << -2 << -1;
    }
    void menuTabIndex()
    {
        QFETCH(int, where);
        QFETCH(int, expected);
        QVERIFY(f.open("a.log"));
        QVERIFY(f.open("b.log"));
        FileTabStrip *tabs = f.tabs();
        // A menu for another place first, so that the index is known to be written anew.
        rightClick(tabs->tabRect(where == 0 ? 1 : 0).center());
        // The first click goes to a place with another index than the expected one: 1 before 0, 0
        // before 1, and 0 before -1. A stale index can therefore not pass for a right one.
        QCOMPARE(tabs->menuTabIndex(), where == 0 ? 1 : 0);
        if (where >= 0)
            rightClick(tabs->tabRect(where).center());
        else if (where == -1)
            rightClick(besideTheTabs());
        else
            rightClick(tabs->tabRect(0).center(), QContextMenuEvent::Keyboard);
        QCOMPARE(tabs->menuTabIndex(), expected);
        // The viewer opened last keeps its tab selected wherever the menu was asked for.
        QCOMPARE(tabs->selectedIndex(), 1);
    }

    void menuBesideTheTabsFailsAndChangesNothing_data()
    {
        QTest::addColumn<QString>("item");
        QTest::newRow("maximize") << "maximizeAction";
        QTest::newRow("minimize") << "minimizeAction";
        QTest::newRow("close") << "closeTabAction";
    }
    void menuBesideTheTabsFailsAndChangesNothing()
    {
        QFETCH(QString, item);
        LogViewer *a = f.open("a.log");
        LogViewer *b = f.open("b.log");
        FileTabStrip *tabs = f.tabs();
        rightClick(besideTheTabs());
        QCOMPARE(tabs->menuTabIndex(), -1);

        // The functions are called directly and not through their actions, because an exception
        // must not travel through Qt's signal delivery. If nothing is thrown, the message stays
        // empty and the comparison fails.
        std::string message;
        try {
            if (item == "maximizeAction")
                tabs->maximizeMenuTab();
            else if (item == "minimizeAction")
                tabs->minimizeMenuTab();
            else
                tabs->closeMenuTab();
        } catch (const zarv::TabIndexError &error) {
            message = error.what();
        }
        QCOMPARE(QString::fromStdString(message), QStringLiteral("Objekt mit Index -1 konnte nicht gelesen werden"));
        f.idle();
        QCOMPARE(f.main->childWindows()->count(), 2);
        QVERIFY(!a->isClosed() && !b->isClosed());
        QVERIFY(!a->subWindow()->isMaximized() && !a->subWindow()->isMinimized());
        QVERIFY(!b->subWindow()->isMaximized() && !b->subWindow()->isMinimized());
        QCOMPARE(f.activeViewer(), b);
        QCOMPARE(tabs->count(), 2);
    }

    void closeFromTheMenu()
    {
        LogViewer *a = f.open("a.log");
        LogViewer *b = f.open("b.log");
        FileTabStrip *tabs = f.tabs();
        rightClick(tabs->tabRect(0).center());
        tabs->closeAction()->trigger();
        // Checked before idle(), while the closed viewer still exists. It is deleted once events
        // are handled, and a must not be used after that.
        QVERIFY(a->isClosed());
        f.idle();
        QCOMPARE(f.activeViewer(), b);
        QCOMPARE(tabs->selectedIndex(), 0);
        QCOMPARE(f.tabTexts(), QStringList({"b.log"}));
        QCOMPARE(f.main->childWindows()->count(), 1);
    }

    void maximizeAndMinimizeFromTheMenu()
    {
        LogViewer *a = f.open("a.log");
        LogViewer *b = f.open("b.log");
        LogViewer *c = f.open("c.log");
        FileTabStrip *tabs = f.tabs();
        rightClick(tabs->tabRect(1).center());
        tabs->minimizeAction()->trigger();
        f.idle();
        QVERIFY(b->subWindow()->isMinimized());
        QVERIFY(!c->subWindow()->isMinimized());
        // The test leaves open which viewer is active after the minimize; the rule is that the
        // selected tab agrees with it.
        QCOMPARE(tabs->selectedViewer(), f.activeViewer());

        rightClick(tabs->tabRect(0).center());
        tabs->maximizeAction()->trigger();
        f.idle();
        QVERIFY(a->subWindow()->isMaximized());
        QCOMPARE(f.activeViewer(), a);
        QCOMPARE(tabs->selectedIndex(), 0);
    }

    // Qt's area maximizes every window that becomes active while one is maximized; the
    // menu must still do what it says on the other window.
    void menuWhileAnotherIsMaximized_data()
    {
        QTest::addColumn<QString>("item");
        QTest::newRow("minimize") << "minimizeAction";
        QTest::newRow("maximize") << "maximizeAction";
        QTest::newRow("close") << "closeTabAction";
    }
    void menuWhileAnotherIsMaximized()
    {
        QFETCH(QString, item);
        LogViewer *a = f.open("a.log");
        // A guarded pointer, because in the close row the viewer is deleted during idle() and a
        // plain pointer would dangle.
        const QPointer<LogViewer> watch(a);
        LogViewer *b = f.open("b.log");
        FileTabStrip *tabs = f.tabs();
        rightClick(tabs->tabRect(1).center());
        tabs->maximizeAction()->trigger();
        f.idle();
        QVERIFY(b->subWindow()->isMaximized());

        rightClick(tabs->tabRect(0).center());
        // The row holds the action's object name, so the rows must follow a renaming of the
        // actions.
        tabs->tabMenu()->findChild<QAction *>(item)->trigger();
        f.idle();
        if (item == "minimizeAction") {
            QVERIFY(a->subWindow()->isMinimized());
            QVERIFY(!a->subWindow()->isMaximized());
            QVERIFY(b->subWindow()->isMaximized());
            QCOMPARE(f.activeViewer(), b);
            QCOMPARE(tabs->selectedIndex(), 1);
        } else if (item == "maximizeAction") {
            QVERIFY(a->subWindow()->isMaximized());
            QCOMPARE(f.activeViewer(), a);
            QCOMPARE(tabs->selectedIndex(), 0);
        } else {
            QVERIFY(!watch);  // closed, and deleted once the close was handled
            QVERIFY(b->subWindow()->isMaximized());
            QCOMPARE(f.activeViewer(), b);
            QCOMPARE(f.tabTexts(), QStringList({"b.log"}));
            QVERIFY(FramePeek::documentCommandsEnabled(*f.main));
        }
    }

    void selectedTabStandsOut()
    {
        f.open("a.log");
        f.open("b.log");
        FileTabStrip *tabs = f.tabs();
        const QImage strip = tabs->grab().toImage();
        // Both samples come from the same place in their tab, five pixels below the centre, so
        // that like is compared with like.
        const QColor selected = strip.pixelColor(tabs->tabRect(1).center() + QPoint(0, 5));
        const QColor other = strip.pixelColor(tabs->tabRect(0).center() + QPoint(0, 5));
        // qGray() gives a brightness from 0 to 255, so a difference in hue alone does not count:
        // 200 against 150 is 50 and fails.
        const int contrast = std::abs(qGray(selected.rgb()) - qGray(other.rgb()));
        QVERIFY2(contrast >= 60, qPrintable(QString("%1 against %2").arg(selected.name(), other.name())));
    }

    void viewerGoneWithoutItsCloseStepTakesItsTab()
    {
        LogViewer *a = f.open("a.log");
        QVERIFY(f.open("b.log"));
        // Destroying the sub-window bypasses childWindows()->close(), so the strip must notice the
        // loss by another way or keep a tab for a dead viewer.
        delete a->subWindow();
        f.idle();
        QCOMPARE(f.tabTexts(), QStringList({"b.log"}));
    }
};

QTEST_MAIN(TestFileTabStrip)
#include "tst_file_tab_strip.moc"
