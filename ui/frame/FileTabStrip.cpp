/*
 * Draws a QTabBar as a row of equally wide push buttons and turns clicks and menu choices into
 * signals that carry the tab's viewer. Each tab's data holds a QPointer to its viewer, which
 * indexOfViewer() searches and viewer() reads back. The selection lives in selected_: presses and
 * selectViewerTab() set it, the tabInserted() and tabRemoved() hooks keep it on the same tab, and
 * paintEvent() draws from it. The same hooks and resizeEvent() recompute the shared tab width that
 * tabSizeHint() reports. A context-menu request stores its tab in menuTabIndex_ first, and the
 * menu actions read it later.
 */
#include "ui/frame/FileTabStrip.h"

#include "ui/common/MdiChild.h"
#include "ui/common/ErrorBox.h"
#include "text/Errors.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QStyleOptionButton>
#include <QPaintEvent>
#include <QStylePainter>

namespace {

QObject *tabObject(const QTabBar *bar, int index)
{
    return bar->tabData(index).value<QPointer<QObject>>().data();
}

// Two logs of the same name from two folders are told apart by their paths.
QString toolTipOf(const QWidget *viewer, const QString &text)
{
    return viewer && !viewer->windowFilePath().isEmpty() ? viewer->windowFilePath() : text;
}

} // namespace

FileTabStrip::FileTabStrip(QWidget *parent) : QTabBar(parent)
{
    setObjectName(QStringLiteral("fileTabs"));
    setDrawBase(false);
    // Expanding tabs would be stretched over the room that applyWidthRule() leaves free.
    setExpanding(false);
    setUsesScrollButtons(false);
    setElideMode(Qt::ElideRight);
    setMinimumHeight(StripHeight);
    setMaximumHeight(StripHeight);
    setContextMenuPolicy(Qt::DefaultContextMenu);

    tabMenu_ = new QMenu(this);
    tabMenu_->setObjectName(QStringLiteral("tabMenu"));
    maximizeAction_ = tabMenu_->addAction(QStringLiteral("Ma&ximize"));
    maximizeAction_->setObjectName(QStringLiteral("maximizeAction"));
    minimizeAction_ = tabMenu_->addAction(QStringLiteral("&Minimize"));
    minimizeAction_->setObjectName(QStringLiteral("minimizeAction"));
    closeAction_ = tabMenu_->addAction(QStringLiteral("&Close"));
    closeAction_->setObjectName(QStringLiteral("closeTabAction"));
    // The three handlers throw TabIndexError when the menu was opened beside the tabs, so they run
    // inside guarded() rather than let the exception out into Qt's signal delivery.
    connect(maximizeAction_, &QAction::triggered, this, guarded([this] { maximizeMenuTab(); }));
    connect(minimizeAction_, &QAction::triggered, this, guarded([this] { minimizeMenuTab(); }));
    connect(closeAction_, &QAction::triggered, this, guarded([this] { closeMenuTab(); }));
}

// --- the tab list -------------------------------------------------------------------------

int FileTabStrip::addViewerTab(const QString &text, MdiChild *viewer)
{
    const int index = addTab(text);
    // addTab() has already run tabInserted() by now, so that hook cannot rely on the tab's data.
    setTabData(index, QVariant::fromValue(QPointer<QObject>(viewer)));
    setTabToolTip(index, toolTipOf(viewer, text));
    // A viewer that goes away without its close step must not leave a dangling tab.
    connect(viewer, &QObject::destroyed, this, [this](QObject *gone) {
        for (int i = 0; i < count(); ++i) {
            QObject *object = tabObject(this, i);
            // The QPointer may already read null when destroyed() arrives, so an empty entry
            // counts as the lost viewer too. The loop ends at the first removal, since the later
            // indices have shifted.
            if (!object || object == gone) {
                removeTab(i);
                return;
            }
        }
    });
    return index;
}

int FileTabStrip::indexOfViewer(const QWidget *viewer) const
{
    // Without this check a null argument would match a tab whose QPointer has been cleared.
    if (!viewer)
        return -1;
    for (int i = 0; i < count(); ++i)
        if (tabObject(this, i) == viewer)
            return i;
    return -1;
}

