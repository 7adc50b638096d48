#include "ui/frame/MainWindow.h"

#include "ui/frame/ChildWindows.h"
#include "ui/frame/Commands.h"
#include "ui/frame/FrameLayout.h"
#include "ui/frame/KeyDispatch.h"
#include "ui/frame/Pictures.h"
#include "ui/frame/AboutDialog.h"
#include "ui/reports/ResultGrid.h"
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

TMain::TMain(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("Main"));
    setWindowTitle(QStringLiteral("ZARV Logfile Viewer"));
    setWindowIcon(Pictures::programIcon());
    setFont(frameFont());

    ClientArea_ = new QMdiArea;
    ClientArea_->setObjectName(QStringLiteral("ClientArea"));
    ClientArea_->setBackground(palette().brush(QPalette::Dark));  // the application workspace
    children_ = new ChildWindows(ClientArea_, this);

    auto *tree = new QFrame;
    tree->setObjectName(QStringLiteral("ShellTreeView1"));
    tree->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    tree->setBackgroundRole(QPalette::Base);
    tree->setAutoFillBackground(true);
    ShellTreeView1 = tree;

    OutputPanel = new OutputPanelFrame;
    OutputPanel->setObjectName(QStringLiteral("OutputPanel"));
    FileListBox1 = OutputPanel->fileList();
    FileListBox1->setObjectName(QStringLiteral("FileListBox1"));
    FileTabs = OutputPanel->tabs();
    FileTabs->setObjectName(QStringLiteral("FileTabs"));
    StatusBar = OutputPanel->status();
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    StatusBar->setFont(QApplication::font("QStatusBar"));

    Client = new FrameClient(ShellTreeView1, ClientArea_, OutputPanel);
    setCentralWidget(Client);

    buildActionList();
    buildMenu();
    buildToolBar();
    setDocumentCommands(false);

    keys_ = new KeyDispatch(MainMenu1, ActionList1, this);
    qApp->installEventFilter(keys_);
    // Close owns the platform's key for closing a child window; while Close is off, the key
    // still closes the active child (a result window, say), as it does everywhere else.
    keys_->setFallback(ItemKey(FileCloseItem), [this] {
        if (ChildForm *active = children_->active())
            children_->close(active);
    });
    if (QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance())
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, Guarded([this] { IdleUpdate(); }));
    // After a close, the document commands follow the child that is still active.
    connect(children_, &ChildWindows::activeAfterClose, this, [this](ChildForm *form) {
        setDocumentCommands(form->holdsDocument());
    });

    setUpFiles();
    setUpFind();
    setUpBrowser();

    FileTabStrip *tabs = fileTabStrip();
    connect(tabs, &FileTabStrip::showViewer, this, [this](ChildForm *form) { children_->show(form); });
    connect(tabs, &FileTabStrip::maximizeViewer, this, [this](ChildForm *form) { children_->maximize(form); });
    connect(tabs, &FileTabStrip::minimizeViewer, this, [this](ChildForm *form) { children_->minimize(form); });
    connect(tabs, &FileTabStrip::closeViewer, this, [this](ChildForm *form) { children_->close(form); });

    move(StartGeometry.topLeft());
    resize(StartGeometry.size());
}

TMain::~TMain()
{
    // Children go down with the frame without their close handling.
    children_->shutdown();
    qApp->removeEventFilter(keys_);
}

// --- building ---------------------------------------------------------------------------

QAction *TMain::addItem(QMenu *menu, const char *name, const QString &caption, int picture,
                        const QString &hint, bool enabled)
{
    auto *item = new QAction(caption, this);
    item->setObjectName(QLatin1String(name));
    if (picture >= 0)
        item->setIcon(Pictures::icon(picture));
    SetItemHint(item, hint);
    item->setEnabled(enabled);
    menu->addAction(item);
    return item;
}

