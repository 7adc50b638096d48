#pragma once
// Where a key press goes: first the main menu (depth-first, in menu order), then the
// standard commands of the action list, and only then the focused control. Works in
// every non-modal window of the program (the frame, its children, the find dialog) and
// does nothing while a modal box or a menu is open. A focused edit field keeps its editing keys.

#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>

class QAction;
class QMenu;
class QMenuBar;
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
    // Every key handled in code: F6 here, the others by the controls named.
    static const QList<CodeKey> &codeKeys();

    KeyDispatch(QMenuBar *menu, QList<StandardCommand *> commands, QObject *parent = nullptr);

    // Offers the key to the menu, then to the commands. Returns whether it was used up.
    bool dispatch(const QKeySequence &key);

    // The menu item that owns the key, searched as the dispatch searches; null if none.
    QAction *findItem(const QKeySequence &key, QList<QMenu *> *menus = nullptr) const;

    // What the key does while its menu item is disabled, instead of nothing (the platform's
    // own meaning of the key, such as closing the active child window).
    void setFallback(const QKeySequence &key, std::function<void()> fallback);

    // F6 and Shift+F6 (backwards) when neither the menu nor a command has them: moves the
    // focus between the frame's parts; returns whether it did.
    void setFocusCycle(std::function<bool(bool backwards)> cycle) { focusCycle_ = std::move(cycle); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QMenuBar> menu_;
    QList<StandardCommand *> commands_;
    QList<QPair<QKeySequence, std::function<void()>>> fallbacks_;
    std::function<bool(bool)> focusCycle_;

    // The key press being delivered: Qt hands one that its receiver ignores on to the
    // receiver's parents, and each of them passes this filter again. Key events are built
    // on the stack, so the address alone may recur in a later press.
    bool isPassedOn(const QObject *watched, const QEvent *event) const;
    struct Delivery {
        const QEvent *event = nullptr;
        quint64 timestamp = 0;
        int key = 0;
        Qt::KeyboardModifiers modifiers;
        QPointer<QObject> receiver;  // the last one it reached
    } delivery_;
};
