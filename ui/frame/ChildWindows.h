#pragma once
// The frame's child windows: a small layer over QMdiArea that gives every child an
// activation event and a close event with the frame's rules, and lists the children
// most recently activated first. Later code goes through this, never QMdiArea directly.

#include "ui/common/MdiChild.h"

#include <QObject>
#include <QPointer>

#include <vector>

class QMdiArea;
class QMdiSubWindow;

class ChildWindows : public QObject, private MdiChildOwner {
    Q_OBJECT
public:
    explicit ChildWindows(QMdiArea *area, QObject *parent = nullptr);
    ~ChildWindows() override;

    QMdiArea *area() const { return area_; }

    // Open child windows; a closed one still counts until it has been deleted, so a loop
    // that closes child i for i = 0 .. count-1 closes every window once.
    int count() const;
    // Child i, most recently activated first.
    MdiChild *child(int i) const;
    // The active child; a closed one stays active until it is deleted.
    MdiChild *active() const;

    // Puts the form into a new subwindow at the next cascaded place, shows and activates it.
    // size: the subwindow's outer size; invalid = the form's own size hint.
    QMdiSubWindow *add(MdiChild *form, QSize size = QSize());
    // Brings the window to the front and makes it the active child.
    void show(MdiChild *form);
    void close(MdiChild *form);
    void maximize(MdiChild *form);
    void minimize(MdiChild *form);

    // The window commands.
    void cascade();
    void tileHorizontally();  // one above another, full width
    void tileVertically();    // side by side, full height
    void minimizeAll();
    void arrangeIcons();

    // The session: where a window stood, and the windows from back to front.
    // Its normal place (fitted into the area), shown in state.
    void place(MdiChild *form, const QRect &normal, Qt::WindowState state);
    QList<MdiChild *> stackingOrder() const;
    // Stacks the windows back to front and activates the frontmost one that is not minimized;
    // windows not named stay behind them.
    void restack(const QList<MdiChild *> &backToFront);

    // Stop all events (the frame is going away).
    void shutdown();

signals:
    void activated(MdiChild *form);
    void closed(MdiChild *form);
    // A close has been handled and this child, active before it, is active still.
    void activeAfterClose(MdiChild *form);

private:
    void formClosing(MdiChild *form) override;
    void subWindowActivated(QMdiSubWindow *window);
    void focusChanged(QWidget *old, QWidget *now);
    void resumeActivation();
    void deliverActivation(MdiChild *form);
    void forget(MdiChild *form) override;
    MdiChild *formOf(QWidget *widget) const;
    MdiChild *frontmostLive(bool skipMinimized = false) const;
    void minimized(MdiChild *form);
    QList<MdiChild *> liveTiled() const;
    int cascadeStep() const;  // one title bar

    QMdiArea *area_;
    std::vector<QPointer<MdiChild>> order_;  // most recently activated first
    QPointer<MdiChild> active_;
    QPointer<MdiChild> successor_;           // frontmost when the active one was closed
    QPointer<MdiChild> justActivated_;       // activated in the event being handled
    bool suspended_ = false;                   // a close is being handled
    bool shutDown_ = false;
    bool quiet_ = false;                       // minimizing an inactive window: no activation
    int placed_ = 0;                           // cascade step of the next new window
};
