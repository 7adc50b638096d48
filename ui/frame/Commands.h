#pragma once
// Commands of the frame: the standard commands of the action list with their update
// rule and their binding to menu items and tool buttons, hints, keys and their names.

#include <QAction>
#include <QKeySequence>
#include <QObject>

#include <functional>
#include <optional>

// A hint is "short part|long part"; one without "|" serves as both.
QString hintShort(const QString &hint);
QString hintLong(const QString &hint);

// Menu key names as the German platform shows them: "Strg+O", "F3".
QString keyText(const QKeySequence &key);

// Gives a command's action its key: a shortcut in every window of the program that no modal
// box blocks (the child windows, the find dialog), shown right-aligned in the menu in the
// German names. The action must belong to a shown widget, a menu on the bar or the frame.
void setCommandKey(QAction *action, const QKeySequence &key);

// Gives a menu item or tool button its hint: the short part becomes the tooltip, the long
// part the status line text.
void setItemHint(QAction *item, const QString &hint);

// A standard command of the action list.
class StandardCommand : public QObject {
    Q_OBJECT
public:
    // The update rule: the new enabled state, or nothing to keep the present one.
    using Update = std::function<std::optional<bool>()>;

    StandardCommand(const QString &name, const QKeySequence &key, bool enabled, QObject *parent);

    QKeySequence key() const { return key_; }
    bool isEnabled() const { return enabled_; }

    void setUpdate(Update update) { update_ = std::move(update); }
    void setExecute(std::function<void()> execute) { execute_ = std::move(execute); }

    // Binds a menu item or tool button: clicking it runs the command, and a change of the
    // command's state reaches it only while it shows the command's previous state.
    void bind(QAction *control);
    const QList<QAction *> &bound() const { return bound_; }

    void setEnabled(bool enabled);
    // Applies the update rule; returns the state after it.
    bool reevaluate();
    // Re-evaluates, then runs if enabled. Returns whether it ran.
    bool run();

private:
    QKeySequence key_;
    bool enabled_;
    Update update_;
    std::function<void()> execute_;
    QList<QAction *> bound_;
};

// The command a menu item or button is bound to, if any.
StandardCommand *itemCommand(const QAction *item);
