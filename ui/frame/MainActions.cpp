// The frame's command table, menu and tool bar: what each item and button is called, shows and
// runs, and which command it follows.
#include "ui/frame/MainWindow.h"
#include "ui/viewer/LogViewer.h"

#include "ui/frame/ChildWindows.h"
#include "ui/frame/Commands.h"
#include "ui/frame/FileCommands.h"
#include "ui/frame/FindCommands.h"
#include "ui/frame/Pictures.h"
#include "ui/frame/RecentLogs.h"
#include "ui/frame/Session.h"
#include "ui/frame/ReportCommands.h"
#include "ui/frame/WindowMenu.h"
#include "ui/common/ErrorBox.h"
#include "ui/common/TextCommandTarget.h"
#include "ui/reports/ResultGrid.h"
#include "ui/viewer/LogTextView.h"
#include "ui/viewer/LogViewer.h"
#include "analysis/ReportKind.h"

#include <QActionEvent>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QStyleOption>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <utility>

namespace {

// The fixed size of each tool button in pixels. ToolGap takes its height from here too, so buttons
// and gaps stay equally tall in the row when this value changes.
constexpr QSize ButtonSize(25, 22);
constexpr int SeparatorWidth = 8;

// A tool bar separator 8 pixels wide, whatever the style's own width is.
class ToolGap : public QWidget {
public:
    // Fixed in both directions, 8 by 22 pixels, so the tool bar's layout can neither stretch nor
    // squeeze the gap.
    explicit ToolGap(QWidget *parent) : QWidget(parent) { setFixedSize(SeparatorWidth, ButtonSize.height()); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        QStyleOption option;
        option.initFrom(this);
        // initFrom fills in the rectangle, palette and general state of the widget but no
        // orientation. This flag tells the style that the bar runs from left to right, so that it
        // draws an upright line. It fits because the tool bar may dock at the top only.
        option.state |= QStyle::State_Horizontal;
        style()->drawPrimitive(QStyle::PE_IndicatorToolBarSeparator, &option, &p, this);
    }
};

// A tool button for a command that a menu item carries too: it runs the item's own action but
// shows the button's hint, which differs from the item's (a QToolButton takes its action's
// tooltip and status tip again at every change of the action, its state included).
class CommandButton : public QToolButton {
public:
    // The hint is one string for both texts, such as "Open|Open a file". It is moved into hint_
    // before the body runs, because showHint() reads it there. The action is not owned by the
    // button, which is a child of the given parent.
    CommandButton(QAction *action, QString hint, QWidget *parent) : QToolButton(parent), hint_(std::move(hint))
    {
        // This copies the action's texts, icon, state and check onto the button, its tooltip and
        // status tip included. The button's own hint therefore has to be set after it; the other
        // way round it would be overwritten at once.
        setDefaultAction(action);
        showHint();
    }

protected:
    void actionEvent(QActionEvent *event) override
    {
        // The base class goes first: on a change of the default action it copies the action's
        // properties again and with them the item's hint. The button's hint is then put back on
        // top. This cannot loop, since setting the tooltip of the button does not change the
        // action.
        QToolButton::actionEvent(event);
        if (event->type() == QEvent::ActionChanged && event->action() == defaultAction())
            showHint();
    }

private:
    // Splits the hint over the two places where Qt shows it: what hintShort returns becomes the
    // tooltip, what hintLong returns becomes the status tip. Called at construction and again
    // after each change of the default action.
    void showHint()
    {
        setToolTip(hintShort(hint_));
        setStatusTip(hintLong(hint_));
    }

    // Kept for the button's lifetime, because the texts must be restored whenever the action
    // changes, for instance when it is enabled or disabled.
    QString hint_;
};

} // namespace

// --- building ---------------------------------------------------------------------------

QAction *MainWindow::addItem(QMenu *menu, const char *name, const QString &caption, Picture picture,
                        const QString &hint, bool enabled)
{
    // The frame owns the item, since a QMenu does not take ownership of an action handed to
    // addAction. The flag passed as enabled is just the starting state. A caller still has to give
    // the item something to do, through a command or a connection of its own.
    auto *item = new QAction(caption, this);
    item->setObjectName(QLatin1String(name));
    if (picture != Picture::None)
        item->setIcon(Pictures::icon(picture));
    setItemHint(item, hint);
    item->setEnabled(enabled);
    menu->addAction(item);
    return item;
}

