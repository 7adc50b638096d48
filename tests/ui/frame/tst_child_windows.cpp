// The child-window contract: order, active child, activation and close events.

#include "tests/support/FakeChildren.h"
#include "tests/support/FramePeek.h"
#include "ui/frame/FileList.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QtTest>

// Runs fake viewers in a real main window and checks what ChildWindows does with them. The viewers
// count their activations and closes, and also write them to one static journal, which shows the
// order across windows. Each test starts with a fresh frame from init. Closing takes effect in two
// stages: the close handling runs at once, while removal from the list and activation of a
// successor are checked only after settle.
class TestChildWindows : public QObject {
    Q_OBJECT

    MainWindow *main = nullptr;
    // Asks the frame afresh on each call, so it must not be used once a test has deleted main.
    ChildWindows *children() { return main->childWindows(); }

    // The viewer is already active when this returns; tests read its activation count without
    // running any events. The plain pointer is good only until the viewer is closed and settle has
    // run.
    FakeViewer *addViewer(const QString &name)
    {
        auto *viewer = new FakeViewer(main, name);
        children()->add(viewer);
        return viewer;
    }
    // Lets the closed windows go (their deletion waits for the event to end).
    static void settle()
    {
        QCoreApplication::sendPostedEvents();
        // Deferred deletions need a call that names them, because processEvents leaves them in the
        // queue. Without this line a closed window would stay alive and listed.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Delivers whatever the deletions themselves have set off.
        QCoreApplication::processEvents();
    }

private slots:
    void init()
    {
        main = new MainWindow;
        main->show();
        QApplication::setActiveWindow(main);
        // The window system activates a window in its own time, and the focus tests depend on the
        // frame being active, so the test waits here.
        QVERIFY(QTest::qWaitForWindowActive(main));
        // The journal is static and outlives the frame, so entries of the previous test would
        // otherwise show up in this one.
        FakeViewer::journal.clear();
    }
    void cleanup()
    {
        // A test may have deleted the frame itself and set main to null; deleting null does
        // nothing, so cleanup works in both cases.
        delete main;
        main = nullptr;
        settle();
    }

    void startsEmpty()
    {
        QCOMPARE(children()->count(), 0);
        QCOMPARE(children()->active(), nullptr);
        // An index without a window gives null, even for the first place of an empty list.
        QCOMPARE(children()->child(0), nullptr);
    }

    void newWindowIsActivatedOnceAndListedFirst()
    {
        FakeViewer *a = addViewer("a");
        FakeViewer *b = addViewer("b");
        FakeViewer *c = addViewer("c");
        QCOMPARE(a->activations, 1);
        QCOMPARE(b->activations, 1);
        QCOMPARE(c->activations, 1);
        QCOMPARE(children()->count(), 3);
        QCOMPARE(children()->active(), c);
        // The list runs from the most recently activated window to the least recent, so adding a,
        // b, c gives c, b, a.
        QCOMPARE(children()->child(0), c);
        QCOMPARE(children()->child(1), b);
        QCOMPARE(children()->child(2), a);
        // Indexes just past either end, 3 and -1 with three windows, give null too.
        QCOMPARE(children()->child(3), nullptr);
        QCOMPARE(children()->child(-1), nullptr);
    }

    void newWindowsAreCascaded()
    {
        FakeViewer *a = addViewer("a");
        FakeViewer *b = addViewer("b");
        const QPoint pa = a->subWindow()->pos();
        const QPoint pb = b->subWindow()->pos();
        QVERIFY(pb.x() > pa.x());
        QVERIFY(pb.y() > pa.y());
        // The step has to be diagonal, equally far right and down; its size is left open.
        QCOMPARE(pb.x() - pa.x(), pb.y() - pa.y());
    }

