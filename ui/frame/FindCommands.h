#pragma once
// Search > Find and Find next on the focused text view, with one search state for the whole run
// that outlives every find dialog.

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

class FindDialog;
class LogTextView;
class QWidget;
class TextCommandTarget;

class FindCommands : public QObject {
    Q_OBJECT
public:
    // The frame is the find dialog's parent.
    explicit FindCommands(QWidget *frame);

    // Opens the find dialog (or brings the open one forward) for the target.
    void find(TextCommandTarget *target);
    // Searches the target again with the last search; with no target it does nothing.
    void findNext(TextCommandTarget *target);
    // Find next becomes enabled once Find is enabled and a search text exists.
    bool hasSearchText() const { return !text_.isEmpty(); }
    // What the next Find next looks for, as if the dialog had searched it.
    void setSearchText(const QString &text) { text_ = text; }

    // Asks for a line, numbered as the caret read-out counts (from 0), and selects it with the
    // lines around it in view; with no target it does nothing.
    void goToLine(TextCommandTarget *target);
    // The question for the line: given the caret's line and the last line, the chosen line or
    // nothing when cancelled. Tests replace it; an empty function restores the real dialog.
    using LineChooser = std::function<std::optional<std::int64_t>(std::int64_t current, std::int64_t last)>;
    void setLineChooser(LineChooser chooser) { lineChooser_ = std::move(chooser); }

private:
    // Searches the view with the search state, with the dialog (if open) kept off the match.
    void search(LogTextView *view, QWidget *dialog);

    QWidget *frame_;
    QString text_;
    bool down_ = true;
    bool wholeWord_ = false;
    bool matchCase_ = false;
    // Guarded: the viewer may be closed while the dialog stays open.
    QPointer<LogTextView> target_;
    QPointer<FindDialog> dialog_;
    QPointer<LogTextView> marked_;  // the view that may show the last match's marker
    std::optional<QPoint> lastPlace_;  // where the dialog was when last closed
    LineChooser lineChooser_;
};