// Creates the commands with their keys, state checks and work. It has to run before buildMenu and
// buildToolBar, which bind actions to these commands and read their keys. The functions set here
// look up the focus, children_, files_ and find_ when they are called, not while the list is
// built.
void MainWindow::buildActionList()
{
    // Appending to commands_ is what lets the loop near the end of buildMenu find a command, so a
    // command made without this helper would get no key action there. The frame owns the command,
    // and enabled is its state until an update gives another.
    auto make = [this](const char *name, const QKeySequence &key, bool enabled) {
        auto *command = new StandardCommand(QLatin1String(name), key, enabled, this);
        commands_.append(command);
        return command;
    };
    // With no text view focused the pointer is null and the answer is false, so Cut and Delete are
    // off whenever the focus is somewhere else.
    auto onSelection = [] { const TextCommandTarget *t = focusedTextView(); return std::optional<bool>(t && t->hasSelectedText()); };
    auto onChildren = [this] { return std::optional<bool>(children_->count() > 0); };
    // Turns a member function of TextCommandTarget into work for a command. The target is looked
    // up when the command runs, so one command serves whichever text view has the focus then, and
    // with none focused it does nothing. For example onTarget(&TextCommandTarget::cut) calls cut()
    // on the focused view.
    auto onTarget = [](void (TextCommandTarget::*what)()) {
        return [what] {
            if (TextCommandTarget *t = focusedTextView())
                (t->*what)();
        };
    };

    cutCommand_ = make("cutCommand", QKeySequence(Qt::CTRL | Qt::Key_X), false);
    cutCommand_->setUpdate(onSelection);
    cutCommand_->setExecute(onTarget(&TextCommandTarget::cut));

    // Copy also serves a result grid: the focused text view with a selection, or else the
    // focused grid with selected cells.
    copyCommand_ = make("copyCommand", QKeySequence(Qt::CTRL | Qt::Key_C), false);
    // A focused text view decides alone: if it has no selection the answer is false and the grid
    // is not asked. The grid counts only when no text view is focused.
    copyCommand_->setUpdate([] {
        if (const TextCommandTarget *t = focusedTextView())
            return std::optional<bool>(t->hasSelectedText());
        const ResultGrid *grid = focusedResultGrid();
        return std::optional<bool>(grid && grid->hasSelectedCells());
    });
    // Asks for the text view and then the grid in the same order as the update above. The two must
    // stay in step, or the command could be enabled for one control and copy from the other.
    copyCommand_->setExecute([] {
        if (TextCommandTarget *t = focusedTextView())
            t->copy();
        else if (ResultGrid *grid = focusedResultGrid())
            grid->copy();
    });

    pasteCommand_ = make("pasteCommand", QKeySequence(Qt::CTRL | Qt::Key_V), false);
    pasteCommand_->setUpdate([] {
        // The clipboard may have no data to offer, in which case this pointer is null, so it is
        // tested before hasText(). Content without text, such as a plain picture, leaves Paste
        // off.
        const QMimeData *data = QGuiApplication::clipboard()->mimeData();
        return std::optional<bool>(focusedTextView() && data && data->hasText());
    });
    pasteCommand_->setExecute(onTarget(&TextCommandTarget::paste));

    // Select All serves a result grid too, as Copy does: Select All and Copy give its whole report.
    selectAllCommand_ = make("selectAllCommand", QKeySequence(Qt::CTRL | Qt::Key_A), false);
    // The two cases differ: a text view must hold some text, while a result grid needs only the
    // focus, even if it has no cells to select.
    selectAllCommand_->setUpdate([] {
        if (const TextCommandTarget *t = focusedTextView())
            return std::optional<bool>(t->hasText());
        return std::optional<bool>(focusedResultGrid() != nullptr);
    });
    selectAllCommand_->setExecute([] {
        if (TextCommandTarget *t = focusedTextView())
            t->selectAll();
        else if (ResultGrid *grid = focusedResultGrid())
            grid->selectAll();
    });

    undoCommand_ = make("undoCommand", QKeySequence(Qt::CTRL | Qt::Key_Z), false);
    undoCommand_->setUpdate([] { const TextCommandTarget *t = focusedTextView(); return std::optional<bool>(t && t->canUndo()); });
    undoCommand_->setExecute(onTarget(&TextCommandTarget::undo));

    deleteCommand_ = make("deleteCommand", QKeySequence(Qt::Key_Delete), false);
    // Delete is a bare key that editing controls use too. Without a selection the command is off,
    // and Qt does not match the shortcut of a disabled action, so the key press can go on to the
    // focused control.
    deleteCommand_->setUpdate(onSelection);
    deleteCommand_->setExecute(onTarget(&TextCommandTarget::deleteSelection));

    openCommand_ = make("openCommand", QKeySequence(Qt::CTRL | Qt::Key_O), true);
    openCommand_->setUpdate([] { return std::optional<bool>(true); });
    openCommand_->setExecute([this] { files_->openWithDialog(); });

    // An empty key sequence marks a command without a key. The loop over commands_ in buildMenu
    // passes over such commands, so this one is reached through its menu item alone. The same
    // holds for the five window commands below.
    saveAsCommand_ = make("saveAsCommand", QKeySequence(), true);
    saveAsCommand_->setUpdate([] { return std::optional<bool>(true); });
    saveAsCommand_->setExecute([this] { files_->saveAsWithDialog(); });

    cascadeCommand_ = make("cascadeCommand", QKeySequence(), false);
    cascadeCommand_->setUpdate(onChildren);
    cascadeCommand_->setExecute([this] { children_->cascade(); });
    tileHorizontallyCommand_ = make("tileHorizontallyCommand", QKeySequence(), false);
    tileHorizontallyCommand_->setUpdate(onChildren);
    tileHorizontallyCommand_->setExecute([this] { children_->tileHorizontally(); });
    tileVerticallyCommand_ = make("tileVerticallyCommand", QKeySequence(), false);
    tileVerticallyCommand_->setUpdate(onChildren);
    tileVerticallyCommand_->setExecute([this] { children_->tileVertically(); });
    minimizeAllCommand_ = make("minimizeAllCommand", QKeySequence(), false);
    minimizeAllCommand_->setUpdate(onChildren);
    minimizeAllCommand_->setExecute([this] { children_->minimizeAll(); });
    arrangeCommand_ = make("arrangeCommand", QKeySequence(), false);
    arrangeCommand_->setUpdate(onChildren);
    arrangeCommand_->setExecute([this] { children_->arrangeIcons(); });

    findCommand_ = make("findCommand", QKeySequence(Qt::CTRL | Qt::Key_F), false);
    // Three conditions must hold together: a text view has the focus, it has text, and it says it
    // can be searched. Go to Line below uses the same test.
    findCommand_->setUpdate([] {
        const TextCommandTarget *t = focusedTextView();
        return std::optional<bool>(t && t->hasText() && t->searchable());
    });
    findCommand_->setExecute([this] { find_->find(focusedTextView()); });

    findNextCommand_ = make("findNextCommand", QKeySequence(Qt::Key_F3), false);
    // Unlike the other updates this one never answers false. It gives true when the focused view
    // is searchable, has text, and find_ has a search text; otherwise it gives nullopt, which is
    // no answer rather than a no. The others wrap a plain bool in the same optional type. Keep the
    // difference when changing this: returning false here would be another statement to the
    // command.
    findNextCommand_->setUpdate([this]() -> std::optional<bool> {
        const TextCommandTarget *t = focusedTextView();
        if (!t || !t->searchable())
            return std::nullopt;
        if (t->hasText() && find_->hasSearchText())
            return true;
        return std::nullopt;
    });
    findNextCommand_->setExecute([this] { find_->findNext(focusedTextView()); });

    goToLineCommand_ = make("goToLineCommand", QKeySequence(Qt::CTRL | Qt::Key_G), false);
    goToLineCommand_->setUpdate([] {
        const TextCommandTarget *t = focusedTextView();
        return std::optional<bool>(t && t->hasText() && t->searchable());
    });
    goToLineCommand_->setExecute([this] { find_->goToLine(focusedTextView()); });

    // The Matching Lines pane of the active log viewer.
    matchingLinesCommand_ = make("matchingLinesCommand", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F), false);
    // Null while documentState_ is not set, when no child is active, and when the active child is
    // not a LogViewer, since qobject_cast gives null for a null pointer or another type. The users
    // below therefore test the result each time. It goes by the active child window and not by the
    // focus.
    const auto activeViewer = [this] {
        return documentState_ ? qobject_cast<LogViewer *>(children_->active()) : nullptr;
    };
    matchingLinesCommand_->setUpdate([activeViewer] { return std::optional<bool>(activeViewer() != nullptr); });
    // The viewer is looked up again instead of being remembered from the update, because the
    // active child may have changed or closed in between.
    matchingLinesCommand_->setExecute([activeViewer] {
        if (LogViewer *viewer = activeViewer())
            viewer->showMatchingLines();
    });
    // Marks belong to the active log viewer, wherever the focus is in it.
    const auto onViewer = [activeViewer](auto what) {
        // Both captures are copies on purpose: activeViewer and what are locals or parameters that
        // are gone by the time a command runs, so references to them would dangle. With no active
        // viewer the command does nothing.
        return [activeViewer, what] {
            if (LogViewer *viewer = activeViewer())
                what(viewer);
        };
    };
    const auto hasViewer = [activeViewer] { return std::optional<bool>(activeViewer() != nullptr); };
    toggleMarkCommand_ = make("toggleMarkCommand", QKeySequence(Qt::CTRL | Qt::Key_F2), false);
    toggleMarkCommand_->setUpdate(hasViewer);
    toggleMarkCommand_->setExecute(onViewer([](LogViewer *viewer) { viewer->toggleMark(); }));
    nextMarkCommand_ = make("nextMarkCommand", QKeySequence(Qt::Key_F2), false);
    nextMarkCommand_->setUpdate(hasViewer);
    nextMarkCommand_->setExecute(onViewer([](LogViewer *viewer) { viewer->nextMark(); }));
    previousMarkCommand_ = make("previousMarkCommand", QKeySequence(Qt::SHIFT | Qt::Key_F2), false);
    previousMarkCommand_->setUpdate(hasViewer);
    previousMarkCommand_->setExecute(onViewer([](LogViewer *viewer) { viewer->previousMark(); }));

    // The zoom of all text views. Ctrl+= and Ctrl+Shift++ are the same key as Ctrl++ where a
    // layout puts + on a shifted =.
    const auto always = [] { return std::optional<bool>(true); };
    // A step of 0 means reset, not "add nothing". With the zoom at 2, zoomBy(1) sets 3, zoomBy(-1)
    // sets 1 and zoomBy(0) sets 0. The current zoom is read when the command runs, so repeated
    // presses add up. No limit is applied here.
    const auto zoomBy = [](int steps) { return [steps] { LogTextView::setZoom(steps ? LogTextView::zoom() + steps : 0); }; };
    zoomInCommand_ = make("zoomInCommand", QKeySequence(Qt::CTRL | Qt::Key_Plus), true);
    zoomOutCommand_ = make("zoomOutCommand", QKeySequence(Qt::CTRL | Qt::Key_Minus), true);
    resetZoomCommand_ = make("resetZoomCommand", QKeySequence(Qt::CTRL | Qt::Key_0), true);
    for (StandardCommand *command : {zoomInCommand_, make("zoomInEqualCommand", QKeySequence(Qt::CTRL | Qt::Key_Equal), true),
                                     make("zoomInShiftCommand", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Plus), true)}) {
        // The two extra commands have no member of their own and stay reachable through commands_.
        // No menu item carries them, so buildMenu gives them key actions, while zoomInCommand_
        // gets its key through the Zoom In item.
        command->setUpdate(always);
        command->setExecute(zoomBy(1));
    }
    zoomOutCommand_->setUpdate(always);
    zoomOutCommand_->setExecute(zoomBy(-1));
    resetZoomCommand_->setUpdate(always);
    resetZoomCommand_->setExecute(zoomBy(0));
}

