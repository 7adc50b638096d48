#include "ui/frame/MainWindow.h"

#include "ui/frame/ChildWindows.h"
#include "ui/frame/FileCommands.h"
#include "ui/frame/FileList.h"
#include "ui/frame/FindCommands.h"
#include "ui/frame/FocusCycle.h"
#include "ui/frame/FolderBrowser.h"
#include "ui/frame/FolderTree.h"
#include "ui/frame/OpenQueue.h"
#include "ui/frame/OuterSize.h"
#include "ui/frame/RecentLogs.h"
#include "ui/frame/ReportCommands.h"
#include "ui/frame/Session.h"
#include "ui/frame/SingleInstance.h"
#include "ui/frame/Commands.h"
#include "ui/frame/FrameLayout.h"
#include "ui/viewer/HighlightRulesDialog.h"
#include "ui/frame/KeyDispatch.h"
#include "ui/frame/Pictures.h"
#include "ui/frame/ShortcutsDialog.h"
#include "ui/frame/AboutDialog.h"
#include "ui/reports/ReportWindow.h"
#include "ui/frame/FileTabStrip.h"
#include "ui/common/ErrorBox.h"
#include "ui/common/LocalPath.h"
#include "ui/common/TextCommandTarget.h"
#include "ui/viewer/HighlightRules.h"
#include "ui/viewer/LogTextView.h"
#include "ui/viewer/LogViewer.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QFileInfo>
#include <QLabel>
#include <QFontDialog>
#include <QFontInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QWindow>

namespace {

const QRect StartGeometry(214, 147, 771, 507);  // outer, the same at every start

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
    setWindowIconText(windowTitle());
    setWindowIcon(Pictures::programIcon());
    setFont(frameFont());

    mdiArea_ = new QMdiArea;
    mdiArea_->setObjectName(QStringLiteral("mdiArea"));
    mdiArea_->setBackground(palette().brush(QPalette::Dark));  // the application workspace
    children_ = new ChildWindows(mdiArea_, this);

    fileTabs_ = new FileTabStrip;
    fileList_ = new FileList;  // starts on the folder the program was started in
    folderTree_ = new FolderTree;
    bottomPanel_ = new BottomPanel(fileList_, fileTabs_);
    bottomPanel_->setObjectName(QStringLiteral("bottomPanel"));
    statusLine_ = bottomPanel_->status();
    statusLine_->setObjectName(QStringLiteral("statusLine"));
    statusLine_->setFont(QApplication::font("QStatusBar"));
    note_ = new QLabel;
    note_->setObjectName(QStringLiteral("statusNote"));
    statusLine_->addWidget(note_, 1);

    frameClient_ = new FrameClient(folderTree_, mdiArea_, bottomPanel_);
    setCentralWidget(frameClient_);

    files_ = new FileCommands(children_, fileTabs_, statusLine_, [this] { return newViewer(); }, this);
    reports_ = new ReportCommands(
        children_, [this] { return files_->selectedViewer(); }, [this](const zarv::ReportKind &kind) { return newReportWindow(kind); }, this);
    find_ = new FindCommands(this);
    // Before anything reads the settings: a settings file that is no file of ours is left alone.
    showNote(Session::useSettingsFile());
    // The text views' font and zoom as the user left them.
    LogTextView::restoreLook();
    HighlightRules::shared().restore();

    buildActionList();
    buildMenu();
    buildToolBar();
    setDocumentCommands(false);

    keys_ = new KeyDispatch(menuBar(), commands_, this);
    focusFrame_ = new FocusFrame(this);
    qApp->installEventFilter(keys_);
    // Close owns the platform's key for closing a child window; while Close is off, the key
    // still closes the active child (a result window, say), as it does everywhere else.
    keys_->setFallback(closeAction_->shortcut(), [this] {
        if (MdiChild *active = children_->active())
            children_->close(active);
    });
    keys_->setFocusCycle([this](bool backwards) { return cycleFocus(backwards); });
    // A child window is active before a key can reach its own menu.
    connect(mdiArea_, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow *window) {
        if (window && window->systemMenu())
            keys_->claimKeys(window->systemMenu()->actions());
    });
    if (QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance())
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, guarded([this] { idleUpdate(); }));
    // After a close, the document commands follow the child that is still active.
    connect(children_, &ChildWindows::activeAfterClose, this, [this](MdiChild *form) {
        setDocumentCommands(form->holdsDocument());
    });

    // The logs of other starts that could not be opened, in one note.
    connect(files_->openQueue(), &OpenQueue::note, this, [this](const QString &text) { showNote(text); });
    connect(files_, &FileCommands::opened, this,
            [this](const QString &path) { recentLogs_->add(QFileInfo(path).absoluteFilePath()); });
    connect(recentLogs_, &RecentLogs::openRequested, this, [this](const QString &path) { guard([&] { openRecent(path); }); });

    browser_ = new FolderBrowser(folderTree_, fileList_, [this](const QString &path) { files_->openFile(path); }, this);

    FileTabStrip *tabs = fileTabs_;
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

