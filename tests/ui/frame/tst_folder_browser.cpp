// The folder tree and the file list: mask, hidden files, order, the path handed to the open
// sequence, and what happens when the selected folder cannot be entered.
#include "tests/support/FramePeek.h"
#include "ui/frame/FileList.h"
#include "ui/frame/FolderTree.h"
#include "ui/frame/ChildWindows.h"
#include "ui/frame/MainWindow.h"
#include "ui/frame/FileCommands.h"
#include "ui/frame/FolderBrowser.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QSignalSpy>
#include <QStatusBar>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Writes three bytes, "x" and a CR LF pair, replacing whatever the file held; the status line test
// counts on that size when it expects "3 bytes". A failed QVERIFY2 returns from this helper only,
// so the calling test is marked as failed but runs on.
void touch(const QString &path)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    file.write("x\r\n");
}

} // namespace

// Most tests build their own temporary folder tree and compare what FileList or FolderTree make of
// it. Entering a folder through the list also moves the working directory of the whole process, so
// that state is shared between tests and is put back around each one. Tests that create a
// MainWindow point HOME and XDG_CONFIG_HOME at a temporary home first, because the frame picks its
// start folder while it is constructed.
class TestFolderBrowser : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void listShowsMatchingFilesSortedIgnoringCase();
    void wildcards_data();
    void wildcards();
    void emptyFolderGivesEmptyList();
    void joinPath_data();
    void joinPath();
    void selectedPathJoinsDirectory();
    void listFollowsFolderAndCurrentDirectory();
    void sameFolderIsNotReadAgain();
    void foldersDifferingInCaseAreTwoFolders();
    void unreadableFolderShowsEmptyWithANote_data();
    void unreadableFolderShowsEmptyWithANote();
    void treeShowsFoldersOnlyReadOnExpansion();
    void treeHasNoAutomaticRefresh();
    void listRowsAndSelection();
    void frameStartsOnDesktopFolder_data();
    void frameStartsOnDesktopFolder();
    void frameListFollowsTree();
    void rightClickAndKeysSelectToo();
    void listFollowsFolderChanges_data();
    void listFollowsFolderChanges();
    void refreshKeepsTheTopEntryInView();
    void selectedFileInfo_data();
    void selectedFileInfo();
    void frameStatusShowsSelectedFile();

private:
    // Working directory found before the current test or data row.
    QString savedCwd_;
};

void TestFolderBrowser::init() { savedCwd_ = QDir::currentPath(); }

// Runs after each test function and data row, even a failed one. By then the test's QTemporaryDir
// has been destroyed, so without this the next test could start in a directory that no longer
// exists.
void TestFolderBrowser::cleanup() { QDir::setCurrent(savedCwd_); }

void TestFolderBrowser::listShowsMatchingFilesSortedIgnoringCase()
{
    QTemporaryDir dir;
    const QString d = dir.path();
    // Near misses are mixed in with the matches: a hidden file, a name that only contains ".log"
    // in the middle, another extension, and "logs", which has no dot.
    for (const char *name : {"Server.LOG", "day1.ZLG", "trace.txt", ".old.log", "b.log", "A.log",
                             "C.zlg", "x.log.bak", "logs"})
        touch(d + '/' + name);
    // The next entries have matching names but are not plain files: a folder, a FIFO and two
    // symbolic links. Only the link that leads to a regular file is expected in the list.
    QVERIFY(QDir(d).mkdir("folder.log"));
    QVERIFY(::mkfifo(QFile::encodeName(d + "/pipe.log").constData(), 0600) == 0);
    QVERIFY(QFile::link(d + "/A.log", d + "/link.log"));
    QVERIFY(QFile::link(d + "/missing", d + "/broken.log"));

    // Plain byte order would put "C.zlg" and "Server.LOG" ahead of "b.log"; here case is ignored
    // both in matching the mask and in sorting.
    const QStringList expected = {"A.log",    "b.log",    "C.zlg",     "day1.ZLG",
                                  "link.log", "Server.LOG"};
    QCOMPARE(FileList::readFileNames(d, FileList::DefaultMask), expected);

    FileList list;
    list.changeDirectory(d);
    QCOMPARE(list.directory(), d);
    QCOMPARE(list.items(), expected);
    // Filling the list selects nothing; -1 stands for no selection.
    QCOMPARE(list.itemIndex(), -1);
}