// Builds the menus from the top level down and creates the actions that buildToolBar puts on its
// buttons, so it runs between buildActionList and buildToolBar. An item either follows a command
// through bindItem or has its own connection to triggered or toggled. children_ must be set
// already, since WindowMenu receives it here.
void MainWindow::buildMenu()
{
    menuBar()->setObjectName(QStringLiteral("menuBar"));
    // A font set on a widget itself wins over one inherited from its parent, so the bar keeps the
    // application's font for menu bars whatever font the frame has.
    menuBar()->setFont(QApplication::font("QMenuBar"));

    // The hint is put on the menu's own action, because that is the action QMenuBar::hovered hands
    // over, and the connection at the end of this method reads its status tip.
    auto topMenu = [this](const char *name, const QString &caption, const QString &hint) {
        QMenu *menu = menuBar()->addMenu(caption);
        menu->setObjectName(QLatin1String(name));
        menu->setFont(QApplication::font("QMenu"));
        setItemHint(menu->menuAction(), hint);
        return menu;
    };
    // The key shown by the item is taken from the command, so it is written in one place,
    // buildActionList. An item bound this way needs no connection to triggered. Having the
    // shortcut on the item is also what tells the loop further down that this command's key is
    // already served.
    auto bindItem = [](QAction *item, StandardCommand *command) {
        command->bind(item);
        setCommandKey(item, command->key());
    };

    fileMenu_ = topMenu("fileMenu", QStringLiteral("&File"), QStringLiteral("File related commands"));
    openAction_ = addItem(fileMenu_, "openAction", QStringLiteral("&Open..."), Picture::Open, QStringLiteral("Open|Open file"), true);
    bindItem(openAction_, openCommand_);
    // The logs opened last, kept between runs.
    recentLogsMenu_ = fileMenu_->addMenu(QStringLiteral("Recent &Logs"));
    recentLogsMenu_->setObjectName(QStringLiteral("recentLogsMenu"));
    recentLogsMenu_->menuAction()->setObjectName(QStringLiteral("recentLogsAction"));
    setItemHint(recentLogsMenu_->menuAction(), QStringLiteral("Recent Logs|Open a log opened before"));
    recentLogs_ = new RecentLogs(recentLogsMenu_, this);
    fileMenu_->addSeparator()->setObjectName(QStringLiteral("openSeparator"));
    saveAction_ = addItem(fileMenu_, "saveAction", QStringLiteral("&Save"), Picture::Save, QStringLiteral("Save|Save"), false);
    // Save has no StandardCommand behind it, so the item calls files_ directly and opening the
    // menu does not work out its state anew. The same goes for Save All, Close, Close All and
    // Exit.
    connect(saveAction_, &QAction::triggered, this, guarded([this] { files_->save(); }));
    saveAsAction_ = addItem(fileMenu_, "saveAsAction", QStringLiteral("Save &as..."), Picture::SaveAs,
                             QStringLiteral("Save|Save logfile with a new filename"), false);
    bindItem(saveAsAction_, saveAsCommand_);
    saveAllAction_ = addItem(fileMenu_, "saveAllAction", QStringLiteral("Save &All"), Picture::SaveAll, QStringLiteral("Save|Save everything"), false);
    connect(saveAllAction_, &QAction::triggered, this, guarded([this] { files_->saveAll(); }));
    fileMenu_->addSeparator()->setObjectName(QStringLiteral("saveSeparator"));
    closeAction_ = addItem(fileMenu_, "closeAction", QStringLiteral("&Close"), Picture::Close, QStringLiteral("Close|Close active window"), false);
    // Ctrl+C belongs to Copy here; Close takes the platform's key for closing a child window.
    setCommandKey(closeAction_, QKeySequence(Qt::CTRL | Qt::Key_F4));
    connect(closeAction_, &QAction::triggered, this, guarded([this] { files_->closeActive(); }));
    closeAllAction_ = addItem(fileMenu_, "closeAllAction", QStringLiteral("Close All"), Picture::CloseAll, QStringLiteral("Close|Close all windows"), false);
    connect(closeAllAction_, &QAction::triggered, this, guarded([this] { files_->closeAll(); }));
    fileMenu_->addSeparator()->setObjectName(QStringLiteral("exitSeparator"));
    exitAction_ = addItem(fileMenu_, "exitAction", QStringLiteral("E&xit"), Picture::Exit, QStringLiteral("Exit|Exit ZARV Logfile Viewer"), true);
    connect(exitAction_, &QAction::triggered, this, guarded([this] { exit(); }));

    editMenu_ = topMenu("editMenu", QStringLiteral("&Edit"), QStringLiteral("Edit commands"));
    editMenu_->addSeparator()->setObjectName(QStringLiteral("editSeparator"));  // first in the menu: not shown
    copyAction_ = addItem(editMenu_, "copyAction", QStringLiteral("&Copy"), Picture::Copy, QStringLiteral("Copy|Copy to clipboard"), false);
    bindItem(copyAction_, copyCommand_);
    editMenu_->addSeparator()->setObjectName(QStringLiteral("copySeparator"));
    selectAllAction_ = addItem(editMenu_, "selectAllAction", QStringLiteral("&Select all"), Picture::SelectAll, QStringLiteral("Select everything"), false);
    bindItem(selectAllAction_, selectAllCommand_);

    searchMenu_ = topMenu("searchMenu", QStringLiteral("&Search"), QString());
    findAction_ = addItem(searchMenu_, "findAction", QStringLiteral("&Find..."), Picture::Find, QStringLiteral("Find|Search the current document"), false);
    bindItem(findAction_, findCommand_);
    findNextAction_ = addItem(searchMenu_, "findNextAction", QStringLiteral("Find &next"), Picture::FindNext, QStringLiteral("Find next|Find the next occurance"), false);
    bindItem(findNextAction_, findNextCommand_);
    goToLineAction_ = addItem(searchMenu_, "goToLineAction", QStringLiteral("&Go to Line..."), Picture::None,
                              QStringLiteral("Go to Line|Move the caret to a line"), false);
    bindItem(goToLineAction_, goToLineCommand_);
    matchingLinesAction_ = addItem(searchMenu_, "matchingLinesAction", QStringLiteral("Show &Matching Lines..."),
                                   Picture::MatchingLines,
                                   QStringLiteral("Show Matching Lines|List every line that matches a pattern"), false);
    bindItem(matchingLinesAction_, matchingLinesCommand_);
    searchMenu_->addSeparator()->setObjectName(QStringLiteral("marksSeparator"));
    toggleMarkAction_ = addItem(searchMenu_, "toggleMarkAction", QStringLiteral("&Toggle Mark"), Picture::None,
                                QStringLiteral("Toggle Mark|Mark the caret's line, or take its mark away"), false);
    bindItem(toggleMarkAction_, toggleMarkCommand_);
    nextMarkAction_ = addItem(searchMenu_, "nextMarkAction", QStringLiteral("Ne&xt Mark"), Picture::None,
                              QStringLiteral("Next Mark|Move the caret to the next marked line; after the last, to the first"), false);
    bindItem(nextMarkAction_, nextMarkCommand_);
    previousMarkAction_ = addItem(searchMenu_, "previousMarkAction", QStringLiteral("&Previous Mark"), Picture::None,
                                  QStringLiteral("Previous Mark|Move the caret to the previous marked line; before the first, to the last"), false);
    bindItem(previousMarkAction_, previousMarkCommand_);

    extrasMenu_ = topMenu("extrasMenu", QStringLiteral("E&xtras"), QString());
    extractMenu_ = extrasMenu_->addMenu(Pictures::icon(Picture::Extract), QStringLiteral("Extract"));
    extractMenu_->setObjectName(QStringLiteral("extractMenu"));
    // The entry that opens the submenu is an action owned by the QMenu itself, not one made by
    // addItem. Disabling it closes off the whole submenu, whatever the states of the two items in
    // it.
    extractAction_ = extractMenu_->menuAction();
    extractAction_->setObjectName(QStringLiteral("extractAction"));
    setItemHint(extractAction_, QStringLiteral("Extraction options|Logfile analysis"));
    extractPlayersAction_ = addItem(extractMenu_, "extractPlayersAction", QStringLiteral("Players"), Picture::Players,
                                QStringLiteral("Players|Extract connected players"), false);
    connect(extractPlayersAction_, &QAction::triggered, this, guarded([this] { reports_->extract(zarv::PlayersReport); }));
    extractCheatersAction_ = addItem(extractMenu_, "extractCheatersAction", QStringLiteral("Cheaters"), Picture::Cheaters,
                        QStringLiteral("Cheaters|Extract detected cheaters"), false);
    connect(extractCheatersAction_, &QAction::triggered, this, guarded([this] { reports_->extract(zarv::CheatersReport); }));
    extrasMenu_->addSeparator()->setObjectName(QStringLiteral("followSeparator"));
    followAction_ = addItem(extrasMenu_, "followAction", QStringLiteral("&Follow"), Picture::Follow,
                      QStringLiteral("Follow|Show new lines as the log grows"), false);
    followAction_->setCheckable(true);
    setCommandKey(followAction_, QKeySequence(Qt::Key_F5));
    // Qt flips the check of a checkable action before it emits triggered, so toggleFollow() finds
    // the new state already set. triggered comes from the user's click or key and not from
    // setChecked, so code can correct the check without running this again.
    connect(followAction_, &QAction::triggered, this, guarded([this] { toggleFollow(); }));
    extrasMenu_->addSeparator()->setObjectName(QStringLiteral("sessionSeparator"));
    reopenLogsAction_ = addItem(extrasMenu_, "reopenLogsAction", QStringLiteral("&Reopen Logs at Start"), Picture::None,
                                QStringLiteral("Reopen Logs at Start|Open the logs of the last session at the next start"), true);
    reopenLogsAction_->setCheckable(true);
    // The check is set before the connection is made, so this default does not reach
    // Session::setReopensLogs.
    reopenLogsAction_->setChecked(true);
    // toggled, unlike triggered, is also emitted when code changes the check with setChecked. The
    // setting is therefore written on either kind of change, but only while keepsSession_ holds;
    // otherwise the check mark changes and nothing is stored.
    connect(reopenLogsAction_, &QAction::toggled, this, guarded([this] {
        if (keepsSession_)
            Session::setReopensLogs(reopenLogsAction_->isChecked());
    }));
    extrasMenu_->addSeparator()->setObjectName(QStringLiteral("viewSeparator"));
    zoomMenu_ = extrasMenu_->addMenu(QStringLiteral("&Zoom"));
    zoomMenu_->setObjectName(QStringLiteral("zoomMenu"));
    setItemHint(zoomMenu_->menuAction(), QStringLiteral("Zoom|Show the text of the logs larger or smaller"));
    zoomInAction_ = addItem(zoomMenu_, "zoomInAction", QStringLiteral("Zoom &In"), Picture::None,
                            QStringLiteral("Zoom In|Show the text of the logs larger"), true);
    bindItem(zoomInAction_, zoomInCommand_);
    zoomOutAction_ = addItem(zoomMenu_, "zoomOutAction", QStringLiteral("Zoom &Out"), Picture::None,
                             QStringLiteral("Zoom Out|Show the text of the logs smaller"), true);
    bindItem(zoomOutAction_, zoomOutCommand_);
    resetZoomAction_ = addItem(zoomMenu_, "resetZoomAction", QStringLiteral("&Reset Zoom"), Picture::None,
                               QStringLiteral("Reset Zoom|Show the text of the logs at its font's own size"), true);
    bindItem(resetZoomAction_, resetZoomCommand_);
    fontAction_ = addItem(extrasMenu_, "fontAction", QStringLiteral("F&ont..."), Picture::None,
                          QStringLiteral("Font|Choose the font of the logs' text"), true);
    connect(fontAction_, &QAction::triggered, this, guarded([this] { chooseFont(); }));
    highlightRulesAction_ = addItem(extrasMenu_, "highlightRulesAction", QStringLiteral("&Highlight Rules..."), Picture::None,
                                    QStringLiteral("Highlight Rules|Colour the lines of the logs that match a pattern"), true);
    connect(highlightRulesAction_, &QAction::triggered, this, guarded([this] { editHighlightRules(); }));

    windowMenu_ = topMenu("windowMenu", QStringLiteral("&Window"), QString());
    cascadeAction_ = addItem(windowMenu_, "cascadeAction", QStringLiteral("&Cascade"), Picture::Cascade, QStringLiteral("Cascade"), false);
    bindItem(cascadeAction_, cascadeCommand_);
    tileVerticallyAction_ = addItem(windowMenu_, "tileVerticallyAction", QStringLiteral("Tile &Vertically"), Picture::TileVertically, QStringLiteral("Tile Vertically"), false);
    bindItem(tileVerticallyAction_, tileVerticallyCommand_);
    tileHorizontallyAction_ = addItem(windowMenu_, "tileHorizontallyAction", QStringLiteral("Tile &Horizontally"), Picture::TileHorizontally,
                               QStringLiteral("Tile Horizontally"), false);
    bindItem(tileHorizontallyAction_, tileHorizontallyCommand_);
    minimizeAllAction_ = addItem(windowMenu_, "minimizeAllAction", QStringLiteral("&Minimize All"), Picture::None, QStringLiteral("Minimize All"), false);
    bindItem(minimizeAllAction_, minimizeAllCommand_);
    arrangeAction_ = addItem(windowMenu_, "arrangeAction", QStringLiteral("&Arrange All"), Picture::None, QStringLiteral("Arrange All"), false);
    bindItem(arrangeAction_, arrangeCommand_);
    windowList_ = new WindowMenu(windowMenu_, children_, this);  // the open windows, after a separator

    helpMenu_ = topMenu("helpMenu", QStringLiteral("&Help"), QStringLiteral("Help topics"));
    aboutAction_ = addItem(helpMenu_, "aboutAction", QStringLiteral("&About"), Picture::None,
                            QStringLiteral("About|Displays program information, version number, and copyright"), true);
    connect(aboutAction_, &QAction::triggered, this, guarded([this] { showAbout(); }));
    shortcutsAction_ = addItem(helpMenu_, "shortcutsAction", QStringLiteral("&Keyboard Shortcuts..."), Picture::None,
                               QStringLiteral("Keyboard Shortcuts|Lists every key the program answers"), true);
    connect(shortcutsAction_, &QAction::triggered, this, guarded([this] { showShortcuts(); }));

    // The commands that no item carries (Cut, Paste, ...) answer their keys through actions of
    // the frame's own, which follow the commands' states.
    for (StandardCommand *command : commands_) {
        const QList<QAction *> &bound = command->bound();
        // Skips a command without a key, and one whose key a bound item already has. Copy is
        // skipped because copyAction_ carries Ctrl+C; Cut has no bound action, so any_of over the
        // empty list is false and it gets one below. A second action with the same shortcut would
        // make the key ambiguous in Qt, and then neither would be triggered. So this loop must
        // follow the bindItem calls above.
        if (command->key().isEmpty()
            || std::any_of(bound.begin(), bound.end(), [](const QAction *a) { return !a->shortcut().isEmpty(); }))
            continue;
        auto *keyAction = new QAction(this);
        // objectName() returns a copy, so the command keeps its own name while the action gets the
        // matching one: "cutCommand" gives "cutAction".
        keyAction->setObjectName(command->objectName().replace(QLatin1String("Command"), QLatin1String("Action")));
        keyAction->setEnabled(command->isEnabled());
        command->bind(keyAction);
        setCommandKey(keyAction, command->key());
        // Being a child of the frame is not enough: the shortcut of a QAction works only once the
        // action has been added to a widget. This makes the frame that widget, without showing the
        // action anywhere.
        addAction(keyAction);
    }

    // A menu that opens shows the current state of the commands bound to its items.
    for (QMenu *menu : {fileMenu_, editMenu_, searchMenu_, extrasMenu_, extractMenu_, zoomMenu_, windowMenu_, helpMenu_})
        connect(menu, &QMenu::aboutToShow, this, guarded([menu] {
            // The items are read at each opening, so those added to a menu later are covered too.
            // An item without a command is passed over and keeps the state last set on it.
            for (QAction *item : menu->actions())
                if (StandardCommand *command = itemCommand(item))
                    command->reevaluate();
        }));
    // Highlighting a menu on the bar shows its hint.
    connect(menuBar(), &QMenuBar::hovered, this, [this](QAction *menu) { showHelp(menu->statusTip()); });
}

