#pragma once
// The Matching Lines pane under a log viewer's text: every line that matches a pattern (and
// not an exclude pattern), found in the background, each listed by its number only.
#include "text/MatchingLines.h"
#include "ui/viewer/MatchingLinesList.h"

#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class LogTextView;
class QCheckBox;
class QLabel;
class QLineEdit;
class QTimer;

class MatchingLinesPane : public QWidget {
    Q_OBJECT
public:
    explicit MatchingLinesPane(LogTextView *view, QWidget *parent = nullptr);
    ~MatchingLinesPane() override;

    QLineEdit *patternField() const { return pattern_; }
    QLineEdit *excludeField() const { return exclude_; }
    QCheckBox *matchCaseBox() const { return matchCase_; }
    QCheckBox *wholeWordBox() const { return wholeWord_; }
    QCheckBox *regexBox() const { return regex_; }
    // With it on, the marked lines are listed too, among the matching ones in line order.
    QCheckBox *withMarksBox() const { return withMarks_; }
    // The viewer's marks (sorted); a change lists again while the box is on.
    void setMarks(std::vector<std::int64_t> marks);
    MatchingLinesList *list() const { return list_; }
    // The status under the list: the count, the progress, or what is wrong with the pattern.
    QString statusText() const;

    const zarv::LineList &listed() const;
    bool searching() const { return search_ != nullptr; }
    // Starts the search for what the fields say now (typing starts it after a short pause).
    void searchNow();
    void stopSearch();
    // Blocks until the search has ended and everything found is listed (tests).
    void finishSearch();
    // The matches of the pattern in line, whose first bytes (up to LogLines::LineCut) are bytes,
    // for the text view and the list to show. A listed line's first match is the one its search
    // found; only the rest of the painted bytes is matched again. A pattern that runs away on a
    // line, or whose search did, marks nothing from then on.
    void spansOf(std::int64_t line, std::string_view bytes, std::vector<zarv::MatchSpan> &spans);
    // The first match in line (empty: none), as the search found it where it is listed.
    zarv::MatchSpan firstMatch(std::int64_t line);

    // The text gained lines (a followed log): those that match are added.
    void textGrew();
    // The text is another one (a rotated log): the search starts over, without marks.
    void textReplaced();

signals:
    // A listed line was clicked or Enter was pressed on it.
    void lineChosen(std::int64_t line);
    // The pattern changed: the text view's highlights with it.
    void patternChanged();
    // The close button.
    void closeRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void startSearch(std::int64_t fromLine);
    // Lists found lines with the marks before and among them merged in (found is emptied).
    void list(zarv::LineList &found);
    void listMarksBefore(std::int64_t line, zarv::LineList &out);
    // After the search: the marks after the last found line.
    void listRestOfMarks();
    void poll();
    // Called on the search's worker: the window thread takes what was found on its next turn.
    void searchProgressed();
    void writeStatus();
    void stopMarking();
    // Esc: stops the search that runs, else closes the pane.
    void escape();

    LogTextView *view_;
    QLineEdit *pattern_;
    QLineEdit *exclude_;
    QCheckBox *matchCase_;
    QCheckBox *wholeWord_;
    QCheckBox *regex_;
    QCheckBox *withMarks_;
    MatchingLinesList *list_;
    QLabel *status_;
    QTimer *typing_;
    std::unique_ptr<zarv::MatchingLinesSearch> search_;
    std::unique_ptr<zarv::LineMatcher> highlighter_;  // the pattern, for the spans shown
    zarv::LineQuery query_;
    std::optional<zarv::CompiledQuery> compiled_;  // query_, compiled once for its searches and the marks
    std::vector<std::int64_t> marks_;
    std::vector<std::int64_t> listedMarks_;  // marks_ while the box is on, for this search
    std::size_t nextMark_ = 0;               // listedMarks_ before it are listed
    std::int64_t searchedTo_ = 0;  // lines [0, searchedTo_) have been looked at (or are being)
    QString error_;
    bool stopped_ = false;
    bool markingOff_ = false;  // the pattern ran away while painting
    bool tail_ = false;        // the list showed its end when the text grew: it keeps showing it
    // The list holds every line of [0, searchedTo_) that holds a match (the search ended whole,
    // and no exclude left any out): a line there that is not listed holds none.
    bool complete_ = false;
};
