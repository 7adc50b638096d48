#include "ui/frame/KeyDispatch.h"

#include "ui/frame/Commands.h"
#include "ui/common/ErrorBox.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>

#include <algorithm>
#include <iterator>

namespace {

QAction *searchMenu(const QList<QAction *> &actions, const QKeySequence &key, QList<QMenu *> *menus)
{
    for (QAction *action : actions) {
        if (action->isSeparator())
            continue;
        if (itemKey(action) == key)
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

// A field the user types into: its editing keys are its own, though the menu has some of them
// (Ctrl+A, Ctrl+C) for the text view.
bool isEditField(const QObject *watched)
{
    if (qobject_cast<const QLineEdit *>(watched) || qobject_cast<const QAbstractSpinBox *>(watched))
        return true;
    const auto *combo = qobject_cast<const QComboBox *>(watched);
    return combo && combo->isEditable();
}

bool isEditingKey(const QKeyEvent *event)
{
    static constexpr QKeySequence::StandardKey editing[] = {
        QKeySequence::SelectAll, QKeySequence::Deselect, QKeySequence::Copy, QKeySequence::Cut,
        QKeySequence::Paste, QKeySequence::Undo, QKeySequence::Redo, QKeySequence::Delete,
        QKeySequence::Backspace, QKeySequence::DeleteStartOfWord, QKeySequence::DeleteEndOfWord,
        QKeySequence::DeleteEndOfLine, QKeySequence::MoveToNextChar, QKeySequence::MoveToPreviousChar,
        QKeySequence::MoveToNextWord, QKeySequence::MoveToPreviousWord, QKeySequence::MoveToStartOfLine,
        QKeySequence::MoveToEndOfLine, QKeySequence::MoveToStartOfDocument, QKeySequence::MoveToEndOfDocument,
        QKeySequence::SelectNextChar, QKeySequence::SelectPreviousChar, QKeySequence::SelectNextWord,
        QKeySequence::SelectPreviousWord, QKeySequence::SelectStartOfLine, QKeySequence::SelectEndOfLine,
        QKeySequence::SelectStartOfDocument, QKeySequence::SelectEndOfDocument};
    if (std::any_of(std::begin(editing), std::end(editing),
                    [event](QKeySequence::StandardKey key) { return event->matches(key); }))
        return true;
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    switch (event->key()) {
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
        return !(modifiers & (Qt::AltModifier | Qt::MetaModifier));
    default:
        break;
    }
    // Typing.
    const QString text = event->text();
    return !(modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) && !text.isEmpty()
        && text.front().isPrint();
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
    : QObject(parent), menu_(menu), commands_(std::move(commands))
{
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

bool KeyDispatch::dispatch(const QKeySequence &key)
{
    QList<QMenu *> menus;
    if (QAction *item = findItem(key, &menus)) {
        if (!menus.isEmpty())
            for (QAction *sibling : menus.last()->actions())
                if (StandardCommand *command = itemCommand(sibling))
                    command->reevaluate();
        bool enabled = item->isEnabled();
        for (QMenu *menu : menus)
            enabled = enabled && menu->menuAction()->isEnabled();
        if (enabled) {
            item->trigger();
            return true;
        }
        for (const auto &[fallbackKey, fallback] : fallbacks_)
            if (fallbackKey == key)
                fallback();
        return true;
    }
    for (StandardCommand *command : commands_)
        if (command->key() == key)
            return command->run();
    if (focusCycle_ && (key == NextPartKey || key == PreviousPartKey))
        return focusCycle_(key == PreviousPartKey);
    return false;
}

bool KeyDispatch::eventFilter(QObject *watched, QEvent *event)
{
    if (!watched->isWidgetType())
        return false;
    if (event->type() == QEvent::ShortcutOverride) {
        // Qt's own shortcuts (a child window's Ctrl+F4, say) would take the key before it is a
        // key press; ours come first, so claim the keys the menu or the action list knows.
        if (QApplication::activeModalWidget() || QApplication::activePopupWidget())
            return false;
        auto *keyEvent = static_cast<QKeyEvent *>(event);
        if (isEditField(watched) && isEditingKey(keyEvent))
            return false;
        const QKeySequence key = pressedKey(keyEvent);
        bool known = findItem(key) != nullptr;
        for (StandardCommand *command : commands_)
            known = known || command->key() == key;
        if (known)
            event->accept();
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return false;
    if (isPassedOn(watched, event)) {
        // Passed on by the focused control: it has had its turn here already.
        delivery_.receiver = watched;
        return false;
    }
    {
        auto *keyEvent = static_cast<const QKeyEvent *>(event);
        delivery_ = {event, keyEvent->timestamp(), keyEvent->key(), keyEvent->modifiers(), watched};
    }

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
    if (QApplication::activeModalWidget())
        return false;
    if (isEditField(watched) && isEditingKey(keyEvent))
        return false;
    switch (keyEvent->key()) {
    case Qt::Key_Control:
    case Qt::Key_Shift:
    case Qt::Key_Alt:
    case Qt::Key_Meta:
    case Qt::Key_AltGr:
    case Qt::Key_unknown:
        return false;
    default:
        break;
    }
    bool used = true;
    guard([&] { used = dispatch(key); });
    if (used) {
        event->accept();
        return true;
    }
    return false;
}

bool KeyDispatch::isPassedOn(const QObject *watched, const QEvent *event) const
{
    // Qt walks from the receiver to its parent widget, one step per pass, with the same event.
    if (event != delivery_.event || !delivery_.receiver)
        return false;
    auto *keyEvent = static_cast<const QKeyEvent *>(event);
    if (keyEvent->timestamp() != delivery_.timestamp || keyEvent->key() != delivery_.key
        || keyEvent->modifiers() != delivery_.modifiers)
        return false;
    const auto *last = qobject_cast<const QWidget *>(delivery_.receiver.data());
    return last && !last->isWindow() && last->parentWidget() == watched;
}
