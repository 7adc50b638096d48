#include "ui/frame/MainWindow.h"

#include "ui/frame/ChildWindows.h"
#include "ui/frame/Commands.h"
#include "ui/frame/FrameLayout.h"
#include "ui/frame/KeyDispatch.h"
#include "ui/frame/Pictures.h"
#include "ui/frame/AboutDialog.h"
#include "ui/reports/ReportWindow.h"
#include "ui/frame/FileTabStrip.h"
#include "ui/common/ErrorBox.h"
#include "ui/common/TextCommandTarget.h"
#include "ui/viewer/LogViewer.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QStyleOption>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

namespace {

const QRect StartGeometry(214, 147, 771, 507);  // outer, the same at every start
constexpr QSize ButtonSize(25, 22);
constexpr int SeparatorWidth = 8;

// A tool bar separator 8 pixels wide, whatever the style's own width is.
class ToolGap : public QWidget {
public:
    explicit ToolGap(QWidget *parent) : QWidget(parent) { setFixedSize(SeparatorWidth, ButtonSize.height()); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        QStyleOption option;
        option.initFrom(this);
        option.state |= QStyle::State_Horizontal;
        style()->drawPrimitive(QStyle::PE_IndicatorToolBarSeparator, &option, &p, this);
    }
};

QFont frameFont()
{
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(11);
    return font;
}

} // namespace

MainWindow::MainWindow(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(QStringLiteral("ZARV Logfile Viewer"));
    setWindowIcon(Pictures::programIcon());
    setFont(frameFont());

    mdiArea_ = new QMdiArea;
    mdiArea_->setObjectName(QStringLiteral("mdiArea"));
    mdiArea_->setBackground(palette().brush(QPalette::Dark));  // the application workspace
    children_ = new ChildWindows(mdiArea_, this);

    auto *tree = new QFrame;
    tree->setObjectName(QStringLiteral("folderTree"));
    tree->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    tree->setBackgroundRole(QPalette::Base);
    tree->setAutoFillBackground(true);
    folderTree_ = tree;

    bottomPanel_ = new BottomPanel;
    bottomPanel_->setObjectName(QStringLiteral("bottomPanel"));
    fileList_ = bottomPanel_->fileList();
    fileList_->setObjectName(QStringLiteral("fileList"));
    FileTabs = bottomPanel_->tabs();
    FileTabs->setObjectName(QStringLiteral("fileTabs"));
    statusLine_ = bottomPanel_->status();
    statusLine_->setObjectName(QStringLiteral("statusLine"));
    statusLine_->setFont(QApplication::font("QStatusBar"));

    frameClient_ = new FrameClient(folderTree_, mdiArea_, bottomPanel_);
    setCentralWidget(frameClient_);

    buildActionList();
    buildMenu();
    buildToolBar();
    setDocumentCommands(false);

    keys_ = new KeyDispatch(menuBar(), commands_, this);
    qApp->installEventFilter(keys_);
    // Close owns the platform's key for closing a child window; while Close is off, the key
    // still closes the active child (a result window, say), as it does everywhere else.
    keys_->setFallback(itemKey(closeAction_), [this] {
        if (MdiChild *active = children_->active())
            children_->close(active);
    });
    if (QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance())
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, guarded([this] { idleUpdate(); }));
    // After a close, the document commands follow the child that is still active.
    connect(children_, &ChildWindows::activeAfterClose, this, [this](MdiChild *form) {
        setDocumentCommands(form->holdsDocument());
    });

    setUpFiles();
    setUpFind();
    setUpBrowser();

    FileTabStrip *tabs = fileTabs();
    connect(tabs, &FileTabStrip::showViewer, this, [this](MdiChild *form) { children_->show(form); });
    connect(tabs, &FileTabStrip::maximizeViewer, this, [this](MdiChild *form) { children_->maximize(form); });
    connect(tabs, &FileTabStrip::minimizeViewer, this, [this](MdiChild *form) { children_->minimize(form); });
    connect(tabs, &FileTabStrip::closeViewer, this, [this](MdiChild *form) { children_->close(form); });

    move(StartGeometry.topLeft());
    resize(StartGeometry.size());
}

