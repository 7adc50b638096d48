/*
 * Turns the pattern and exclude fields and their boxes into a background search over the viewer's
 * lines, and merges what it finds with the marked lines into one list in line order. searchNow()
 * resets the state and compiles the query, startSearch() hands it to a worker, and the worker's
 * notices come back through the event queue to poll(), which takes the hits, lists them and closes
 * the search. spansOf() and firstMatch() then answer which bytes of a line match, reusing the
 * search's results where they can. When the text grows, textGrew() searches again from the last
 * line looked at, with the same compiled query.
 */
#include "ui/viewer/MatchingLinesPane.h"

#include "text/LogSearch.h"
#include "ui/common/ErrorBox.h"
#include "ui/common/LogText.h"
#include "ui/viewer/LineLook.h"
#include "ui/viewer/LogTextView.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>


namespace {

// Typing pauses this long before a new search starts.
constexpr int TypingPause = 250;

// Groups digits the English way whatever the system's locale is, so 1234567 becomes "1,234,567".
// The locale is built once, at the first call.
QString numberText(std::int64_t n)
{
    static const QLocale english(QLocale::English, QLocale::UnitedStates);
    return english.toString(qlonglong(n));
}

} // namespace

MatchingLinesPane::MatchingLinesPane(LogTextView *view, QWidget *parent) : QWidget(parent), view_(view)
{
    setObjectName(QStringLiteral("matchingLinesPane"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 0);
    layout->setSpacing(2);
    auto *fields = new QHBoxLayout;
    auto *label = new QLabel(tr("&Lines with:"), this);
    pattern_ = new QLineEdit(this);
    pattern_->setObjectName(QStringLiteral("patternField"));
    pattern_->setPlaceholderText(tr("text or expression"));
    pattern_->setClearButtonEnabled(true);
    label->setBuddy(pattern_);
    matchCase_ = new QCheckBox(tr("Match &case"), this);
    matchCase_->setObjectName(QStringLiteral("matchCaseBox"));
    wholeWord_ = new QCheckBox(tr("Wh&ole word"), this);
    wholeWord_->setObjectName(QStringLiteral("wholeWordBox"));
    regex_ = new QCheckBox(tr("&Regular expression"), this);
    regex_->setObjectName(QStringLiteral("regexBox"));
    withMarks_ = new QCheckBox(tr("with &marks"), this);
    withMarks_->setObjectName(QStringLiteral("withMarksBox"));
    withMarks_->setToolTip(tr("List the marked lines (Strg+F2) too"));
    auto *excludeLabel = new QLabel(tr("Excl&ude:"), this);
    exclude_ = new QLineEdit(this);
    exclude_->setObjectName(QStringLiteral("excludeField"));
    exclude_->setPlaceholderText(tr("leave out lines with"));
    exclude_->setClearButtonEnabled(true);
    excludeLabel->setBuddy(exclude_);
    // The pattern gets a row of its own, so that it stays wide in a narrow window.
    fields->addWidget(label);
    fields->addWidget(pattern_, 1);
    auto *close = new QToolButton(this);
    close->setObjectName(QStringLiteral("closeMatchingLinesButton"));
    close->setText(QStringLiteral("\u00d7"));
    close->setAutoRaise(true);
    close->setToolTip(tr("Close the Matching Lines pane"));
    connect(close, &QToolButton::clicked, this, &MatchingLinesPane::closeRequested);
    fields->addWidget(close);
    auto *options = new QHBoxLayout;
    options->addWidget(matchCase_);
    options->addWidget(wholeWord_);
    options->addWidget(regex_);
    options->addWidget(withMarks_);
    options->addSpacing(8);
    options->addWidget(excludeLabel);
    options->addWidget(exclude_, 1);
    layout->addLayout(fields);
    layout->addLayout(options);

    list_ = new MatchingLinesList(view_->lines(), this);
    // The list asks back through this callback for the matches to show, so its rows follow the
    // same rules as spansOf() gives any other caller.
    list_->setSpansOf([this](std::int64_t line, std::string_view bytes, std::vector<zarv::MatchSpan> &spans) {
        spansOf(line, bytes, spans);
    });
    layout->addWidget(list_, 1);
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("matchingLinesStatus"));
    layout->addWidget(status_);
    // Giving the pane the focus puts the cursor in the pattern field.
    setFocusProxy(pattern_);

    typing_ = new QTimer(this);
    typing_->setSingleShot(true);
    typing_->setInterval(TypingPause);
    connect(typing_, &QTimer::timeout, this, guarded([this] { searchNow(); }));
    for (QLineEdit *field : {pattern_, exclude_}) {
        // Each edit restarts the single-shot timer, so only a pause in typing fires it. textEdited
        // is emitted for the user's edits only: after a setText() from code, searchNow() has to be
        // called.
        connect(field, &QLineEdit::textEdited, typing_, qOverload<>(&QTimer::start));
        connect(field, &QLineEdit::returnPressed, this, guarded([this] { searchNow(); }));
        field->installEventFilter(this);
    }
    for (QCheckBox *box : {matchCase_, wholeWord_, regex_, withMarks_}) {
        connect(box, &QCheckBox::toggled, this, guarded([this] { searchNow(); }));
        box->installEventFilter(this);
    }
    close->installEventFilter(this);
    list_->installEventFilter(this);
    connect(list_, &MatchingLinesList::chosen, this, &MatchingLinesPane::lineChosen);
    connect(list_, &MatchingLinesList::escape, this, guarded([this] { escape(); }));
    writeStatus();
}