void TMain::buildActionList()
{
    auto make = [this](const char *name, const QKeySequence &key, bool enabled) {
        auto *command = new StandardCommand(QLatin1String(name), key, enabled, this);
        ActionList1.append(command);
        return command;
    };
    auto onSelection = [] { const TextCommandTarget *t = FocusedTextView(); return std::optional<bool>(t && t->hasSelectedText()); };
    auto onText = [] { const TextCommandTarget *t = FocusedTextView(); return std::optional<bool>(t && t->hasText()); };
    auto onChildren = [this] { return std::optional<bool>(children_->count() > 0); };
    auto onTarget = [](void (TextCommandTarget::*what)()) {
        return [what] {
            if (TextCommandTarget *t = FocusedTextView())
                (t->*what)();
        };
    };

    EditCut1 = make("EditCut1", QKeySequence(Qt::CTRL | Qt::Key_X), false);
    EditCut1->setUpdate(onSelection);
    EditCut1->setExecute(onTarget(&TextCommandTarget::cut));

    // Copy also serves a result grid: the focused text view with a selection, or else the
    // focused grid with selected cells.
    EditCopy1 = make("EditCopy1", QKeySequence(Qt::CTRL | Qt::Key_C), false);
    EditCopy1->setUpdate([] {
        if (const TextCommandTarget *t = FocusedTextView())
            return std::optional<bool>(t->hasSelectedText());
        const ResultGrid *grid = FocusedResultGrid();
        return std::optional<bool>(grid && grid->hasSelectedCells());
    });
    EditCopy1->setExecute([] {
        if (TextCommandTarget *t = FocusedTextView())
            t->copy();
        else if (ResultGrid *grid = FocusedResultGrid())
            grid->copy();
    });

    EditPaste1 = make("EditPaste1", QKeySequence(Qt::CTRL | Qt::Key_V), false);
    EditPaste1->setUpdate([] {
        const QMimeData *data = QGuiApplication::clipboard()->mimeData();
        return std::optional<bool>(FocusedTextView() && data && data->hasText());
    });
    EditPaste1->setExecute(onTarget(&TextCommandTarget::paste));

    // Select All serves a result grid too, as Copy does: Select All and Copy give its whole report.
    EditSelectAll1 = make("EditSelectAll1", QKeySequence(Qt::CTRL | Qt::Key_A), false);
    EditSelectAll1->setUpdate([] {
        if (const TextCommandTarget *t = FocusedTextView())
            return std::optional<bool>(t->hasText());
        return std::optional<bool>(FocusedResultGrid() != nullptr);
    });
    EditSelectAll1->setExecute([] {
        if (TextCommandTarget *t = FocusedTextView())
            t->selectAll();
        else if (ResultGrid *grid = FocusedResultGrid())
            grid->selectAll();
    });

    EditUndo1 = make("EditUndo1", QKeySequence(Qt::CTRL | Qt::Key_Z), false);
    EditUndo1->setUpdate([] { const TextCommandTarget *t = FocusedTextView(); return std::optional<bool>(t && t->canUndo()); });
    EditUndo1->setExecute(onTarget(&TextCommandTarget::undo));

    EditDelete1 = make("EditDelete1", QKeySequence(Qt::Key_Delete), false);
    EditDelete1->setUpdate(onSelection);
    EditDelete1->setExecute(onTarget(&TextCommandTarget::deleteSelection));

    FileOpen1 = make("FileOpen1", QKeySequence(Qt::CTRL | Qt::Key_O), true);
    FileOpen1->setUpdate([] { return std::optional<bool>(true); });
    FileOpen1->setExecute([this] { FileOpen1Execute(); });

    FileSaveAs1 = make("FileSaveAs1", QKeySequence(), true);
    FileSaveAs1->setUpdate([] { return std::optional<bool>(true); });
    FileSaveAs1->setExecute([this] { FileSaveAs1Execute(); });

    WindowCascade1 = make("WindowCascade1", QKeySequence(), false);
    WindowCascade1->setUpdate(onChildren);
    WindowCascade1->setExecute([this] { children_->cascade(); });
    WindowTileHorizontal1 = make("WindowTileHorizontal1", QKeySequence(), false);
    WindowTileHorizontal1->setUpdate(onChildren);
    WindowTileHorizontal1->setExecute([this] { children_->tileHorizontally(); });
    WindowTileVertical1 = make("WindowTileVertical1", QKeySequence(), false);
    WindowTileVertical1->setUpdate(onChildren);
    WindowTileVertical1->setExecute([this] { children_->tileVertically(); });
    WindowMinimizeAll1 = make("WindowMinimizeAll1", QKeySequence(), false);
    WindowMinimizeAll1->setUpdate(onChildren);
    WindowMinimizeAll1->setExecute([this] { children_->minimizeAll(); });
    WindowArrange1 = make("WindowArrange1", QKeySequence(), false);
    WindowArrange1->setUpdate(onChildren);
    WindowArrange1->setExecute([this] { children_->arrangeIcons(); });

    SearchFind1 = make("SearchFind1", QKeySequence(Qt::CTRL | Qt::Key_F), false);
    SearchFind1->setUpdate(onText);
    SearchFind1->setExecute([this] { SearchFind1Execute(FocusedTextView()); });

    // No item, button or key reaches it.
    SearchReplace1 = make("SearchReplace1", QKeySequence(), false);

    SearchFindNext1 = make("SearchFindNext1", QKeySequence(Qt::Key_F3), false);
    SearchFindNext1->setUpdate([this]() -> std::optional<bool> {
        const TextCommandTarget *t = FocusedTextView();
        if (!t)
            return std::nullopt;
        if (t->hasText() && SearchTextPresent())
            return true;
        return std::nullopt;
    });
    SearchFindNext1->setExecute([this] { SearchFindNext1Execute(FocusedTextView()); });
}