MainWindow::~MainWindow()
{
    // childWindows go down with the frame without their close handling.
    children_->shutdown();
    qApp->removeEventFilter(keys_);
}

// --- building ---------------------------------------------------------------------------

QAction *MainWindow::addItem(QMenu *menu, const char *name, const QString &caption, int picture,
                        const QString &hint, bool enabled)
{
    auto *item = new QAction(caption, this);
    item->setObjectName(QLatin1String(name));
    if (picture >= 0)
        item->setIcon(Pictures::icon(picture));
    setItemHint(item, hint);
    item->setEnabled(enabled);
    menu->addAction(item);
    return item;
}

void MainWindow::buildActionList()
{
    auto make = [this](const char *name, const QKeySequence &key, bool enabled) {
        auto *command = new StandardCommand(QLatin1String(name), key, enabled, this);
        commands_.append(command);
        return command;
    };
    auto onSelection = [] { const TextCommandTarget *t = focusedTextView(); return std::optional<bool>(t && t->hasSelectedText()); };
    auto onText = [] { const TextCommandTarget *t = focusedTextView(); return std::optional<bool>(t && t->hasText()); };
    auto onChildren = [this] { return std::optional<bool>(children_->count() > 0); };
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
    copyCommand_->setUpdate([] {
        if (const TextCommandTarget *t = focusedTextView())
            return std::optional<bool>(t->hasSelectedText());
        const ResultGrid *grid = focusedResultGrid();
        return std::optional<bool>(grid && grid->hasSelectedCells());
    });
    copyCommand_->setExecute([] {
        if (TextCommandTarget *t = focusedTextView())
            t->copy();
        else if (ResultGrid *grid = focusedResultGrid())
            grid->copy();
    });

    pasteCommand_ = make("pasteCommand", QKeySequence(Qt::CTRL | Qt::Key_V), false);
    pasteCommand_->setUpdate([] {
        const QMimeData *data = QGuiApplication::clipboard()->mimeData();
        return std::optional<bool>(focusedTextView() && data && data->hasText());
    });
    pasteCommand_->setExecute(onTarget(&TextCommandTarget::paste));

    // Select All serves a result grid too, as Copy does: Select All and Copy give its whole report.
    selectAllCommand_ = make("selectAllCommand", QKeySequence(Qt::CTRL | Qt::Key_A), false);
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
    deleteCommand_->setUpdate(onSelection);
    deleteCommand_->setExecute(onTarget(&TextCommandTarget::deleteSelection));

    openCommand_ = make("openCommand", QKeySequence(Qt::CTRL | Qt::Key_O), true);
    openCommand_->setUpdate([] { return std::optional<bool>(true); });
    openCommand_->setExecute([this] { openWithDialog(); });

    saveAsCommand_ = make("saveAsCommand", QKeySequence(), true);
    saveAsCommand_->setUpdate([] { return std::optional<bool>(true); });
    saveAsCommand_->setExecute([this] { saveAsWithDialog(); });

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
    findCommand_->setUpdate(onText);
    findCommand_->setExecute([this] { find(focusedTextView()); });

    findNextCommand_ = make("findNextCommand", QKeySequence(Qt::Key_F3), false);
    findNextCommand_->setUpdate([this]() -> std::optional<bool> {
        const TextCommandTarget *t = focusedTextView();
        if (!t)
            return std::nullopt;
        if (t->hasText() && hasSearchText())
            return true;
        return std::nullopt;
    });
    findNextCommand_->setExecute([this] { findNext(focusedTextView()); });
}