void TestFolderBrowser::wildcards_data()
{
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QStringList>("expected");
    // Files present: ab.log abc.log log x.zlg y.ZlG Ärger.log
    QTest::newRow("question mark is one character") << "a?.log" << QStringList{"ab.log"};
    // The file named just "log" is left out because the pattern asks for a dot before it.
    QTest::newRow("star needs the dot") << "*.log"
                                        << QStringList{"ab.log", "abc.log", "\u00C4rger.log"};
    QTest::newRow("case ignored in the pattern") << "*.ZLG" << QStringList{"x.zlg", "y.ZlG"};
    // Semicolons separate the patterns. A pattern must cover the whole name, so "log" matches that
    // one file and not "ab.log".
    QTest::newRow("patterns joined") << "log;x*" << QStringList{"log", "x.zlg"};
    // An empty mask matches nothing; it does not mean all files.
    QTest::newRow("empty mask") << "" << QStringList{};
}

void TestFolderBrowser::wildcards()
{
    QFETCH(QString, mask);
    QFETCH(QStringList, expected);
    QTemporaryDir dir;
    for (const QString &name : {QStringLiteral("ab.log"), QStringLiteral("abc.log"),
                                QStringLiteral("log"), QStringLiteral("x.zlg"),
                                QStringLiteral("y.ZlG"), QStringLiteral("\u00C4rger.log")})
        touch(dir.path() + '/' + name);
    QCOMPARE(FileList::readFileNames(dir.path(), mask), expected);
}

void TestFolderBrowser::emptyFolderGivesEmptyList()
{
    QTemporaryDir dir;
    // The folder does hold a file, but one outside the default mask, so an empty list here comes
    // from filtering.
    touch(dir.path() + "/notes.txt");
    FileList list;
    list.changeDirectory(dir.path());
    QVERIFY(list.items().isEmpty());
    QCOMPARE(list.selectedPath(), QString());
}

void TestFolderBrowser::joinPath_data()
{
    QTest::addColumn<QString>("dir");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("path");
    QTest::newRow("folder") << "/srv/Logs" << "a.log" << "/srv/Logs/a.log";
    // The root already ends in a slash, so joining must not add a second one and give "//a.log".
    QTest::newRow("root") << "/" << "a.log" << "/a.log";
}

void TestFolderBrowser::joinPath()
{
    QFETCH(QString, dir);
    QFETCH(QString, name);
    QFETCH(QString, path);
    QCOMPARE(FileList::joinPath(dir, name), path);
}

void TestFolderBrowser::selectedPathJoinsDirectory()
{
    QTemporaryDir dir;
    touch(dir.path() + "/a.log");
    touch(dir.path() + "/b.log");
    FileList list;
    // The folder is passed with a trailing slash, yet the selected path must hold a single one
    // before the name.
    list.changeDirectory(dir.path() + "/");
    list.setItemIndex(1);
    QCOMPARE(list.selectedPath(), dir.path() + "/b.log");
}

void TestFolderBrowser::listFollowsFolderAndCurrentDirectory()
{
    QTemporaryDir dir;
    QDir(dir.path()).mkdir("one");
    QDir(dir.path()).mkdir("two");
    touch(dir.path() + "/one/1.log");
    touch(dir.path() + "/two/2.zlg");
    FileList list;
    list.changeDirectory(dir.path() + "/one");
    // Showing a folder also makes it the current directory of the process.
    QCOMPARE(QDir::currentPath(), dir.path() + "/one");
    QCOMPARE(list.items(), QStringList{"1.log"});
    list.setItemIndex(0);
    list.changeDirectory(dir.path() + "/two");
    QCOMPARE(QDir::currentPath(), dir.path() + "/two");
    QCOMPARE(list.items(), QStringList{"2.zlg"});
    // Row 0 was selected in "one" and exists in "two" as well, but a selection is not carried over
    // to another folder.
    QCOMPARE(list.itemIndex(), -1);
}

