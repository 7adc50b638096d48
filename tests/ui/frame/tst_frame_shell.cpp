// The application error box, the About box, the frame's start-up layout, its status line and
// the hints of menu items, and the zoom and font of the text views.

#include "tests/support/OpenNow.h"
#include "tests/support/FramePeek.h"
#include "ui/frame/Application.h"
#include "ui/frame/ChildWindows.h"
#include "ui/frame/FileCommands.h"
#include "ui/frame/FileList.h"
#include "ui/frame/FrameLayout.h"
#include "ui/frame/AboutDialog.h"
#include "ui/frame/MainWindow.h"
#include "ui/frame/OuterSize.h"
#include "ui/frame/FileTabStrip.h"
#include "ui/common/ElidedStatusBar.h"
#include "ui/common/ErrorBox.h"
#include "ui/common/ViewerStyle.h"
#include "ui/frame/Commands.h"
#include "ui/viewer/LogTextView.h"
#include "ui/viewer/LogViewer.h"
#include "text/Errors.h"
#include "ui/frame/FolderTree.h"
#include "ui/frame/RecentLogs.h"
#include "ui/frame/WindowMenu.h"
#include "ui/reports/ReportWindow.h"
#include "analysis/ReportKind.h"

#include <QContextMenuEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QStandardPaths>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QMdiArea>
#include <QPushButton>
#include <QStatusBar>
#include <QTabBar>
#include <QToolBar>
#include <QTimer>
#include <QFileDialog>
#include <QFontDialog>
#include <QFontInfo>
#include <QToolButton>
#include <QtTest>

#include <stdexcept>
#include <utility>

namespace {
// A control whose click handler fails, as a command would.
class FailingButton : public QPushButton {
public:
    // Rises once per QTest::mouseClick, since the press handler is the one that is overridden and
    // the release does not count.
    int clicks = 0;
    void mousePressEvent(QMouseEvent *) override
    {
        // Counted before the throw, so the number shows that a press arrived even though the
        // handler never returns normally.
        ++clicks;
        throw zarv::FileOpenError("/tmp/missing.log");
    }
};
// A frame whose Open dialog fails when told to, as a command of ours would.
struct FailingOpenMain : MainWindow {
    // Counts each call of the chooser, the failing one included.
    int opens = 0;
    // Arms a single failure; the chooser clears it again as it throws.
    bool fail = false;
    FailingOpenMain()
    {
        // The chooser stands in for the file dialog, so no dialog opens and Ctrl+O ends at once.
        // An empty optional means that no file was picked.
        files()->setChooser([this](QFileDialog *) -> std::optional<QString> {
            ++opens;
            // Reads and clears the flag in one step, before the throw. With fail set, the first
            // call throws and the second returns no file, which lets a test check that the next
            // command works.
            if (std::exchange(fail, false))
                throw zarv::FileOpenError("/tmp/first.log");
            return std::nullopt;
        });
    }
};
} // namespace

// Drives a real MainWindow and its parts through mouse, keys and actions and compares what they
// show. Errors do not open a box here: init() puts a recorder in its place that fills the list
// "shown", and cleanup() takes it out again. The zoom and font of the text views are static and
// the settings outlive a frame, so a test that changes them would reach the next one without
// cleanup().
class TestFrameShell : public QObject {
    Q_OBJECT

    QStringList shown;

private slots:
    // Qt Test calls this before each test function and, for a function with data, before each of
    // its rows, so the list of boxes starts empty for every row.
    void init()
    {
        shown.clear();
        // Records caption and text as "caption|text" instead of showing them. A real modal box
        // would wait for a user and stop the run.
        ErrorBox::setShow([this](const QString &caption, const QString &text) {
            shown << caption + "|" + text;
        });
    }
    // Runs after each row, also when a failed check has left the test function early, so state
    // shared between rows is put back here and not at the end of the tests.
    void cleanup()
    {
        ErrorBox::setShow({});
        QSettings().clear();
        LogTextView::restoreLook();
    }