void MainWindow::buildMenu()
{
    menuBar()->setObjectName(QStringLiteral("menuBar"));
    menuBar()->setFont(QApplication::font("QMenuBar"));

    auto topMenu = [this](const char *name, const QString &caption, const QString &hint) {
        QMenu *menu = menuBar()->addMenu(caption);
        menu->setObjectName(QLatin1String(name));
        menu->setFont(QApplication::font("QMenu"));
        setItemHint(menu->menuAction(), hint);
        return menu;
    };
    auto bindItem = [](QAction *item, StandardCommand *command) {
        command->bind(item);
        setItemKey(item, command->key());
    };

    fileMenu_ = topMenu("fileMenu", QStringLiteral("&File"), QStringLiteral("File related commands"));
    openAction_ = addItem(fileMenu_, "openAction", QStringLiteral("&Open..."), 1, QStringLiteral("Open|Open file"), true);
    bindItem(openAction_, openCommand_);
    fileMenu_->addSeparator()->setObjectName(QStringLiteral("openSeparator"));
    saveAction_ = addItem(fileMenu_, "saveAction", QStringLiteral("&Save"), 2, QStringLiteral("Save|Save"), false);
    connect(saveAction_, &QAction::triggered, this, guarded([this] { save(); }));
    saveAsAction_ = addItem(fileMenu_, "saveAsAction", QStringLiteral("Save &as..."), 3,
                             QStringLiteral("Save|Save logfile with a new filename"), false);
    bindItem(saveAsAction_, saveAsCommand_);
    saveAllAction_ = addItem(fileMenu_, "saveAllAction", QStringLiteral("Save &All"), 4, QStringLiteral("Save|Save everything"), false);
    connect(saveAllAction_, &QAction::triggered, this, guarded([this] { saveAll(); }));
    fileMenu_->addSeparator()->setObjectName(QStringLiteral("saveSeparator"));
    closeAction_ = addItem(fileMenu_, "closeAction", QStringLiteral("&Close"), 13, QStringLiteral("Close|Close active window"), false);
    // Ctrl+C belongs to Copy here; Close takes the platform's key for closing a child window.
    setItemKey(closeAction_, QKeySequence(Qt::CTRL | Qt::Key_F4));
    connect(closeAction_, &QAction::triggered, this, guarded([this] { closeActive(); }));
    closeAllAction_ = addItem(fileMenu_, "closeAllAction", QStringLiteral("Close All"), 14, QStringLiteral("Close|Close all windows"), false);
    connect(closeAllAction_, &QAction::triggered, this, guarded([this] { closeAll(); }));
    fileMenu_->addSeparator()->setObjectName(QStringLiteral("exitSeparator"));
    exitAction_ = addItem(fileMenu_, "exitAction", QStringLiteral("E&xit"), 23, QStringLiteral("Exit|Exit ZARV Logfile Viewer"), true);
    connect(exitAction_, &QAction::triggered, this, guarded([this] { exit(); }));

    editMenu_ = topMenu("editMenu", QStringLiteral("&Edit"), QStringLiteral("Edit commands"));
    editMenu_->addSeparator()->setObjectName(QStringLiteral("editSeparator"));  // first in the menu: not shown
    copyAction_ = addItem(editMenu_, "copyAction", QStringLiteral("&Copy"), 6, QStringLiteral("Copy|Copy to clipboard"), false);
    bindItem(copyAction_, copyCommand_);
    editMenu_->addSeparator()->setObjectName(QStringLiteral("copySeparator"));
    selectAllAction_ = addItem(editMenu_, "selectAllAction", QStringLiteral("&Select all"), 15, QStringLiteral("Select everything"), false);
    bindItem(selectAllAction_, selectAllCommand_);

    searchMenu_ = topMenu("searchMenu", QStringLiteral("&Search"), QString());
    findAction_ = addItem(searchMenu_, "findAction", QStringLiteral("&Find..."), 8, QStringLiteral("Find|Search the current document"), false);
    bindItem(findAction_, findCommand_);
    findNextAction_ = addItem(searchMenu_, "findNextAction", QStringLiteral("Find &next"), 16, QStringLiteral("Find next|Find the next occurance"), false);
    bindItem(findNextAction_, findNextCommand_);

    extrasMenu_ = topMenu("extrasMenu", QStringLiteral("E&xtras"), QString());
    extractMenu_ = extrasMenu_->addMenu(Pictures::icon(10), QStringLiteral("Extract"));
    extractMenu_->setObjectName(QStringLiteral("extractMenu"));
    extractAction_ = extractMenu_->menuAction();
    extractAction_->setObjectName(QStringLiteral("extractAction"));
    setItemHint(extractAction_, QStringLiteral("Extraction options|Logfile analysis"));
    extractPlayersAction_ = addItem(extractMenu_, "extractPlayersAction", QStringLiteral("Players"), 37,
                                QStringLiteral("Players|Extract connected players"), false);
    connect(extractPlayersAction_, &QAction::triggered, this, guarded([this] { extractPlayers(); }));
    extractCheatersAction_ = addItem(extractMenu_, "extractCheatersAction", QStringLiteral("Cheaters"), 47,
                        QStringLiteral("Cheaters|Extract detected cheaters"), false);
    connect(extractCheatersAction_, &QAction::triggered, this, guarded([this] { extractCheaters(); }));
    extrasMenu_->addSeparator()->setObjectName(QStringLiteral("followSeparator"));
    followAction_ = addItem(extrasMenu_, "followAction", QStringLiteral("&Follow"), 48,
                      QStringLiteral("Follow|Show new lines as the log grows"), false);
    followAction_->setCheckable(true);
    setItemKey(followAction_, QKeySequence(Qt::Key_F5));
    connect(followAction_, &QAction::triggered, this, guarded([this] { toggleFollow(); }));

    windowMenu_ = topMenu("windowMenu", QStringLiteral("&Window"), QString());
    cascadeAction_ = addItem(windowMenu_, "cascadeAction", QStringLiteral("&Cascade"), 18, QStringLiteral("Cascade"), false);
    bindItem(cascadeAction_, cascadeCommand_);
    tileVerticallyAction_ = addItem(windowMenu_, "tileVerticallyAction", QStringLiteral("Tile &Vertically"), 19, QStringLiteral("Tile Vertically"), false);
    bindItem(tileVerticallyAction_, tileVerticallyCommand_);
    tileHorizontallyAction_ = addItem(windowMenu_, "tileHorizontallyAction", QStringLiteral("Tile &Horizontally"), 20,
                               QStringLiteral("Tile Horizontally"), false);
    bindItem(tileHorizontallyAction_, tileHorizontallyCommand_);
    minimizeAllAction_ = addItem(windowMenu_, "minimizeAllAction", QStringLiteral("&Minimize All"), -1, QStringLiteral("Minimize All"), false);
    bindItem(minimizeAllAction_, minimizeAllCommand_);
    arrangeAction_ = addItem(windowMenu_, "arrangeAction", QStringLiteral("&Arrange All"), -1, QStringLiteral("Arrange All"), false);
    bindItem(arrangeAction_, arrangeCommand_);

    helpMenu_ = topMenu("helpMenu", QStringLiteral("&Help"), QStringLiteral("Help topics"));
    aboutAction_ = addItem(helpMenu_, "aboutAction", QStringLiteral("&About"), -1,
                            QStringLiteral("About|Displays program information, version number, and copyright"), true);
    connect(aboutAction_, &QAction::triggered, this, guarded([this] { showAbout(); }));

    // A menu that opens shows the current state of the commands bound to its items.
    for (QMenu *menu : {fileMenu_, editMenu_, searchMenu_, extrasMenu_, extractMenu_, windowMenu_, helpMenu_})
        connect(menu, &QMenu::aboutToShow, this, guarded([menu] {
            for (QAction *item : menu->actions())
                if (StandardCommand *command = itemCommand(item))
                    command->reevaluate();
        }));
    // Highlighting a menu on the bar shows its hint.
    connect(menuBar(), &QMenuBar::hovered, this, [this](QAction *menu) { showHelp(menu->statusTip()); });
}

