#pragma once
// Where a key press goes. The frame's commands answer their keys as Qt shortcuts: the menu's
// items first, then the standard commands of the action list, and only then the focused
// control, in every non-modal window of the program (the frame, its children, the find dialog).
// Right before Qt looks a key up, this brings the states of the commands that own it up to
// date, and it uses up the key of a menu item that cannot run. Nothing while a modal box or a
// menu is open. Edit fields keep their editing keys by claiming them, as Qt's fields do.

#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>

class QAction;
class QMenu;
class QMenuBar;
class QShortcut;
class StandardCommand;

// A key that code answers rather than a menu item or a command: where it works and what it does.
// The list of keys shows these beside the menu's.
struct CodeKey {
    QKeySequence key;
    const char *where;
    const char *what;
};

class KeyDispatch : public QObject {
    Q_OBJECT
public:
    // Every key handled in code: F6 and the context-menu keys here, the others by the controls named.
    static const QList<CodeKey> &codeKeys();

    KeyDispatch(QMenuBar *menu, QList<StandardCommand *> commands, QObject *parent = nullptr);

    // The menu item whose shortcut the key is, searched depth-first in menu order; null if none.
    QAction *findItem(const QKeySequence &key, QList<QMenu *> *menus = nullptr) const;

    // What the key does while its menu item cannot run, instead of nothing (the platform's
    // own meaning of the key, such as closing the active child window).
    void setFallback(const QKeySequence &key, std::function<void()> fallback);

    // Takes the frame's keys away from other actions, which would make them ambiguous (Qt gives
    // a child window's own Close the key of File > Close). Each keeps showing its key.
    void claimKeys(const QList<QAction *> &actions) const;

    // F6 and Shift+F6 (backwards), which no command has: moves the focus between the frame's
    // parts; returns whether it did.
    void setFocusCycle(std::function<bool(bool backwards)> cycle) { focusCycle_ = std::move(cycle); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool isCommandKey(const QKeySequence &key) const;
    void prepare(const QKeySequence &key);
    void useUp();

    QPointer<QMenuBar> menu_;
    QList<StandardCommand *> commands_;
    QList<QPair<QKeySequence, std::function<void()>>> fallbacks_;
    std::function<bool(bool)> focusCycle_;
    QShortcut *usedUp_;  // holds the key of the item that cannot run, while it is pressed
};