void TestFolderBrowser::sameFolderIsNotReadAgain()
{
    QTemporaryDir dir;
    touch(dir.path() + "/a.log");
    FileList list;
    list.changeDirectory(dir.path());
    list.setItemIndex(0);
    // No events are processed between creating b.log and the comparison, so a delayed refresh
    // cannot add it. If it appeared, the second changeDirectory would have read the folder again;
    // as it is, the call with the same path leaves both rows and selection alone.
    touch(dir.path() + "/b.log");
    list.changeDirectory(dir.path());
    QCOMPARE(list.items(), QStringList{"a.log"});
    QCOMPARE(list.itemIndex(), 0);
}

// Were folder names compared without case, the second call would count as the same folder and
// leave upper.log on show. The test needs a file system that tells "Logs" from "logs", as
// otherwise the second mkdir makes no new folder.
void TestFolderBrowser::foldersDifferingInCaseAreTwoFolders()
{
    QTemporaryDir dir;
    QDir(dir.path()).mkdir("Logs");
    QDir(dir.path()).mkdir("logs");
    touch(dir.path() + "/Logs/upper.log");
    touch(dir.path() + "/logs/lower.log");
    FileList list;
    list.changeDirectory(dir.path() + "/Logs");
    list.changeDirectory(dir.path() + "/logs");
    QCOMPARE(list.directory(), dir.path() + "/logs");
    QCOMPARE(list.items(), QStringList{"lower.log"});
}

void TestFolderBrowser::unreadableFolderShowsEmptyWithANote_data()
{
    QTest::addColumn<QString>("folder");  // below the temporary folder
    // The errno value the failed entry must report; the test turns it into text with strerror for
    // the expected note.
    QTest::addColumn<int>("error");
    QTest::newRow("removed since the tree read it") << "gone" << ENOENT;
    // "a.log" is a regular file, so using it as a folder on the way gives ENOTDIR and not ENOENT.
    QTest::newRow("path through a file") << "kept/a.log/sub" << ENOTDIR;
    QTest::newRow("access refused") << "locked" << EACCES;
}

// No file of the folder shown before stays to be opened: the list is empty and says why.
void TestFolderBrowser::unreadableFolderShowsEmptyWithANote()
{
    QFETCH(QString, folder);
    QFETCH(int, error);
    // Permission bits do not stop root from reading a folder, so EACCES would not occur.
    if (error == EACCES && ::geteuid() == 0)
        QSKIP("root reads a folder that refuses access");
    QTemporaryDir dir;
    QDir(dir.path()).mkdir("kept");
    touch(dir.path() + "/kept/a.log");

    FolderTree tree;
    FileList list;
    QStringList opened;
    // The callback stands in for the frame's open sequence: it only collects the paths it is
    // handed, so the test can show that none arrived.
    FolderBrowser browser(&tree, &list, [&opened](const QString &path) { opened << path; });
    list.changeDirectory(dir.path() + "/kept");
    // Start from a readable folder with a selected file, so that a leftover row, selection or path
    // would be noticed after the failure.
    list.setItemIndex(0);
    QCOMPARE(list.selectedPath(), dir.path() + "/kept/a.log");

    if (error == EACCES) {
        QDir(dir.path()).mkdir("locked");
        QFile::setPermissions(dir.path() + "/locked", QFileDevice::Permissions());
    }
    list.changeDirectory(dir.path() + '/' + folder);
    // The rights are given back straight after the attempt, ahead of the comparisons, since a
    // failed QCOMPARE leaves the function at once.
    if (error == EACCES)
        QFile::setPermissions(dir.path() + "/locked", QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                          QFileDevice::ExeOwner);
    // After a failure the two differ: the list names the folder that was asked for, while the
    // process stays in the last folder it could enter.
    QCOMPARE(list.directory(), dir.path() + '/' + folder);
    QCOMPARE(QDir::currentPath(), dir.path() + "/kept");
    QCOMPARE(list.items(), QStringList());
    QCOMPARE(list.note(), "Cannot read this folder: " + QString::fromLocal8Bit(std::strerror(error)));
    QCOMPARE(list.selectedPath(), QString());
    // With no row selected the open request must end here without calling the callback.
    browser.openSelectedListFile();
    QCOMPARE(opened, QStringList());

    // A folder that can be read again shows its files and no note.
    list.changeDirectory(dir.path() + "/kept");
    QCOMPARE(list.items(), QStringList{"a.log"});
    QCOMPARE(list.note(), QString());
}

