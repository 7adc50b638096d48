/*
 * Ties one command object to the menu items and tool buttons that start it, and builds the hint
 * and key texts they show. A triggered control calls run(), which first asks the update rule
 * through reevaluate() and executes only if the command is then enabled. State changes go back to
 * the controls through setEnabled(). The link from a control to its command is a dynamic property,
 * written by bind() and read by itemCommand().
 */
#include "ui/frame/Commands.h"

#include "ui/common/ErrorBox.h"

#include <QVariant>

namespace {
const char *const CommandProperty = "zarvCommand";
} // namespace

QString hintShort(const QString &hint)
{
    const qsizetype bar = hint.indexOf(u'|');
    return bar < 0 ? hint : hint.left(bar);
}

QString hintLong(const QString &hint)
{
    const qsizetype bar = hint.indexOf(u'|');
    return bar < 0 ? hint : hint.mid(bar + 1);
}

QString keyText(const QKeySequence &key)
{
    QString text = key.toString(QKeySequence::PortableText);
    text.replace(QLatin1String("Ctrl+"), QLatin1String("Strg+"));
    text.replace(QLatin1String("Shift+"), QLatin1String("Umschalt+"));
    // Only a "Del" at the end is replaced: "Ctrl+Del" becomes "Strg+Entf".
    if (text.endsWith(QLatin1String("Del")))
        text.replace(text.size() - 3, 3, QLatin1String("Entf"));
    return text;
}

void setCommandKey(QAction *action, const QKeySequence &key)
{
    action->setShortcut(key);
    action->setShortcutContext(Qt::ApplicationShortcut);
    // A menu shows the text after a tab as the key, and then adds no key name of its own.
    QString text = action->text();
    // Cutting an earlier key off first lets this be called again with another key; an empty key
    // leaves the plain text.
    const qsizetype tab = text.indexOf(u'\t');
    if (tab >= 0)
        text.truncate(tab);
    if (!key.isEmpty())
        text += u'\t' + keyText(key);
    action->setText(text);
}

void setItemHint(QAction *item, const QString &hint)
{
    item->setToolTip(hintShort(hint));
    item->setStatusTip(hintLong(hint));
}

StandardCommand *itemCommand(const QAction *item)
{
    return qobject_cast<StandardCommand *>(item->property(CommandProperty).value<QObject *>());
}

StandardCommand::StandardCommand(const QString &name, const QKeySequence &key, bool enabled,
                                 QObject *parent)
    : QObject(parent), key_(key), enabled_(enabled)
{
    setObjectName(name);
}

void StandardCommand::bind(QAction *control)
{
    // The control keeps its own enabled state here; the command's state is not copied to it.
    bound_.append(control);
    control->setProperty(CommandProperty, QVariant::fromValue(static_cast<QObject *>(this)));
    connect(control, &QAction::triggered, this, guarded([this] { run(); }));
}

void StandardCommand::setEnabled(bool enabled)
{
    if (enabled == enabled_)
        return;
    // A control whose state was set directly to something else keeps it.
    for (QAction *control : bound_)
        if (control->isEnabled() == enabled_)
            control->setEnabled(enabled);
    // Set last, because the loop compares each control with the previous state.
    enabled_ = enabled;
}

bool StandardCommand::reevaluate()
{
    if (update_)
        if (const std::optional<bool> state = update_())
            setEnabled(*state);
    return enabled_;
}

bool StandardCommand::run()
{
    if (!reevaluate())
        return false;
    if (execute_)
        execute_();
    return true;
}