    void showingMovesToFrontOfTheOrder()
    {
        FakeViewer *a = addViewer("a");
        FakeViewer *b = addViewer("b");
        children()->show(a);
        QCOMPARE(children()->active(), a);
        // One activation came from adding the window and the second from show.
        QCOMPARE(a->activations, 2);
        QCOMPARE(children()->child(0), a);
        QCOMPARE(children()->child(1), b);
        // Showing the active window again is no new activation.
        children()->show(a);
        QCOMPARE(a->activations, 2);
    }

    void clickingIntoAnotherChildActivatesItOnce()
    {
        FakeViewer *a = addViewer("a");
        FakeViewer *b = addViewer("b");
        QCOMPARE(children()->active(), b);
        QTest::mouseClick(a->view, Qt::LeftButton);
        QCoreApplication::processEvents();
        QCOMPARE(children()->active(), a);
        QCOMPARE(a->activations, 2);
        // Losing the activation does not count, so b stays at the one it got when added.
        QCOMPARE(b->activations, 1);
    }

    void focusComingBackFromTheFrameActivatesAgain()
    {
        FakeViewer *a = addViewer("a");
        a->view->setFocus();
        settle();
        // Taken after the focus has settled, so that only the moves below can change the count.
        const int before = a->activations;
        // The file list belongs to the frame and lies outside every child window. Leaving for it
        // is no activation, but coming back is one, even though the active child never changed.
        FramePeek::child<FileList>(*main, "fileList")->setFocus();
        settle();
        QCOMPARE(a->activations, before);
        a->view->setFocus();
        settle();
        QCOMPARE(a->activations, before + 1);
        // Moving inside the window is no activation.
        auto *other = new QWidget(a);
        other->setFocusPolicy(Qt::StrongFocus);
        a->layout()->addWidget(other);
        other->show();
        other->setFocus();
        a->view->setFocus();
        settle();
        QCOMPARE(a->activations, before + 1);
    }

    void closeRunsOnceWhateverTheWay_data()
    {
        QTest::addColumn<int>("way");
        // The three ways enter at different levels: the ChildWindows call, the subwindow's own
        // close, and the close of the form inside it.
        QTest::newRow("contract close") << 0;
        QTest::newRow("subwindow close box") << 1;
        QTest::newRow("form close") << 2;
    }
    void closeRunsOnceWhateverTheWay()
    {
        QFETCH(int, way);
        FakeViewer *a = addViewer("a");
        // A guarded pointer, because the test must see the viewer disappear; it turns null when
        // the object is deleted.
        QPointer<FakeViewer> b = addViewer("b");
        QSignalSpy closed(children(), &ChildWindows::closed);
        if (way == 0)
            children()->close(b);
        else if (way == 1)
            b->subWindow()->close();
        else
            b->close();
        QCOMPARE(b->closes, 1);
        QCOMPARE(closed.count(), 1);
        QVERIFY(b->isClosed());
        // Still listed (and still active) until the event is over.
        QCOMPARE(children()->count(), 2);
        // A second close of a window that is closed but still listed must do nothing, so the count
        // of closes stays at one.
        children()->close(b);
        QCOMPARE(b->closes, 1);
        settle();
        QVERIFY(b.isNull());
        QCOMPARE(children()->count(), 1);
        QCOMPARE(children()->active(), a);
        // One activation from being added and one from taking over after b.
        QCOMPARE(a->activations, 2);
    }

    void closingTheActiveActivatesTheFrontmostRemaining()
    {
        FakeViewer *a = addViewer("a");
        FakeViewer *b = addViewer("b");
        FakeViewer *c = addViewer("c");
        children()->show(a);   // stacking from the top: a, c, b
        FakeViewer::journal.clear();
        children()->close(a);
        settle();
        // The successor is activated only after the closing window has handled its close, and b is
        // passed over because c lies in front of it.
        QCOMPARE(FakeViewer::journal, QStringList({"close a", "activate c"}));
        QCOMPARE(children()->active(), c);
        QCOMPARE(b->activations, 1);
    }