void TestFolderBrowser::treeShowsFoldersOnlyReadOnExpansion()
{
    QTemporaryDir dir;
    for (const char *name : {"beta", "Alpha", ".hidden", "gamma"})
        QDir(dir.path()).mkdir(name);
    touch(dir.path() + "/file.log");
    QDir(dir.path()).mkdir("beta/inner");

    FolderTree tree;
    tree.setRoot(dir.path(), false);
    QTreeWidgetItem *root = tree.rootItem();
    QCOMPARE(tree.topLevelItemCount(), 1);
    QCOMPARE(FolderTree::path(root), dir.path());
    QCOMPARE(root->childCount(), 0);  // not read before it is expanded
    root->setExpanded(true);
    QStringList labels;
    for (int i = 0; i < root->childCount(); ++i)
        labels << root->child(i)->text(0);
    // The hidden folder and the file are left out, and case is ignored in the order: "Alpha" comes
    // before "beta".
    QCOMPARE(labels, (QStringList{"Alpha", "beta", "gamma"}));
    QTreeWidgetItem *beta = root->child(1);
    // Expanding the root reads one level only; "inner" appears once beta itself is expanded.
    QCOMPARE(beta->childCount(), 0);
    beta->setExpanded(true);
    QCOMPARE(beta->childCount(), 1);
    QCOMPARE(FolderTree::path(beta->child(0)), dir.path() + "/beta/inner");
}

void TestFolderBrowser::treeHasNoAutomaticRefresh()
{
    QTemporaryDir dir;
    QDir(dir.path()).mkdir("a");
    FolderTree tree;
    tree.setRoot(dir.path(), false);
    tree.rootItem()->setExpanded(true);
    QDir(dir.path()).mkdir("b");
    // Collapsing and expanding again does not read the folder a second time, so the count stays at
    // 1 although "b" now exists on disk.
    tree.rootItem()->setExpanded(false);
    tree.rootItem()->setExpanded(true);
    QCOMPARE(tree.rootItem()->childCount(), 1);
}

void TestFolderBrowser::listRowsAndSelection()
{
    QTemporaryDir dir;
    touch(dir.path() + "/a.log");
    touch(dir.path() + "/b.log");
    FileList list;
    list.changeDirectory(dir.path());
    list.resize(200, 100);
    list.show();
    // Row geometry is checked only once the window is on screen and laid out.
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    QCOMPARE(list.visualRect(list.model()->index(0, 0)).height(), FileList::RowHeight);
    QCOMPARE(list.selectionMode(), QAbstractItemView::SingleSelection);
    list.setItemIndex(0);
    list.setItemIndex(1);
    // The second setItemIndex replaces the first selection instead of adding to it.
    QCOMPARE(list.selectionModel()->selectedIndexes().size(), 1);
    QCOMPARE(list.itemIndex(), 1);
}

void TestFolderBrowser::frameStartsOnDesktopFolder_data()
{
    QTest::addColumn<bool>("startedThere");  // the program was started in the desktop folder
    QTest::newRow("started elsewhere") << false;
    QTest::newRow("started in the desktop folder") << true;
}