MatchingLinesPane::~MatchingLinesPane() = default;

// The marks must be sorted: the merge walks them once from front to back, and textGrew() looks
// them up by binary search.
void MatchingLinesPane::setMarks(std::vector<std::int64_t> marks)
{
    marks_ = std::move(marks);
    if (withMarks_->isChecked())
        searchNow();
}

// Merges one batch of hits with the marks not listed yet; both are in ascending order. With marks
// 3, 7, 12 and hits 5, 7 the list gains 3, 5, 7 and nextMark_ ends at 2. Mark 12 waits, because a
// later batch may still bring hits before it.
void MatchingLinesPane::list(zarv::LineList &found)
{
    if (listedMarks_.empty()) {
        list_->append(found);
        return;
    }
    zarv::LineList merged;
    for (std::int64_t i = 0; i < found.size(); ++i) {
        listMarksBefore(found[i], merged);
        if (nextMark_ < listedMarks_.size() && listedMarks_[nextMark_] == found[i])
            ++nextMark_;  // marked and matching: listed once
        merged.append(found[i], found.span(i));
    }
    found.clear();
    list_->append(merged);
}

// Takes marks strictly below line; one equal to it is left for list(), which skips it in favour of
// the hit and its span.
void MatchingLinesPane::listMarksBefore(std::int64_t line, zarv::LineList &out)
{
    for (; nextMark_ < listedMarks_.size() && listedMarks_[nextMark_] < line; ++nextMark_)
        out.append(listedMarks_[nextMark_]);
}

// The bound INT64_MAX lets every remaining mark through, so this may run only once no more hits
// can come.
void MatchingLinesPane::listRestOfMarks()
{
    zarv::LineList rest;
    listMarksBefore(INT64_MAX, rest);
    list_->append(rest);
}

const zarv::LineList &MatchingLinesPane::listed() const { return list_->lines(); }

QString MatchingLinesPane::statusText() const { return status_->text(); }

void MatchingLinesPane::searchNow()
{
    typing_->stop();
    // The old search goes first, before the list it filled and the compiled query it was started
    // with.
    search_.reset();
    list_->clear();
    tail_ = false;
    error_.clear();
    stopped_ = false;
    highlighter_.reset();
    compiled_.reset();
    complete_ = false;
    markingOff_ = false;
    listedMarks_ = withMarks_->isChecked() ? marks_ : std::vector<std::int64_t>();
    nextMark_ = 0;
    const auto pattern = logBytes(pattern_->text());
    const auto exclude = logBytes(exclude_->text());
    // In this case query_ keeps its former value; the error text is what keeps textGrew() from
    // searching with it.
    if (!pattern || !exclude) {
        error_ = tr("A character of the pattern cannot occur in a log.");
    } else if (pattern->empty() && exclude->empty()) {
        searchedTo_ = 0;  // nothing asked: only the marks listed
        query_ = {};      // nor looked for in the lines a followed log gains
        // nextMark_ is 0 here, so this lists all marks, or nothing when the box is off.
        listRestOfMarks();
    } else {
        query_.pattern = *pattern;
        query_.exclude = *exclude;
        query_.options = {matchCase_->isChecked(), wholeWord_->isChecked(), regex_->isChecked()};
        try {
            // Compiling throws on a bad expression. The handler below then drops both compiled
            // forms, so nothing is marked and the message takes the status line.
            compiled_.emplace(query_);
            if (!query_.pattern.empty())
                highlighter_ = std::make_unique<zarv::LineMatcher>(compiled_->pattern, PaintStepLimit);
            startSearch(0);
        } catch (const zarv::PatternError &e) {
            highlighter_.reset();
            compiled_.reset();
            error_ = QString::fromUtf8(e.what());
        }
    }
    writeStatus();
    // Sent after a failure too, so that the text view drops the highlights of the former pattern.
    emit patternChanged();
}

