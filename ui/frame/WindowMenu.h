#pragma once
// The Window menu's list of open child windows, after the menu's own items and a separator:
// "&1 caption" for each, in the order they were opened, the active one checked; logs of the same
// name add as much of their folders as tells them apart. Built anew each time the menu opens;
// choosing an entry activates its window.

#include <QList>
#include <QObject>
#include <QPointer>

class ChildWindows;
class QAction;
class QMdiSubWindow;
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

// The caption of a child window shows its file's path as its tooltip, as its tab does: two logs
// of the same name have the same caption.
class CaptionTip : public QObject {
public:
    // The tip lives as long as the window.
    static void install(QMdiSubWindow *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    using QObject::QObject;
};