// --- command state ----------------------------------------------------------------------

QList<QAction *> MainWindow::documentActions() const
{
    return {saveAction_,     saveAsAction_,         saveAllAction_,         closeAction_,
            closeAllAction_, extractPlayersAction_, extractCheatersAction_, copyButtonAction_};
}

void MainWindow::setDocumentCommands(bool enabled)
{
    documentState_ = enabled;
    for (QAction *control : documentActions())
        control->setEnabled(enabled);
    // Follow goes with them, as a viewer's own state beside the document commands.
    followAction_->setEnabled(enabled);
    showFollowing();
}

void MainWindow::showFollowing()
{
    // The active child: while a new viewer is shown, its tab may not be selected yet.
    const auto *viewer = documentState_ ? qobject_cast<LogViewer *>(children_->active()) : nullptr;
    const bool on = viewer && viewer->following();
    followAction_->setChecked(on);
}

void MainWindow::toggleFollow()
{
    LogViewer *viewer = files_->selectedViewer();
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
    // Otherwise, while the file list holds the focus, what its selected log is.
    if (help.isEmpty() && fileList_->hasFocus())
        help = fileList_->selectedFileInfo();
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

void MainWindow::setVisible(bool visible)
{
    if (visible && !testAttribute(Qt::WA_WState_Created))
        createUnderTitle();
    QMainWindow::setVisible(visible);
}

void MainWindow::createUnderTitle()
{
    // Task bars that group windows by their class label the group with it; Qt takes the class
    // from the application name when it makes the program's first window. The application
    // name also names the settings file, so it is given back at once.
    const QString name = QCoreApplication::applicationName();
    QCoreApplication::setApplicationName(windowTitle());
    winId();
    QCoreApplication::setApplicationName(name);
}

void MainWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (!placed_) {
        placed_ = true;
        fittingFirstSize_ = true;
        guard([this] { fitFirstSize(); });
    }
}

void MainWindow::moveEvent(QMoveEvent *event)
{
    QMainWindow::moveEvent(event);
    // A decorating window manager tells its decorations after mapping, then moves the window
    // into them.
    if (fittingFirstSize_)
        guard([this] { fitFirstSize(); });
}

void MainWindow::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    if (fittingFirstSize_)
        guard([this] { fitFirstSize(); });
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    guard([this] { saveSession(); });
    QMainWindow::closeEvent(event);
}

void MainWindow::fitFirstSize()
{
    // A size that the user or the window manager gave the frame is theirs.
    if (size() != StartGeometry.size() || windowState() != Qt::WindowNoState) {
        fittingFirstSize_ = false;
        return;
    }
    const QWindow *window = windowHandle();
    const std::optional<QSize> inner =
        innerSizeForOuter(StartGeometry.size(), window ? window->frameMargins() : QMargins(), size());
    if (!inner)
        return;
    fittingFirstSize_ = false;
    resize(*inner);
    if (frameGeometry().topLeft() != StartGeometry.topLeft())
        move(StartGeometry.topLeft());
}

// --- child windows ----------------------------------------------------------------------

