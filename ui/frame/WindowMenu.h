#pragma once
// The Window menu's list of open child windows, after the menu's own items and a separator:
// "&1 caption" for each, in the order they were opened, the active one checked. Built anew
// each time the menu opens; choosing an entry activates its window.

#include <QList>
#include <QObject>
#include <QPointer>

class ChildWindows;
class QAction;
class QMenu;

class WindowMenu : public QObject {
    Q_OBJECT
public:
    WindowMenu(QMenu *menu, ChildWindows *children, QObject *parent = nullptr);

    // Replaces the listed windows with the ones open now.
    void rebuild();
    // The entries of the present list, without the separator.
    QList<QAction *> entries() const { return entries_; }

private:
    QPointer<QMenu> menu_;
    ChildWindows *children_;
    QAction *separator_ = nullptr;
    QList<QAction *> entries_;
};
