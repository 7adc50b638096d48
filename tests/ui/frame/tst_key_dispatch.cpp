// Where a key goes: the menu first, then the action list, then the focused control; also
// from a modeless dialog of ours; never while a modal box is open.

#include "tests/support/FakeChildren.h"
#include "tests/support/FramePeek.h"

#include "ui/frame/Commands.h"
#include "ui/frame/FileCommands.h"
#include "ui/frame/FindCommands.h"
#include "ui/frame/KeyDispatch.h"
#include "ui/frame/FileList.h"
#include "ui/frame/FindDialog.h"
#include "ui/reports/FilterField.h"
#include "ui/viewer/LogTextView.h"
#include "ui/viewer/MatchingLinesPane.h"

#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QSpinBox>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <QtTest>

// A frame that records which command ran, through the seams a test may use: the command
// table, the Open dialog, the Close item, the search text.
struct RecordingMain : MainWindow {
    QStringList ran;
    RecordingMain()
    {
        files()->setChooser([this](QFileDialog *) -> std::optional<QString> {
            ran << "open";
            return std::nullopt;
        });
        connect(FramePeek::action(*this, "closeAction"), &QAction::triggered, this, [this] { ran << "close"; });
        FramePeek::command(*this, "findCommand")->setExecute([this] {
            ran << (focusedTextView() ? "find" : "find without view");
        });
        FramePeek::command(*this, "findNextCommand")->setExecute([this] {
            ran << (focusedTextView() ? "find next" : "find next without view");
        });
    }
    void setSearchText() { FramePeek::findCommands(*this)->setSearchText(QStringLiteral("needle")); }
};

class TestKeyDispatch : public QObject {
    Q_OBJECT

    RecordingMain *main = nullptr;
    FakeViewer *viewer = nullptr;

    void settle()
    {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }

private slots:
    void init()
    {
        main = new RecordingMain;
        main->show();
        QApplication::setActiveWindow(main);
        QVERIFY(QTest::qWaitForWindowActive(main));
        viewer = new FakeViewer(main, "a");
        main->childWindows()->add(viewer);
        viewer->view->setFocus();
        settle();
    }
    void cleanup()
    {
        delete main;
        main = nullptr;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void menuKeysAreFoundInMenuOrder_data()
    {
        QTest::addColumn<QKeySequence>("key");
        QTest::addColumn<QString>("item");
        QTest::newRow("Ctrl+O") << QKeySequence(Qt::CTRL | Qt::Key_O) << "openAction";
        QTest::newRow("Ctrl+F4") << QKeySequence(Qt::CTRL | Qt::Key_F4) << "closeAction";
        QTest::newRow("Ctrl+C") << QKeySequence(Qt::CTRL | Qt::Key_C) << "copyAction";
        QTest::newRow("Ctrl+A") << QKeySequence(Qt::CTRL | Qt::Key_A) << "selectAllAction";
        QTest::newRow("Ctrl+F") << QKeySequence(Qt::CTRL | Qt::Key_F) << "findAction";
        QTest::newRow("F3") << QKeySequence(Qt::Key_F3) << "findNextAction";
        QTest::newRow("Ctrl+X: no item") << QKeySequence(Qt::CTRL | Qt::Key_X) << "";
        QTest::newRow("Ctrl+Shift+O: modifiers must match") << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O) << "";
    }
    void menuKeysAreFoundInMenuOrder()
    {
        QFETCH(QKeySequence, key);
        QFETCH(QString, item);
        QAction *found = FramePeek::keyDispatch(*main)->findItem(key);
        QCOMPARE(found ? found->objectName() : QString(), item);
    }