    // The rows describe one rule: a full stop is added when the last character's code is above
    // that of "." (0x2E). "5" is 0x35 and "/" is 0x2F, so both get one; "," (0x2C), "-" (0x2D) and
    // a blank (0x20) do not, and neither does the stop itself.
    void fullStopRule_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("text");
        QTest::newRow("letter gets a stop") << "Stream-Lesefehler" << "Stream-Lesefehler.";
        QTest::newRow("stop stays single") << "Done." << "Done.";
        QTest::newRow("digit is above the stop") << "Objekt mit Index -1 konnte nicht gelesen werden"
                                                 << "Objekt mit Index -1 konnte nicht gelesen werden.";
        QTest::newRow("number at the end") << "Index 5" << "Index 5.";
        QTest::newRow("comma is below the stop") << "a," << "a,";
        QTest::newRow("dash is below the stop") << "a-" << "a-";
        QTest::newRow("slash is above") << "/tmp/" << "/tmp/.";
        QTest::newRow("blank stays") << "a " << "a ";
        // The last character is U+00DF, far above 0x2E, so the comparison has to work on
        // characters beyond ASCII too.
        QTest::newRow("umlaut is above") << QString::fromUtf8("Gr\u00f6\u00df") << QString::fromUtf8("Gr\u00f6\u00df.");
        // There is no last character to compare, so nothing may be added.
        QTest::newRow("empty stays empty") << "" << "";
    }
    void fullStopRule()
    {
        QFETCH(QString, message);
        QFETCH(QString, text);
        // toStdString() gives UTF-8, and what() hands those bytes on. The umlaut row therefore
        // also checks that ErrorBox::text() decodes them as UTF-8.
        const std::runtime_error error(message.toStdString());
        QCOMPARE(ErrorBox::text(error), text);
    }

    void outOfMemoryUsesThePlatformText()
    {
        // The wording of bad_alloc's own what() depends on the standard library, so a fixed
        // sentence is expected in its place.
        QCOMPARE(ErrorBox::text(std::bad_alloc()), QStringLiteral("Zu wenig Arbeitsspeicher."));
    }

    // FailingButton catches nothing itself, so its exception leaves the event handler. The test
    // then checks the recorded box, the event loop and a second click in turn.
    void anEscapedExceptionShowsTheBoxAndTheProgramGoesOn()
    {
        FailingButton button;
        button.show();
        QVERIFY(QTest::qWaitForWindowExposed(&button));
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(shown, QStringList({QString::fromUtf8(
            "ZARV Logfile Viewer|Datei /tmp/missing.log kann nicht ge\u00f6ffnet werden.")}));
        // The event loop still runs and the control still gets events.
        bool ran = false;
        // A zero timer fires when the event loop next runs; QTRY_VERIFY keeps the loop turning
        // until it has.
        QTimer::singleShot(0, [&] { ran = true; });
        QTRY_VERIFY(ran);
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(button.clicks, 2);
        // One box for each failure: the second click adds a second entry, and the first is not
        // repeated.
        QCOMPARE(shown.size(), 2);
    }

    // The same dialog object is run three times with exec(): once for the keys, once to move it
    // and once to see where it reappears.
    void aboutDialog()
    {
        MainWindow main;
        AboutDialog info(&main);
        QCOMPARE(info.logo()->pixmap().size(), QSize(284, 143));
        QVERIFY(info.okButton()->isDefault());

        // Escape leaves it open, Enter closes it with OK.
        int result = -1;
        // exec() does not return until the dialog closes, so the keys are queued beforehand and
        // sent from within its own event loop.
        QTimer::singleShot(0, &info, [&] {
            QTest::keyClick(&info, Qt::Key_Escape);
            QVERIFY(info.isVisible());
            QVERIFY(QApplication::activeModalWidget() == &info);
            QTest::keyClick(&info, Qt::Key_Return);
        });
        // The starting value -1 is neither Rejected (0) nor Accepted (1), so the comparison below
        // cannot pass by accident.
        result = info.exec();
        QCOMPARE(result, int(QDialog::Accepted));

        // It comes back where it was last closed.
        QPoint moved;
        // The new position is read back after the move rather than calculated, so the next run is
        // compared with where the dialog really was when it closed.
        QTimer::singleShot(0, &info, [&] {
            info.move(info.pos() + QPoint(40, 30));
            moved = info.pos();
            info.accept();
        });
        info.exec();
        // Runs inside the third exec(), after the dialog has been hidden and shown again, so the
        // position must have survived both.
        QTimer::singleShot(0, &info, [&] {
            QCOMPARE(info.pos(), moved);
            info.accept();
        });
        info.exec();
    }

    // An error raised where Qt called the program shows the box and returns to Qt normally:
    // nothing reaches the application's last net, and the next command works.
    void errorsEndInTheBoxNotInQt_data()
    {
        // The value picks the branch of the test that raises the error; the checks after the
        // branches are common to all rows.
        QTest::addColumn<QString>("where");
        QTest::newRow("menu command") << "menu";
        QTest::newRow("tab menu") << "tab menu";
        QTest::newRow("key") << "key";
        QTest::newRow("file list double-click") << "file list";
    }
    // Each branch provokes one error by a different route and leaves in "expected" a piece of text
    // that the box must contain. Then one box, its caption, the count of the last net and a
    // working Ctrl+O are checked for all routes alike.
    void errorsEndInTheBoxNotInQt()
    {
        QFETCH(QString, where);
        QTemporaryDir dir;
        QFile log(dir.filePath("server.log"));
        // "a\r\n" and "b\r\n" are 3 bytes each, so a complete write returns 6.
        QVERIFY(log.open(QIODevice::WriteOnly) && log.write("a\r\nb\r\n") == 6);
        log.close();

        FailingOpenMain main;
        main.show();
        // Shortcuts are matched against the active window, so the frame must be active before
        // Ctrl+O is sent to it.
        QApplication::setActiveWindow(&main);
        QVERIFY(QTest::qWaitForWindowActive(&main));
        // The count runs on through the whole program, so it is compared with its value at this
        // point and not with zero.
        const int lastNet = ZarvApplication::lastNetCatches();
        QString expected;

        if (where == "menu") {
            openNow(main.files(), log.fileName());
            // Triggering a disabled action does nothing, so without this wait the save below might
            // raise no error at all.
            QTRY_VERIFY(FramePeek::action(main, "saveAction")->isEnabled());
            auto *viewer = qobject_cast<LogViewer *>(main.childWindows()->active());
            // The folder "missing" was never made in the temporary directory, so writing to this
            // path has to fail.
            viewer->setFilePath(dir.filePath("missing/server.log"));
            expected = dir.filePath("missing/server.log");
            // popup() returns at once, unlike exec(), so the command can be triggered while the
            // menu is still open, as it is when a user picks it.
            FramePeek::menu(main, "fileMenu")->popup(main.mapToGlobal(QPoint(0, 0)));
            FramePeek::action(main, "saveAction")->trigger();
            FramePeek::menu(main, "fileMenu")->hide();
        } else if (where == "tab menu") {
            FileTabStrip *tabs = main.fileTabs();
            // Three pixels from the right edge and halfway down. This branch opens no file, so no
            // tab lies under the point and the close command gets index -1, the number in the
            // expected message.
            const QPoint beside(tabs->width() - 3, tabs->height() / 2);
            QContextMenuEvent event(QContextMenuEvent::Mouse, beside, tabs->mapToGlobal(beside));
            // sendEvent() delivers the event before it returns, so the tab menu has already dealt
            // with the position when the close action is triggered.
            QApplication::sendEvent(tabs, &event);
            tabs->tabMenu()->hide();
            tabs->closeAction()->trigger();
            expected = "Objekt mit Index -1 konnte nicht gelesen werden.";
        } else if (where == "key") {
            main.fail = true;
            // The key goes to the native window, not to a widget, so that it passes through Qt's
            // shortcut handling and reaches the chooser that is armed to fail.
            QTest::keyClick(main.windowHandle(), Qt::Key_O, Qt::ControlModifier);
            expected = "/tmp/first.log";
        } else {
            auto *list = qobject_cast<FileList *>(FramePeek::child<FileList>(main, "fileList"));
            list->changeDirectory(dir.path());
            // Makes sure that row 0, clicked below, is the file about to be removed.
            QCOMPARE(list->items(), QStringList{"server.log"});
            // Removed after the list was read: the row is still there but its file is gone, so
            // opening it fails.
            QVERIFY(QFile::remove(log.fileName()));
            const QPoint row = list->visualRect(list->model()->index(0, 0)).center();
            // visualRect() is in viewport coordinates, so the clicks go to the viewport and not to
            // the list itself.
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row);
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, row);
            expected = log.fileName();
        }
        // The box may come from a later turn of the event loop, so the check waits for it.
        QTRY_COMPARE(shown.size(), 1);
        // The message puts a sentence around the path, so the text is searched and not compared
        // whole.
        QVERIFY2(shown.first().contains(expected), qPrintable(shown.first()));
        QVERIFY(shown.first().startsWith("ZARV Logfile Viewer|"));
        // An unchanged count means the error was caught on its own route, before the last net had
        // to step in.
        QCOMPARE(ZarvApplication::lastNetCatches(), lastNet);

        // The program goes on.
        const int opens = main.opens;
        // In the "key" row the failure has been used up: opens goes from 1 to 2, the chooser
        // returns no file and no second box appears.
        QTest::keyClick(main.windowHandle(), Qt::Key_O, Qt::ControlModifier);
        QCOMPARE(main.opens, opens + 1);
        QCOMPARE(shown.size(), 1);
    }

    // Qt sizes a message box by its text; a short text must not cut the caption.
    void messageBoxIsWideEnoughForItsCaption()
    {
        QMessageBox box(QMessageBox::Critical, ErrorBox::title(), QStringLiteral("Stream-Lesefehler."),
                        QMessageBox::Ok);
        // Called before show(), so the box already has its width when it first appears.
        ErrorBox::fitCaption(box);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        // The window manager draws the title bar, so its font cannot be asked for here. The box's
        // own font in bold serves as a wide estimate, with 100 pixels to spare beside the text.
        QFont caption = box.font();
        caption.setBold(true);
        QVERIFY(box.width() >= QFontMetrics(caption).horizontalAdvance(box.windowTitle()) + 100);
    }

    // The sizes are read after the window is exposed, because layouts get their final geometry
    // when the frame is shown.
    void startLayout()
    {
        MainWindow main;
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        QCOMPARE(main.windowTitle(), QStringLiteral("ZARV Logfile Viewer"));
        QCOMPARE(FramePeek::child<QStatusBar>(main, "statusLine")->height(), 19);
        QCOMPARE(main.fileTabs()->height(), 20);
        QCOMPARE(main.folderTree()->width(), 185);
        // The middle area takes the room the fixed parts leave, so it has a lower bound where the
        // others have an exact size.
        QVERIFY(FramePeek::child<QMdiArea>(main, "mdiArea")->width() > 400);
        QVERIFY(FramePeek::child<QMdiArea>(main, "mdiArea")->height() > 200);
        QCOMPARE(main.childWindows()->count(), 0);
    }

    // The first size is the outer one: the inner size follows decorations told after mapping.
    void innerSizeForOuter_data()
    {
        QTest::addColumn<QMargins>("decorations");
        QTest::addColumn<QSize>("inner");
        QTest::addColumn<QSize>("corrected");  // invalid: left as it is
        // Without margins there is nothing to take off, so no correction is given. A default QSize
        // is invalid and stands for that in the table.
        QTest::newRow("not known yet") << QMargins() << QSize(771, 507) << QSize();
        // The outer size is to be 771 x 507: 771 - 4 - 4 = 763 wide and 507 - 27 - 4 = 476 high.
        QTest::newRow("told after mapping") << QMargins(4, 27, 4, 4) << QSize(771, 507) << QSize(763, 476);
        // 763 + 8 = 771 and 476 + 31 = 507, so the outer size is met and a second correction must
        // not follow.
        QTest::newRow("already right") << QMargins(4, 27, 4, 4) << QSize(763, 476) << QSize();
        // 771 - 800 would be a negative width, so the size is left alone.
        QTest::newRow("wider than the frame") << QMargins(400, 0, 400, 0) << QSize(771, 507) << QSize();
    }
    void innerSizeForOuter()
    {
        QFETCH(QMargins, decorations);
        QFETCH(QSize, inner);
        QFETCH(QSize, corrected);
        // The leading "::" reaches the free function, which this method of the same name hides. An
        // empty result becomes an invalid QSize, matching the table.
        QCOMPARE(::innerSizeForOuter(QSize(771, 507), decorations, inner).value_or(QSize()), corrected);
    }

    // A task bar that groups windows by their class labels the group with the class (jwm's
    // does), one that shows icon names the icon name: both are the frame's title.
    void taskBarNamesTheFrameByItsTitle()
    {
        // Watches the whole application and notes which application name is set at the moment the
        // frame gets its native window, since the platform may take the window's class from that
        // name then.
        struct MadeUnder : QObject {
            QString name;
            bool eventFilter(QObject *watched, QEvent *event) override
            {
                // The first window id counts; the name check keeps later changes from overwriting
                // it. The event is passed on in any case.
                if (event->type() == QEvent::WinIdChange && qobject_cast<MainWindow *>(watched) && name.isEmpty())
                    name = QCoreApplication::applicationName();
                return false;
            }
        } madeUnder;
        // Installed before the frame is built, so a native window made as early as its constructor
        // would be seen too.
        qApp->installEventFilter(&madeUnder);
        const QString settingsName = QCoreApplication::applicationName();
        MainWindow main;
        main.show();
        qApp->removeEventFilter(&madeUnder);
        QCOMPARE(madeUnder.name, QStringLiteral("ZARV Logfile Viewer"));
        // The title may be the application name just while the window is made. QSettings finds its
        // store by this name, so it has to be back afterwards.
        QCOMPARE(QCoreApplication::applicationName(), settingsName);
        QCOMPARE(main.windowIconText(), QStringLiteral("ZARV Logfile Viewer"));
    }

    // A message longer than the line ends in "…" and shows whole in the tip; a short one is
    // painted as it is, without a tip.
    void statusLineElidesWhatDoesNotFit_data()
    {
        QTest::addColumn<int>("repeats");
        QTest::addColumn<bool>("cut");
        QTest::newRow("short") << 1 << false;
        QTest::newRow("long") << 60 << true;
    }
    // The short row gives "a note the end", 14 characters; the long one repeats 7 characters 60
    // times and adds 7, which makes 427.
    void statusLineElidesWhatDoesNotFit()
    {
        QFETCH(int, repeats);
        QFETCH(bool, cut);
        MainWindow main;
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        auto *line = qobject_cast<ElidedStatusBar *>(FramePeek::child<QStatusBar>(main, "statusLine"));
        QVERIFY(line);
        const QString message = QStringLiteral("a note ").repeated(repeats) + QStringLiteral("the end");
        line->showMessage(message);
        // Shortening affects what is painted; currentMessage() still returns the full text in both
        // rows.
        QCOMPARE(line->currentMessage(), message);
        QVERIFY(line->fontMetrics().horizontalAdvance(line->shownMessage()) < line->width());
        if (!cut) {
            QCOMPARE(line->shownMessage(), message);
            QCOMPARE(line->toolTip(), QString());
            // The checks below are for a message that was cut.
            return;
        }
        QVERIFY2(line->shownMessage().startsWith(QStringLiteral("a note a note")), qPrintable(line->shownMessage()));
        QVERIFY2(line->shownMessage().endsWith(QChar(0x2026)), qPrintable(line->shownMessage()));
        QCOMPARE(line->toolTip(), message);
    }

    // A disabled menu item that the pointer or the keyboard rests on shows its hint in the
    // status line, as an enabled one does; it still does nothing when chosen.
    void disabledItemShowsItsHint_data()
    {
        QTest::addColumn<bool>("byKey");
        QTest::newRow("pointer") << false;
        QTest::newRow("keyboard") << true;
    }
    // Opens the Edit menu with a click, moves to Copy by pointer or key and compares the status
    // line with the item's hint.
    void disabledItemShowsItsHint()
    {
        QFETCH(bool, byKey);
        MainWindow main;
        main.show();
        QApplication::setActiveWindow(&main);
        QVERIFY(QTest::qWaitForWindowActive(&main));
        QAction *copy = FramePeek::action(main, "copyAction");
        // No child window is open, so there is nothing to copy from; the test depends on the item
        // being disabled.
        QVERIFY(!copy->isEnabled());
        QMenuBar *bar = main.menuBar();
        // The title of a menu is an action of the menu bar, so its place is asked for in the bar's
        // coordinates.
        QTest::mouseClick(bar, Qt::LeftButton, {},
                          bar->actionGeometry(FramePeek::menu(main, "editMenu")->menuAction()).center());
        QMenu *menu = FramePeek::menu(main, "editMenu");
        QTRY_VERIFY(menu->isVisible());
        QSignalSpy triggered(copy, &QAction::triggered);
        // A menu opened with the mouse has no active item, so the first Down must land on Copy, at
        // the top of the menu, even though it is disabled.
        if (byKey)
            QTest::keyClick(menu, Qt::Key_Down);
        else
            QTest::mouseMove(menu, menu->actionGeometry(copy).center());
        QTRY_COMPARE(menu->activeAction(), copy);
        QCOMPARE(FramePeek::child<QStatusBar>(main, "statusLine")->currentMessage(),
                 QStringLiteral("Copy to clipboard"));
        // Down again: the next item, disabled too.
        if (byKey) {
            QTest::keyClick(menu, Qt::Key_Down);
            QCOMPARE(menu->activeAction(), FramePeek::action(main, "selectAllAction"));
            QCOMPARE(FramePeek::child<QStatusBar>(main, "statusLine")->currentMessage(),
                     QStringLiteral("Select everything"));
            QTest::keyClick(menu, Qt::Key_Return);
        } else {
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(copy).center());
        }
        QCOMPARE(triggered.count(), 0);
        // Closes the popup if it is still open, so that it does not outlast the checks and hold
        // the input.
        menu->hide();
    }

    // View zoom: the items and their keys set the zoom every text view shares, and it is kept.
    void zoomItemsAndKeys_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<QKeyCombination>("key");  // Key_unknown: the item is chosen instead
        QTest::addColumn<QString>("item");
        QTest::addColumn<int>("to");
        // Rows with an item name carry this placeholder; rows with a key leave the item empty, and
        // the test chooses its route by that.
        const QKeyCombination none(Qt::Key_unknown);
        QTest::newRow("Ctrl++") << 0 << QKeyCombination(Qt::CTRL, Qt::Key_Plus) << QString() << 1;
        QTest::newRow("Ctrl+=") << 0 << QKeyCombination(Qt::CTRL, Qt::Key_Equal) << QString() << 1;
        // On many keyboards "+" is typed with Shift on the "=" key, so the plain, the shifted and
        // the "=" form all have to zoom in.
        QTest::newRow("Ctrl+Shift++") << 0 << QKeyCombination(Qt::CTRL | Qt::SHIFT, Qt::Key_Plus) << QString() << 1;
        QTest::newRow("Ctrl+-") << 0 << QKeyCombination(Qt::CTRL, Qt::Key_Minus) << QString() << -1;
        QTest::newRow("Ctrl+0") << 3 << QKeyCombination(Qt::CTRL, Qt::Key_0) << QString() << 0;
        QTest::newRow("Zoom In") << 1 << none << "zoomInAction" << 2;
        QTest::newRow("Zoom Out") << 1 << none << "zoomOutAction" << 0;
        QTest::newRow("Reset Zoom") << -2 << none << "resetZoomAction" << 0;
    }
    // The zoom starts at "from", one key or one item is used, and both the shared value and the
    // stored one must then equal "to".
    void zoomItemsAndKeys()
    {
        QFETCH(int, from);
        QFETCH(QKeyCombination, key);
        QFETCH(QString, item);
        QFETCH(int, to);
        MainWindow main;
        main.show();
        QApplication::setActiveWindow(&main);
        QVERIFY(QTest::qWaitForWindowActive(&main));
        // Set after the frame is built and active, so nothing done while it starts can replace the
        // starting value.
        LogTextView::setZoom(from);
        if (item.isEmpty()) {
            QTest::keyClick(main.windowHandle(), key.key(), key.keyboardModifiers());
        } else {
            QAction *action = main.findChild<QAction *>(item);
            QVERIFY(action);
            QVERIFY(action->isEnabled());
            QVERIFY(!action->statusTip().isEmpty());
            QCOMPARE(FramePeek::menu(main, "zoomMenu")->actions().contains(action), true);
            action->trigger();
        }
        QCOMPARE(LogTextView::zoom(), to);
        // Read while the frame is still open, so the zoom must be stored when it changes and not
        // when the frame closes.
        QCOMPARE(QSettings().value(QStringLiteral("view/zoom")).toInt(), to);
    }

    // Every key of the menu belongs to one item.
    void menuKeysAreDistinct()
    {
        MainWindow main;
        QHash<QKeySequence, QString> owner;
        // findChildren() searches the whole tree, so submenus are covered along with the menus of
        // the bar.
        for (QMenu *menu : main.findChildren<QMenu *>())
            for (QAction *item : menu->actions()) {
                // shortcut() returns an action's primary key; further keys an action may have are
                // not compared here.
                const QKeySequence key = item->shortcut();
                if (key.isEmpty())
                    continue;
                // The same action may sit in two menus, so meeting a key again under the same
                // object name is allowed.
                QVERIFY2(!owner.contains(key) || owner[key] == item->objectName(),
                         qPrintable(key.toString() + ": " + owner[key] + ", " + item->objectName()));
                owner[key] = item->objectName();
            }
        // These three also show that the walk above really met the menus and their keys.
        QCOMPARE(owner.value(QKeySequence(Qt::CTRL | Qt::Key_Plus)), QStringLiteral("zoomInAction"));
        QCOMPARE(owner.value(QKeySequence(Qt::CTRL | Qt::Key_Minus)), QStringLiteral("zoomOutAction"));
        QCOMPARE(owner.value(QKeySequence(Qt::CTRL | Qt::Key_0)), QStringLiteral("resetZoomAction"));
    }

    // No two items of one menu share an access key, disabled items included: the menu bar, every
    // menu and submenu (the lists of windows and recent logs filled), and the context menus.
    void menuAccessKeysAreUnique()
    {
        MainWindow main;
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        // A name with "&" must be escaped in a menu: "a&b.log" taken as it is would claim B as an
        // access key.
        for (const char *name : {"/logs/a&b.log", "/logs/c.log", "/logs/x.log"})
            FramePeek::recentLogs(main)->add(QString::fromLatin1(name));
        auto *result = new ReportWindow(zarv::CheatersReport, &main);
        result->setWindowTitle(QStringLiteral("Cheaters & more"));
        main.childWindows()->add(result);
        auto *players = new ReportWindow(zarv::PlayersReport, &main);
        main.childWindows()->add(players);
        main.fileTabs()->addViewerTab(QStringLiteral("a&b.log"), players);
        QCoreApplication::processEvents();

        // The access key of each item: the letter after a single "&".
        auto keyOf = [](const QString &text) {
            // "Save &as..." gives "a", while "a&&b" gives none because the doubled "&" is a
            // literal one. Stopping before the last character keeps text[i + 1] in range and
            // ignores a trailing "&". Lower case makes "&All" and "&as" the same key.
            for (qsizetype i = 0; i + 1 < text.size(); ++i) {
                if (text[i] != u'&')
                    continue;
                if (text[i + 1] != u'&')
                    return text[i + 1].toLower();
                // Steps over the second "&" of a pair, which would otherwise be taken for the
                // start of an access key.
                ++i;
            }
            return QChar();
        };
        // Both captions of File are the older program's, which users know as they are.
        const QSet<QString> kept{QStringLiteral("Save &as..."), QStringLiteral("Save &All")};
        // A work list: it starts with the menu bar, the context menus are added below, and
        // submenus join at the end as the loop finds them.
        QList<std::pair<QString, QList<QAction *>>> menus{{"menu bar", main.menuBar()->actions()}};
        // Keeps the menus created for this test alive until the loop is done, because the list
        // holds bare pointers to their actions. The tab menu and the system menu belong to their
        // widgets and are not put here.
        std::vector<std::unique_ptr<QMenu>> owned;
        auto addMenu = [&](const QString &name, QMenu *menu) { menus.append({name, menu->actions()}); };
        owned.emplace_back(result->grid()->makeContextMenu());
        addMenu("grid", owned.back().get());
        owned.emplace_back(result->grid()->makeSortMenu(0));
        addMenu("grid header", owned.back().get());
        addMenu("tab strip", main.fileTabs()->tabMenu());
        addMenu("window's system menu", result->subWindow()->systemMenu());
        owned.emplace_back(result->filterField()->createStandardContextMenu());
        addMenu("filter field", owned.back().get());
        int checked = 0;
        // Goes by index and asks for the size each time, since the body appends to the list;
        // iterators would not survive that.
        for (qsizetype m = 0; m < menus.size(); ++m) {
            // A copy, not a reference: appending a submenu may move the list's storage while these
            // items are still being walked.
            const auto [name, items] = menus[m];
            // New for each menu, because the same letter may be used again in another one.
            QHash<QChar, QString> owner;
            for (QAction *item : items) {
                if (QMenu *sub = item->menu<QMenu *>()) {
                    // These menus are never opened here, so the signal is sent by hand, and before
                    // actions() is read, or the lists would be taken unfilled.
                    emit sub->aboutToShow();  // the lists fill as they open
                    menus.append({name + " > " + sub->title(), sub->actions()});
                }
                // Disabled items stay in the check. A submenu has been queued by now, so its items
                // are checked even if its own entry is hidden.
                if (item->isSeparator() || !item->isVisible())
                    continue;
                // Text after a tab is the shortcut column and holds no access key.
                const QString text = item->text().section(u'\t', 0, 0);
                const QChar key = keyOf(text);
                if (key.isNull())
                    continue;
                ++checked;
                // The exception holds when both captions are of the kept pair; a third item with
                // "a" in that menu would still fail.
                if (owner.contains(key) && !(kept.contains(owner[key]) && kept.contains(text)))
                    QFAIL(qPrintable(name + ": " + owner[key] + ", " + text));
                owner.insert(key, text);
            }
        }
        // Guards against a pass in which hardly any item was looked at.
        QVERIFY(checked > 40);
    }

    // Extras > Font...: the chosen font is used by the text views and kept; cancelled, nothing
    // changes; a new frame brings it back.
    void fontItemChoosesTheTextFont()
    {
        const QFont before = LogTextView::chosenFont();
        QFont chosen(QStringLiteral("DejaVu Sans Mono"));
        chosen.setPixelSize(14);
        std::optional<QFont> answer;
        {
            MainWindow main;
            QFont offered;
            // Both variables are captured by reference, so the test can see which font was offered
            // and change the answer between two triggers. An empty answer means cancelled.
            main.setFontChooser([&](const QFont &current) {
                offered = current;
                return answer;
            });
            LogTextView view;
            FramePeek::action(main, "fontAction")->trigger();  // cancelled
            QCOMPARE(offered, before);
            QCOMPARE(LogTextView::chosenFont(), before);
            answer = chosen;
            FramePeek::action(main, "fontAction")->trigger();
            QCOMPARE(LogTextView::chosenFont(), chosen);
            // The view was created before the choice and has no tie to the frame, so the shared
            // font must reach views that already exist.
            QCOMPARE(view.textFont(), chosen);
        }
        LogTextView::setChosenFont(before);  // as if another run had left it so
        // Written after the font was set back, so whatever that call may have stored is replaced
        // by the font the next frame should find.
        QSettings().setValue(QStringLiteral("view/font"), chosen.toString());
        // Building the frame must be enough to bring the font back; it is not shown.
        MainWindow again;
        QCOMPARE(LogTextView::chosenFont(), chosen);
    }

    // Every object of the frame has a name of its own, so that a name finds one thing; names
    // Qt gives its own parts ("qt_...") repeat by design.
    void objectNamesAreUnique()
    {
        MainWindow main;
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        QHash<QString, const QObject *> owner;
        for (const QObject *child : main.findChildren<QObject *>()) {
            const QString name = child->objectName();
            if (name.isEmpty() || name.startsWith(QLatin1String("qt_")))
                continue;
            // value() gives a null pointer for a name not met before. Otherwise the classes of
            // both objects go into the message, which helps to find them.
            if (const QObject *first = owner.value(name))
                QFAIL(qPrintable(name + ": " + first->metaObject()->className() + ", " + child->metaObject()->className()));
            owner.insert(name, child);
        }
        // Shows that the search did reach the named objects.
        QVERIFY(owner.contains(QStringLiteral("closeAction")));
    }

    // A tool button's hint names its key as the menus do.
    void toolButtonHintsNameKeysAsMenusDo()
    {
        MainWindow main;
        for (const QToolButton *button : FramePeek::child<QToolBar>(main, "toolBar")->findChildren<QToolButton *>()) {
            // Key names are expected in the language of the menus, "Strg" and "Umschalt", so the
            // English ones must not turn up in a hint.
            QVERIFY2(!button->statusTip().contains(QLatin1String("Ctrl+")), qPrintable(button->statusTip()));
            QVERIFY2(!button->statusTip().contains(QLatin1String("Shift+")), qPrintable(button->statusTip()));
        }
        const QToolButton *matching = FramePeek::button(main, FramePeek::action(main, "matchingLinesAction"));
        QVERIFY2(matching->statusTip().endsWith(QLatin1String("(Strg+Umschalt+F)")), qPrintable(matching->statusTip()));
    }

    // A button runs its menu item's action but keeps a hint of its own, also after the action's
    // state changed.
    void toolButtonsShowTheirOwnHints_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("tip");
        QTest::addColumn<QString>("status");
        // clang-format off
        QTest::newRow("open") << "openButton" << "Open" << "Open a file";
        QTest::newRow("save") << "saveButton" << "Save" << "Save current file";
        QTest::newRow("copy") << "copyButton" << "Kopieren" << "Markiertes Objekt in die Zwischenablage kopieren";
        QTest::newRow("select all") << "selectAllButton" << "Select All" << "Select All";
        QTest::newRow("matching lines") << "matchingLinesButton" << "Show Matching Lines"
                                        << "List every line that matches a pattern (Strg+Umschalt+F)";
        QTest::newRow("players") << "extractPlayersButton" << "Extract players" << "Extract players";
        QTest::newRow("cheaters") << "extractCheatersButton" << "Extract cheaters" << "Extract cheaters";
        QTest::newRow("follow") << "followButton" << "Follow" << "Show new lines as the log grows (F5)";
        // clang-format on
    }
    // QToolButton copies the texts of its default action again whenever that action changes, which
    // would overwrite a hint set once. The test changes the action and reads the hints after each
    // step.
    void toolButtonsShowTheirOwnHints()
    {
        QFETCH(QString, name);
        QFETCH(QString, tip);
        QFETCH(QString, status);
        MainWindow main;
        auto *button = FramePeek::child<QToolBar>(main, "toolBar")->findChild<QToolButton *>(name);
        QVERIFY(button);
        // Whatever the state at the start, the last two rounds are real changes, one to disabled
        // and one back to enabled.
        for (const bool enabled : {true, false, true}) {
            button->defaultAction()->setEnabled(enabled);
            QCOMPARE(button->toolTip(), tip);
            QCOMPARE(button->statusTip(), status);
        }
    }

    // The font dialog opens on the face and size the text is drawn in, the usual one included.
    void fontDialogOffersTheFontInUse()
    {
        const QFont before = LogTextView::chosenFont();
        LogTextView::setChosenFont(viewerFont());
        MainWindow main;
        QFont offered;
        bool seen = false;
        QTimer closer;
        // The trigger below blocks while the dialog is open, so the timer looks for it from within
        // the dialog's event loop, notes its font and cancels it.
        connect(&closer, &QTimer::timeout, [&] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *dialog = qobject_cast<QFontDialog *>(w); dialog && dialog->isVisible()) {
                    offered = dialog->currentFont();
                    seen = true;
                    dialog->reject();
                }
        });
        closer.start(10);
        FramePeek::action(main, "fontAction")->trigger();
        closer.stop();
        QVERIFY(seen);
        // QFontInfo tells the face and size really used, which can differ from those asked for
        // when a font is not installed. One point of difference is allowed for rounding.
        const QFontInfo used(viewerFont());
        QCOMPARE(offered.family(), used.family());
        QVERIFY2(std::abs(offered.pointSizeF() - used.pointSizeF()) <= 1, qPrintable(offered.toString()));
        QCOMPARE(LogTextView::chosenFont().toString(), viewerFont().toString());  // cancelled
        // The font is static, so the value found at the start is put back for the tests that
        // follow.
        LogTextView::setChosenFont(before);
    }
};

int main(int argc, char **argv)
{
    // The program's own application class, not a plain QApplication, because its handling of
    // escaped exceptions is part of what is tested.
    ZarvApplication app(argc, argv);
    // The settings of a test user, never the real one's.
    QStandardPaths::setTestModeEnabled(true);
    // A QSettings made without arguments finds its store by these two names, so both are set
    // before the first use.
    QCoreApplication::setOrganizationName(QStringLiteral("zarv"));
    QCoreApplication::setApplicationName(QStringLiteral("zarv-viewer-test"));
    // Clears what an earlier run may have left if it ended before its cleanup.
    QSettings().clear();
    TestFrameShell test;
    // Returns zero when all tests pass, which makes it fit as the exit code.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_frame_shell.moc"