// Needs compiled_ to hold a query. The line count is fixed here: lines that arrive later are left
// to textGrew(), which continues from searchedTo_.
void MatchingLinesPane::startSearch(std::int64_t fromLine)
{
    const std::int64_t count = view_->lines().count();
    complete_ = false;
    search_ = std::make_unique<zarv::MatchingLinesSearch>(view_->lines(), *compiled_, fromLine, count,
                                                          zarv::MatchingLinesOptions{.threads = 2},
                                                          [this] { searchProgressed(); });
    searchedTo_ = count;
}

void MatchingLinesPane::searchProgressed()
{
    // A notice from a search that has since been replaced only takes what the new one has.
    QMetaObject::invokeMethod(this, guarded([this] { poll(); }), Qt::QueuedConnection);
}

void MatchingLinesPane::poll()
{
    // Notices may arrive after the search was stopped, finished or taken already; there is nothing
    // left to take then.
    if (!search_)
        return;
    const bool finished = search_->finished();  // before the take: then it takes the rest
    zarv::LineList found;
    search_->take(found);
    list(found);
    if (tail_)
        list_->scrollToEnd();
    if (finished) {
        error_ = QString::fromUtf8(search_->error().c_str());
        if (error_.isEmpty() && !stopped_)
            listRestOfMarks();
        if (!error_.isEmpty())
            stopMarking();  // it ran away in the search: painting would only find the same
        // With an exclude pattern, an unlisted line may still hold a match, so it can't be skipped
        // when marking. stopped_ is cleared only by searchNow(), so the gap a stopped search left
        // also keeps this false after later growth.
        complete_ = error_.isEmpty() && !stopped_ && query_.exclude.empty();
        search_.reset();
    }
    writeStatus();
}

// stopped_ is set before poll(), so that the last hits are still listed but the marks beyond them
// are not, and the list is not taken for complete.
void MatchingLinesPane::stopSearch()
{
    if (!search_)
        return;
    search_->stop();
    search_->wait();
    stopped_ = true;
    poll();
}

void MatchingLinesPane::escape()
{
    if (search_)
        stopSearch();
    else
        emit closeRequested();
}

void MatchingLinesPane::finishSearch()
{
    if (search_)
        search_->wait();
    poll();
}

void MatchingLinesPane::spansOf(std::int64_t line, std::string_view bytes, std::vector<zarv::MatchSpan> &spans)
{
    if (!highlighter_)
        return;
    try {
        const zarv::LineList &listed = list_->lines();
        const std::int64_t row = listed.lowerBound(line);
        const bool isListed = row < listed.size() && listed[row] == line;
        const zarv::MatchSpan first = isListed ? listed.span(row) : zarv::MatchSpan{};
        // A row without a recorded match, such as a mark, or one whose match ends past the given
        // bytes falls through to matching the whole of bytes.
        if (first.end > first.start && first.end <= bytes.size()) {
            // What the search found is not looked for again: only the rest of the line.
            spans.push_back(first);
            highlighter_->spansInLine(bytes, spans, first.end);
            return;
        }
        // Lines from searchedTo_ on came after the search began, so their absence from the list
        // says nothing.
        if (!isListed && complete_ && line < searchedTo_)
            return;  // the search looked at it whole and found nothing
        highlighter_->spansInLine(bytes, spans);
    } catch (const zarv::PatternError &) {
        // An expression that runs too long on this line would cost every paint as much again:
        // nothing is marked from now on, and the status says why, never a box for every paint.
        spans.clear();
        stopMarking();
        writeStatus();
    }
}