LogViewer *MainWindow::newViewer()
{
    auto *viewer = new LogViewer;
    connect(viewer, &MdiChild::activated, this, guarded([this, viewer] {
        fileTabs_->selectViewerTab(viewer);
        logViewerActivated();
    }));
    connect(viewer, &LogViewer::followingChanged, this, guarded([this] { showFollowing(); }));
    connect(viewer, &MdiChild::closing, this, guarded([this, viewer] {
        fileTabs_->removeWindowTab(viewer);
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

// --- the frame's own commands ---------------------------------------------------------------

void MainWindow::exit()
{
    // Before the active child goes: the session holds every log that was open.
    saveSession();
    if (MdiChild *active = children_->active())
        children_->close(active);
    close();
}

void MainWindow::editHighlightRules()
{
    HighlightRulesDialog dialog(HighlightRules::shared().rules(), this);
    if (dialog.exec() == QDialog::Accepted)
        HighlightRules::shared().setRules(dialog.rules());
}

void MainWindow::chooseFont()
{
    const QFont current = LogTextView::chosenFont();
    std::optional<QFont> font;
    if (fontChooser_) {
        font = fontChooser_(current);
    } else {
        bool ok = false;
        // The dialog offers the face the text is drawn in, at the size drawn: the family that
        // the list of names resolved to. The usual face is proportional, so every face is listed.
        const QFontInfo used(current);
        QFont offered(used.family());
        offered.setPointSizeF(used.pointSizeF());
        offered.setWeight(QFont::Weight(used.weight()));
        offered.setItalic(used.italic());
        const QFont picked = QFontDialog::getFont(&ok, offered, this, QStringLiteral("Font"),
                                                  QFontDialog::DontUseNativeDialog);
        if (ok)
            font = picked;
    }
    if (font)
        LogTextView::setChosenFont(*font);
}

void MainWindow::setAboutDialog(AboutDialog *dialog) { aboutDialog_ = dialog; }

void MainWindow::showAbout()
{
    if (aboutDialog_)
        aboutDialog_->exec();
}

void MainWindow::showShortcuts()
{
    ShortcutsDialog dialog(this);
    dialog.exec();
}

bool MainWindow::cycleFocus(bool backwards)
{
    if (QApplication::activeWindow() != this)
        return false;
    auto focusWidget = [](QWidget *widget) { return [widget] { widget->setFocus(Qt::ShortcutFocusReason); }; };
    const FocusCycle cycle({
        {folderTree_, [this] { return FocusCycle::shown(folderTree_) && folderTree_->topLevelItemCount() > 0; },
         focusWidget(folderTree_)},
        {fileList_, [this] { return FocusCycle::shown(fileList_) && fileList_->model()->rowCount() > 0; },
         focusWidget(fileList_)},
        {mdiArea_, [this] { return children_->active() && !children_->active()->isClosed(); },
         [this] {
             MdiChild *active = children_->active();
             children_->show(active);
             active->setFocus(Qt::ShortcutFocusReason);
         }},
        {fileTabs_, [this] { return FocusCycle::shown(fileTabs_) && fileTabs_->count() > 0; }, focusWidget(fileTabs_)},
    });
    if (!cycle.move(backwards))
        return false;
    // The part that has the focus now is framed: the active window rather than its whole area.
    QWidget *const parts[] = {folderTree_, fileList_, mdiArea_, fileTabs_};
    if (const int at = cycle.current(); at >= 0)
        focusFrame_->mark(parts[at] == mdiArea_ ? children_->active()->subWindow() : parts[at]);
    return true;
}

// --- the session and the recent logs --------------------------------------------------------

void MainWindow::restoreSession(bool keepsSession)
{
    const QString damaged = Session::checkSettings();
    if (!damaged.isEmpty())
        showNote(damaged);
    // The first run keeps the frame's own first size and place.
    if (keepsSession && Session::restoreFrame(this))
        placed_ = true;
    recentLogs_->load();
    reopenLogsAction_->setChecked(Session::reopensLogs());
    keepsSession_ = keepsSession;
}

void MainWindow::reopenSession()
{
    if (!keepsSession_ || !reopenLogsAction_->isChecked())
        return;
    const QString missing = Session::reopen(this, Session::savedLogs());
    if (!missing.isEmpty())
        showNote(note().isEmpty() ? missing : note() + QStringLiteral("; ") + missing);
}

void MainWindow::saveSession()
{
    if (!keepsSession_ || sessionSaved_)
        return;
    sessionSaved_ = true;
    Session::save(this);
}

void MainWindow::openRecent(const QString &path)
{
    if (!isLocalFile(path)) {
        recentLogs_->remove(path);
        throw MissingRecentLogError(path);
    }
    files_->openFile(path);
}

void MainWindow::showNote(const QString &text) { note_->setText(text); }

QString MainWindow::note() const { return note_->text(); }

void MainWindow::bringToFront()
{
    if (isMinimized())
        showNormal();
    show();
    raise();
    activateWindow();
}

void MainWindow::connectInstance(SingleInstance *instance)
{
    connect(instance, &SingleInstance::filesReceived, this, [this](const QStringList &paths) {
        guard([this] { bringToFront(); });
        // Opened after the other start has its answer, and after any modal window.
        files_->openHandedOver(paths);
    });
    if (!instance->notice().isEmpty())
        showNote(note().isEmpty() ? instance->notice() : note() + QStringLiteral("; ") + instance->notice());
}