void TestFolderBrowser::frameStartsOnDesktopFolder()
{
    QFETCH(bool, startedThere);
    QTemporaryDir home;
    QDir(home.path()).mkpath("Desktop/Logs");
    touch(home.path() + "/Desktop/start.log");
    // The environment has to be set before MainWindow is constructed, as the tree's root and the
    // first folder shown follow from it. The configuration folder is moved too, so that lookups by
    // the XDG rules stay inside the temporary home.
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path() + "/.config"));
    // In this case the working directory already equals the start folder. The list must be filled
    // all the same and not take the folder for one it has already read.
    if (startedThere)
        QDir::setCurrent(home.path() + "/Desktop");

    MainWindow main;
    auto *tree = qobject_cast<FolderTree *>(main.folderTree());
    auto *list = qobject_cast<FileList *>(FramePeek::child<FileList>(main, "fileList"));
    QVERIFY(tree && list);
    QCOMPARE(FolderTree::desktopFolder(), home.path() + "/Desktop");
    QCOMPARE(tree->topLevelItemCount(), 1);
    QVERIFY(tree->rootItem()->isExpanded());
    QCOMPARE(tree->currentItem(), tree->rootItem());
    QCOMPARE(list->directory(), home.path() + "/Desktop");
    QCOMPARE(list->items(), QStringList{"start.log"});
    QCOMPARE(QDir::currentPath(), home.path() + "/Desktop");
    // The root leads everywhere: home, "/", then its own folders.
    QStringList paths;
    for (int i = 0; i < tree->rootItem()->childCount(); ++i)
        paths << FolderTree::path(tree->rootItem()->child(i));
    QCOMPARE(paths, (QStringList{home.path(), "/", home.path() + "/Desktop/Logs"}));

    // Without a desktop folder the home folder is the root.
    QDir(home.path() + "/Desktop").removeRecursively();
    // The answer changes while the program runs, so the folder is looked up on each call and not
    // remembered from the start.
    QCOMPARE(FolderTree::desktopFolder(), home.path());
}

void TestFolderBrowser::frameListFollowsTree()
{
    QTemporaryDir home;
    QDir(home.path()).mkpath("Desktop/Logs");
    touch(home.path() + "/Desktop/Logs/day.zlg");
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path() + "/.config"));

    MainWindow main;
    auto *tree = qobject_cast<FolderTree *>(main.folderTree());
    auto *list = qobject_cast<FileList *>(FramePeek::child<FileList>(main, "fileList"));
    QTreeWidgetItem *logs = tree->childFor(tree->rootItem(), home.path() + "/Desktop/Logs");
    QVERIFY(logs);
    // Making the item current is enough to drive the list; no click or expansion is involved.
    tree->setCurrentItem(logs);
    QCOMPARE(list->directory(), home.path() + "/Desktop/Logs");
    QCOMPARE(list->items(), QStringList{"day.zlg"});
    QCOMPARE(QDir::currentPath(), home.path() + "/Desktop/Logs");

    // A double-click with nothing selected does nothing.
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    list->setItemIndex(-1);
    // Called directly, since without a selected row there is no entry to aim a double-click at.
    FramePeek::folderBrowser(main)->openSelectedListFile();
    QCOMPARE(main.childWindows()->count(), 0);

    // A double-click on the entry opens that file in a log viewer.
    const QPoint row = list->visualRect(list->model()->index(0, 0)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, row);
    QCOMPARE(list->selectedPath(), home.path() + "/Desktop/Logs/day.zlg");
    // Polls, because the window may appear only after the event loop has run; the same goes for
    // the closing and the Enter key below.
    QTRY_COMPARE(main.childWindows()->count(), 1);
    QCOMPARE(main.childWindows()->child(0)->windowTitle(), QStringLiteral("day.zlg"));

    // Enter opens the selected entry as a double-click does; with none selected it does nothing.
    main.files()->closeAll();
    QTRY_COMPARE(main.childWindows()->count(), 0);
    list->setFocus();
    list->setItemIndex(-1);
    QTest::keyClick(list, Qt::Key_Return);
    QCOMPARE(main.childWindows()->count(), 0);
    list->setItemIndex(0);
    QTest::keyClick(list, Qt::Key_Return);
    QTRY_COMPARE(main.childWindows()->count(), 1);
    QCOMPARE(main.childWindows()->child(0)->windowTitle(), QStringLiteral("day.zlg"));
}