void TMain::buildMenu()
{
    MainMenu1 = menuBar();
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    MainMenu1->setFont(QApplication::font("QMenuBar"));

    auto topMenu = [this](const char *name, const QString &caption, const QString &hint) {
        QMenu *menu = MainMenu1->addMenu(caption);
        menu->setObjectName(QLatin1String(name));
        menu->setFont(QApplication::font("QMenu"));
        SetItemHint(menu->menuAction(), hint);
        return menu;
    };
    auto bindItem = [](QAction *item, StandardCommand *command) {
        command->bind(item);
        SetItemKey(item, command->key());
    };

    FileMenu = topMenu("File1", QStringLiteral("&File"), QStringLiteral("File related commands"));
    FileOpenItem = addItem(FileMenu, "FileOpenItem", QStringLiteral("&Open..."), 1, QStringLiteral("Open|Open file"), true);
    bindItem(FileOpenItem, FileOpen1);
    FileMenu->addSeparator()->setObjectName(QStringLiteral("N15"));
    FileSaveItem = addItem(FileMenu, "FileSaveItem", QStringLiteral("&Save"), 2, QStringLiteral("Save|Save"), false);
    connect(FileSaveItem, &QAction::triggered, this, Guarded([this] { FileSaveItemClick(); }));
    FileSaveAsItem = addItem(FileMenu, "FileSaveAsItem", QStringLiteral("Save &as..."), 3,
                             QStringLiteral("Save|Save logfile with a new filename"), false);
    bindItem(FileSaveAsItem, FileSaveAs1);
    SaveAll2 = addItem(FileMenu, "SaveAll2", QStringLiteral("Save &All"), 4, QStringLiteral("Save|Save everything"), false);
    connect(SaveAll2, &QAction::triggered, this, Guarded([this] { SaveAll2Click(); }));
    FileMenu->addSeparator()->setObjectName(QStringLiteral("N12"));
    FileCloseItem = addItem(FileMenu, "FileCloseItem", QStringLiteral("&Close"), 13, QStringLiteral("Close|Close active window"), false);
    // Ctrl+C belongs to Copy here; Close takes the platform's key for closing a child window.
    SetItemKey(FileCloseItem, QKeySequence(Qt::CTRL | Qt::Key_F4));
    connect(FileCloseItem, &QAction::triggered, this, Guarded([this] { FileCloseItemClick(); }));
    CloseAll1 = addItem(FileMenu, "CloseAll1", QStringLiteral("Close All"), 14, QStringLiteral("Close|Close all windows"), false);
    connect(CloseAll1, &QAction::triggered, this, Guarded([this] { CloseAll1Click(); }));
    FileMenu->addSeparator()->setObjectName(QStringLiteral("N1"));
    FileExitItem = addItem(FileMenu, "FileExitItem", QStringLiteral("E&xit"), 23, QStringLiteral("Exit|Exit ZARV Logfile Viewer"), true);
    connect(FileExitItem, &QAction::triggered, this, Guarded([this] { FileExitItemClick(); }));

    EditMenu = topMenu("Edit1", QStringLiteral("&Edit"), QStringLiteral("Edit commands"));
    EditMenu->addSeparator()->setObjectName(QStringLiteral("N4"));  // first in the menu: not shown
    CopyItem = addItem(EditMenu, "CopyItem", QStringLiteral("&Copy"), 6, QStringLiteral("Copy|Copy to clipboard"), false);
    bindItem(CopyItem, EditCopy1);
    EditMenu->addSeparator()->setObjectName(QStringLiteral("N3"));
    SelectAll1 = addItem(EditMenu, "SelectAll1", QStringLiteral("&Select all"), 15, QStringLiteral("Select everything"), false);
    bindItem(SelectAll1, EditSelectAll1);

    SearchMenu = topMenu("Search1", QStringLiteral("&Search"), QString());
    Find2 = addItem(SearchMenu, "Find2", QStringLiteral("&Find..."), 8, QStringLiteral("Find|Search the current document"), false);
    bindItem(Find2, SearchFind1);
    SearchAgain1 = addItem(SearchMenu, "SearchAgain1", QStringLiteral("Find &next"), 16, QStringLiteral("Find next|Find the next occurance"), false);
    bindItem(SearchAgain1, SearchFindNext1);

    ExtrasMenu = topMenu("Extras1", QStringLiteral("E&xtras"), QString());
    Extract1Menu = ExtrasMenu->addMenu(Pictures::icon(10), QStringLiteral("Extract"));
    Extract1Menu->setObjectName(QStringLiteral("Extract1Menu"));
    Extract1 = Extract1Menu->menuAction();
    Extract1->setObjectName(QStringLiteral("Extract1"));
    SetItemHint(Extract1, QStringLiteral("Extraction options|Logfile analysis"));
    Connectedplayers1 = addItem(Extract1Menu, "Connectedplayers1", QStringLiteral("Players"), 37,
                                QStringLiteral("Players|Extract connected players"), false);
    connect(Connectedplayers1, &QAction::triggered, this, Guarded([this] { Connectedplayers1Click(); }));
    Cheaters1 = addItem(Extract1Menu, "Cheaters1", QStringLiteral("Cheaters"), 47,
                        QStringLiteral("Cheaters|Extract detected cheaters"), false);
    connect(Cheaters1, &QAction::triggered, this, Guarded([this] { Cheaters1Click(); }));
    ExtrasMenu->addSeparator()->setObjectName(QStringLiteral("N20"));
    Follow1 = addItem(ExtrasMenu, "Follow1", QStringLiteral("&Follow"), 48,
                      QStringLiteral("Follow|Show new lines as the log grows"), false);
    Follow1->setCheckable(true);
    SetItemKey(Follow1, QKeySequence(Qt::Key_F5));
    connect(Follow1, &QAction::triggered, this, Guarded([this] { FollowClick(); }));

    WindowMenu = topMenu("Window1", QStringLiteral("&Window"), QString());
    Cascade1 = addItem(WindowMenu, "Cascade1", QStringLiteral("&Cascade"), 18, QStringLiteral("Cascade"), false);
    bindItem(Cascade1, WindowCascade1);
    ile1 = addItem(WindowMenu, "ile1", QStringLiteral("Tile &Vertically"), 19, QStringLiteral("Tile Vertically"), false);
    bindItem(ile1, WindowTileVertical1);
    ileHorizontally1 = addItem(WindowMenu, "ileHorizontally1", QStringLiteral("Tile &Horizontally"), 20,
                               QStringLiteral("Tile Horizontally"), false);
    bindItem(ileHorizontally1, WindowTileHorizontal1);
    MinimizeAll1 = addItem(WindowMenu, "MinimizeAll1", QStringLiteral("&Minimize All"), -1, QStringLiteral("Minimize All"), false);
    bindItem(MinimizeAll1, WindowMinimizeAll1);
    ArrangeAll1 = addItem(WindowMenu, "ArrangeAll1", QStringLiteral("&Arrange All"), -1, QStringLiteral("Arrange All"), false);
    bindItem(ArrangeAll1, WindowArrange1);

    HelpMenu = topMenu("Help1", QStringLiteral("&Help"), QStringLiteral("Help topics"));
    HelpAboutItem = addItem(HelpMenu, "HelpAboutItem", QStringLiteral("&About"), -1,
                            QStringLiteral("About|Displays program information, version number, and copyright"), true);
    connect(HelpAboutItem, &QAction::triggered, this, Guarded([this] { HelpAboutItemClick(); }));

    // A menu that opens shows the current state of the commands bound to its items.
    for (QMenu *menu : {FileMenu, EditMenu, SearchMenu, ExtrasMenu, Extract1Menu, WindowMenu, HelpMenu})
        connect(menu, &QMenu::aboutToShow, this, Guarded([menu] {
            for (QAction *item : menu->actions())
                if (StandardCommand *command = ItemCommand(item))
                    command->reevaluate();
        }));
    // Highlighting a menu on the bar shows its hint.
    connect(MainMenu1, &QMenuBar::hovered, this, [this](QAction *menu) { showHelp(menu->statusTip()); });
}

