#pragma once
// MainWindow: the main frame. Its menu, tool bar, action list, folder tree, bottom panel and
// child-window area, the document-command state, and the command handlers.
//
// Hooks for the parts built on top of the frame:
//  - childWindows(): the child-window contract (count, child i, active child, show / close,
//    activation and close events). Child windows derive from MdiChild.
//  - logViewerActivated() / resultWindowActivated() / childWindowClosed(): the three
//    notifications that switch the document commands; call them from notifyActivated /
//    notifyClosing of LogViewer and ReportWindow.
//  - FileTabs, fileList_, folderTree_, statusLine_: the bottom panel and the tree;
//    setFileTabs / setFileListBox / setShellTreeView put a real widget in place of the
//    placeholder.
//  - The command handlers below are virtual and do nothing yet where their work belongs
//    to the open / save / close, report and find code; fill them in (or override them).

#include <QMainWindow>
#include <QPointer>

class ChildWindows;
class FileTabStrip;
class QFileDialog;
class FrameClient;
class KeyDispatch;
class BottomPanel;
class QAction;
class QMdiArea;
class QMenu;
class QMenuBar;
class QStatusBar;
class QTabBar;
class QToolBar;
class QToolButton;
class ResultGrid;
class StandardCommand;
class TextCommandTarget;
class LogViewer;
class AboutDialog;
class ReportWindow;
namespace zarv {
struct ReportKind;
}

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    // --- child windows and command state -------------------------------------------------
    ChildWindows *childWindows() const { return children_; }
    QMdiArea *mdiArea() const { return mdiArea_; }

    void logViewerActivated();     // rule 2: the document commands on
    void resultWindowActivated();  // rule 3: off
    void childWindowClosed();      // rule 4: off
    bool documentCommandsEnabled() const { return documentState_; }

    // The text view that holds the focus (the focus widget or an ancestor of it that is a
    // TextCommandTarget), or null.
    static TextCommandTarget *focusedTextView();
    // The result grid that holds the focus, or null.
    static ResultGrid *focusedResultGrid();

    // What the program does between events: the status line and the Copy and Select all
    // commands. Runs whenever the event loop is about to wait.
    void idleUpdate();

    // --- the bottom panel and the tree ---------------------------------------------------
    QTabBar *FileTabs;
    // Replace a placeholder; the placeholder is deleted.
    void setFileListBox(QWidget *list);
    void setFileTabs(QTabBar *tabs);
    void setShellTreeView(QWidget *tree);

    void setAboutDialog(AboutDialog *info);
    AboutDialog *aboutDialog() const;


    QToolButton *button(QAction *action) const;


    // The eleven controls that share the document state.
    QList<QAction *> documentActions() const;
    KeyDispatch *keyDispatch() const { return keys_; }


    // --- widgets, menu, tool bar and commands ---------------------------------------------
    QWidget *fileList() const { return fileList_; }
    QStatusBar *statusLine() const { return statusLine_; }
    QWidget *folderTree() const { return folderTree_; }
    BottomPanel *bottomPanel() const { return bottomPanel_; }
    FrameClient *frameClient() const { return frameClient_; }
    QMenu *fileMenu() const { return fileMenu_; }
    QMenu *editMenu() const { return editMenu_; }
    QMenu *searchMenu() const { return searchMenu_; }
    QMenu *extrasMenu() const { return extrasMenu_; }
    QMenu *windowMenu() const { return windowMenu_; }
    QMenu *helpMenu() const { return helpMenu_; }
    QMenu *extractMenu() const { return extractMenu_; }
    QAction *copyAction() const { return copyAction_; }
    QAction *selectAllAction() const { return selectAllAction_; }
    QAction *findAction() const { return findAction_; }
    QAction *findNextAction() const { return findNextAction_; }
    QAction *extractAction() const { return extractAction_; }
    QAction *extractPlayersAction() const { return extractPlayersAction_; }
    QAction *extractCheatersAction() const { return extractCheatersAction_; }
    QAction *followAction() const { return followAction_; }
    QAction *cascadeAction() const { return cascadeAction_; }
    QAction *tileVerticallyAction() const { return tileVerticallyAction_; }
    QAction *tileHorizontallyAction() const { return tileHorizontallyAction_; }
    QAction *minimizeAllAction() const { return minimizeAllAction_; }
    QAction *arrangeAction() const { return arrangeAction_; }
    QAction *aboutAction() const { return aboutAction_; }
    QToolBar *toolBar() const { return toolBar_; }
    const QList<StandardCommand *> &commands() const { return commands_; }
    StandardCommand *cutCommand() const { return cutCommand_; }
    StandardCommand *copyCommand() const { return copyCommand_; }
    StandardCommand *pasteCommand() const { return pasteCommand_; }
    StandardCommand *selectAllCommand() const { return selectAllCommand_; }
    StandardCommand *undoCommand() const { return undoCommand_; }
    StandardCommand *deleteCommand() const { return deleteCommand_; }
    QAction *openAction() const { return openAction_; }
    QAction *saveAction() const { return saveAction_; }
    QAction *saveAsAction() const { return saveAsAction_; }
    QAction *saveAllAction() const { return saveAllAction_; }
    QAction *closeAction() const { return closeAction_; }
    QAction *closeAllAction() const { return closeAllAction_; }
    QAction *exitAction() const { return exitAction_; }
    QAction *openButton() const { return openButton_; }
    QAction *saveButton() const { return saveButton_; }
    QAction *copyButton() const { return copyButton_; }
    QAction *selectAllButton() const { return selectAllButton_; }
    QAction *extractPlayersButton() const { return extractPlayersButton_; }
    QAction *extractCheatersButton() const { return extractCheatersButton_; }
    QAction *followButton() const { return followButton_; }
    StandardCommand *openCommand() const { return openCommand_; }
    StandardCommand *saveAsCommand() const { return saveAsCommand_; }
    StandardCommand *cascadeCommand() const { return cascadeCommand_; }
    StandardCommand *tileHorizontallyCommand() const { return tileHorizontallyCommand_; }
    StandardCommand *tileVerticallyCommand() const { return tileVerticallyCommand_; }
    StandardCommand *minimizeAllCommand() const { return minimizeAllCommand_; }
    StandardCommand *arrangeCommand() const { return arrangeCommand_; }
    StandardCommand *findCommand() const { return findCommand_; }
    StandardCommand *findNextCommand() const { return findNextCommand_; }

