#pragma once
// MdiChild: the base of every child window of the main frame, log viewer and result window.
// It lives in a QMdiSubWindow that is deleted once the event
// that closed it has been handled. The frame's child-window list (ChildWindows) drives its two
// events; the window announces them through its signals, which the frame connects.

#include <QPointer>
#include <QWidget>

class MdiChild;
class QMdiSubWindow;

// What a child window tells the list that holds it.
class MdiChildOwner {
public:
    virtual void formClosing(MdiChild *form) = 0;
    virtual void forget(MdiChild *form) = 0;

protected:
    ~MdiChildOwner() = default;
};

class MdiChild : public QWidget {
    Q_OBJECT
public:
    explicit MdiChild(QWidget *parent = nullptr);
    ~MdiChild() override;

    // The window became the active child, or the focus came back into it from another
    // control of the frame. Never called for a closed window. Emits activated().
    virtual void notifyActivated();
    // The window is being closed, by whatever means. Called once. Emits closing().
    virtual void notifyClosing();

    // Whether it is a log viewer, whose activation turns the document commands on.
    virtual bool holdsDocument() const { return false; }

    QMdiSubWindow *subWindow() const;
    bool isClosed() const { return closed_; }

    // Set by the list that takes the window in.
    void setOwner(QObject *list, MdiChildOwner *owner);
    bool ownedBy(const QObject *list) const { return ownerObject_ == list; }
    void markClosed() { closed_ = true; }

signals:
    void activated(MdiChild *form);
    void closing(MdiChild *form);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QPointer<QObject> ownerObject_;
    MdiChildOwner *owner_ = nullptr;
    bool closed_ = false;
};