QToolButton *MainWindow::addButton(const char *name, QAction *action, const QString &hint)
{
    // Laid out as the tool bar lays out the buttons it makes itself.
    auto *button = new CommandButton(action, hint, toolBar_);
    // The button is a child of the tool bar, so toolBar_ must exist before this is called.
    button->setObjectName(QLatin1String(name));
    button->setAutoRaise(true);
    // The button must not take the focus, by click or by Tab. Copy and Select All work on the
    // focused text view or grid, and would find neither if the button had the focus itself.
    button->setFocusPolicy(Qt::NoFocus);
    // Icon size and button style are copied once here, since a button added as a widget does not
    // follow the tool bar's later changes. buildToolBar therefore sets both before it adds the
    // first button.
    button->setIconSize(toolBar_->iconSize());
    button->setToolButtonStyle(toolBar_->toolButtonStyle());
    button->setFixedSize(ButtonSize);
    // addWidget wraps the button in an action of its own, which stands for its place in the bar
    // and is named after it: "openButton" sits in "openButtonPlace". To hide the button, hide that
    // action; Qt's tool bar layout does not go by the visibility of the widget itself.
    toolBar_->addWidget(button)->setObjectName(QLatin1String(name) + QLatin1String("Place"));
    return button;
}

// The name goes on the gap widget, and the action that addWidget returns for its place is left
// unnamed, unlike the one of a button.
void MainWindow::addSeparator(const char *name)
{
    auto *gap = new ToolGap(toolBar_);
    gap->setObjectName(QLatin1String(name));
    toolBar_->addWidget(gap);
}

