#pragma once
// The list of the Matching Lines pane: a text view of its own kind over the listed line
// numbers, painting only the rows in view (nothing is held per row but its number). A click
// or Enter chooses a row; a range of rows can be selected and copied as text.
#include "text/MatchingLines.h"
#include "ui/common/TextCommandTarget.h"

#include <QAbstractScrollArea>

#include <functional>
#include <string_view>
#include <vector>

namespace zarv {
class LogLines;
}

class MatchingLinesList : public QAbstractScrollArea, public TextCommandTarget {
    Q_OBJECT
public:
    explicit MatchingLinesList(const zarv::LogLines &text, QWidget *parent = nullptr);

    // The matches to mark in a listed line's first bytes.
    using SpansOf = std::function<void(std::int64_t line, std::string_view bytes, std::vector<zarv::MatchSpan> &spans)>;
    void setSpansOf(SpansOf spansOf) { spansOf_ = std::move(spansOf); }

    const zarv::LineList &lines() const { return lines_; }
    // Takes more's lines at the end of the list (more is empty afterwards).
    void append(zarv::LineList &more);
    void clear();
    // Drops the listed lines from line on.
    void dropFrom(std::int64_t line);

    std::int64_t rowCount() const { return lines_.size(); }
    std::int64_t currentRow() const { return current_; }
    // Makes row current (and the selection that row alone, or from the anchor with extend)
    // and scrolls it into view.
    void setCurrentRow(std::int64_t row, bool extend = false);
    std::int64_t firstVisibleRow() const;
    // Whether the last row is in view (an empty list too), and bringing it there.
    bool atEnd() const;
    void scrollToEnd();

    bool hasSelectedText() const override;
    bool hasText() const override { return rowCount() > 0; }
    bool canUndo() const override { return false; }
    bool searchable() const override { return false; }
    void copy() override;
    void selectAll() override;
    void cut() override {}
    void paste() override {}
    void undo() override {}
    void deleteSelection() override {}
    // The text copy() puts on the clipboard: the selected lines whole, each ended by a break.
    QString selectedText() const;

signals:
    void chosen(std::int64_t line);
    void escape();

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    int rowHeight() const;
    int visibleRows() const;
    void updateBars();
    void choose();

    const zarv::LogLines &text_;
    zarv::LineList lines_;
    SpansOf spansOf_;
    std::int64_t current_ = -1;
    std::int64_t anchor_ = -1;
    int widest_ = 0;  // pixel width of the widest row painted, for the horizontal bar
    mutable std::vector<zarv::MatchSpan> spans_;
};
