/*
 * Shows a growing list of line numbers as rows of text, reading each row's text from the log only
 * when it is painted or copied. The vertical scroll bar counts rows and is itself the record of
 * the first visible row, while the horizontal one counts pixels. Keys and clicks go through
 * setCurrentRow(), which moves the current row and the selection anchor; the rows between these
 * two, both included, are the selection, and -1 in both means there is none. Changes to the row
 * count or the viewport size must be followed by updateBars(), since painting, paging and hit
 * testing build on the bars.
 */
#include "ui/viewer/MatchingLinesList.h"

#include "text/LogLines.h"
#include "ui/common/ErrorBox.h"
#include "ui/common/LogText.h"
#include "ui/common/ViewerStyle.h"
#include "ui/viewer/LineLook.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <climits>
#include <string>

namespace {

const QColor MatchBackground(150, 95, 0);
const QColor NumberColour(120, 170, 120);

} // namespace

// The log is held by reference and read at each paint, so it must outlive the list.
MatchingLinesList::MatchingLinesList(const zarv::LogLines &text, QWidget *parent)
    : QAbstractScrollArea(parent), text_(text)
{
    setObjectName(QStringLiteral("matchingLinesList"));
    setFocusPolicy(Qt::StrongFocus);
    setFont(viewerFont());
    // paintEvent() fills the whole viewport itself.
    viewport()->setAutoFillBackground(false);
    verticalScrollBar()->setSingleStep(1);
    horizontalScrollBar()->setSingleStep(20);
    updateBars();
}

// At least 1, because the height is a divisor in visibleRows() and mousePressEvent().
int MatchingLinesList::rowHeight() const { return std::max(1, fontMetrics().height()); }
// Counts whole rows only: a viewport 100 pixels high with 15-pixel rows gives 6, though
// paintEvent() also draws the cut-off seventh.
int MatchingLinesList::visibleRows() const { return std::max(1, viewport()->height() / rowHeight()); }
std::int64_t MatchingLinesList::firstVisibleRow() const { return verticalScrollBar()->value(); }
// Ask this before append(): new rows raise the maximum but leave the value, so a list that was at
// its end may no longer be afterwards.
bool MatchingLinesList::atEnd() const { return verticalScrollBar()->value() >= verticalScrollBar()->maximum(); }
void MatchingLinesList::scrollToEnd() { verticalScrollBar()->setValue(verticalScrollBar()->maximum()); }

