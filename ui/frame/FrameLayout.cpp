/*
 * Places the parts of the frame's client area by plain arithmetic. The tree's width and the
 * panel's height are stored numbers, and each resize recalculates the geometry from them, so the
 * area in between takes up the difference. A splitter drag turns the mouse position into a wanted
 * size, has the client clamp it, and passes the result to a setter, which lays everything out
 * again at once.
 */
#include "ui/frame/FrameLayout.h"
#include "ui/common/ElidedStatusBar.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStatusBar>
#include <QTabBar>

#include <algorithm>

BottomPanel::BottomPanel(QWidget *fileList, QTabBar *tabs, QWidget *parent)
    : QFrame(parent), fileList_(fileList), tabs_(tabs)
{
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(1);
    fileList_->setParent(this);
    tabs_->setParent(this);
    status_ = new ElidedStatusBar(this);
    status_->setSizeGripEnabled(false);
    layoutChildren();
}

void BottomPanel::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    layoutChildren();
}

void BottomPanel::layoutChildren()
{
    // The status line and the tab strip keep their heights at the bottom; the list takes
    // what is left, down to nothing when the panel is dragged small.
    const QRect inner = contentsRect();
    // QRect::bottom() is the last row inside, so + 1 gives the edge below it. A 144-pixel panel
    // with a 1-pixel frame has rows 1 to 142 inside: the status line starts at 124, the tabs at
    // 104, and the list gets 103 rows.
    const int statusTop = inner.bottom() + 1 - StatusHeight;
    const int tabsTop = statusTop - TabsHeight;
    status_->setGeometry(inner.left(), statusTop, inner.width(), StatusHeight);
    tabs_->setGeometry(inner.left(), tabsTop, inner.width(), TabsHeight);
    fileList_->setGeometry(inner.left(), inner.top(), inner.width(), std::max(0, tabsTop - inner.top()));
}

FrameClient::FrameClient(QWidget *tree, QWidget *area, BottomPanel *panel, QWidget *parent)
    : QWidget(parent), tree_(tree), area_(area), panel_(panel)
{
    tree_->setParent(this);
    area_->setParent(this);
    panel_->setParent(this);
    // The orientation is that of the bar itself: the vertical one stands between tree and area and
    // is dragged sideways. Both must exist before layoutChildren() runs.
    splitterV_ = new FrameSplitter(Qt::Vertical, this);
    splitterH_ = new FrameSplitter(Qt::Horizontal, this);
    splitterV_->setObjectName(QStringLiteral("treeSplitter"));
    splitterH_->setObjectName(QStringLiteral("panelSplitter"));
    layoutChildren();
}

// Only negative widths are corrected here; the upper limit applies to drags alone, and
// layoutChildren() copes with a tree wider than the window.
void FrameClient::setTreeWidth(int width)
{
    treeWidth_ = std::max(0, width);
    layoutChildren();
}

void FrameClient::setPanelHeight(int height)
{
    panelHeight_ = std::max(0, height);
    layoutChildren();
}

// In a client 800 wide the most is 800 - 3 - 3 = 794, which leaves the area 3 pixels. A wanted
// width of 3 or less gives 0, as does a client too narrow to hold both.
int FrameClient::dragTreeWidth(int wanted) const
{
    const int most = width() - SplitterWidth - TreeMinimum;
    const int size = std::min(wanted, most);
    return size <= TreeMinimum ? 0 : size;
}

// At height 600 the most is 600 - 3 - 30 = 567. A wanted height of 30 collapses the panel, 31
// stays 31.
int FrameClient::dragPanelHeight(int wanted) const
{
    const int most = height() - SplitterWidth - PanelMinimum;
    const int size = std::min(wanted, most);
    return size <= PanelMinimum ? 0 : size;
}

void FrameClient::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutChildren();
}

// With 800 by 600 and the default sizes, the panel starts at 456, its splitter at 453, and the
// area is 612 by 453 from x = 188. Collapsed panes are hidden but their splitters stay at the
// window's edge, so they can be dragged open again. Where the stored sizes exceed the window, the
// zero limits keep sizes from going negative.
void FrameClient::layoutChildren()
{
    const int w = width();
    const int h = height();
    const int panelTop = h - panelHeight_;
    const int splitterHTop = panelTop - SplitterWidth;
    panel_->setGeometry(0, panelTop, w, panelHeight_);
    panel_->setVisible(panelHeight_ > 0);
    splitterH_->setGeometry(0, splitterHTop, w, SplitterWidth);
    const int upper = std::max(0, splitterHTop);
    tree_->setGeometry(0, 0, treeWidth_, upper);
    tree_->setVisible(treeWidth_ > 0);
    splitterV_->setGeometry(treeWidth_, 0, SplitterWidth, upper);
    const int areaLeft = treeWidth_ + SplitterWidth;
    area_->setGeometry(areaLeft, 0, std::max(0, w - areaLeft), upper);
}

FrameSplitter::FrameSplitter(Qt::Orientation orientation, FrameClient *client)
    : QWidget(client), orientation_(orientation), client_(client)
{
    setCursor(orientation == Qt::Vertical ? Qt::SplitHCursor : Qt::SplitVCursor);
}

void FrameSplitter::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The Active group keeps the bar's colour the same when the window is inactive.
    p.fillRect(rect(), palette().color(QPalette::Active, QPalette::Mid));
}

void FrameSplitter::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    grab_ = orientation_ == Qt::Vertical ? event->position().toPoint().x() : event->position().toPoint().y();
}

void FrameSplitter::mouseMoveEvent(QMouseEvent *event)
{
    if (grab_ < 0)
        return;
    // Measured in the client, because the bar moves under the mouse during the drag. Subtracting
    // grab_ gives the bar's own edge: grabbed at 1 with the mouse at x = 251, the tree becomes 250
    // wide. For the panel, at height 600 and y = 401, it is 600 - 400 - 3 = 197.
    const QPoint at = mapTo(client_, event->position().toPoint());
    if (orientation_ == Qt::Vertical)
        client_->setTreeWidth(client_->dragTreeWidth(at.x() - grab_));
    else
        client_->setPanelHeight(client_->dragPanelHeight(client_->height() - (at.y() - grab_) - FrameClient::SplitterWidth));
}

// Releasing another button does not end the drag; -1 makes later moves do nothing.
void FrameSplitter::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        grab_ = -1;
}