QAction *MainWindow::addButton(const char *name, int picture, const QString &hint, bool enabled)
{
    auto *action = new QAction(Pictures::icon(picture), hintShort(hint), this);
    action->setObjectName(QLatin1String(name));
    setItemHint(action, hint);
    action->setEnabled(enabled);
    toolBar_->addAction(action);
    if (QWidget *widget = toolBar_->widgetForAction(action)) {
        widget->setObjectName(QLatin1String(name));
        widget->setFixedSize(ButtonSize);
    }
    return action;
}

void MainWindow::addSeparator(const char *name)
{
    auto *gap = new ToolGap(toolBar_);
    gap->setObjectName(QLatin1String(name));
    toolBar_->addWidget(gap);
}

void MainWindow::buildToolBar()
{
    toolBar_ = new QToolBar(QStringLiteral("General"), this);
    toolBar_->setObjectName(QStringLiteral("toolBar"));
    toolBar_->setMovable(true);
    toolBar_->setFloatable(true);
    toolBar_->setAllowedAreas(Qt::TopToolBarArea);
    toolBar_->setIconSize(QSize(Pictures::Size, Pictures::Size));
    toolBar_->setToolButtonStyle(Qt::ToolButtonIconOnly);
    toolBar_->setContextMenuPolicy(Qt::PreventContextMenu);
    addToolBar(Qt::TopToolBarArea, toolBar_);

    openButton_ = addButton("openButton", 1, QStringLiteral("Open|Open a file"), true);
    connect(openButton_, &QAction::triggered, openAction_, &QAction::trigger);
    saveButton_ = addButton("saveButton", 2, QStringLiteral("Save|Save current file"), false);
    connect(saveButton_, &QAction::triggered, this, guarded([this] { save(); }));
    addSeparator("saveSeparator");
    copyButton_ = addButton("copyButton", 6, QStringLiteral("Kopieren|Markiertes Objekt in die Zwischenablage kopieren"), false);
    copyCommand_->bind(copyButton_);
    addSeparator("copySeparator");
    selectAllButton_ = addButton("selectAllButton", 15, QStringLiteral("Select All|Select All"), false);
    selectAllCommand_->bind(selectAllButton_);
    addSeparator("selectAllSeparator");
    extractPlayersButton_ = addButton("extractPlayersButton", 37, QStringLiteral("Extract players|Extract players"), false);
    connect(extractPlayersButton_, &QAction::triggered, this, guarded([this] { extractPlayers(); }));
    extractCheatersButton_ = addButton("extractCheatersButton", 47, QStringLiteral("Extract cheaters|Extract cheaters"), false);
    connect(extractCheatersButton_, &QAction::triggered, this, guarded([this] { extractCheaters(); }));
    addSeparator("followSeparator");
    followButton_ = addButton("followButton", 48, QStringLiteral("Follow|Show new lines as the log grows (F5)"), false);
    followButton_->setCheckable(true);
    connect(followButton_, &QAction::triggered, this, guarded([this] { toggleFollow(); }));
}