    void menuShowsGermanKeyNames_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("text");
        QTest::newRow("open") << "openAction" << "&Open...\tStrg+O";
        QTest::newRow("close") << "closeAction" << "&Close\tStrg+F4";
        QTest::newRow("copy") << "copyAction" << "&Copy\tStrg+C";
        QTest::newRow("find next") << "findNextAction" << "Find &next\tF3";
        QTest::newRow("no key") << "saveAction" << "&Save";
    }
    void menuShowsGermanKeyNames()
    {
        QFETCH(QString, item);
        QFETCH(QString, text);
        QCOMPARE(main->findChild<QAction *>(item)->text(), text);
    }

    // A key is the Qt shortcut of one action, also in the other windows of the program; were it
    // another action's too (a child window's own Close, say), Qt would run neither.
    void keysAreShortcutsOfOneAction_data()
    {
        QTest::addColumn<QKeySequence>("key");
        QTest::addColumn<QString>("action");
        QTest::newRow("menu item") << QKeySequence(Qt::CTRL | Qt::Key_O) << "openAction";
        QTest::newRow("a child window's key too") << QKeySequence(Qt::CTRL | Qt::Key_F4) << "closeAction";
        QTest::newRow("item of a command") << QKeySequence(Qt::Key_F3) << "findNextAction";
        QTest::newRow("command without item") << QKeySequence(Qt::CTRL | Qt::Key_X) << "cutAction";
        QTest::newRow("second key of a command") << QKeySequence(Qt::CTRL | Qt::Key_Equal) << "zoomInEqualAction";
    }
    void keysAreShortcutsOfOneAction()
    {
        QFETCH(QKeySequence, key);
        QFETCH(QString, action);
        QStringList owners;
        for (const QAction *candidate : main->findChildren<QAction *>())
            if (candidate->shortcuts().contains(key)) {
                owners << candidate->objectName();
                QCOMPARE(candidate->shortcutContext(), Qt::ApplicationShortcut);
            }
        QCOMPARE(owners, QStringList{action});
    }

    // One key press in the focused text view, in a given state; what ran, and whether the
    // key still reached the view.
    void keyInTextView_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("selection");
        QTest::addColumn<bool>("document");      // document commands on
        QTest::addColumn<QString>("effect");     // view call or handler that ran, "" for none
        QTest::addColumn<bool>("reachesView");

        const int ctrl = Qt::ControlModifier;
        QTest::newRow("Ctrl+C copies a selection") << int(Qt::Key_C) << ctrl << true << true << "copy" << false;
        QTest::newRow("Ctrl+C without selection is used up") << int(Qt::Key_C) << ctrl << false << true << "" << false;
        QTest::newRow("Ctrl+A selects all") << int(Qt::Key_A) << ctrl << false << true << "selectAll" << false;
        QTest::newRow("Ctrl+X runs cut") << int(Qt::Key_X) << ctrl << true << true << "cut" << false;
        QTest::newRow("Ctrl+X disabled goes to the view") << int(Qt::Key_X) << ctrl << false << true << "" << true;
        QTest::newRow("Del runs delete") << int(Qt::Key_Delete) << 0 << true << true << "delete" << false;
        QTest::newRow("Del disabled goes to the view") << int(Qt::Key_Delete) << 0 << false << true << "" << true;
        QTest::newRow("Ctrl+Z never enabled goes to the view") << int(Qt::Key_Z) << ctrl << true << true << "" << true;
        QTest::newRow("Ctrl+F4 closes") << int(Qt::Key_F4) << ctrl << false << true << "close,window closed" << false;
        QTest::newRow("Ctrl+F4 disabled closes the window") << int(Qt::Key_F4) << ctrl << false << false << "window closed" << false;
        QTest::newRow("Ctrl+O opens") << int(Qt::Key_O) << ctrl << false << false << "open" << false;
        QTest::newRow("Ctrl+F finds") << int(Qt::Key_F) << ctrl << false << true << "find" << false;
        QTest::newRow("F3 before a search is used up") << int(Qt::Key_F3) << 0 << false << true << "" << false;
        QTest::newRow("plain letter goes to the view") << int(Qt::Key_C) << 0 << true << true << "" << true;
        QTest::newRow("arrow goes to the view") << int(Qt::Key_Down) << 0 << true << true << "" << true;
    }
    void keyInTextView()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, selection);
        QFETCH(bool, document);
        QFETCH(QString, effect);
        QFETCH(bool, reachesView);

        FakeTextView *view = viewer->view;
        view->selection = selection;
        if (!document)
            main->resultWindowActivated();
        const QPointer<FakeViewer> watch(viewer);
        QTest::keyClick(view, Qt::Key(key), Qt::KeyboardModifiers(modifiers));

        QStringList calls = main->ran;
        if (watch) {  // a closed window may be gone already
            if (view->copies) calls << "copy";
            if (view->selectAlls) calls << "selectAll";
            if (view->cuts) calls << "cut";
            if (view->deletes) calls << "delete";
            if (view->pastes) calls << "paste";
            if (view->undos) calls << "undo";
        }
        if (!watch || watch->isClosed()) calls << "window closed";
        QCOMPARE(calls.join(','), effect);
        QCOMPARE(watch && view->keysReceived.contains(key), reachesView);
    }

    // Ctrl+F4 is the platform's key for closing a child window, also where File > Close is off.
    void ctrlF4ClosesAResultWindow()
    {
        auto *result = new FakeResult(main, "players");
        const QPointer<FakeResult> watch(result);
        main->childWindows()->add(result);
        result->setFocus();
        settle();
        QTRY_COMPARE(QApplication::focusWidget(), result);
        QCOMPARE(main->childWindows()->active(), result);
        QVERIFY(!FramePeek::action(*main, "closeAction")->isEnabled());
        QTest::keyClick(main->windowHandle(), Qt::Key_F4, Qt::ControlModifier);
        // Closed, and perhaps deleted already by the events the key click let through.
        QVERIFY(!watch || watch->isClosed());
        QVERIFY(!viewer->isClosed());
        QVERIFY(main->ran.isEmpty());
    }

    // Qt builds its key events on the stack: a later press may have the address of an earlier
    // one and must still count as a new press, wherever the focus has gone meanwhile.
    void keysSurviveMinimizingTheFocusedViewer()
    {
        QTest::keyClick(main->windowHandle(), Qt::Key_Down);
        QVERIFY(viewer->view->keysReceived.contains(Qt::Key_Down));
        main->childWindows()->minimize(viewer);
        settle();
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(main->windowHandle(), Qt::Key_O, Qt::ControlModifier);
        QCOMPARE(main->ran, QStringList({"open", "open", "open"}));
    }

    void menuComesBeforeTheActionList()
    {
        // Ctrl+C is Edit > Copy's key and Copy's own. With the Edit menu off the key is
        // still used up by the menu item and never reaches the command.
        viewer->view->selection = true;
        FramePeek::menu(*main, "editMenu")->menuAction()->setEnabled(false);
        QTest::keyClick(viewer->view, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(viewer->view->copies, 0);
        QVERIFY(!viewer->view->keysReceived.contains(Qt::Key_C));
        FramePeek::menu(*main, "editMenu")->menuAction()->setEnabled(true);
        QTest::keyClick(viewer->view, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(viewer->view->copies, 1);
    }

    void findNextEnablesAfterASearchAndKeepsItsState()
    {
        QTest::keyClick(viewer->view, Qt::Key_F3);
        QCOMPARE(main->ran, QStringList());
        main->setSearchText();
        QTest::keyClick(viewer->view, Qt::Key_F3);
        QCOMPARE(main->ran, QStringList({"find next"}));
        // Without a focused text view Find next keeps its state and runs with no target.
        FramePeek::child<FileList>(*main, "fileList")->setFocus();
        QTest::keyClick(FramePeek::child<FileList>(*main, "fileList"), Qt::Key_F3);
        QCOMPARE(main->ran, QStringList({"find next", "find next without view"}));
        QVERIFY(!FramePeek::command(*main, "findCommand")->reevaluate());
    }

    void keysWorkInAModelessDialog()
    {
        // A first search from the viewer turns Find next on; it keeps that state in the dialog.
        main->setSearchText();
        QTest::keyClick(viewer->view, Qt::Key_F3);
        QDialog dialog(main);
        auto *edit = new QLineEdit(&dialog);
        edit->setText("needle");
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_O, Qt::ControlModifier);
        QTest::keyClick(edit, Qt::Key_F3);
        QCOMPARE(main->ran, QStringList({"find next", "open", "find next without view"}));
        // keyDispatch that find no enabled command stay with the dialog's own control.
        QTest::keyClick(edit, Qt::Key_X, Qt::ControlModifier);
        QCOMPARE(edit->text(), QString());
    }

    // An edit field keeps its editing keys, also those the menu or a command has for the text
    // view: each edits the field and no command of the frame runs.
    void editingKeysStayInEditFields_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("from");       // "all" selected, cursor at "start" or "end"
        QTest::addColumn<QString>("text");       // the field's text after the key
        QTest::addColumn<QString>("selected");
        QTest::addColumn<int>("cursor");         // -1: not checked
        QTest::addColumn<QString>("clipboard");  // "9" before each key

        const int ctrl = Qt::ControlModifier;
        for (const char *field : {"find dialog", "result filter", "matching lines", "spin box", "combo box"}) {
            auto row = [field](const char *key) -> QTestData & { return QTest::addRow("%s: %s", field, key); };
            row("Ctrl+A") << field << int(Qt::Key_A) << ctrl << "end" << "12345" << "12345" << -1 << "9";
            row("Ctrl+C") << field << int(Qt::Key_C) << ctrl << "all" << "12345" << "12345" << -1 << "12345";
            row("Ctrl+X") << field << int(Qt::Key_X) << ctrl << "all" << "" << "" << 0 << "12345";
            row("Ctrl+V") << field << int(Qt::Key_V) << ctrl << "end" << "123459" << "" << 6 << "9";
            row("Del") << field << int(Qt::Key_Delete) << 0 << "start" << "2345" << "" << 0 << "9";
            row("Home") << field << int(Qt::Key_Home) << 0 << "end" << "12345" << "" << 0 << "9";
            row("End") << field << int(Qt::Key_End) << 0 << "start" << "12345" << "" << 5 << "9";
        }
    }
    void editingKeysStayInEditFields()
    {
        QFETCH(QString, field);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, from);
        QFETCH(QString, text);
        QFETCH(QString, selected);
        QFETCH(int, cursor);
        QFETCH(QString, clipboard);

        // Whatever command runs is recorded, and does nothing else.
        for (StandardCommand *command : main->commands())
            command->setExecute([this, command] { main->ran << command->objectName(); });
        for (QAction *action : main->menuBar()->findChildren<QAction *>())
            connect(action, &QAction::triggered, main, [this, action] { main->ran << action->objectName(); });

        // The fields as the program has them: the find dialog's, a result window's filter, the
        // Matching Lines pane's, and the other kinds of field a modeless dialog may hold.
        QWidget *focus = nullptr;
        QLineEdit *edit = nullptr;
        QDialog dialog(main);
        FindDialog find(main);
        find.setAttribute(Qt::WA_DeleteOnClose, false);
        if (field == "find dialog") {
            focus = edit = find.textEdit();
        } else if (field == "result filter") {
            auto *result = new FakeResult(main, "players");
            focus = edit = new FilterField(result);
            main->childWindows()->add(result);
        } else if (field == "matching lines") {
            auto *pane = new MatchingLinesPane(new LogTextView(viewer), viewer);
            viewer->layout()->addWidget(pane);
            pane->show();
            focus = edit = pane->patternField();
        } else if (field == "spin box") {
            auto *spin = new QSpinBox(&dialog);
            spin->setRange(0, 999999);
            focus = spin;
            edit = spin->findChild<QLineEdit *>();
        } else {
            auto *combo = new QComboBox(&dialog);
            combo->setEditable(true);
            focus = combo;
            edit = combo->lineEdit();
        }
        QVERIFY(edit);
        QWidget *window = focus->window();
        window->show();
        QApplication::setActiveWindow(window);
        QVERIFY(QTest::qWaitForWindowActive(window));
        focus->setFocus();
        settle();
        QTRY_VERIFY(focus->hasFocus());
        edit->setText("12345");
        if (from == "all")
            edit->selectAll();
        else
            edit->setCursorPosition(from == "start" ? 0 : 5);
        QGuiApplication::clipboard()->setText("9");

        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(edit->text(), text);
        QCOMPARE(edit->selectedText(), selected);
        if (cursor >= 0)
            QCOMPARE(edit->cursorPosition(), cursor);
        QCOMPARE(QGuiApplication::clipboard()->text(), clipboard);
        QCOMPARE(main->ran, QStringList());
        // Keys that are no editing keys are still the frame's there.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_O, Qt::ControlModifier);
        QVERIFY(main->ran.contains("openCommand"));
    }

    void nothingWhileAModalBoxIsOpen()
    {
        bool checked = false;
        QDialog modal(main);
        modal.setModal(true);
        QTimer::singleShot(0, &modal, [&] {
            QTest::keyClick(&modal, Qt::Key_O, Qt::ControlModifier);
            QTest::keyClick(viewer->view, Qt::Key_A, Qt::ControlModifier);
            checked = true;
            modal.reject();
        });
        modal.exec();
        QVERIFY(checked);
        QCOMPARE(main->ran, QStringList());
        QCOMPARE(viewer->view->selectAlls, 0);
    }
};

QTEST_MAIN(TestKeyDispatch)
#include "tst_key_dispatch.moc"