void TestFolderBrowser::rightClickAndKeysSelectToo()
{
    QTemporaryDir home;
    QDir(home.path()).mkpath("Desktop/a");
    QDir(home.path()).mkpath("Desktop/b");
    touch(home.path() + "/Desktop/a/1.log");
    touch(home.path() + "/Desktop/b/2.log");
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path() + "/.config"));

    MainWindow main;
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    auto *tree = qobject_cast<FolderTree *>(main.folderTree());
    auto *list = qobject_cast<FileList *>(FramePeek::child<FileList>(main, "fileList"));
    QTreeWidgetItem *a = tree->childFor(tree->rootItem(), home.path() + "/Desktop/a");
    QVERIFY(a);
    // The click is aimed at the item's rectangle in the viewport, so the item must be scrolled
    // into view first.
    tree->scrollToItem(a);
    QTest::mouseClick(tree->viewport(), Qt::RightButton, {}, tree->visualItemRect(a).center());
    QCOMPARE(tree->currentItem(), a);
    QCOMPARE(list->items(), QStringList{"1.log"});
    tree->setFocus();
    // Folder "a" has no children shown, so Down moves to its next sibling, "b", and the list must
    // follow the keyboard as it follows the mouse.
    QTest::keyClick(tree, Qt::Key_Down);
    QCOMPARE(FolderTree::path(tree->currentItem()), home.path() + "/Desktop/b");
    QCOMPARE(list->directory(), home.path() + "/Desktop/b");
    QCOMPARE(list->items(), QStringList{"2.log"});
}

// Files come, go and are renamed while the list shows their folder: the list follows after
// its delay, changing only the rows that changed, and the selection stays on its entry.
void TestFolderBrowser::listFollowsFolderChanges_data()
{
    QTest::addColumn<QStringList>("add");
    QTest::addColumn<QStringList>("remove");
    QTest::addColumn<QString>("renameFrom");
    QTest::addColumn<QString>("renameTo");
    QTest::addColumn<QStringList>("expected");
    // This and the next column count rows, not signals: one signal may cover several adjacent
    // rows.
    QTest::addColumn<int>("inserted");
    QTest::addColumn<int>("removed");

    QTest::newRow("added") << QStringList{"a2.log"} << QStringList{} << QString() << QString()
                           << QStringList{"a.log", "a2.log", "b.log", "c.log"} << 1 << 0;
    // The change in the folder still leads to a refresh, but one that touches no rows.
    QTest::newRow("added, not matching the mask") << QStringList{"a2.txt"} << QStringList{} << QString() << QString()
                                                  << QStringList{"a.log", "b.log", "c.log"} << 0 << 0;
    QTest::newRow("removed") << QStringList{} << QStringList{"a.log"} << QString() << QString()
                             << QStringList{"b.log", "c.log"} << 0 << 1;
    // A rename counts as one row removed and one inserted, because the entry moves: "A0.log" sorts
    // between "a.log" and "b.log".
    QTest::newRow("renamed") << QStringList{} << QStringList{} << "c.log" << "A0.log"
                             << QStringList{"a.log", "A0.log", "b.log"} << 1 << 1;
    QTest::newRow("several at once") << QStringList{"d.log", "0.log"} << QStringList{"c.log"} << QString() << QString()
                                     << QStringList{"0.log", "a.log", "b.log", "d.log"} << 2 << 1;
}

