#pragma once
// Where a key press goes: first the main menu (depth-first, in menu order), then the
// standard commands of the action list, and only then the focused control. Works in
// every non-modal window of the program (the frame, its children, the find dialog) and
// does nothing while a modal box or a menu is open.

#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QPointer>

class QAction;
class QMenu;
class QMenuBar;
class StandardCommand;

class KeyDispatch : public QObject {
    Q_OBJECT
public:
    KeyDispatch(QMenuBar *menu, QList<StandardCommand *> commands, QObject *parent = nullptr);

    // Offers the key to the menu, then to the commands. Returns whether it was used up.
    bool dispatch(const QKeySequence &key);

    // The menu item that owns the key, searched as the dispatch searches; null if none.
    QAction *findItem(const QKeySequence &key, QList<QMenu *> *menus = nullptr) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QMenuBar> menu_;
    QList<StandardCommand *> commands_;
    const QEvent *lastEvent_ = nullptr;
    QPointer<QObject> lastReceiver_;
};
