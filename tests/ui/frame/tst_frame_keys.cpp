// Reaching everything by keyboard: F6 / Shift+F6 through the frame's parts, the list of keys
// read from the command table, and the Window menu's list of open windows.

#include "tests/support/FakeChildren.h"
#include "tests/support/FramePeek.h"

#include "ui/frame/Commands.h"
#include "ui/frame/FileList.h"
#include "ui/frame/FileTabStrip.h"
#include "ui/frame/FocusCycle.h"
#include "ui/frame/FolderTree.h"
#include "ui/frame/FrameLayout.h"
#include "ui/frame/KeyDispatch.h"
#include "ui/frame/ShortcutsDialog.h"
#include "ui/frame/WindowMenu.h"
#include "ui/reports/ReportWindow.h"
#include "analysis/ReportKind.h"

#include <QClipboard>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStyleOptionTitleBar>
#include <QToolTip>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

class TestFrameKeys : public QObject {
    Q_OBJECT

    QTemporaryDir home_;
    MainWindow *main = nullptr;

    void settle()
    {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }

    // Which part of the frame holds the focus.
    QString focusedPart() const
    {
        QWidget *focus = QApplication::focusWidget();
        const QList<QPair<QString, QWidget *>> parts = {{"tree", main->folderTree()},
                                                        {"list", FramePeek::child<FileList>(*main, "fileList")},
                                                        {"child", FramePeek::child<QMdiArea>(*main, "mdiArea")},
                                                        {"tabs", main->fileTabs()}};
        for (const auto &[name, widget] : parts)
            if (focus && (focus == widget || widget->isAncestorOf(focus)))
                return name;
        return focus ? QStringLiteral("elsewhere") : QStringLiteral("none");
    }

    // Whether the part F6 went to shows a frame in the highlight colour along its edge (the
    // active window's edge for the windows' area).
    bool framed(const QString &part) const
    {
        auto *frame = main->findChild<FocusFrame *>();
        QWidget *widget = part == "tree"   ? static_cast<QWidget *>(main->folderTree())
                          : part == "list" ? static_cast<QWidget *>(FramePeek::child<FileList>(*main, "fileList"))
                          : part == "tabs" ? static_cast<QWidget *>(main->fileTabs())
                                           : main->childWindows()->active()->subWindow();
        if (!frame || frame->isHidden() || frame->geometry() != QRect(widget->mapTo(main, QPoint()), widget->size()))
            return false;
        const QImage shot = main->grab().toImage();
        const QColor highlight = frame->palette().color(QPalette::Highlight);
        const QRect r = frame->geometry().adjusted(1, 1, -1, -1);  // the frame is two pixels wide
        for (const QPoint &p : {r.topLeft(), r.topRight(), r.bottomLeft(), r.bottomRight(), r.center() - QPoint(r.width() / 2, 0)})
            if (shot.pixelColor(p) != highlight)
                return false;
        return true;
    }