void FileTabStrip::removeWindowTab(const QWidget *window)
{
    const int index = indexOfViewer(window);
    if (index >= 0)
        removeTab(index);
}

void FileTabStrip::setViewerTabText(const MdiChild *viewer, const QString &text)
{
    const int index = indexOfViewer(viewer);
    if (index >= 0) {
        setTabText(index, text);
        setTabToolTip(index, toolTipOf(viewer, text));
    }
}

void FileTabStrip::selectViewerTab(const MdiChild *viewer)
{
    const int index = indexOfViewer(viewer);
    if (index < 0 || index == selected_)
        return;
    selected_ = index;
    // Blocks the strip's own signals, so currentChanged() stays silent when the selection is set
    // from code.
    const QSignalBlocker quiet(this);
    setCurrentIndex(index);
    // setCurrentIndex() does nothing if QTabBar already has this index as current, as with the
    // first tab added, so the repaint is asked for here.
    update();
}

MdiChild *FileTabStrip::viewer(int index) const
{
    if (index < 0 || index >= count())
        throw zarv::TabIndexError(index);
    // Null when the tab's object is gone or is no MdiChild; a bad index throws instead.
    return qobject_cast<MdiChild *>(tabObject(this, index));
}

int FileTabStrip::tabUnder(const QPoint &pos) const
{
    if (!rect().contains(pos))
        return -1;
    for (int i = 0; i < count(); ++i)
        if (tabRect(i).contains(pos))
            return i;
    return -1;
}

// --- selection and width ------------------------------------------------------------------

void FileTabStrip::tabInserted(int index)
{
    QTabBar::tabInserted(index);
    // With tab 2 selected, an insertion at 1 moves the selection to 3. An unselected strip stays
    // at -1, which is below every index.
    if (selected_ >= index)
        ++selected_;
    applyWidthRule();
}

void FileTabStrip::tabRemoved(int index)
{
    QTabBar::tabRemoved(index);
    // Removing the selected tab leaves none selected, even though QTabBar picks a new current tab
    // itself. With tab 3 selected, removing tab 1 makes it 2.
    if (selected_ == index)
        selected_ = -1;
    else if (selected_ > index)
        --selected_;
    applyWidthRule();
    update();
}

void FileTabStrip::applyWidthRule()
{
    // The room of one more tab stays free at the right end. With no tabs the last width
    // stays, unseen, until the next add.
    if (count() == 0)
        return;
    // A strip 800 pixels wide with 3 tabs gives 800 / 4 = 200 each, leaving 200 free; a fourth tab
    // brings them to 160.
    const int wanted = width() / (count() + 1);
    if (wanted != tabWidth_) {
        tabWidth_ = wanted;
        relayout();
    }
}

void FileTabStrip::relayout()
{
    // Setting the elide mode is the public way to make QTabBar lay its tabs out again.
    setElideMode(elideMode());
    update();
}

QSize FileTabStrip::tabSizeHint(int index) const
{
    // The width is 0 before the first tab is counted, and also when the strip has fewer pixels
    // than count() + 1; QTabBar's own width serves then.
    if (tabWidth_ > 0)
        return QSize(tabWidth_, StripHeight);
    return QSize(QTabBar::tabSizeHint(index).width(), StripHeight);
}

QSize FileTabStrip::minimumTabSizeHint(int index) const { return tabSizeHint(index); }

void FileTabStrip::resizeEvent(QResizeEvent *event)
{
    // width() is already the new one here, so the base class lays the tabs out with the updated
    // tab width.
    applyWidthRule();
    QTabBar::resizeEvent(event);
}

void FileTabStrip::onTabClicked()
{
    // Throws TabIndexError(-1) when no tab is selected; a tab whose viewer is gone emits nothing.
    if (MdiChild *form = viewer(selected_))
        emit showViewer(form);
}

// --- drawing ------------------------------------------------------------------------------

