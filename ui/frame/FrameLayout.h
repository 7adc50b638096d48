#pragma once
// The frame's client area below the tool bar: the folder tree on the left, the bottom
// panel, the child-window area in between, and the two splitters. Laid out by hand so
// that the tree's width and the panel's height stay as they are when the frame is
// resized, and so that a splitter can collapse its pane to nothing.

#include <QFrame>
#include <QPointer>
#include <QWidget>

class QStatusBar;
class QTabBar;

// The bottom panel: the file list, under it the tab strip, at the bottom the status line.
class BottomPanel : public QFrame {
    Q_OBJECT
public:
    static constexpr int TabsHeight = 20;
    static constexpr int StatusHeight = 19;

    // Takes the file list and the tab strip in; makes the status line itself.
    BottomPanel(QWidget *fileList, QTabBar *tabs, QWidget *parent = nullptr);

    QWidget *fileList() const { return fileList_; }
    QTabBar *tabs() const { return tabs_; }
    QStatusBar *status() const { return status_; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void layoutChildren();
    QWidget *fileList_;
    QTabBar *tabs_;
    QStatusBar *status_;
};

class FrameSplitter;

class FrameClient : public QWidget {
    Q_OBJECT
public:
    static constexpr int SplitterWidth = 3;
    static constexpr int TreeMinimum = 3;     // the tree's splitter
    static constexpr int PanelMinimum = 30;   // the bottom panel's splitter

    FrameClient(QWidget *tree, QWidget *area, BottomPanel *panel, QWidget *parent = nullptr);

    int treeWidth() const { return treeWidth_; }
    int panelHeight() const { return panelHeight_; }
    void setTreeWidth(int width);
    void setPanelHeight(int height);

    // What a splitter drag to this size gives: clamped so the child-window area keeps its
    // minimum, and collapsed to 0 at or below the splitter's minimum.
    int dragTreeWidth(int wanted) const;
    int dragPanelHeight(int wanted) const;

    QWidget *tree() const { return tree_; }
    QWidget *area() const { return area_; }
    BottomPanel *panel() const { return panel_; }
    FrameSplitter *splitterV() const { return splitterV_; }
    FrameSplitter *splitterH() const { return splitterH_; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void layoutChildren();
    QWidget *tree_;
    QWidget *area_;
    BottomPanel *panel_;
    FrameSplitter *splitterV_;
    FrameSplitter *splitterH_;
    int treeWidth_ = 185;
    int panelHeight_ = 144;
};

// A 3-pixel splitter bar; dragging it resizes its pane live.
class FrameSplitter : public QWidget {
    Q_OBJECT
public:
    FrameSplitter(Qt::Orientation orientation, FrameClient *client);
    Qt::Orientation orientation() const { return orientation_; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    Qt::Orientation orientation_;
    FrameClient *client_;
    int grab_ = -1;   // where in the bar the mouse took it
};