QAction *TMain::addButton(const char *name, int picture, const QString &hint, bool enabled)
{
    auto *action = new QAction(Pictures::icon(picture), HintShort(hint), this);
    action->setObjectName(QLatin1String(name));
    SetItemHint(action, hint);
    action->setEnabled(enabled);
    tb_General->addAction(action);
    if (QWidget *widget = tb_General->widgetForAction(action)) {
        widget->setObjectName(QLatin1String(name));
        widget->setFixedSize(ButtonSize);
    }
    return action;
}

void TMain::addSeparator(const char *name)
{
    auto *gap = new ToolGap(tb_General);
    gap->setObjectName(QLatin1String(name));
    tb_General->addWidget(gap);
}

void TMain::buildToolBar()
{
    tb_General = new QToolBar(QStringLiteral("General"), this);
    tb_General->setObjectName(QStringLiteral("tb_General"));
    tb_General->setMovable(true);
    tb_General->setFloatable(true);
    tb_General->setAllowedAreas(Qt::TopToolBarArea);
    tb_General->setIconSize(QSize(Pictures::Size, Pictures::Size));
    tb_General->setToolButtonStyle(Qt::ToolButtonIconOnly);
    tb_General->setContextMenuPolicy(Qt::PreventContextMenu);
    addToolBar(Qt::TopToolBarArea, tb_General);

    OpenButton = addButton("OpenButton", 1, QStringLiteral("Open|Open a file"), true);
    connect(OpenButton, &QAction::triggered, this, Guarded([this] { OpenButtonClick(); }));
    SaveButton = addButton("SaveButton", 2, QStringLiteral("Save|Save current file"), false);
    connect(SaveButton, &QAction::triggered, this, Guarded([this] { FileSaveItemClick(); }));
    addSeparator("ToolButton3");
    CopyButton = addButton("CopyButton", 6, QStringLiteral("Kopieren|Markiertes Objekt in die Zwischenablage kopieren"), false);
    EditCopy1->bind(CopyButton);
    addSeparator("ToolButton7");
    SelectAllButton = addButton("SelectAllButton", 15, QStringLiteral("Select All|Select All"), false);
    EditSelectAll1->bind(SelectAllButton);
    addSeparator("ToolButton8");
    ExPlayersbutton = addButton("ExPlayersbutton", 37, QStringLiteral("Extract players|Extract players"), false);
    connect(ExPlayersbutton, &QAction::triggered, this, Guarded([this] { Connectedplayers1Click(); }));
    CheatersButton = addButton("CheatersButton", 47, QStringLiteral("Extract cheaters|Extract cheaters"), false);
    connect(CheatersButton, &QAction::triggered, this, Guarded([this] { Cheaters1Click(); }));
    addSeparator("ToolButton9");
    FollowButton = addButton("FollowButton", 48, QStringLiteral("Follow|Show new lines as the log grows (F5)"), false);
    FollowButton->setCheckable(true);
    connect(FollowButton, &QAction::triggered, this, Guarded([this] { FollowClick(); }));
}