void FileTabStrip::paintEvent(QPaintEvent *event)
{
    QStylePainter painter(this);
    for (int i = 0; i < count(); ++i) {
        // Only the tabs in view: with thousands of logs open, eliding every caption made each
        // paint of the strip cost as much as all of them.
        const QRect rect = tabRect(i);
        if (!rect.isValid() || !event->rect().intersects(rect))
            continue;
        QStyleOptionButton option;
        option.initFrom(this);
        option.rect = rect;
        // initFrom() copies the state of the whole strip, so its focus and hover would otherwise
        // show on every tab.
        option.state &= ~(QStyle::State_HasFocus | QStyle::State_MouseOver);
        if (i == selected_) {
            option.state |= QStyle::State_Sunken | QStyle::State_On;
            if (hasFocus())
                option.state |= QStyle::State_HasFocus;
            // A pressed button alone is barely darker than the others; the selection colour
            // makes the selected tab plain at a glance.
            option.palette.setColor(QPalette::Button, palette().color(QPalette::Highlight));
            option.palette.setColor(QPalette::ButtonText, palette().color(QPalette::HighlightedText));
        } else {
            option.state |= QStyle::State_Raised;
        }
        // The caption gets the tab's width less 8 pixels, 92 of 100 for example, and never a
        // negative width.
        const int room = std::max(0, option.rect.width() - 8);
        option.text = fontMetrics().elidedText(tabText(i), Qt::ElideRight, room);
        painter.drawControl(QStyle::CE_PushButton, option);
    }
}

// --- input --------------------------------------------------------------------------------

void FileTabStrip::mousePressEvent(QMouseEvent *event)
{
    // A right-click does not select; the menu comes with the context-menu event.
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    event->accept();
    const int index = tabUnder(event->position().toPoint());
    if (index < 0 || index == selected_)
        return;
    // Set before any signal goes out, so a userSelected() handler sees the new selection.
    // onTabClicked() reads selected_ afresh after that handler has run.
    selected_ = index;
    {
        const QSignalBlocker quiet(this);
        setCurrentIndex(index);
    }
    update();
    emit userSelected(index);
    guard([this] { onTabClicked(); });
}

// No dragging, no keyboard or wheel tab changes: only a click selects.
void FileTabStrip::mouseMoveEvent(QMouseEvent *event) { event->accept(); }
void FileTabStrip::mouseReleaseEvent(QMouseEvent *event) { event->accept(); }
// Qt sends the second press of a quick pair as a double-click, so it is treated as a press; on the
// tab already selected it changes nothing.
void FileTabStrip::mouseDoubleClickEvent(QMouseEvent *event) { mousePressEvent(event); }

// Skips QTabBar's handler, in which the arrow keys change the current tab.
void FileTabStrip::keyPressEvent(QKeyEvent *event) { QWidget::keyPressEvent(event); }

#if QT_CONFIG(wheelevent)
// An ignored wheel event passes on to the parent widget.
void FileTabStrip::wheelEvent(QWheelEvent *event) { event->ignore(); }
#endif

void FileTabStrip::contextMenuEvent(QContextMenuEvent *event)
{
    event->accept();
    const bool fromKeyboard = event->reason() == QContextMenuEvent::Keyboard;
    // The tab must be stored before popup(), which returns at once, while the actions read
    // menuTabIndex_ when triggered. A keyboard request names no tab and opens the menu at the
    // strip's top left corner.
    showTabMenu(event->pos(), fromKeyboard);
    const QPoint at = fromKeyboard ? mapToGlobal(QPoint(0, 0)) : event->globalPos();
    tabMenu_->popup(at);
}

void FileTabStrip::showTabMenu(const QPoint &pos, bool fromKeyboard)
{
    // A later request overwrites the index; -1 makes viewer() throw before a menu action emits its
    // signal.
    menuTabIndex_ = fromKeyboard ? -1 : tabUnder(pos);
}

// --- the tab menu -------------------------------------------------------------------------

void FileTabStrip::maximizeMenuTab() { emit maximizeViewer(viewer(menuTabIndex_)); }

void FileTabStrip::minimizeMenuTab() { emit minimizeViewer(viewer(menuTabIndex_)); }

void FileTabStrip::closeMenuTab() { emit closeViewer(viewer(menuTabIndex_)); }