QToolButton *MainWindow::button(QAction *action) const
{
    return qobject_cast<QToolButton *>(toolBar_->widgetForAction(action));
}

// --- placeholders -----------------------------------------------------------------------

void MainWindow::setFileListBox(QWidget *list)
{
    delete bottomPanel_->setFileList(list);
    fileList_ = list;
}

void MainWindow::setFileTabs(QTabBar *tabs)
{
    delete bottomPanel_->setTabs(tabs);
    FileTabs = tabs;
}

void MainWindow::setShellTreeView(QWidget *tree)
{
    delete frameClient_->setTree(tree);
    folderTree_ = tree;
}

// --- command state ----------------------------------------------------------------------

QList<QAction *> MainWindow::documentActions() const
{
    return {saveAction_, saveAsAction_, saveAllAction_, closeAction_, closeAllAction_, extractPlayersAction_,
            extractCheatersAction_, saveButton_, copyButton_, extractPlayersButton_, extractCheatersButton_};
}

void MainWindow::setDocumentCommands(bool enabled)
{
    documentState_ = enabled;
    for (QAction *control : documentActions())
        control->setEnabled(enabled);
    // Follow goes with them, as a viewer's own state beside the document commands.
    followAction_->setEnabled(enabled);
    followButton_->setEnabled(enabled);
    showFollowing();
}

void MainWindow::showFollowing()
{
    // The active child: while a new viewer is shown, its tab may not be selected yet.
    const auto *viewer = documentState_ ? qobject_cast<LogViewer *>(children_->active()) : nullptr;
    const bool on = viewer && viewer->following();
    followAction_->setChecked(on);
    followButton_->setChecked(on);
}

void MainWindow::toggleFollow()
{
    LogViewer *viewer = selectedViewer();
    viewer->setFollowing(!viewer->following());
    showFollowing();
}

void MainWindow::logViewerActivated()
{
    // Copy may still be on for the grid's selection; the button follows Copy only while it
    // shows Copy's state, so Copy goes off before the activation turns the button on, or
    // the next update would take the button off with it.
    if (resultWasActive_)
        copyCommand_->setEnabled(false);
    resultWasActive_ = false;
    setDocumentCommands(true);
}