public slots:
    // --- command handlers ----------------------------------------------------------------
    // Open dialog (openCommand_): shows the dialog and calls FileOpen1Accept with the chosen file.
    virtual void openWithDialog();
    // Save As dialog (saveAsCommand_): shows the dialog and calls saveAs.
    virtual void saveAsWithDialog();
    virtual void saveAs(const QString &fileName);
    virtual void save();
    virtual void saveAll();
    virtual void closeActive();
    virtual void closeAll();
    virtual void exit();       // closes the active child, then the frame
    virtual void extractPlayers();
    virtual void extractCheaters();
    // Follow on or off for the selected viewer; the item and the button show its state.
    void toggleFollow();
    void showFollowing();
    virtual void showAbout();      // the About box, modal
    // Find (findCommand_) and Find next (findNextCommand_) on the focused text view; Find next
    // may run with none (target null) and then does nothing.
    virtual void find(TextCommandTarget *target);
    virtual void findNext(TextCommandTarget *target);
    // The folder tree's selection changed: the file list follows it (_MainBrowser.cpp).
    void onFolderChanged();
    // A double-click in the file list opens its selected entry.
    void openSelectedListFile();

public:
    // Find next becomes enabled once Find is enabled and a search text exists.
    virtual bool hasSearchText() const;

    // New child windows whose activation and closing the frame has connected; add them
    // with childWindows()->add().
    LogViewer *newViewer();
    ReportWindow *newReportWindow(const zarv::ReportKind &kind);

    // --- documents (_MainFiles.cpp) ------------------------------------------------------
    // The open sequence for a full path.
    void openFile(const QString &path);
    // The open sequence for each path in turn; a failure shows its error box and the rest
    // still open (files from the command line, files dropped on the frame).
    void openFiles(const QStringList &paths);
    // The files named on the command line (Qt's own options already taken out), absolute.
    static QStringList commandLineFiles(const QStringList &arguments);
    // The viewer of the selected tab; throws TabIndexError(-1) when no tab is selected.
    LogViewer *selectedViewer() const;
    // Selects the viewer's tab (not a user selection: onTabClicked does not run).
    void selectViewerTab(LogViewer *viewer);
    // Removes the first tab whose object is the window (a window without a tab: nothing).
    void removeWindowTab(QWidget *window);
    // Sets the text of the viewer's tab.
    void setViewerTabText(LogViewer *viewer, const QString &text);
    // FileTabs as its own class (the tab menu, menuTabIndex_, the selected index).
    FileTabStrip *fileTabs() const;
    // The Open and Save As dialogs, set up with what they offer (not shown yet).
    QFileDialog *makeOpenDialog();
    QFileDialog *makeSaveAsDialog();

