#pragma once
// MainWindow: the main frame. Its menu, tool bar and
// command table, the folder tree, the bottom panel (file list, tab strip, status line) and the
// child-window area, and which commands are on. The work of the commands is done by its
// controllers: files, reports, find and the folder browser.

#include <QFont>
#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <optional>

class BottomPanel;
class ChildWindows;
class FileCommands;
class FileList;
class FileTabStrip;
class FindCommands;
class FocusFrame;
class FolderBrowser;
class FolderTree;
class FramePeek;
class FrameClient;
class ReportCommands;
class KeyDispatch;
enum class Picture;
class QAction;
class QLabel;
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
class WindowMenu;
class AboutDialog;
class ReportWindow;
class RecentLogs;
class SingleInstance;
namespace zarv {
struct ReportKind;
}

class MainWindow : public QMainWindow {
    Q_OBJECT
    friend class FramePeek;  // the tests' way to the parts that only they look at
public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    // --- child windows and command state -------------------------------------------------
    ChildWindows *childWindows() const { return children_; }

    // A viewer's activation turns the document commands on; a result window's activation and
    // the closing of any child turn them off.
    void logViewerActivated();
    void resultWindowActivated();
    void childWindowClosed();

    // The text view that holds the focus (the focus widget or an ancestor of it that is a
    // TextCommandTarget), or null.
    static TextCommandTarget *focusedTextView();
    // The result grid that holds the focus, or null.
    static ResultGrid *focusedResultGrid();

    // What the program does between events: the status line and the Copy and Select all
    // commands. Runs whenever the event loop is about to wait.
    void idleUpdate();

    // --- the controllers ------------------------------------------------------------------
    FileCommands *files() const { return files_; }
    ReportCommands *reports() const { return reports_; }

    void setAboutDialog(AboutDialog *dialog);

    // --- what the session and the list of keys read -----------------------------------------
    FileTabStrip *fileTabs() const { return fileTabs_; }
    FolderTree *folderTree() const { return folderTree_; }
    FrameClient *frameClient() const { return frameClient_; }
    const QList<StandardCommand *> &commands() const { return commands_; }

    // --- the session and the recent logs ----------------------------------------------------
    // Before the frame is shown: checks the settings, gives the frame the state it was left
    // in and reads the recent logs; from now on they and the session are kept in the settings.
    // A frame of its own (--new-window) shows only the logs it is given: it neither gives back
    // nor keeps the session, which stays the one frame's that restored it.
    void restoreSession(bool keepsSession = true);
    // Opens the logs of the last session (unless Reopen Logs at Start is off).
    void reopenSession();
    // Keeps the frame's state and open logs (once, at exit).
    void saveSession();
    // Opens a recent log; one that no longer exists leaves the list with an error.
    void openRecent(const QString &path);
    // A note in the status line that stays until the next one (the hints show over it).
    void showNote(const QString &text);
    QString note() const;
    // Another start handed files over: the frame comes forward.
    void bringToFront();
    // Files that later starts hand to instance come to this frame, which comes forward and
    // opens them in order once no modal window is up; the instance's notice becomes a note.
    void connectInstance(SingleInstance *instance);
    // Picks the font of the text views: the chooser returns the new font or nothing (tests
    // set one; by default the font dialog, which offers the font in use).
    using FontChooser = std::function<std::optional<QFont>(const QFont &current)>;
    void setFontChooser(FontChooser chooser) { fontChooser_ = std::move(chooser); }
    void chooseFont();
    // The highlight rules dialog, modal; OK gives every viewer the new rules.
    void editHighlightRules();

    // New child windows whose activation and closing the frame has connected; add them
    // with childWindows()->add().
    LogViewer *newViewer();
    ReportWindow *newReportWindow(const zarv::ReportKind &kind);

    // Follow on or off for the selected viewer; the item and the button show its state.
    void toggleFollow();
    void showFollowing();
    // The About box, modal.
    void showAbout();
    // The list of keys, modal.
    void showShortcuts();
    // F6 / Shift+F6: the focus to the next (previous) of folder tree, file list, active child
    // window and tab strip that is shown and not empty. Only while the frame is the active window.
    bool cycleFocus(bool backwards);
    // Closes the active child, then the frame.
    void exit();

    // The first show makes the frame's window under its title as the window class.
    void setVisible(bool visible) override;

protected:
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    // The actions of the eleven controls that share the document state: the Save and Extract
    // buttons run their menu items' actions.
    QList<QAction *> documentActions() const;
    void buildMenu();
    void buildToolBar();
    void buildActionList();
    void setDocumentCommands(bool enabled);
    void showHelp(const QString &text);
    void createUnderTitle();
    void fitFirstSize();
    QAction *addItem(QMenu *menu, const char *name, const QString &caption, Picture picture,
                     const QString &hint, bool enabled);
    QToolButton *addButton(const char *name, QAction *action, const QString &hint);
    void addSeparator(const char *name);

    QMdiArea *mdiArea_;
    ChildWindows *children_;
    KeyDispatch *keys_;
    FocusFrame *focusFrame_;  // around the part F6 went to
    QPointer<AboutDialog> aboutDialog_;
    bool documentState_ = false;
    bool resultWasActive_ = false;  // the last child activated was a result window

    FileCommands *files_;
    ReportCommands *reports_;
    FindCommands *find_;
    FolderBrowser *browser_ = nullptr;
    bool placed_ = false;
    bool fittingFirstSize_ = false;  // until the decorations are known, or the size is not ours

    FileList *fileList_;
    FileTabStrip *fileTabs_;
    QStatusBar *statusLine_;
    FolderTree *folderTree_;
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
    QAction *shortcutsAction_;
    WindowMenu *windowList_;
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
    QAction *goToLineAction_;
    StandardCommand *goToLineCommand_;
    QAction *matchingLinesAction_;
    StandardCommand *matchingLinesCommand_;
    QAction *toggleMarkAction_;
    QAction *nextMarkAction_;
    QAction *previousMarkAction_;
    StandardCommand *toggleMarkCommand_;
    StandardCommand *nextMarkCommand_;
    StandardCommand *previousMarkCommand_;
    QAction *highlightRulesAction_;
    QMenu *recentLogsMenu_;
    RecentLogs *recentLogs_;
    QAction *reopenLogsAction_;
    QLabel *note_;
    bool keepsSession_ = false;
    bool sessionSaved_ = false;
    QMenu *zoomMenu_;
    QAction *zoomInAction_;
    QAction *zoomOutAction_;
    QAction *resetZoomAction_;
    QAction *fontAction_;
    StandardCommand *zoomInCommand_;
    StandardCommand *zoomOutCommand_;
    StandardCommand *resetZoomCommand_;
    FontChooser fontChooser_;
    QAction *openAction_;
    QAction *saveAction_;
    QAction *saveAsAction_;
    QAction *saveAllAction_;
    QAction *closeAction_;
    QAction *closeAllAction_;
    QAction *exitAction_;
    QAction *copyButtonAction_;  // the Copy button's own, see buildToolBar
    StandardCommand *cascadeCommand_;
    StandardCommand *tileHorizontallyCommand_;
    StandardCommand *tileVerticallyCommand_;
    StandardCommand *minimizeAllCommand_;
    StandardCommand *arrangeCommand_;
};