// Needs the actions made by buildMenu and the commands made by buildActionList. The bar's own
// properties are set first, because addButton copies some of them, and the buttons then appear in
// the order in which they are added.
void MainWindow::buildToolBar()
{
    toolBar_ = new QToolBar(QStringLiteral("General"), this);
    toolBar_->setObjectName(QStringLiteral("toolBar"));
    toolBar_->setMovable(true);
    toolBar_->setFloatable(true);
    // Docking is limited to the top, so a docked bar is always horizontal, which the upright line
    // drawn by ToolGap relies on.
    toolBar_->setAllowedAreas(Qt::TopToolBarArea);
    toolBar_->setIconSize(QSize(Pictures::Size, Pictures::Size));
    toolBar_->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // Stops a right click on the bar from being passed up to the frame, where QMainWindow would
    // open its standard menu for showing and hiding tool bars.
    toolBar_->setContextMenuPolicy(Qt::PreventContextMenu);
    addToolBar(Qt::TopToolBarArea, toolBar_);

    // A button runs its menu item's action, and so shares its state, its key and its check.
    addButton("openButton", openAction_, QStringLiteral("Open|Open a file"));
    addButton("saveButton", saveAction_, QStringLiteral("Save|Save current file"));
    addSeparator("saveGap");
    // Copy's button is the one with a state of its own: the document commands' state, and Copy's
    // besides, while the menu item has Copy's alone.
    copyButtonAction_ = new QAction(Pictures::icon(Picture::Copy), QStringLiteral("Kopieren"), this);
    copyButtonAction_->setObjectName(QStringLiteral("copyButtonAction"));
    copyButtonAction_->setEnabled(false);
    // The action is bound but given no key on purpose: copyAction_ already has Ctrl+C, and the
    // same shortcut on a second action would be ambiguous.
    copyCommand_->bind(copyButtonAction_);
    addButton("copyButton", copyButtonAction_,
              QStringLiteral("Kopieren|Markiertes Objekt in die Zwischenablage kopieren"));
    addSeparator("copyGap");
    addButton("selectAllButton", selectAllAction_, QStringLiteral("Select All|Select All"));
    addSeparator("selectAllGap");
    // The key in this hint is filled in from the command, so the text stays right if the key in
    // buildActionList changes.
    addButton("matchingLinesButton", matchingLinesAction_,
              QStringLiteral("Show Matching Lines|List every line that matches a pattern (%1)")
                  .arg(keyText(matchingLinesCommand_->key())));
    addButton("extractPlayersButton", extractPlayersAction_, QStringLiteral("Extract players|Extract players"));
    addButton("extractCheatersButton", extractCheatersAction_, QStringLiteral("Extract cheaters|Extract cheaters"));
    addSeparator("followGap");
    // F5 is written out in this hint, so it has to be changed together with the key that buildMenu
    // sets on followAction_. The button shows as pressed while the action is checked.
    addButton("followButton", followAction_, QStringLiteral("Follow|Show new lines as the log grows (F5)"));
}
