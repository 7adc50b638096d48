#pragma once
// FileTabStrip: the tab strip of the main frame, one push-button
// tab per open log viewer in the order of opening. Each tab refers to its viewer (it does not own it).
//
// The strip keeps its own selected index, apart from QTabBar's current index, because a
// strip with tabs may have none selected (after the selected tab was removed) and only a
// click or selectViewerTab() may change the selection.

#include "text/Errors.h"

#include <QPointer>
#include <QTabBar>

#include <string>

namespace zarv {
// "Objekt mit Index %d konnte nicht gelesen werden": a tab or viewer asked for by an index that
// has none.
class TabIndexError : public ZarvError {
public:
    explicit TabIndexError(long long index)
        : ZarvError("Objekt mit Index " + std::to_string(index) + " konnte nicht gelesen werden") {}
};
} // namespace zarv

class MdiChild;
class QAction;
class QMenu;

class FileTabStrip : public QTabBar {
    Q_OBJECT
public:
    static constexpr int StripHeight = 20;

    explicit FileTabStrip(QWidget *parent = nullptr);

    // The tab menu and what it was last requested for (-1: beside the tabs, or from the
    // keyboard).
    QMenu *tabMenu() const { return tabMenu_; }
    QAction *maximizeAction() const { return maximizeAction_; }
    QAction *minimizeAction() const { return minimizeAction_; }
    QAction *closeAction() const { return closeAction_; }
    int menuTabIndex() const { return menuTabIndex_; }

    // Appends a tab for the viewer; returns its index. The tab's tooltip is the viewer's
    // file path (windowFilePath), or its text when it has none.
    int addViewerTab(const QString &text, MdiChild *viewer);
    // Removes the first tab whose object is the window; a window without a tab: nothing.
    void removeWindowTab(const QWidget *window);
    void setViewerTabText(const MdiChild *viewer, const QString &text);
    // Selects the viewer's tab, if it has one. Not a user selection: no onTabClicked.
    void selectViewerTab(const MdiChild *viewer);

    int selectedIndex() const { return selected_; }
    // The object of tab i; throws TabIndexError(i) when there is no tab i.
    MdiChild *viewer(int index) const;
    // The object of the selected tab; throws TabIndexError(-1) when none is selected.
    MdiChild *selectedViewer() const { return viewer(selected_); }
    int indexOfViewer(const QWidget *viewer) const;
    // 0 until the first tab is added.
    int fixedTabWidth() const { return tabWidth_; }

    // The tab whose rectangle holds the point (strip coordinates), or -1.
    int tabUnder(const QPoint &pos) const;

public slots:
    void onTabClicked();
    void showTabMenu(const QPoint &pos, bool fromKeyboard);
    void maximizeMenuTab();
    void minimizeMenuTab();
    void closeMenuTab();

signals:
    // The user clicked a tab other than the selected one (after the selection changed).
    void userSelected(int index);
    // What a click and the tab menu ask of the frame's child windows.
    void showViewer(MdiChild *viewer);
    void maximizeViewer(MdiChild *viewer);
    void minimizeViewer(MdiChild *viewer);
    void closeViewer(MdiChild *viewer);

protected:
    QSize tabSizeHint(int index) const override;
    QSize minimumTabSizeHint(int index) const override;
    void tabInserted(int index) override;
    void tabRemoved(int index) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
#if QT_CONFIG(wheelevent)
    void wheelEvent(QWheelEvent *event) override;
#endif

private:
    void applyWidthRule();
    void relayout();

    QMenu *tabMenu_;
    QAction *maximizeAction_, *minimizeAction_, *closeAction_;
    int menuTabIndex_ = -1;
    int selected_ = -1;
    int tabWidth_ = 0;
};
