// The document commands' rules 1-4 and the Copy button's binding, driven by fake windows.

#include "tests/support/FakeChildren.h"
#include "tests/support/FramePeek.h"

#include "ui/reports/ResultGrid.h"
#include "ui/frame/Commands.h"
#include "ui/frame/FileList.h"

#include <QMdiSubWindow>
#include <QMenu>
#include <QToolButton>
#include <QtTest>

// A result window with a real grid of one row, whose selected cells turn Copy on.
class GridResult : public FakeResult {
public:
    // Builds the table completely before handing it over by move; rows is not to be used
    // afterwards. The cell texts are string literals, so the views to them stay valid.
    explicit GridResult(MainWindow *main) : FakeResult(main, QStringLiteral("grid"))
    {
        grid = new ResultGrid(this);
        zarv::ResultTable rows(3);
        const std::string_view cells[] = {"Al", "@ 1", "yes"};
        rows.appendRow(cells, 3);
        grid->setRows(std::move(rows));
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(grid);
        // Passes the focus on to the grid, so that setFocus on this form, as the tests call it,
        // puts the focus where the selected cells are.
        setFocusProxy(grid);
    }
    ResultGrid *grid;
};

// Opens, focuses and closes fake windows in a real frame and compares the enabled state of its
// actions. The fakes hold plain flags for selection and text, and a changed flag reaches the
// actions only when idle runs the frame's update. Tests therefore change something, call idle and
// then look. Where a check comes before idle, it is there to catch the state that the event itself
// leaves behind.
class TestCommandState : public QObject {
    Q_OBJECT

    MainWindow *main = nullptr;

