#pragma once
// What a test reaches of the main frame beyond what the program itself uses: its actions, menus,
// commands and widgets by their object names, and through friendship the few parts that have none.

#include "ui/frame/Commands.h"
#include "ui/frame/MainWindow.h"

#include <QAction>
#include <QList>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

class FramePeek {
public:
    // The frame's object of that type and name. A missing one ends the test run with its name,
    // rather than a crash on a null pointer somewhere after.
    template <class T>
    static T *child(const MainWindow &frame, const char *name)
    {
        T *found = frame.findChild<T *>(QLatin1String(name));
        if (!found)
            qFatal("The main frame has no %s named \"%s\"", T::staticMetaObject.className(), name);
        return found;
    }
    static QAction *action(const MainWindow &frame, const char *name) { return child<QAction>(frame, name); }
    static QMenu *menu(const MainWindow &frame, const char *name) { return child<QMenu>(frame, name); }
    static StandardCommand *command(const MainWindow &frame, const char *name)
    {
        return child<StandardCommand>(frame, name);
    }

    // The tool button that runs an action, or null.
    static QToolButton *button(const MainWindow &frame, const QAction *action)
    {
        for (auto *button : child<QToolBar>(frame, "toolBar")->findChildren<QToolButton *>(Qt::FindDirectChildrenOnly))
            if (button->defaultAction() == action)
                return button;
        return nullptr;
    }

    // Whether the document commands are on, and the actions that share that state.
    static bool documentCommandsEnabled(const MainWindow &frame) { return frame.documentState_; }
    static QList<QAction *> documentActions(const MainWindow &frame) { return frame.documentActions(); }

    // The frame's helpers that are no named objects.
    static KeyDispatch *keyDispatch(const MainWindow &frame) { return frame.keys_; }
    static WindowMenu *windowList(const MainWindow &frame) { return frame.windowList_; }
    static RecentLogs *recentLogs(const MainWindow &frame) { return frame.recentLogs_; }
    static FindCommands *findCommands(const MainWindow &frame) { return frame.find_; }
    static FolderBrowser *folderBrowser(const MainWindow &frame) { return frame.browser_; }
};