void TestFolderBrowser::listFollowsFolderChanges()
{
    QFETCH(QStringList, add);
    QFETCH(QStringList, remove);
    QFETCH(QString, renameFrom);
    QFETCH(QString, renameTo);
    QFETCH(QStringList, expected);
    QFETCH(int, inserted);
    QFETCH(int, removed);

    QTemporaryDir dir;
    const QString d = dir.path();
    for (const char *name : {"a.log", "b.log", "c.log"})
        touch(d + '/' + name);
    FileList list;
    list.changeDirectory(d);
    // Selects b.log, which no data row touches. Its index does shift, to 0 when a.log is removed
    // and to 2 in "several at once", so a selection kept by number would end on another entry.
    list.setItemIndex(1);
    // The spies are attached after the first load, so its rows are not counted.
    QSignalSpy refreshed(&list, &FileList::refreshed);
    QSignalSpy rowsInserted(list.model(), &QAbstractItemModel::rowsInserted);
    QSignalSpy rowsRemoved(list.model(), &QAbstractItemModel::rowsRemoved);
    QSignalSpy reset(list.model(), &QAbstractItemModel::modelReset);

    for (const QString &name : add)
        touch(d + '/' + name);
    for (const QString &name : remove)
        QVERIFY(QFile::remove(d + '/' + name));
    if (!renameFrom.isEmpty())
        QVERIFY(QFile::rename(d + '/' + renameFrom, d + '/' + renameTo));
    // Nothing changes before the delay has passed.
    QCOMPARE(list.items(), QStringList({"a.log", "b.log", "c.log"}));
    QTRY_VERIFY(refreshed.count() > 0);
    QCOMPARE(list.items(), expected);
    QCOMPARE(list.selectedPath(), d + "/b.log");
    // A model reset would also give the right names, but views drop their selection on one; the
    // list has to change row by row.
    QCOMPARE(reset.count(), 0);
    // The signal's arguments are parent, first and last, with last included: first 1 and last 1 is
    // one row, hence the + 1.
    int insertedRows = 0, removedRows = 0;
    for (const QList<QVariant> &args : rowsInserted)
        insertedRows += args.at(2).toInt() - args.at(1).toInt() + 1;
    for (const QList<QVariant> &args : rowsRemoved)
        removedRows += args.at(2).toInt() - args.at(1).toInt() + 1;
    QCOMPARE(insertedRows, inserted);
    QCOMPARE(removedRows, removed);
}

// A refresh keeps the entry at the top of the view at the top, whatever came or went above it.
void TestFolderBrowser::refreshKeepsTheTopEntryInView()
{
    QTemporaryDir dir;
    const QString d = dir.path();
    // Two-digit numbers make name order equal number order, so row n holds f(10 + n): row 20 is
    // f30.log and row 25 is f35.log.
    for (int i = 10; i < 60; ++i)
        touch(d + QStringLiteral("/f%1.log").arg(i));
    FileList list;
    // Room for about ten of the fifty rows, so that there is something to scroll.
    list.resize(200, 10 * FileList::RowHeight);
    list.changeDirectory(d);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    list.setItemIndex(25);
    list.scrollTo(list.model()->index(20, 0), QAbstractItemView::PositionAtTop);
    QCOMPARE(list.indexAt(QPoint(0, 0)).data().toString(), QStringLiteral("f30.log"));

    // Two names arrive ahead of the f files and one above the top row goes: 50 + 2 - 1 = 51
    // entries, and f30.log moves from row 20 to row 21. Keeping the old scroll position would put
    // f29.log at the top.
    touch(d + "/a.log");
    QVERIFY(QFile::remove(d + "/f11.log"));
    touch(d + "/b.log");
    // Refreshes at once instead of waiting for the delay that follows a change in the folder.
    list.refresh();
    QCOMPARE(list.items().size(), 51);
    QCOMPARE(list.indexAt(QPoint(0, 0)).data().toString(), QStringLiteral("f30.log"));
    QCOMPARE(list.selectedPath(), d + "/f35.log");
}