void MainWindow::resultWindowActivated()
{
    resultWasActive_ = true;
    // Copy starts from off here, so that the Copy button, which the document state turns off,
    // follows the grid's selection again from the next update on.
    copyCommand_->setEnabled(false);
    setDocumentCommands(false);
}

void MainWindow::childWindowClosed() { setDocumentCommands(false); }

namespace {

// The focus widget or the nearest ancestor of it in the same window that is a Target.
template <class Target>
Target *focusedAncestor()
{
    for (QWidget *w = QApplication::focusWidget(); w; w = w->parentWidget()) {
        if (auto *target = dynamic_cast<Target *>(w))
            return target;
        if (w->isWindow())
            break;
    }
    return nullptr;
}

} // namespace

TextCommandTarget *MainWindow::focusedTextView() { return focusedAncestor<TextCommandTarget>(); }

ResultGrid *MainWindow::focusedResultGrid() { return focusedAncestor<ResultGrid>(); }

void MainWindow::idleUpdate()
{
    copyCommand_->reevaluate();
    selectAllCommand_->reevaluate();

    // While a menu is open, the status line shows the highlighted item's hint.
    if (QApplication::activePopupWidget())
        return;
    QString help;
    for (QWidget *w = QApplication::widgetAt(QCursor::pos()); w; w = w->parentWidget()) {
        if (!w->statusTip().isEmpty()) {
            help = w->statusTip();
            break;
        }
        if (w->isWindow())
            break;
    }
    showHelp(help);
}

void MainWindow::showHelp(const QString &text)
{
    if (statusLine_->currentMessage() != text)
        statusLine_->showMessage(text);
}

bool MainWindow::event(QEvent *event)
{
    if (event->type() == QEvent::StatusTip) {
        showHelp(static_cast<QStatusTipEvent *>(event)->tip());
        return true;
    }
    return QMainWindow::event(event);
}

void MainWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (!placed_) {
        placed_ = true;
        // The window manager adds its frame after the window is mapped; then make the
        // outer size right.
        QTimer::singleShot(0, this, &MainWindow::applyStartGeometry);
    }
}

void MainWindow::applyStartGeometry()
{
    const QRect outer = frameGeometry();
    const QSize extra = outer.size() - size();
    if (outer.size() != StartGeometry.size() && !isMaximized())
        resize(StartGeometry.size() - extra);
    if (frameGeometry().topLeft() != StartGeometry.topLeft())
        move(StartGeometry.topLeft());
}

// --- child windows ----------------------------------------------------------------------

LogViewer *MainWindow::newViewer()
{
    auto *viewer = new LogViewer;
    connect(viewer, &MdiChild::activated, this, guarded([this, viewer] {
        selectViewerTab(viewer);
        logViewerActivated();
    }));
    connect(viewer, &LogViewer::followingChanged, this, guarded([this] { showFollowing(); }));
    connect(viewer, &MdiChild::closing, this, guarded([this, viewer] {
        removeWindowTab(viewer);
        childWindowClosed();
    }));
    return viewer;
}

ReportWindow *MainWindow::newReportWindow(const zarv::ReportKind &kind)
{
    auto *result = new ReportWindow(kind);
    result->grid()->setHeaderColor(mdiArea_->background().color());
    connect(result, &MdiChild::activated, this, guarded([this] { resultWindowActivated(); }));
    connect(result, &MdiChild::closing, this, guarded([this] { childWindowClosed(); }));
    return result;
}

// --- handlers ---------------------------------------------------------------------------
// Open / save / close live in _MainFiles.cpp, the reports in _MainReports.cpp, find in
// _MainFind.cpp and the folder browser in _MainBrowser.cpp.

void MainWindow::exit()
{
    if (MdiChild *active = children_->active())
        children_->close(active);
    close();
}

void MainWindow::setAboutDialog(AboutDialog *info) { aboutDialog_ = info; }

AboutDialog *MainWindow::aboutDialog() const { return aboutDialog_; }

void MainWindow::showAbout()
{
    if (aboutDialog_)
        aboutDialog_->exec();
}

