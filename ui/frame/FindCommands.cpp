#include "ui/frame/FindCommands.h"

#include "ui/frame/FindDialog.h"
#include "ui/common/ErrorBox.h"
#include "ui/common/LogText.h"
#include "ui/viewer/LogTextView.h"
#include "ui/viewer/LogViewer.h"
#include "ui/common/WaitCursor.h"
#include "text/LogSearch.h"

#include <QInputDialog>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>

#include <algorithm>
#include <limits>
#include <optional>

namespace {

LogTextView *asLogTextView(TextCommandTarget *target)
{
    return dynamic_cast<LogTextView *>(target);
}

void showNotFound(const QString &text)
{
    // The platform's plain message: no icon, centred on the screen (no parent).
    QMessageBox box(QMessageBox::NoIcon, ErrorBox::title(),
                    QStringLiteral("Text nicht gefunden: \"%1\"").arg(text), QMessageBox::Ok);
    ErrorBox::fitCaption(box);
    box.exec();
}

// Moves the dialog off the match it would cover, above or below the match's lines, whichever
// is the shorter move and fits on the dialog's screen; as the system's own find dialogs are
// moved by their programs.
void keepClearOf(QWidget *dialog, const QRect &match)
{
    const QRect frame = dialog->frameGeometry();
    if (match.isEmpty() || !frame.intersects(match))
        return;
    const QRect room = dialog->screen()->availableGeometry();
    const int above = match.top() - frame.height();
    const int below = match.bottom() + 1;
    const bool aboveFits = above >= room.top();
    const bool belowFits = below + frame.height() - 1 <= room.bottom();
    int top;
    if (aboveFits && belowFits)
        top = frame.top() - above <= below - frame.top() ? above : below;
    else if (aboveFits || belowFits)
        top = aboveFits ? above : below;
    else
        return;  // taller than the room on either side: no place is better
    const int left = std::clamp(frame.left(), room.left(),
                                std::max(room.left(), room.right() + 1 - frame.width()));
    dialog->move(left, top);  // a window's position is that of its frame
}

// Searches the view with the state's text and options; selects the match (out from under the
// dialog, if one is open) or reports a miss. Returns whether it found one.
bool searchView(LogTextView *view, const QString &text, const zarv::SearchOptions &options,
                QWidget *dialog)
{
    std::optional<std::uint64_t> match;
    const std::optional<std::string> bytes = logBytes(text);
    if (bytes) {
        const WaitCursor busy;
        match = zarv::searchText(view->lines(), view->selStart(), view->selLength(), *bytes, options);
    }
    if (!match) {
        showNotFound(text);
        return false;
    }
    view->selectMatch(*match, bytes->size());
    // A view without the focus hides its selection: the marker shows the match instead.
    if (!view->hasFocus())
        view->setFindMarker(*match, bytes->size());
    if (dialog && dialog->isVisible()) {
        const QRect shown = view->selectionRect();
        keepClearOf(dialog, QRect(view->viewport()->mapToGlobal(shown.topLeft()), shown.size()));
    }
    return true;
}

} // namespace

FindCommands::FindCommands(QWidget *frame) : QObject(frame), frame_(frame) {}

void FindCommands::find(TextCommandTarget *target)
{
    target_ = asLogTextView(target);
    if (FindDialog *open = dialog_) {
        open->raise();
        open->activateWindow();
        return;
    }

    auto *dialog = new FindDialog(frame_);
    dialog_ = dialog;
    dialog->setFindText(text_);
    dialog->setDown(down_);
    dialog->setWholeWord(wholeWord_);
    dialog->setMatchCase(matchCase_);
    if (lastPlace_)
        dialog->move(*lastPlace_);

    connect(dialog, &FindDialog::findNext, this, guarded([this, dialog] {
        text_ = dialog->findText();
        down_ = dialog->down();
        wholeWord_ = dialog->wholeWord();
        matchCase_ = dialog->matchCase();
        // The viewer that Find was run for may have been closed since.
        if (LogTextView *view = target_)
            search(view, dialog);
    }));
    // Cancel and the close box both end here; the values stay in the search state.
    connect(dialog, &QDialog::finished, this,
            guarded([this, dialog] { lastPlace_ = dialog->pos(); }));
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

void FindCommands::findNext(TextCommandTarget *target)
{
    LogTextView *view = asLogTextView(target);
    if (!view)
        return;
    target_ = view;
    if (text_.isEmpty())
        return;
    search(view, dialog_);
}

void FindCommands::search(LogTextView *view, QWidget *dialog)
{
    // The last match's marker goes with the next search, found or not.
    if (LogTextView *marked = marked_)
        marked->clearFindMarker();
    marked_ = nullptr;
    if (searchView(view, text_, {down_, wholeWord_, matchCase_}, dialog))
        marked_ = view;
}

void FindCommands::goToLine(TextCommandTarget *target)
{
    const QPointer<LogTextView> view = asLogTextView(target);
    if (!view)
        return;
    const zarv::LogLines &lines = view->lines();
    const std::int64_t last = std::max<std::int64_t>(lines.count() - 1, 0);
    const std::int64_t current = lines.lineOfOffset(view->caretPos());
    std::optional<std::int64_t> line;
    if (lineChooser_) {
        line = lineChooser_(current, last);
    } else {
        // The box's numbers are ints: a log of more lines than that goes as far as an int does.
        const int top = int(std::min<std::int64_t>(last, std::numeric_limits<int>::max()));
        bool ok = false;
        const int chosen = QInputDialog::getInt(frame_, QStringLiteral("Go to Line"),
                                                QStringLiteral("Line (0 to %1):").arg(top),
                                                int(std::min<std::int64_t>(current, top)), 0, top, 1, &ok);
        if (ok)
            line = chosen;
    }
    // The view may have been closed while the box was up.
    if (!line || !view)
        return;
    const std::int64_t to = std::clamp<std::int64_t>(*line, 0, std::max<std::int64_t>(view->lines().count() - 1, 0));
    // Through its viewer, whose caret read-out then shows the line.
    for (QObject *o = view; o; o = o->parent())
        if (auto *viewer = qobject_cast<LogViewer *>(o)) {
            viewer->showLine(to);
            return;
        }
    view->selectLine(to);
    view->setFocus();
}