protected:
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void buildMenu();
    void buildToolBar();
    void buildActionList();
    void setDocumentCommands(bool enabled);
    void showHelp(const QString &text);
    void applyStartGeometry();
    QAction *addItem(QMenu *menu, const char *name, const QString &caption, int picture,
                     const QString &hint, bool enabled);
    QAction *addButton(const char *name, int picture, const QString &hint, bool enabled);
    void addSeparator(const char *name);

    QMdiArea *mdiArea_;
    ChildWindows *children_;
    KeyDispatch *keys_;
    QPointer<AboutDialog> aboutDialog_;
    bool documentState_ = false;
    bool resultWasActive_ = false;  // the last child activated was a result window

    // State of the features built on the frame, each owned by its own source file;
    // each set-up runs once at the end of the constructor and parents what it makes to this.
    void setUpFiles();    // _MainFiles.cpp: tab strip, dialogs
    void setUpFind();     // _MainFind.cpp: search state, find dialog
    void setUpBrowser();  // _MainBrowser.cpp: folder tree and file list
    struct FileState;
    struct FindState;
    struct BrowserState;
    FileState *files_ = nullptr;
    FindState *find_ = nullptr;
    BrowserState *browser_ = nullptr;
    bool placed_ = false;

    QWidget *fileList_;
    QStatusBar *statusLine_;
    QWidget *folderTree_;
    BottomPanel *bottomPanel_;
    FrameClient *frameClient_;
    QMenu *fileMenu_;
    QMenu *editMenu_;
    QMenu *searchMenu_;
    QMenu *extrasMenu_;
    QMenu *windowMenu_;
    QMenu *helpMenu_;
    QMenu *extractMenu_;
    QAction *copyAction_;
    QAction *selectAllAction_;
    QAction *findAction_;
    QAction *findNextAction_;
    QAction *extractAction_;
    QAction *extractPlayersAction_;
    QAction *extractCheatersAction_;
    QAction *followAction_;
    QAction *cascadeAction_;
    QAction *tileVerticallyAction_;
    QAction *tileHorizontallyAction_;
    QAction *minimizeAllAction_;
    QAction *arrangeAction_;
    QAction *aboutAction_;
    QToolBar *toolBar_;
    QList<StandardCommand *> commands_;
    StandardCommand *cutCommand_;
    StandardCommand *copyCommand_;
    StandardCommand *pasteCommand_;
    StandardCommand *selectAllCommand_;
    StandardCommand *undoCommand_;
    StandardCommand *deleteCommand_;
    StandardCommand *openCommand_;
    StandardCommand *saveAsCommand_;
    StandardCommand *findCommand_;
    StandardCommand *findNextCommand_;
    QAction *openAction_;
    QAction *saveAction_;
    QAction *saveAsAction_;
    QAction *saveAllAction_;
    QAction *closeAction_;
    QAction *closeAllAction_;
    QAction *exitAction_;
    QAction *openButton_;
    QAction *saveButton_;
    QAction *copyButton_;
    QAction *selectAllButton_;
    QAction *extractPlayersButton_;
    QAction *extractCheatersButton_;
    QAction *followButton_;
    StandardCommand *cascadeCommand_;
    StandardCommand *tileHorizontallyCommand_;
    StandardCommand *tileVerticallyCommand_;
    StandardCommand *minimizeAllCommand_;
    StandardCommand *arrangeCommand_;
};