    FakeViewer *addViewer(const QString &name, bool withTab = true)
    {
        auto *viewer = new FakeViewer(main, name);
        main->childWindows()->add(viewer);
        if (withTab)
            main->fileTabs()->addViewerTab(name, viewer);
        settle();
        return viewer;
    }

private slots:
    void initTestCase()
    {
        // The frame's file list starts on the desktop folder: one with a log in it.
        QVERIFY(QDir(home_.path()).mkpath("Desktop"));
        QFile log(home_.path() + "/Desktop/a.log");
        QVERIFY(log.open(QIODevice::WriteOnly));
        qputenv("HOME", QFile::encodeName(home_.path()));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home_.path() + "/.config"));
    }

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
        settle();
    }

    // F6 goes tree, list, active window, tab strip and round again; Shift+F6 the other way;
    // a part that is hidden or has nothing in it is passed over. The part reached shows a frame
    // until the focus leaves it.
    void f6CyclesThroughTheParts_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QStringList>("forward");
        QTest::addColumn<QStringList>("backward");

        QTest::newRow("all parts") << "" << QStringList{"list", "child", "tabs", "tree", "list"}
                                   << QStringList{"tabs", "child", "list", "tree", "tabs"};
        QTest::newRow("no windows") << "no windows" << QStringList{"list", "tree", "list"}
                                    << QStringList{"list", "tree", "list"};
        QTest::newRow("window without tab") << "no tab" << QStringList{"list", "child", "tree"}
                                            << QStringList{"child", "list", "tree"};
        QTest::newRow("empty file list") << "empty list" << QStringList{"child", "tabs", "tree"}
                                         << QStringList{"tabs", "child", "tree"};
        QTest::newRow("tree collapsed") << "no tree" << QStringList{"child", "tabs", "list", "child"}
                                        << QStringList{"tabs", "child", "list", "tabs"};
        QTest::newRow("bottom panel collapsed") << "no panel" << QStringList{"child", "tree", "child"}
                                                << QStringList{"child", "tree", "child"};
    }

    void f6CyclesThroughTheParts()
    {
        QFETCH(QString, setup);
        QFETCH(QStringList, forward);
        QFETCH(QStringList, backward);

        if (setup != "no windows")
            addViewer("a.log", setup != "no tab");
        QTemporaryDir empty;
        if (setup == "empty list")
            FramePeek::child<FileList>(*main, "fileList")->changeDirectory(empty.path());
        if (setup == "no tree")
            main->frameClient()->setTreeWidth(0);
        if (setup == "no panel")
            main->frameClient()->setPanelHeight(0);
        settle();

        const QString start = setup == "no tree" ? "list" : "tree";
        QWidget *startWidget = setup == "no tree"
                                   ? static_cast<QWidget *>(FramePeek::child<FileList>(*main, "fileList"))
                                   : main->folderTree();
        for (const auto &[key, expected] : {std::pair{Qt::NoModifier, forward}, std::pair{Qt::ShiftModifier, backward}}) {
            startWidget->setFocus();
            settle();
            QCOMPARE(focusedPart(), start);
            QStringList seen;
            for (qsizetype i = 0; i < expected.size(); ++i) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6, key);
                settle();
                seen << focusedPart();
                QVERIFY2(framed(seen.back()), qPrintable(seen.back()));
            }
            QCOMPARE(seen, expected);
        }
        // The frame goes with the focus.
        QWidget *other = focusedPart() == "list" ? static_cast<QWidget *>(main->folderTree())
                                                 : FramePeek::child<FileList>(*main, "fileList");
        other->setFocus();
        settle();
        QVERIFY(main->findChild<FocusFrame *>()->isHidden());
    }

    // The Menu key and Shift+F10 open the context menu of the part that has the focus, at its
    // current item (the tab strip's menu, which belongs to no tab from the keyboard, at its start).
    void contextMenuKeys_data()
    {
        QTest::addColumn<QString>("part");
        QTest::addColumn<bool>("shiftF10");
        QTest::addColumn<QString>("menu");
        const QList<std::pair<const char *, const char *>> parts{
            {"tab strip", "tabMenu"}, {"result grid", "gridMenu"}, {"grid header", "sortMenu"}, {"filter field", "qt_edit_menu"}};
        for (const auto &[part, menu] : parts) {
            QTest::addRow("%s, Menu key", part) << part << false << menu;
            QTest::addRow("%s, Shift+F10", part) << part << true << menu;
        }
    }

    void contextMenuKeys()
    {
        QFETCH(QString, part);
        QFETCH(bool, shiftF10);
        QFETCH(QString, menu);
        main->move(0, 0);  // the menus fit below their places on the small offscreen screen
        addViewer("a.log");
        auto *result = new ReportWindow(zarv::CheatersReport, main);
        main->childWindows()->add(result, QSize(500, 300));
        ResultGrid *grid = result->grid();
        for (int r = 1; r <= 5; ++r)
            grid->setCell(0, r, "Player" + std::to_string(r));
        grid->selectionModel()->setCurrentIndex(grid->model()->index(2, 2), QItemSelectionModel::ClearAndSelect);
        settle();
        QCursor::setPos(main->mapToGlobal(QPoint(main->width() - 10, 10)));  // far from every anchor

        QWidget *focus = nullptr;
        QPoint anchor;
        if (part == "tab strip") {
            focus = main->fileTabs();
            anchor = focus->mapToGlobal(QPoint(0, 0));
        } else if (part == "result grid") {
            focus = grid;
            anchor = grid->viewport()->mapToGlobal(grid->visualRect(grid->currentIndex()).bottomLeft());
        } else if (part == "grid header") {
            QHeaderView *header = grid->horizontalHeader();
            focus = header;
            anchor = header->viewport()->mapToGlobal(QPoint(header->sectionViewportPosition(2), header->height()));
        } else {
            auto *field = result->filterField();
            field->setText(QStringLiteral("abc"));
            field->setCursorPosition(1);
            focus = field;
            anchor = field->mapToGlobal(field->inputMethodQuery(Qt::ImCursorRectangle).toRect().center());
        }
        focus->setFocus();
        settle();
        QVERIFY(focus->hasFocus());
        if (shiftF10)
            QTest::keyClick(focus, Qt::Key_F10, Qt::ShiftModifier);
        else
            QTest::keyClick(focus, Qt::Key_Menu);
        settle();
        auto *shown = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        QVERIFY(shown);
        QCOMPARE(shown->objectName(), menu);
        QVERIFY2(shown->geometry().adjusted(-1, -1, 1, 1).contains(anchor),
                 qPrintable(QStringLiteral("menu at %1,%2, anchor %3,%4")
                                .arg(shown->x()).arg(shown->y()).arg(anchor.x()).arg(anchor.y())));
        shown->close();
        settle();
    }

    // The keys the list shows are the command table's: every action of the frame that has a
    // key, every command with a key, every key handled in code; and nothing else.
    void shortcutsListEveryKey()
    {
        // Child windows bring actions of their own.
        addViewer("a.log");
        addViewer("b.log");
        const QList<ShortcutsDialog::Row> rows = ShortcutsDialog::collect(main);
        auto listed = [&rows](const QKeySequence &key, const QString &command) {
            return std::any_of(rows.begin(), rows.end(), [&](const ShortcutsDialog::Row &row) {
                return row.key == key && row.command.endsWith(command);
            });
        };
        int actionsWithKeys = 0;
        for (QAction *action : main->findChildren<QAction *>()) {
            const QKeySequence key = action->shortcut();
            if (key.isEmpty())
                continue;
            ++actionsWithKeys;
            QString caption = action->text().section(u'\t', 0, 0);
            caption.remove(u'&');
            QVERIFY2(listed(key, caption), qPrintable(caption));
        }
        QVERIFY(actionsWithKeys >= 6);
        // A key is listed once for each thing it does, however many windows carry it.
        for (qsizetype i = 0; i < rows.size(); ++i)
            for (qsizetype j = i + 1; j < rows.size(); ++j)
                QVERIFY2(rows[i].key != rows[j].key || rows[i].command != rows[j].command, qPrintable(rows[i].command));
        for (const StandardCommand *command : main->commands())
            if (!command->key().isEmpty())
                QVERIFY2(std::any_of(rows.begin(), rows.end(),
                                     [command](const ShortcutsDialog::Row &row) { return row.key == command->key(); }),
                         qPrintable(command->objectName()));
        for (const CodeKey &key : KeyDispatch::codeKeys())
            QVERIFY(listed(key.key, QString::fromLatin1(key.where)));
        // Commands that would change the text say that they do nothing to a log.
        for (const QKeySequence &key : {QKeySequence(Qt::CTRL | Qt::Key_X), QKeySequence(Qt::CTRL | Qt::Key_V),
                                        QKeySequence(Qt::CTRL | Qt::Key_Z), QKeySequence(Qt::Key_Delete)})
            QVERIFY2(std::any_of(rows.begin(), rows.end(),
                                 [&key](const ShortcutsDialog::Row &row) {
                                     return row.key == key && row.description.startsWith(QLatin1String("No effect"));
                                 }),
                     qPrintable(key.toString()));

        // Menu items show their path and status tip.
        QVERIFY(std::any_of(rows.begin(), rows.end(), [this](const ShortcutsDialog::Row &row) {
            return row.key == QKeySequence(Qt::CTRL | Qt::Key_G) && row.command == "Search > Go to Line..."
                   && row.description == FramePeek::action(*main, "goToLineAction")->statusTip();
        }));
        // A new action with a key is listed without anything else to do.
        auto *extra = new QAction(QStringLiteral("&Later Command"), main);
        extra->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_L));
        FramePeek::menu(*main, "helpMenu")->addAction(extra);
        const QList<ShortcutsDialog::Row> after = ShortcutsDialog::collect(main);
        QCOMPARE(after.size(), rows.size() + 1);
        QVERIFY(std::any_of(after.begin(), after.end(), [](const ShortcutsDialog::Row &row) {
            return row.command == "Help > Later Command" && row.key == QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_L);
        }));
    }

    // The dialog: a read-only table of the rows; Ctrl+C copies all of it as text, Esc closes it.
    void shortcutsDialogCopiesAndCloses()
    {
        ShortcutsDialog dialog(main);
        dialog.setModal(true);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QTableWidget *table = dialog.table();
        QCOMPARE(table->rowCount(), ShortcutsDialog::collect(main).size());
        QCOMPARE(table->editTriggers(), QAbstractItemView::NoEditTriggers);
        table->setFocus();
        table->setCurrentCell(0, 0);
        QGuiApplication::clipboard()->clear();
        QTest::keyClick(table, Qt::Key_C, Qt::ControlModifier);
        const QString copied = QGuiApplication::clipboard()->text();
        QCOMPARE(copied, dialog.text());
        QVERIFY(copied.startsWith("Key\tCommand\tDescription\n"));
        QCOMPARE(copied.count(u'\n'), table->rowCount() + 1);
        QVERIFY(copied.contains("\tFile > Open...\t"));
        QTest::keyClick(table, Qt::Key_Escape);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
    }

    // The Window menu: its own items, a separator, then the open windows in the order they
    // were opened, numbered, the active one checked; choosing one activates it.
    void windowMenuListsAndActivatesWindows()
    {
        QMenu *menu = FramePeek::menu(*main, "windowMenu");
        const int ownItems = int(menu->actions().size());
        FramePeek::windowList(*main)->rebuild();
        QCOMPARE(menu->actions().size(), ownItems);  // no windows: no separator either

        FakeViewer *a = addViewer("a.log");
        FakeResult *result = new FakeResult(main, "Players & cheaters");
        main->childWindows()->add(result);
        FakeViewer *b = addViewer("b.log");
        settle();
        QCOMPARE(main->childWindows()->active(), b);

        emit menu->aboutToShow();
        const QList<QAction *> actions = menu->actions();
        QCOMPARE(actions.size(), ownItems + 4);
        QVERIFY(actions.at(ownItems)->isSeparator());
        QStringList texts, checked;
        for (QAction *entry : FramePeek::windowList(*main)->entries()) {
            texts << entry->text();
            if (entry->isChecked())
                checked << entry->text();
        }
        QCOMPARE(texts, QStringList({"&1 a.log", "&2 Players && cheaters", "&3 b.log"}));
        QCOMPARE(checked, QStringList{"&3 b.log"});

        FramePeek::windowList(*main)->entries().at(0)->trigger();
        settle();
        QCOMPARE(main->childWindows()->active(), a);
        QCOMPARE(a->activations, 2);

        // Rebuilt on every opening: a closed window goes, the checked one follows the active one.
        main->childWindows()->close(result);
        settle();
        emit menu->aboutToShow();
        texts.clear();
        checked.clear();
        for (QAction *entry : FramePeek::windowList(*main)->entries()) {
            texts << entry->text();
            if (entry->isChecked())
                checked << entry->text();
        }
        QCOMPARE(texts, QStringList({"&1 a.log", "&2 b.log"}));
        QCOMPARE(checked, QStringList{"&1 a.log"});
        QCOMPARE(menu->actions().size(), ownItems + 3);
    }

    // Logs of the same name from different folders: the Window menu adds as much of each folder
    // as tells them apart; the caption's tooltip is the whole path.
    void windowMenuTellsSameNamesApart_data()
    {
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<QStringList>("entries");
        QTest::newRow("two folders") << QStringList{"/srv/a/server.log", "/srv/b/server.log", "/srv/a/other.log"}
                                     << QStringList{"&1 server.log  (\u2026/a/)", "&2 server.log  (\u2026/b/)", "&3 other.log"};
        QTest::newRow("same last folder") << QStringList{"/x/logs/s.log", "/y/logs/s.log"}
                                          << QStringList{"&1 s.log  (\u2026/x/logs/)", "&2 s.log  (\u2026/y/logs/)"};
        QTest::newRow("one folder ends the other") << QStringList{"/logs/s.log", "/srv/logs/s.log"}
                                                   << QStringList{"&1 s.log  (/logs/)", "&2 s.log  (\u2026/srv/logs/)"};
        QTest::newRow("ampersand folder") << QStringList{"/a&b/s.log", "/c/s.log"}
                                          << QStringList{"&1 s.log  (\u2026/a&&b/)", "&2 s.log  (\u2026/c/)"};
        QTest::newRow("different names") << QStringList{"/a/x.log", "/b/y.log"} << QStringList{"&1 x.log", "&2 y.log"};
    }
    void windowMenuTellsSameNamesApart()
    {
        QFETCH(QStringList, paths);
        QFETCH(QStringList, entries);
        QList<FakeViewer *> viewers;
        for (const QString &path : paths) {
            auto *viewer = new FakeViewer(main, path.section(u'/', -1));
            viewer->setWindowFilePath(path);
            main->childWindows()->add(viewer);
            main->fileTabs()->addViewerTab(viewer->windowTitle(), viewer);
            viewers.append(viewer);
        }
        settle();
        emit FramePeek::menu(*main, "windowMenu")->aboutToShow();
        QStringList texts;
        for (QAction *entry : FramePeek::windowList(*main)->entries())
            texts << entry->text();
        QCOMPARE(texts, entries);
        if (const QString shots = qEnvironmentVariable("ZARV_SCREENSHOT_DIR"); !shots.isEmpty()) {
            // The menu as it opens, on the screen (a popup is a window of its own).
            FramePeek::menu(*main, "windowMenu")->popup(main->mapToGlobal(QPoint(120, 40)));
            QVERIFY(QTest::qWaitForWindowExposed(FramePeek::menu(*main, "windowMenu")));
            settle();
            main->screen()->grabWindow(0).save(QDir(shots).filePath(QStringLiteral("window-menu-%1.png").arg(QTest::currentDataTag())));
            FramePeek::menu(*main, "windowMenu")->hide();
        }

        QMdiSubWindow *window = viewers.front()->subWindow();
        window->showNormal();
        settle();
        QStyleOptionTitleBar option;
        option.initFrom(window);
        const int height = window->style()->pixelMetric(QStyle::PM_TitleBarHeight, &option, window);
        const QPoint onCaption(window->width() / 4, height / 2);
        QHelpEvent help(QEvent::ToolTip, onCaption, window->mapToGlobal(onCaption));
        QApplication::sendEvent(window, &help);
        QCOMPARE(QToolTip::text(), paths.front());
        QToolTip::hideText();
    }
};

QTEST_MAIN(TestFrameKeys)
#include "tst_frame_keys.moc"