// Uses the recorded match where there is one and reads the line only otherwise. Once marking is
// off it returns an empty span even for a listed line.
zarv::MatchSpan MatchingLinesPane::firstMatch(std::int64_t line)
{
    if (!highlighter_)
        return {};
    std::string buffer;
    std::vector<zarv::MatchSpan> spans;
    const zarv::LineList &listed = list_->lines();
    const std::int64_t row = listed.lowerBound(line);
    if (row < listed.size() && listed[row] == line && listed.span(row).end > 0)
        return listed.span(row);
    // Not found by the search (a mark, a match past what a line shows, an empty one first).
    spansOf(line, view_->lines().readLine(line, 0, zarv::LogLines::LineCut, buffer), spans);
    return spans.empty() ? zarv::MatchSpan{} : spans.front();
}

void MatchingLinesPane::stopMarking()
{
    // Acts once for each pattern: later calls find no highlighter, so patternChanged is not sent
    // again. A search with only an exclude pattern has none from the start.
    if (!highlighter_)
        return;
    highlighter_.reset();
    markingOff_ = true;
    // Lines painted before it ran away lose their marks too.
    list_->viewport()->update();
    emit patternChanged();
}

void MatchingLinesPane::textGrew()
{
    // The search's last notice may still be on its way: what it found is taken first.
    if (search_ && search_->finished())
        poll();
    if (search_ || (query_.pattern.empty() && query_.exclude.empty()) || !error_.isEmpty())
        return;
    // A list that showed its end follows the log as a tail does.
    tail_ = list_->atEnd();
    // The last line looked at may have gone on.
    const std::int64_t from = std::max<std::int64_t>(searchedTo_ - 1, 0);
    // Rows from this line on are listed anew by the search, so they must go first or they would
    // appear twice.
    list_->dropFrom(from);
    // Marks among the dropped rows must be merged again. With marks 10, 99, 140 and from at 99,
    // nextMark_ becomes 1, so 99 and 140 are still to be listed.
    nextMark_ = std::size_t(std::lower_bound(listedMarks_.begin(), listedMarks_.end(), from) - listedMarks_.begin());
    startSearch(from);
}

// Marks are line numbers of the former text and mean nothing in the new one. They are cleared
// first because searchNow() copies them.
void MatchingLinesPane::textReplaced()
{
    marks_.clear();
    searchNow();
}

// An error replaces the count and all notes. The count stays away until something was searched or
// listed, so an unused pane shows an empty status.
void MatchingLinesPane::writeStatus()
{
    QString text;
    if (!error_.isEmpty()) {
        status_->setStyleSheet(QStringLiteral("color: #c00000"));
        text = error_;
    } else {
        status_->setStyleSheet(QString());
        if (searchedTo_ > 0 || search_ || list_->rowCount() > 0)
            text = tr("%1 of %2 lines").arg(numberText(list_->rowCount()), numberText(view_->lines().count()));
        // Testing the total first avoids a division by zero. The percentage is cut to a whole
        // number: 1 of 3 shows 33%.
        if (search_ && search_->total() > 0)
            text += tr(" - searching, %1%  (Esc stops)").arg(int(search_->done() * 100 / search_->total()));
        else if (stopped_)
            text += tr(" - stopped");
        if (markingOff_)
            text += tr(" - matches not marked: the expression needs too many steps on some lines");
    }
    status_->setText(text);
}

// Qt sends ShortcutOverride before it tries shortcuts; accepting it makes the key arrive as an
// ordinary KeyPress, which is where escape() runs.
bool MatchingLinesPane::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
        return QWidget::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
        // Esc belongs to the pane while it has the focus, whatever a window around it binds it to.
        if (event->type() == QEvent::ShortcutOverride)
            event->accept();
        else
            guard([this] { escape(); });
        return true;
    }
    if (event->type() == QEvent::KeyPress && (watched == pattern_ || watched == exclude_)) {
        if ((key->key() == Qt::Key_Down || key->key() == Qt::Key_PageDown) && list_->rowCount() > 0) {
            list_->setFocus();
            // A row chosen earlier stays current; the first row is taken only when there is none.
            if (list_->currentRow() < 0)
                list_->setCurrentRow(0);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