    void closingAnInactiveWindowActivatesNothing()
    {
        FakeViewer *a = addViewer("a");
        addViewer("b");
        FakeViewer::journal.clear();
        children()->close(a);
        settle();
        // The active window b keeps its place, so it gets no new activation.
        QCOMPARE(FakeViewer::journal, QStringList({"close a"}));
    }

    void closingAllInALoopClosesEachOnceAndActivatesNone()
    {
        QList<QPointer<FakeViewer>> windows;
        for (const char *name : {"a", "b", "c", "d"})
            windows.append(addViewer(name));
        FakeViewer::journal.clear();
        const int n = children()->count();
        // Counting upwards works because closed windows stay listed until settle. If they left at
        // once, the indexes would shift: after closing d at 0, index 1 would be b and c would be
        // skipped.
        for (int i = 0; i < n; ++i)
            children()->close(children()->child(i));
        settle();
        // No activate entry may appear: by the time a successor could be chosen, every window is
        // already closed.
        QCOMPARE(FakeViewer::journal, QStringList({"close d", "close c", "close b", "close a"}));
        for (const auto &w : windows)
            QVERIFY(w.isNull());
        QCOMPARE(children()->count(), 0);
        QCOMPARE(children()->active(), nullptr);
    }

    void tiling_data()
    {
        QTest::addColumn<bool>("horizontally");
        QTest::newRow("horizontally") << true;
        QTest::newRow("vertically") << false;
    }
    void tiling()
    {
        QFETCH(bool, horizontally);
        FakeViewer *a = addViewer("a");
        FakeViewer *b = addViewer("b");
        FakeViewer *c = addViewer("c");
        // A maximized window would fill the area, so tiling has to bring it back to normal size
        // first.
        c->subWindow()->showMaximized();
        if (horizontally)
            children()->tileHorizontally();
        else
            children()->tileVertically();
        const QSize room = children()->area()->viewport()->size();
        // Holds the edge where the next tile must begin, which rules out both gaps and overlaps.
        int along = 0;
        for (FakeViewer *v : {c, b, a}) {   // most recently activated first
            const QRect g = v->subWindow()->geometry();
            QVERIFY(!v->subWindow()->isMaximized());
            if (horizontally) {
                QCOMPARE(g.left(), 0);
                QCOMPARE(g.width(), room.width());
                QCOMPARE(g.top(), along);
                along += g.height();
            } else {
                QCOMPARE(g.top(), 0);
                QCOMPARE(g.height(), room.height());
                QCOMPARE(g.left(), along);
                along += g.width();
            }
        }
        // The tiles must use up the room to the last pixel, also when it does not divide evenly: a
        // height of 400 for three windows needs something like 133, 133 and 134. Which tile takes
        // the remainder is not checked.
        QCOMPARE(along, horizontally ? room.height() : room.width());
    }

    void minimizeAllThenArrange()
    {
        FakeViewer *a = addViewer("a");
        FakeViewer *b = addViewer("b");
        children()->minimizeAll();
        QVERIFY(a->subWindow()->isMinimized());
        QVERIFY(b->subWindow()->isMinimized());
        // Puts the icons at odd places first, so that the checks below can only pass if
        // arrangeIcons moves them.
        a->subWindow()->move(40, 10);
        b->subWindow()->move(100, 50);
        children()->arrangeIcons();
        const int bottom = children()->area()->viewport()->height();
        // QRect::bottom is top + height - 1, hence the added 1 to compare with the height of the
        // area.
        QCOMPARE(b->subWindow()->geometry().bottom() + 1, bottom);
        QCOMPARE(a->subWindow()->geometry().bottom() + 1, bottom);
        // The window added last takes the left corner, and the next one starts exactly where it
        // ends.
        QCOMPARE(b->subWindow()->x(), 0);
        QCOMPARE(a->subWindow()->x(), b->subWindow()->width());
    }