QToolButton *TMain::button(QAction *action) const
{
    return qobject_cast<QToolButton *>(tb_General->widgetForAction(action));
}

// --- placeholders -----------------------------------------------------------------------

void TMain::setFileListBox(QWidget *list)
{
    delete OutputPanel->setFileList(list);
    FileListBox1 = list;
}

void TMain::setFileTabs(QTabBar *tabs)
{
    delete OutputPanel->setTabs(tabs);
    FileTabs = tabs;
}

void TMain::setShellTreeView(QWidget *tree)
{
    delete Client->setTree(tree);
    ShellTreeView1 = tree;
}

// --- command state ----------------------------------------------------------------------

QList<QAction *> TMain::DocumentControls() const
{
    return {FileSaveItem, FileSaveAsItem, SaveAll2, FileCloseItem, CloseAll1, Connectedplayers1,
            Cheaters1, SaveButton, CopyButton, ExPlayersbutton, CheatersButton};
}

void TMain::setDocumentCommands(bool enabled)
{
    documentState_ = enabled;
    for (QAction *control : DocumentControls())
        control->setEnabled(enabled);
    // Follow goes with them, as a viewer's own state beside the document commands.
    Follow1->setEnabled(enabled);
    FollowButton->setEnabled(enabled);
    showFollowing();
}