// The selected log's size (readable, with the exact count) and time, in the frame's status
// line and as its entry's tooltip.
void TestFolderBrowser::selectedFileInfo_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QString>("sizeText");
    QTest::newRow("bytes") << qint64(3) << "3 bytes";
    // 2048 / 1024 = 2.00, and below 1,572,864 / 1,048,576 = 1.50. Sizes in plain bytes carry no
    // second figure, as the text is already exact.
    QTest::newRow("kilobytes") << qint64(2048) << "2.00 KiB (2,048 bytes)";
    QTest::newRow("megabytes") << qint64(1572864) << "1.50 MiB (1,572,864 bytes)";
}

void TestFolderBrowser::selectedFileInfo()
{
    QFETCH(qint64, size);
    QFETCH(QString, sizeText);
    // Fixes the thousands separators and the date format, so the expected texts hold on a machine
    // with any settings.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QTemporaryDir dir;
    const QString path = dir.path() + "/b.log";
    touch(dir.path() + "/a.log");
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Sets the length without writing data. It comes before setFileTime, because changing the
        // size would update the modification time again.
        QVERIFY(file.resize(size));
        const QDateTime time(QDate(2024, 3, 9), QTime(14, 5));
        QVERIFY(file.setFileTime(time, QFileDevice::FileModificationTime));
    }
    const QString time = QLocale().toString(QDateTime(QDate(2024, 3, 9), QTime(14, 5)), QLocale::ShortFormat);
    // Guards the expected text itself: it must really contain the year, or the comparisons below
    // would prove little.
    QVERIFY(time.contains(QStringLiteral("24")));
    FileList list;
    list.changeDirectory(dir.path());
    QCOMPARE(list.selectedFileInfo(), QString());
    list.setItemIndex(1);
    const QString info = sizeText + ", modified " + time;
    QCOMPARE(list.selectedFileInfo(), "b.log: " + info);
    QCOMPARE(list.model()->index(1, 0).data(Qt::ToolTipRole).toString(), info);
    // A file gone since it was listed shows nothing.
    QVERIFY(QFile::remove(path));
    QCOMPARE(list.model()->index(1, 0).data(Qt::ToolTipRole).toString(), QString());
    // The default locale belongs to the whole process, so it is put back for the tests that
    // follow.
    QLocale::setDefault(QLocale::system());
}

void TestFolderBrowser::frameStatusShowsSelectedFile()
{
    QTemporaryDir home;
    QDir(home.path()).mkpath("Desktop");
    touch(home.path() + "/Desktop/day.zlg");
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path() + "/.config"));

    MainWindow main;
    main.show();
    QApplication::setActiveWindow(&main);
    // Keyboard focus needs an active window, and the status text depends on the list having the
    // focus.
    QVERIFY(QTest::qWaitForWindowActive(&main));
    auto *list = FramePeek::child<FileList>(main, "fileList");
    QCOMPARE(list->items(), QStringList{"day.zlg"});
    list->setFocus();
    list->setItemIndex(0);
    // Runs the frame's idle work directly, so the test need not wait for the event loop to become
    // idle.
    main.idleUpdate();
    QCOMPARE(FramePeek::child<QStatusBar>(main, "statusLine")->currentMessage(), list->selectedFileInfo());
    // The comparison above would also hold if both texts were empty; this one pins down the
    // content.
    QVERIFY(FramePeek::child<QStatusBar>(main, "statusLine")
                ->currentMessage()
                .startsWith(QStringLiteral("day.zlg: 3 bytes, modified ")));
    // Elsewhere, the status line is the hints' again.
    main.folderTree()->setFocus();
    main.idleUpdate();
    QCOMPARE(FramePeek::child<QStatusBar>(main, "statusLine")->currentMessage(), QString());
}

// Supplies a main that creates the QApplication the widgets need and runs the private slots. The
// moc file is included after it because the Q_OBJECT class is defined in this source file and not
// in a header.
QTEST_MAIN(TestFolderBrowser)
#include "tst_folder_browser.moc"