    // Minimizing the active window hands the activation on, so that keys and commands go to a
    // window in sight; the tab menu and the window's own minimize button alike.
    void minimizingTheActiveActivatesTheNext_data()
    {
        QTest::addColumn<bool>("ownButton");
        QTest::newRow("tab menu") << false;
        QTest::newRow("own button") << true;
    }
    void minimizingTheActiveActivatesTheNext()
    {
        QFETCH(bool, ownButton);
        FakeViewer *a = addViewer("a");
        FakeViewer *b = addViewer("b");
        const int before = a->activations;
        // Minimizing the subwindow directly takes the place of its own button; the other branch
        // goes through ChildWindows, and both must end alike.
        if (ownButton)
            b->subWindow()->showMinimized();
        else
            children()->minimize(b);
        settle();
        QVERIFY(b->subWindow()->isMinimized());
        QCOMPARE(children()->active(), a);
        QCOMPARE(a->activations, before + 1);
        QVERIFY(!a->subWindow()->isMinimized());
    }

    void cascadeOverlapsWithOffsets()
    {
        FakeViewer *a = addViewer("a");
        FakeViewer *b = addViewer("b");
        // Tiling first sets the windows side by side, so an overlap afterwards must come from
        // cascade.
        children()->tileVertically();
        children()->cascade();
        const QRect ga = a->subWindow()->geometry();
        const QRect gb = b->subWindow()->geometry();
        QVERIFY(ga.intersects(gb));
        QVERIFY(ga.topLeft() != gb.topLeft());
    }

    // In a small frame: a new window lies inside the area and in front; after Cascade every
    // window lies inside the area, the active one in front, and no caption is covered.
    void placementInASmallFrame()
    {
        main->resize(560, 420);
        // The layout follows a resize through events, so the area is measured only after they have
        // run.
        settle();
        QMdiArea *area = children()->area();
        const QRect room = area->viewport()->rect();
        for (int i = 0; i < 4; ++i) {
            FakeViewer *viewer = addViewer(QString::number(i));
            const QMdiSubWindow *window = viewer->subWindow();
            QVERIFY2(room.contains(window->geometry()), qPrintable(QString::number(i)));
            // Qt lists the stacking order from the bottom up, so the last entry is the window in
            // front.
            QCOMPARE(area->subWindowList(QMdiArea::StackingOrder).last(), window);
        }
        // Adding 0 to 3 gives the order 3, 2, 1, 0, so this is window 1, taken from the middle:
        // cascade has to respect an active window that is not the newest.
        MdiChild *active = children()->child(2);
        children()->show(active);
        children()->cascade();
        settle();
        const QList<QMdiSubWindow *> stack = area->subWindowList(QMdiArea::StackingOrder);
        QCOMPARE(stack.last(), active->subWindow());
        // The form begins below the caption, so its top inside the subwindow is the height of the
        // caption with the frame above it.
        const int caption = active->subWindow()->widget()->geometry().top();
        // With a height of 0 the caption bars would be empty rectangles, which intersect nothing,
        // and the check below would pass without testing anything.
        QVERIFY(caption > 0);
        for (int i = 0; i < stack.size(); ++i) {
            const QRect window = stack[i]->geometry();
            QVERIFY2(room.contains(window), qPrintable(stack[i]->windowTitle()));
            const QRect captionBar(window.topLeft(), QSize(window.width(), caption));
            // Only windows higher in the stack can cover this one, so the inner loop starts just
            // above it.
            for (int j = i + 1; j < stack.size(); ++j)
                QVERIFY2(!stack[j]->geometry().intersects(captionBar),
                         qPrintable(stack[i]->windowTitle() + " under " + stack[j]->windowTitle()));
        }
    }

    void frameGoingAwayRunsNoCloseHandling()
    {
        FakeViewer *a = addViewer("a");
        Q_UNUSED(a);
        FakeViewer::journal.clear();
        delete main;
        // Keeps cleanup from deleting the frame a second time.
        main = nullptr;
        QCOMPARE(FakeViewer::journal, QStringList());
    }
};

QTEST_MAIN(TestChildWindows)
#include "tst_child_windows.moc"