    // Returns with the view focused and the commands up to date. Copy and Select All depend on the
    // focused view, so adding the window alone would not be enough here.
    FakeViewer *addViewer(const QString &name)
    {
        auto *viewer = new FakeViewer(main, name);
        main->childWindows()->add(viewer);
        viewer->view->setFocus();
        idle();
        return viewer;
    }
    FakeResult *addResult(const QString &name)
    {
        auto *result = new FakeResult(main, name);
        main->childWindows()->add(result);
        result->setFocus();
        idle();
        return result;
    }
    void idle()
    {
        QCoreApplication::sendPostedEvents();
        // Removes closed windows before the update below, so that it works with the children that
        // are really left.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        // Called by hand, and last, so that the commands are evaluated at a known moment, after
        // focus and activation have settled.
        main->idleUpdate();
    }
    // Checks the frame's own flag and every action that should mirror it. A failed check here
    // returns from this helper only: the test is marked as failed, but its remaining lines still
    // run.
    void verifyDocumentState(bool enabled)
    {
        QCOMPARE(FramePeek::documentCommandsEnabled(*main), enabled);
        for (QAction *control : FramePeek::documentActions(*main))
            QVERIFY2(control->isEnabled() == enabled, qPrintable(control->objectName()));
    }

private slots:
    void init()
    {
        main = new MainWindow;
        main->show();
        QApplication::setActiveWindow(main);
        QVERIFY(QTest::qWaitForWindowActive(main));
    }
    void cleanup()
    {
        delete main;
        main = nullptr;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The count is made of the eight actions below, one of which belongs to the Copy button, and
    // three tool buttons that run actions from the same list: 8 + 3 = 11.
    void elevenControlsShareTheState()
    {
        QStringList names;
        for (QAction *control : FramePeek::documentActions(*main))
            names << control->objectName();
        QCOMPARE(names, QStringList({"saveAction", "saveAsAction", "saveAllAction", "closeAction", "closeAllAction",
                                     "extractPlayersAction", "extractCheatersAction", "copyButtonAction"}));
        // Four tool buttons; three run their menu item's action, so share its state by being it.
        QCOMPARE(FramePeek::button(*main, FramePeek::action(*main, "saveAction"))->objectName(),
                 QStringLiteral("saveButton"));
        QCOMPARE(FramePeek::button(*main, FramePeek::action(*main, "extractPlayersAction"))->objectName(),
                 QStringLiteral("extractPlayersButton"));
        QCOMPARE(FramePeek::button(*main, FramePeek::action(*main, "extractCheatersAction"))->objectName(),
                 QStringLiteral("extractCheatersButton"));
        QCOMPARE(FramePeek::button(*main, FramePeek::action(*main, "copyButtonAction"))->objectName(),
                 QStringLiteral("copyButton"));
        // The plain Copy action has no button; the Copy button has an action of its own, because
        // its state can differ from Copy's.
        QVERIFY(!FramePeek::button(*main, FramePeek::action(*main, "copyAction")));
    }

    void documentCommandsOffAtStart()
    {
        // Checked before and after the first idle, since the update must not turn the commands on
        // while no window is open.
        verifyDocumentState(false);
        idle();
        verifyDocumentState(false);
    }

    void viewerActivationEnablesDocumentCommands()
    {
        addViewer("a");
        verifyDocumentState(true);
        // Save As shows the document state although its command is always enabled.
        QVERIFY(FramePeek::command(*main, "saveAsCommand")->isEnabled());
    }

    void resultActivationDisablesDocumentCommandsUntilAViewerComesBack()
    {
        FakeViewer *a = addViewer("a");
        addResult("players");
        // The viewer is still open here, so the state depends on which child is active and not on
        // whether a viewer exists.
        verifyDocumentState(false);
        QTest::mouseClick(a->view, Qt::LeftButton);
        idle();
        verifyDocumentState(true);
    }

    void focusBackFromTheFileListEnablesDocumentCommands()
    {
        FakeViewer *a = addViewer("a");
        const int before = a->activations;
        FramePeek::child<FileList>(*main, "fileList")->setFocus();
        idle();
        // Going to the file list activates nothing; the return to the view is a fresh activation
        // of the same child, and that is what the document commands react to.
        QCOMPARE(a->activations, before);
        a->view->setFocus();
        idle();
        QCOMPARE(a->activations, before + 1);
        verifyDocumentState(true);
    }

    // Closing a window that is not active (the tab menu) leaves the state to the one that is.
    void closingAnInactiveWindowFollowsTheActiveOne_data()
    {
        QTest::addColumn<QString>("kinds");     // created in this order; the last is active
        QTest::addColumn<bool>("expected");     // after closing the first one
        // In each string v makes a viewer and r a result window. The first one is closed, so the
        // expected value depends on the last letter alone.
        QTest::newRow("viewer active") << "vv" << true;
        QTest::newRow("result active") << "vr" << false;
        QTest::newRow("viewer active, result closed") << "rv" << true;
    }
    void closingAnInactiveWindowFollowsTheActiveOne()
    {
        QFETCH(QString, kinds);
        QFETCH(bool, expected);
        QList<MdiChild *> forms;
        for (int i = 0; i < kinds.size(); ++i) {
            const QString name = QString(kinds[i]) + QString::number(i);
            // The cast gives both branches of the conditional the common type MdiChild pointer;
            // the two fake classes have no conversion to each other.
            forms.append(kinds[i] == u'v' ? static_cast<MdiChild *>(addViewer(name)) : addResult(name));
        }
        MdiChild *active = forms.last();
        main->childWindows()->close(forms.first());
        // Looked at before idle on purpose: the close has already switched the commands off, and
        // only the update that follows brings them back for an active viewer.
        verifyDocumentState(false);  // every close turns them off first
        idle();
        QCOMPARE(main->childWindows()->active(), active);
        verifyDocumentState(expected);
    }

    void closingTheActiveChildFollowsItsSuccessor_data()
    {
        QTest::addColumn<QString>("kinds");     // created in this order; the last is active
        QTest::addColumn<bool>("expected");     // after closing the active one
        // The test reverses each string before creating the windows, so the first letter is the
        // active window that gets closed and the second is its successor. For "vr" the result
        // window is created first and the viewer last; closing the viewer leaves the result
        // window, so the commands go off.
        QTest::newRow("viewer behind") << "vv" << true;
        QTest::newRow("result behind") << "vr" << false;
        QTest::newRow("result active, viewer behind") << "rv" << true;
        QTest::newRow("nothing behind") << "v" << false;
        QTest::newRow("result alone") << "r" << false;
    }
    void closingTheActiveChildFollowsItsSuccessor()
    {
        QFETCH(QString, kinds);
        QFETCH(bool, expected);
        // The string names the windows from the back: the last one created is active.
        std::reverse(kinds.begin(), kinds.end());
        for (int i = 0; i < kinds.size(); ++i) {
            const QString name = QString::number(i);
            if (kinds[i] == u'v')
                addViewer(name);
            else
                addResult(name);
        }
        // Asks for the active child instead of keeping a pointer from the loop, so the same code
        // serves rows with one window and with two.
        MdiChild *active = main->childWindows()->active();
        main->childWindows()->close(active);
        idle();
        verifyDocumentState(expected);
    }

    void closingEveryChildLeavesDocumentCommandsOff()
    {
        for (const char *name : {"a", "b", "c"})
            addViewer(name);
        addResult("r");
        addViewer("d");
        verifyDocumentState(true);
        ChildWindows *children = main->childWindows();
        const int n = children->count();
        // As closed windows stay listed until idle, the indexes do not shift while the loop runs.
        // The count is read once beforehand.
        for (int i = 0; i < n; ++i)
            children->close(children->child(i));
        idle();
        QCOMPARE(children->count(), 0);
        verifyDocumentState(false);
    }

    void windowCommandsFollowTheChildCount()
    {
        const QList<StandardCommand *> window = {FramePeek::command(*main, "cascadeCommand"),
                                                 FramePeek::command(*main, "tileHorizontallyCommand"),
                                                 FramePeek::command(*main, "tileVerticallyCommand"),
                                                 FramePeek::command(*main, "minimizeAllCommand"),
                                                 FramePeek::command(*main, "arrangeCommand")};
        // With no child window open, each of the five commands must evaluate to off.
        for (StandardCommand *c : window)
            QVERIFY(!c->reevaluate());
        FakeViewer *a = addViewer("a");
        // Sending the signal by hand stands for opening the menu, without a popup that would have
        // to be closed again.
        emit FramePeek::menu(*main, "windowMenu")->aboutToShow();
        for (QAction *item : FramePeek::menu(*main, "windowMenu")->actions())
            QVERIFY2(item->isEnabled(), qPrintable(item->objectName()));
        // This was the only child, so all items must now be off, the reverse of the check above.
        main->childWindows()->close(a);
        idle();
        emit FramePeek::menu(*main, "windowMenu")->aboutToShow();
        for (QAction *item : FramePeek::menu(*main, "windowMenu")->actions())
            QVERIFY2(!item->isEnabled(), qPrintable(item->objectName()));
    }

    // The Copy button is a document control and bound to Copy.
    void copyButton()
    {
        FakeViewer *a = addViewer("a");
        FakeTextView *view = a->view;
        // Right after activation the button is on even with nothing selected; a click does nothing.
        QVERIFY(FramePeek::action(*main, "copyButtonAction")->isEnabled());
        // Activating the viewer switched the button on directly. Copy was off and stayed off, so
        // it had no change to pass on to the button.
        QVERIFY(!FramePeek::action(*main, "copyAction")->isEnabled());
        // The button is enabled but Copy is not, so the trigger must not reach the view.
        FramePeek::action(*main, "copyButtonAction")->trigger();
        QCOMPARE(view->copies, 0);

        // Selecting turns Copy on; the button stays on and now copies.
        view->selection = true;
        // The flag alone changes nothing; Copy notices the selection in this update.
        idle();
        QVERIFY(FramePeek::action(*main, "copyAction")->isEnabled());
        QVERIFY(FramePeek::action(*main, "copyButtonAction")->isEnabled());
        FramePeek::action(*main, "copyButtonAction")->trigger();
        QCOMPARE(view->copies, 1);

        // Deselecting turns both off; from then on the button shows Copy's state.
        view->selection = false;
        // Copy now goes from on to off, and a bound control follows a change. That ends the
        // difference that the activation had left between the two.
        idle();
        QVERIFY(!FramePeek::action(*main, "copyAction")->isEnabled());
        QVERIFY(!FramePeek::action(*main, "copyButtonAction")->isEnabled());
        view->selection = true;
        idle();
        QVERIFY(FramePeek::action(*main, "copyButtonAction")->isEnabled());
        QVERIFY(FramePeek::action(*main, "copyAction")->isEnabled());
    }

    void copyButtonFollowsTheActiveViewerAfterAClose()
    {
        FakeViewer *a = addViewer("a");
        FakeViewer *b = addViewer("b");
        b->view->selection = true;
        idle();
        QVERIFY(FramePeek::action(*main, "copyButtonAction")->isEnabled());
        // Closing any child switches off the document controls, the Copy button among them,
        // although the window with the selection stays active. The update afterwards has to bring
        // the button back.
        main->childWindows()->close(a);
        idle();
        QVERIFY(FramePeek::action(*main, "copyButtonAction")->isEnabled());
        QVERIFY(FramePeek::action(*main, "copyAction")->isEnabled());
        // Goes through Copy itself and shows that it acts on the view of b, the one still active.
        FramePeek::action(*main, "copyAction")->trigger();
        QCOMPARE(b->view->copies, 1);
    }

    void copyButtonOffWhenAResultWindowIsActivated()
    {
        FakeViewer *a = addViewer("a");
        a->view->selection = true;
        idle();
        addResult("r");
        // The selection in the viewer still exists, but it no longer counts once a result window
        // is active.
        QVERIFY(!FramePeek::action(*main, "copyButtonAction")->isEnabled());
        // No text view has the focus: Copy turns off, the button (already off) stays off.
        QVERIFY(!FramePeek::action(*main, "copyAction")->isEnabled());
        // Nothing was selected anew: the return of the focus is enough for both to come back, as
        // the viewer kept its selection.
        a->view->setFocus();
        idle();
        QVERIFY(FramePeek::action(*main, "copyButtonAction")->isEnabled());
        QVERIFY(FramePeek::action(*main, "copyAction")->isEnabled());
    }

    // A click back into a viewer enables the Copy button as every viewer activation does,
    // whatever the result window's grid had selected; from a viewer, today's rule stays.
    void copyButtonAfterSwitchingToAViewer_data()
    {
        QTest::addColumn<QString>("before");  // the child active before the viewer
        QTest::addColumn<bool>("button");
        // The two viewer rows differ through the binding. With a selection in the first viewer
        // Copy was on, and it goes off on the switch to a viewer without one; that change takes
        // the button with it. Without a selection Copy is off before and after, nothing is passed
        // on, and the button stays on from the activation.
        QTest::newRow("result window, cells selected") << "grid selected" << true;
        QTest::newRow("result window, nothing selected") << "grid" << true;
        QTest::newRow("result window closed, cells selected") << "grid selected, closed" << true;
        QTest::newRow("viewer with a selection") << "viewer selected" << false;
        QTest::newRow("viewer without a selection") << "viewer" << true;
    }
    void copyButtonAfterSwitchingToAViewer()
    {
        QFETCH(QString, before);
        QFETCH(bool, button);
        // This viewer never gets a selection, so Copy must end up off in every row, and only the
        // button differs.
        FakeViewer *a = addViewer("a");
        if (before.startsWith("grid")) {
            auto *result = new GridResult(main);
            main->childWindows()->add(result);
            result->setFocus();
            // The grid has selected cells unless they are cleared here; the check of Copy below
            // confirms both starting points.
            if (!before.contains("selected"))
                result->grid->clearSelection();
            idle();
            QCOMPARE(FramePeek::action(*main, "copyAction")->isEnabled(), before.contains("selected"));
            if (before.contains("closed")) {
                // After this close the viewer is already active, so the click below goes into the
                // active window and must leave the button on all the same.
                main->childWindows()->close(result);
                idle();
                QCOMPARE(main->childWindows()->active(), a);
            }
        } else {
            FakeViewer *b = addViewer("b");
            b->view->selection = before.contains("selected");
            idle();
        }
        // A real click is used, because the switch has to come from the mouse press reaching the
        // view and not from a call to ChildWindows.
        QTest::mouseClick(a->view, Qt::LeftButton);
        idle();
        QVERIFY(FramePeek::documentCommandsEnabled(*main));
        QVERIFY(FramePeek::action(*main, "saveAction")->isEnabled());
        QVERIFY(!FramePeek::action(*main, "copyAction")->isEnabled());
        QCOMPARE(FramePeek::action(*main, "copyButtonAction")->isEnabled(), button);
    }

    void selectAllButtonFollowsSelectAll()
    {
        QVERIFY(!FramePeek::action(*main, "selectAllAction")->isEnabled());
        FakeViewer *a = addViewer("a");
        QVERIFY(FramePeek::button(*main, FramePeek::action(*main, "selectAllAction"))->isEnabled());
        // Clicking the button instead of triggering the action also covers the link between the
        // two.
        QTest::mouseClick(FramePeek::button(*main, FramePeek::action(*main, "selectAllAction")), Qt::LeftButton);
        QCOMPARE(a->view->selectAlls, 1);
        // Stands for a view without any text; Select All has to notice at the next update.
        a->view->text = false;
        idle();
        QVERIFY(!FramePeek::action(*main, "selectAllAction")->isEnabled());
        QVERIFY(!FramePeek::action(*main, "selectAllAction")->isEnabled());
    }

    void bindingRule_data()
    {
        QTest::addColumn<bool>("commandBefore");
        QTest::addColumn<bool>("controlBefore");
        QTest::addColumn<bool>("commandAfter");
        QTest::addColumn<bool>("controlAfter");
        // In each row the control takes the command's new state only if the command really
        // changes. In "no change passes nothing (on)" the command is on and is set on again, so
        // the control that was switched off directly stays off. In "set on directly, command goes
        // on" the change from off to on is passed, and it finds the control already on.
        QTest::newRow("follows from off") << false << false << true << true;
        QTest::newRow("follows from on") << true << true << false << false;
        QTest::newRow("set on directly, command goes on") << false << true << true << true;
        QTest::newRow("set off directly, command goes off") << true << false << false << false;
        QTest::newRow("no change passes nothing (on)") << true << false << true << false;
        QTest::newRow("no change passes nothing (off)") << false << true << false << true;
    }
    void bindingRule()
    {
        QFETCH(bool, commandBefore);
        QFETCH(bool, controlBefore);
        QFETCH(bool, commandAfter);
        QFETCH(bool, controlAfter);
        StandardCommand command("Test", QKeySequence(), commandBefore, nullptr);
        QAction control(nullptr);
        command.bind(&control);
        // Set after bind, so that the control starts from the state in the row whatever binding
        // does to it.
        control.setEnabled(controlBefore);
        // The one step under test: everything before it only prepares the starting states.
        command.setEnabled(commandAfter);
        QCOMPARE(control.isEnabled(), controlAfter);
    }
};

QTEST_MAIN(TestCommandState)
#include "tst_command_state.moc"
