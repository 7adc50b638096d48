#include "ui/frame/KeyDispatch.h"

#include "ui/frame/Commands.h"
#include "ui/common/ErrorBox.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>

#include <algorithm>

namespace {

QAction *searchMenu(const QList<QAction *> &actions, const QKeySequence &key, QList<QMenu *> *menus)
{
    for (QAction *action : actions) {
        if (action->isSeparator())
            continue;
        if (action->shortcut() == key)
            return action;
        if (auto *sub = action->menu<QMenu *>()) {
            if (menus)
                menus->append(sub);
            if (QAction *found = searchMenu(sub->actions(), key, menus))
                return found;
            if (menus)
                menus->removeLast();
        }
    }
    return nullptr;
}

// The key with the modifiers that tell keys apart (not the keypad's).
QKeySequence pressedKey(const QKeyEvent *event)
{
    return QKeySequence(QKeyCombination(
        event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier),
        Qt::Key(event->key())));
}

const QKeySequence NextPartKey(Qt::Key_F6);
const QKeySequence PreviousPartKey(Qt::SHIFT | Qt::Key_F6);
const QKeySequence MenuKey(Qt::Key_Menu);
const QKeySequence ShiftF10Key(Qt::SHIFT | Qt::Key_F10);

// The focused control's context menu, asked for from the keyboard: each control places it at its
// current item. Qt asks with the control's cursor point, as for the platform's own request.
void requestContextMenu(QWidget *control)
{
    const QPoint at = control->inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
    QContextMenuEvent request(QContextMenuEvent::Keyboard, at, control->mapToGlobal(at), Qt::NoModifier);
    QApplication::sendEvent(control, &request);
}

} // namespace

const QList<CodeKey> &KeyDispatch::codeKeys()
{
    static const QList<CodeKey> keys = {
        {NextPartKey, "Main window", "Focus to the next part: folder tree, file list, active window, tab strip"},
        {PreviousPartKey, "Main window", "Focus to the previous part"},
        {MenuKey, "Anywhere", "Context menu of the focused part, at its current item"},
        {ShiftF10Key, "Anywhere", "Context menu of the focused part, at its current item"},
        {QKeySequence(Qt::CTRL | Qt::Key_Tab), "Main window", "Activate the next window"},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab), "Main window", "Activate the previous window"},
        {QKeySequence(Qt::Key_Return), "File list", "Open the selected log"},
        {QKeySequence(Qt::Key_Return), "Result window", "Go to the selected row's line in its log"},
        {QKeySequence(Qt::Key_Escape), "Result window filter", "Clear the filter"},
        {QKeySequence(Qt::Key_Down), "Result window filter", "Move to the grid"},
        {QKeySequence(Qt::CTRL | Qt::Key_Insert), "Text view, result window", "Copy"},
        {QKeySequence(Qt::Key_Escape), "Opening a log", "Cancel the open"},
        {QKeySequence(Qt::Key_Escape), "Dialogs", "Close the dialog"},
    };
    return keys;
}

KeyDispatch::KeyDispatch(QMenuBar *menu, QList<StandardCommand *> commands, QObject *parent)
    : QObject(parent), menu_(menu), commands_(std::move(commands)), usedUp_(new QShortcut(menu))
{
    usedUp_->setContext(Qt::ApplicationShortcut);
    usedUp_->setEnabled(false);
    connect(usedUp_, &QShortcut::activated, this, [this] { guard([this] { useUp(); }); });
}

QAction *KeyDispatch::findItem(const QKeySequence &key, QList<QMenu *> *menus) const
{
    if (!menu_ || key.isEmpty())
        return nullptr;
    return searchMenu(menu_->actions(), key, menus);
}

void KeyDispatch::setFallback(const QKeySequence &key, std::function<void()> fallback)
{
    fallbacks_.append({key, std::move(fallback)});
}

bool KeyDispatch::isCommandKey(const QKeySequence &key) const
{
    return findItem(key) != nullptr
        || std::any_of(commands_.begin(), commands_.end(), [&key](const StandardCommand *c) { return c->key() == key; });
}

void KeyDispatch::claimKeys(const QList<QAction *> &actions) const
{
    for (QAction *action : actions) {
        const QList<QKeySequence> before = action->shortcuts();
        QList<QKeySequence> keys = before;
        keys.removeIf([this](const QKeySequence &key) { return isCommandKey(key); });
        if (keys.size() == before.size())
            continue;
        // A menu shows the first key after a tab.
        if (!action->text().contains(u'\t') && (keys.isEmpty() || keys.first() != before.first()))
            action->setText(action->text() + u'\t' + before.first().toString(QKeySequence::NativeText));
        action->setShortcuts(keys);
    }
}

void KeyDispatch::prepare(const QKeySequence &key)
{
    usedUp_->setEnabled(false);
    QList<QMenu *> menus;
    if (QAction *item = findItem(key, &menus)) {
        // The commands of the item's menu, the item's own among them, show their present states.
        if (!menus.isEmpty())
            for (QAction *sibling : menus.last()->actions())
                if (StandardCommand *command = itemCommand(sibling))
                    command->reevaluate();
        bool runs = item->isEnabled();
        for (const QMenu *menu : menus)
            runs = runs && menu->menuAction()->isEnabled();
        // A menu item's key is its own even while the item cannot run.
        if (!runs) {
            usedUp_->setKey(key);
            usedUp_->setEnabled(true);
        }
        return;
    }
    // A command answers its key only while it is enabled; otherwise the focused control has it.
    for (StandardCommand *command : commands_)
        if (command->key() == key) {
            command->reevaluate();
            return;
        }
}

void KeyDispatch::useUp()
{
    const QKeySequence key = usedUp_->key();
    usedUp_->setEnabled(false);
    for (const auto &[fallbackKey, fallback] : fallbacks_)
        if (fallbackKey == key)
            fallback();
}

bool KeyDispatch::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ShortcutOverride) {
        // Qt looks the key up among the shortcuts next (unless the receiver claims it, as an edit
        // field does its editing keys). Modal boxes block the frame's shortcuts themselves.
        if (QApplication::activeModalWidget())
            return false;
        auto *keyEvent = static_cast<QKeyEvent *>(event);
        const QKeySequence key = pressedKey(keyEvent);
        if (!isCommandKey(key))
            return false;
        if (QApplication::activePopupWidget()) {
            // An open menu has every key as a key press.
            event->accept();
            return true;
        }
        guard([&] { prepare(key); });
        return false;
    }
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    if (QApplication::activePopupWidget())
        return false;
    auto *keyEvent = static_cast<QKeyEvent *>(event);
    const QKeySequence key = pressedKey(keyEvent);
    // Not every platform makes these keys a context-menu request (Shift+F10 hardly any; the Menu
    // key not on all); where one does, its menu is open by now and this is not reached. In modal
    // dialogs too: their edit fields have menus.
    if (key == MenuKey || key == ShiftF10Key) {
        guard([&] { requestContextMenu(static_cast<QWidget *>(watched)); });
        event->accept();
        return true;
    }
    if (QApplication::activeModalWidget() || !focusCycle_ || (key != NextPartKey && key != PreviousPartKey))
        return false;
    bool used = false;
    guard([&] { used = focusCycle_(key == PreviousPartKey); });
    if (used)
        event->accept();
    return used;
}