void TMain::showFollowing()
{
    // The active child: while a new viewer is shown, its tab may not be selected yet.
    const auto *viewer = documentState_ ? qobject_cast<TEditor *>(children_->active()) : nullptr;
    const bool on = viewer && viewer->following();
    Follow1->setChecked(on);
    FollowButton->setChecked(on);
}

void TMain::FollowClick()
{
    TEditor *viewer = SelectedViewer();
    viewer->setFollowing(!viewer->following());
    showFollowing();
}

void TMain::LogViewerActivated()
{
    // Copy may still be on for the grid's selection; the button follows Copy only while it
    // shows Copy's state, so Copy goes off before the activation turns the button on, or
    // the next update would take the button off with it.
    if (resultWasActive_)
        EditCopy1->setEnabled(false);
    resultWasActive_ = false;
    setDocumentCommands(true);
}

void TMain::ResultWindowActivated()
{
    resultWasActive_ = true;
    // Copy starts from off here, so that the Copy button, which the document state turns off,
    // follows the grid's selection again from the next update on.
    EditCopy1->setEnabled(false);
    setDocumentCommands(false);
}

void TMain::ChildWindowClosed() { setDocumentCommands(false); }

namespace {

// The focus widget or the nearest ancestor of it in the same window that is a Target.
template <class Target>
Target *FocusedAncestor()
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

TextCommandTarget *TMain::FocusedTextView() { return FocusedAncestor<TextCommandTarget>(); }

ResultGrid *TMain::FocusedResultGrid() { return FocusedAncestor<ResultGrid>(); }

void TMain::IdleUpdate()
{
    EditCopy1->reevaluate();
    EditSelectAll1->reevaluate();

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

void TMain::showHelp(const QString &text)
{
    if (StatusBar->currentMessage() != text)
        StatusBar->showMessage(text);
}

bool TMain::event(QEvent *event)
{
    if (event->type() == QEvent::StatusTip) {
        showHelp(static_cast<QStatusTipEvent *>(event)->tip());
        return true;
    }
    return QMainWindow::event(event);
}

void TMain::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (!placed_) {
        placed_ = true;
        // The window manager adds its frame after the window is mapped; then make the
        // outer size right.
        QTimer::singleShot(0, this, &TMain::applyStartGeometry);
    }
}

void TMain::applyStartGeometry()
{
    const QRect outer = frameGeometry();
    const QSize extra = outer.size() - size();
    if (outer.size() != StartGeometry.size() && !isMaximized())
        resize(StartGeometry.size() - extra);
    if (frameGeometry().topLeft() != StartGeometry.topLeft())
        move(StartGeometry.topLeft());
}

// --- child windows ----------------------------------------------------------------------

TEditor *TMain::NewViewer()
{
    auto *viewer = new TEditor;
    connect(viewer, &ChildForm::activated, this, Guarded([this, viewer] {
        SelectEditorTab(viewer);
        LogViewerActivated();
    }));
    connect(viewer, &TEditor::followingChanged, this, Guarded([this] { showFollowing(); }));
    connect(viewer, &ChildForm::closing, this, Guarded([this, viewer] {
        RemoveWindowTab(viewer);
        ChildWindowClosed();
    }));
    return viewer;
}

TPlayerData *TMain::NewResultWindow()
{
    auto *result = new TPlayerData;
    result->StringGrid1->setHeaderColor(ClientArea_->background().color());
    connect(result, &ChildForm::activated, this, Guarded([this] { ResultWindowActivated(); }));
    connect(result, &ChildForm::closing, this, Guarded([this] { ChildWindowClosed(); }));
    return result;
}

// --- handlers ---------------------------------------------------------------------------
// Open / save / close live in _MainFiles.cpp, the reports in _MainReports.cpp, find in
// _MainFind.cpp and the folder browser in _MainBrowser.cpp.

void TMain::FileExitItemClick()
{
    if (ChildForm *active = children_->active())
        children_->close(active);
    close();
}

void TMain::setAboutBox(TInfo *info) { Info_ = info; }

TInfo *TMain::aboutBox() const { return Info_; }

void TMain::HelpAboutItemClick()
{
    if (Info_)
        Info_->exec();
}

void TMain::OpenButtonClick() { FileOpenItem->trigger(); }
