#pragma once
// TMain: the main frame. Its menu, tool bar, action list, folder tree, bottom panel and
// child-window area, the document-command state, and the command handlers.
//
// Hooks for the parts built on top of the frame:
//  - Children(): the child-window contract (count, child i, active child, show / close,
//    activation and close events). Child windows derive from ChildForm.
//  - LogViewerActivated() / ResultWindowActivated() / ChildWindowClosed(): the three
//    notifications that switch the document commands; call them from FormActivate /
//    FormClose of TEditor and TPlayerData.
//  - FileTabs, FileListBox1, ShellTreeView1, StatusBar: the bottom panel and the tree;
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
class OutputPanelFrame;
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
class TEditor;
class TInfo;
class TPlayerData;

class TMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TMain(QWidget *parent = nullptr);
    ~TMain() override;

    // --- child windows and command state -------------------------------------------------
    ChildWindows *Children() const { return children_; }
    QMdiArea *ClientArea() const { return ClientArea_; }

    void LogViewerActivated();     // rule 2: the document commands on
    void ResultWindowActivated();  // rule 3: off
    void ChildWindowClosed();      // rule 4: off
    bool DocumentCommandsEnabled() const { return documentState_; }

    // The text view that holds the focus (the focus widget or an ancestor of it that is a
    // TextCommandTarget), or null.
    static TextCommandTarget *FocusedTextView();
    // The result grid that holds the focus, or null.
    static ResultGrid *FocusedResultGrid();

    // What the program does between events: the status line and the Copy and Select all
    // commands. Runs whenever the event loop is about to wait.
    void IdleUpdate();

    // --- the bottom panel and the tree ---------------------------------------------------
    QWidget *FileListBox1;
    QTabBar *FileTabs;
    QStatusBar *StatusBar;
    QWidget *ShellTreeView1;
    // Replace a placeholder; the placeholder is deleted.
    void setFileListBox(QWidget *list);
    void setFileTabs(QTabBar *tabs);
    void setShellTreeView(QWidget *tree);
    OutputPanelFrame *OutputPanel;
    FrameClient *Client;

    void setAboutBox(TInfo *info);
    TInfo *aboutBox() const;

    // --- menu, tool bar and action list --------------------------------------------------
    QMenuBar *MainMenu1;
    QMenu *FileMenu, *EditMenu, *SearchMenu, *ExtrasMenu, *WindowMenu, *HelpMenu;
    QMenu *Extract1Menu;
    QAction *FileOpenItem, *FileSaveItem, *FileSaveAsItem, *SaveAll2, *FileCloseItem, *CloseAll1,
        *FileExitItem;
    QAction *CopyItem, *SelectAll1;
    QAction *Find2, *SearchAgain1;
    QAction *Extract1, *Connectedplayers1, *Cheaters1, *Follow1;
    QAction *Cascade1, *ile1, *ileHorizontally1, *MinimizeAll1, *ArrangeAll1;
    QAction *HelpAboutItem;

    QToolBar *tb_General;
    QAction *OpenButton, *SaveButton, *CopyButton, *SelectAllButton, *ExPlayersbutton,
        *CheatersButton, *FollowButton;
    QToolButton *button(QAction *action) const;

    QList<StandardCommand *> ActionList1;
    StandardCommand *EditCut1, *EditCopy1, *EditPaste1, *EditSelectAll1, *EditUndo1, *EditDelete1;
    StandardCommand *FileOpen1, *FileSaveAs1;
    StandardCommand *WindowCascade1, *WindowTileHorizontal1, *WindowTileVertical1,
        *WindowMinimizeAll1, *WindowArrange1;
    StandardCommand *SearchFind1, *SearchReplace1, *SearchFindNext1;

    // The eleven controls that share the document state.
    QList<QAction *> DocumentControls() const;
    KeyDispatch *Keys() const { return keys_; }

public slots:
    // --- command handlers ----------------------------------------------------------------
    // Open dialog (FileOpen1): shows the dialog and calls FileOpen1Accept with the chosen file.
    virtual void FileOpen1Execute();
    virtual void FileOpen1Accept(const QString &fileName);
    // Save As dialog (FileSaveAs1): shows the dialog and calls FileSaveAs1Accept.
    virtual void FileSaveAs1Execute();
    virtual void FileSaveAs1Accept(const QString &fileName);
    virtual void FileSaveItemClick();
    virtual void SaveAll2Click();
    virtual void FileCloseItemClick();
    virtual void CloseAll1Click();
    virtual void FileExitItemClick();       // closes the active child, then the frame
    virtual void Connectedplayers1Click();
    virtual void Cheaters1Click();
    // Follow on or off for the selected viewer; the item and the button show its state.
    void FollowClick();
    void showFollowing();
    virtual void HelpAboutItemClick();      // the About box, modal
    virtual void OpenButtonClick();         // runs File > Open...
    // Find (SearchFind1) and Find next (SearchFindNext1) on the focused text view; Find next
    // may run with none (target null) and then does nothing.
    virtual void SearchFind1Execute(TextCommandTarget *target);
    virtual void SearchFindNext1Execute(TextCommandTarget *target);
    // The folder tree's selection changed: the file list follows it (_MainBrowser.cpp).
    void ShellTreeView1Change();
    // A double-click in the file list opens its selected entry.
    void FileListBox1DblClick();

public:
    // Find next becomes enabled once Find is enabled and a search text exists.
    virtual bool SearchTextPresent() const;

    // New child windows whose activation and closing the frame has connected; add them
    // with Children()->add().
    TEditor *NewViewer();
    TPlayerData *NewResultWindow();

    // --- documents (_MainFiles.cpp) ------------------------------------------------------
    // The open sequence for a full path.
    void OpenFile(const QString &path);
    // The open sequence for each path in turn; a failure shows its error box and the rest
    // still open (files from the command line, files dropped on the frame).
    void OpenFiles(const QStringList &paths);
    // The files named on the command line (Qt's own options already taken out), absolute.
    static QStringList CommandLineFiles(const QStringList &arguments);
    // The viewer of the selected tab; throws TabIndexError(-1) when no tab is selected.
    TEditor *SelectedViewer() const;
    // Selects the viewer's tab (not a user selection: FileTabsChange does not run).
    void SelectEditorTab(TEditor *viewer);
    // Removes the first tab whose object is the window (a window without a tab: nothing).
    void RemoveWindowTab(QWidget *window);
    // Sets the text of the viewer's tab.
    void SetEditorTabText(TEditor *viewer, const QString &text);
    // FileTabs as its own class (the tab menu, ContextTabIndex, the selected index).
    FileTabStrip *fileTabStrip() const;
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

    QMdiArea *ClientArea_;
    ChildWindows *children_;
    KeyDispatch *keys_;
    QPointer<TInfo> Info_;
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
};