void MatchingLinesList::updateBars()
{
    // Scroll bars work in int, so a longer list is capped here.
    const int rows = int(std::min<std::int64_t>(rowCount(), INT_MAX));
    verticalScrollBar()->setPageStep(visibleRows());
    // The maximum is the top row that puts the last row at the bottom: 100 rows with 30 visible
    // give 70. A list that fits gives 0.
    verticalScrollBar()->setRange(0, std::max(0, rows - visibleRows()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    horizontalScrollBar()->setRange(0, std::max(0, widest_ - viewport()->width()));
}

void MatchingLinesList::append(zarv::LineList &more)
{
    if (more.size() == 0)
        return;
    lines_.moveFrom(more);
    updateBars();
    // Only rows that come into view need painting.
    if (rowCount() - firstVisibleRow() <= visibleRows() + 1)
        viewport()->update();
}

void MatchingLinesList::clear()
{
    lines_.clear();
    current_ = anchor_ = -1;
    widest_ = 0;
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    updateBars();
    viewport()->update();
}

void MatchingLinesList::dropFrom(std::int64_t line)
{
    const std::int64_t keep = lines_.lowerBound(line);
    if (keep == rowCount())
        return;
    lines_.truncate(keep);
    // When nothing is kept this becomes -1, the state of having no current row; the anchor follows
    // in the same way.
    current_ = std::min(current_, keep - 1);
    anchor_ = std::min(anchor_, keep - 1);
    updateBars();
    viewport()->update();
}

void MatchingLinesList::setCurrentRow(std::int64_t row, bool extend)
{
    if (rowCount() == 0)
        return;
    // The key handlers rely on this clamp: they pass rows before the start or past the end, such
    // as -2 for Up when nothing is current.
    row = std::clamp<std::int64_t>(row, 0, rowCount() - 1);
    current_ = row;
    if (!extend || anchor_ < 0)
        anchor_ = row;
    // Scrolls no further than needed. With 20 rows visible, going down to row 50 puts row 31 at
    // the top.
    QScrollBar *bar = verticalScrollBar();
    if (row < bar->value())
        bar->setValue(int(row));
    else if (row >= bar->value() + visibleRows())
        bar->setValue(int(row - visibleRows() + 1));
    viewport()->update();
}

bool MatchingLinesList::hasSelectedText() const { return current_ >= 0 && current_ < rowCount(); }

void MatchingLinesList::selectAll()
{
    if (rowCount() == 0)
        return;
    // Set directly and not through setCurrentRow(), which would scroll to the last row.
    anchor_ = 0;
    current_ = rowCount() - 1;
    viewport()->update();
}

QString MatchingLinesList::selectedText() const
{
    if (!hasSelectedText())
        return {};
    QString out;
    std::string buffer;
    // The anchor can lie on either side of the current row, depending on the direction of the
    // extension.
    for (std::int64_t row = std::min(anchor_, current_); row <= std::max(anchor_, current_); ++row) {
        const std::int64_t line = lines_[row];
        // Reads the full length of the line, whereas paintEvent() stops at LineCut.
        appendLogText(out, text_.readLine(line, 0, std::size_t(text_.lineLength(line)), buffer), LogChars::Clipboard);
        out += QLatin1Char('\n');
    }
    return out;
}

void MatchingLinesList::copy() { QApplication::clipboard()->setText(selectedText()); }

void MatchingLinesList::choose()
{
    if (hasSelectedText())
        emit chosen(lines_[current_]);
}

void MatchingLinesList::paintEvent(QPaintEvent *)
{
    guard([&] {
        QPainter p(viewport());
        p.fillRect(viewport()->rect(), ViewerBackground);
        const QFontMetrics fm = fontMetrics();
        const int h = rowHeight();
        // Sized by the log's line count and not by the listed numbers, so the gutter keeps its
        // width as rows are added. Six digits is the minimum; a log of 1234567 lines takes seven.
        const int digits = int(std::max<std::size_t>(6, std::to_string(text_.count()).size()));
        const int gutter = fm.horizontalAdvance(QLatin1Char('0')) * digits + 8;
        const int x0 = gutter - horizontalScrollBar()->value();
        const std::int64_t first = firstVisibleRow();
        const std::int64_t lo = std::min(anchor_, current_), hi = std::max(anchor_, current_);
        std::string buffer;
        QElapsedTimer matching;  // once the frame has spent its matching time, the rows paint unmarked
        qint64 matchingNs = 0;
        for (std::int64_t row = first; row < rowCount() && (row - first) * h < viewport()->height(); ++row) {
            const QRect r(0, int(row - first) * h, viewport()->width(), h);
            const bool selected = row >= lo && row <= hi && lo >= 0;
            if (selected)
                p.fillRect(r, ViewerText);
            const std::int64_t line = lines_[row];
            const std::string_view bytes = text_.readLine(line, 0, zarv::LogLines::LineCut, buffer);
            const QString text = logText(bytes, LogChars::ListRow);
            // Cleared for each row, or a row painted after the matching time ran out would show
            // the marks of the row before.
            spans_.clear();
            // Tested before each row, so the row that crosses the budget is still marked in full.
            if (spansOf_ && matchingNs <= PaintMatchBudgetNs) {
                matching.start();
                spansOf_(line, bytes, spans_);
                matchingNs += matching.nsecsElapsed();
            }
            for (const zarv::MatchSpan &s : spans_) {
                // Span offsets count bytes but are used here as character positions, which needs
                // ListRow text to have one character per byte.
                const int a = fm.horizontalAdvance(text.left(qsizetype(s.start)));
                const int w = fm.horizontalAdvance(text.mid(qsizetype(s.start), qsizetype(s.end - s.start)));
                p.fillRect(QRect(x0 + a, r.top(), w, h), MatchBackground);
            }
            p.setPen(selected ? ViewerBackground : ViewerText);
            const int width = fm.horizontalAdvance(text);
            p.drawText(QRect(x0, r.top(), width + 1, h), Qt::AlignLeft | Qt::AlignVCenter, text);
            // Known only for rows painted so far, so the horizontal range grows as wider rows come
            // into view.
            widest_ = std::max(widest_, gutter + width + 4);
            // The number stays in its gutter when the text is scrolled sideways.
            p.fillRect(QRect(0, r.top(), gutter - 4, h), selected ? ViewerText : ViewerBackground);
            p.setPen(selected ? ViewerBackground : NumberColour);
            p.drawText(QRect(0, r.top(), gutter - 8, h), Qt::AlignRight | Qt::AlignVCenter, QString::number(line));
            if (row == current_ && hasFocus()) {
                p.setPen(selected ? ViewerBackground : ViewerText);
                // One pixel smaller each way, because drawRect() draws its right and bottom edges
                // just outside the given size.
                p.drawRect(r.adjusted(0, 0, -1, -1));
            }
        }
        // Only a range that is too small is updated, so frames that find no wider row leave the
        // bars alone.
        if (horizontalScrollBar()->maximum() < widest_ - viewport()->width())
            updateBars();
    });
}

void MatchingLinesList::keyPressEvent(QKeyEvent *event)
{
    guard([&] {
        const bool extend = event->modifiers() & Qt::ShiftModifier;
        const std::int64_t page = visibleRows();
        switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            choose();
            return;
        case Qt::Key_Escape:
            emit escape();
            return;
        case Qt::Key_Up:
            setCurrentRow(current_ - 1, extend);
            return;
        case Qt::Key_Down:
            setCurrentRow(current_ + 1, extend);
            return;
        case Qt::Key_PageUp:
            setCurrentRow(current_ - page, extend);
            return;
        case Qt::Key_PageDown:
            setCurrentRow(current_ + page, extend);
            return;
        case Qt::Key_Home:
            setCurrentRow(0, extend);
            return;
        case Qt::Key_End:
            setCurrentRow(rowCount() - 1, extend);
            return;
        default:
            break;
        }
        if (event->matches(QKeySequence::SelectAll)) {
            selectAll();
            return;
        }
        if (event->matches(QKeySequence::Copy)) {
            copy();
            return;
        }
        QAbstractScrollArea::keyPressEvent(event);
    });
}

void MatchingLinesList::mousePressEvent(QMouseEvent *event)
{
    guard([&] {
        const std::int64_t row = firstVisibleRow() + event->position().toPoint().y() / rowHeight();
        // A click below the last row changes nothing.
        if (event->button() != Qt::LeftButton || row >= rowCount())
            return;
        const bool extend = event->modifiers() & Qt::ShiftModifier;
        setCurrentRow(row, extend);
        // A Shift click only extends the selection; choosing is left to the plain click.
        if (!extend)
            choose();
    });
}

void MatchingLinesList::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    // Both page steps and both ranges depend on the viewport's size.
    updateBars();
}
