#pragma once
// textView_: the read-only text view of a log viewer, over the log document lines.
// Paints only the visible lines straight from the bytes (Windows-1252 table), no wrap.
// Caret and selection are byte offsets into the text (every break CR LF), so a byte offset is a
// character offset everywhere (caret read-out, selection, find).
#include "ui/common/TextCommandTarget.h"
#include "text/LogLines.h"
#include "ui/viewer/LineLook.h"
#include <QAbstractScrollArea>
#include <QFont>
#include <cstdint>
#include <optional>

class QMimeData;

class LogTextView : public QAbstractScrollArea, public TextCommandTarget {
    Q_OBJECT
public:
    explicit LogTextView(QWidget *parent = nullptr);
    ~LogTextView() override;

    zarv::LogLines &lines();
    const zarv::LogLines &lines() const;
    // Takes a text loaded elsewhere (LogLines::Take); caret and selection go to 0; emits
    // changed() when the text changed (an empty text into the empty view is no change).
    void takeLines(zarv::LogLines &loaded);
    // After lines().extend() added text past oldSize: ranges and widths follow it; the caret,
    // the selection and the view stay, but a caret at the end with nothing selected moves to
    // the new end and the view with it.
    void textGrew(std::uint64_t oldSize);
    // The file the text is read from no longer holds it (a save in place failed part way):
    // says fileChangedOnDisk, and the text is not to be saved, until the view gets a new text.
    void markChangedOnDisk();
    // Marked so, or a read found the file shorter than when it was opened.
    bool changedOnDisk() const;
    // Scroll bar ranges are int: beyond this many steps a bar shows a scaled position.
    static constexpr int DefaultScrollBarLimit = 1 << 30;
    void setScrollBarLimit(int limit);  // tests

    // The selection runs from anchor to caret; selStart/selLength are its ordered form.
    std::uint64_t caretPos() const;
    std::uint64_t selStart() const;
    std::uint64_t selLength() const;
    std::uint64_t selEnd() const { return selStart() + selLength(); }
    // Selects [start, start+length) with the caret at its end and scrolls it into view.
    void setSelection(std::uint64_t start, std::uint64_t length);
    // Selects line (0-based; past the end: the last of the text) without its break, the caret at its start,
    // and scrolls it to stand about a third from the top where the text allows: a row of a
    // report shown in the log with what came before and after it.
    void selectLine(std::int64_t line);
    // Selects a find match as setSelection does; a match outside the view or on its edge
    // rows stands a third from the top, with the lines around it in view, while one well
    // inside the view leaves it where it is.
    void selectMatch(std::uint64_t start, std::uint64_t length);
    // The selection as the clipboard gets it: decoded through the code page, NUL as a blank.
    // (copy() hands the clipboard these characters as UTF-8 bytes.)
    QString selectedText() const;
    // The selection as an offer for the primary selection (middle-click paste): the bytes that
    // copy() gives, made only when asked for, and only while the view holds the text the offer
    // was made from (after that it offers nothing). The caller owns it.
    QMimeData *selectionOffer() const;
    // How long a copy runs before it shows its progress (tests set 0).
    static void setCopyQuietTime(int ms);
    // A big selection is copied on a worker: copy() returns at once, and the clipboard gets
    // the text when it is whole. True until then (or until the copy is cancelled).
    bool copying() const;

    // Where the view stands: the first line shown, the horizontal offset in pixels, and
    // the pixel width that the horizontal scroll range covers (the widest line known).
    std::int64_t firstVisibleLine() const;
    // Scrolls so that line stands first, as far as the text allows (a session given back).
    void setFirstVisibleLine(std::int64_t line);
    std::int64_t horizontalOffset() const;
    std::int64_t contentWidth() const;
    // Lines that fit the viewport whole.
    int visibleLineCount() const;
    // Pixel width of line i (tabs expanded), and the text offset nearest to a viewport point.
    std::int64_t lineWidth(std::int64_t line) const;
    std::uint64_t offsetAt(QPoint viewportPoint) const;
    // The caret's place in viewport coordinates (its line's box, one pixel wide).
    QRect caretRect() const;
    // The part of the selection that the viewport shows, in viewport coordinates (the caret's
    // box when nothing is selected): what the find dialog keeps clear of.
    QRect selectionRect() const;
    // As the platform's text control does, the selection is shown only while the view holds
    // the focus; a find match selected from the dialog appears when the focus comes back.
    bool selectionShown() const;
    // A find match found while the view has no focus, painted in a colour of its own so that
    // the user sees it beside the find dialog; it goes when the view gets the focus, with a new
    // text, or when the next search replaces or clears it.
    struct FindMarker {
        std::uint64_t start = 0;
        std::uint64_t length = 0;
    };
    static QColor findMarkerColour();
    void setFindMarker(std::uint64_t start, std::uint64_t length);
    void clearFindMarker();
    std::optional<FindMarker> findMarker() const;

    // Colours, matches and marks of the lines as they are painted (empty: none). Call
    // viewport()->update() when what it says changes.
    void setDecorator(LineDecorator decorator);
    // Time one frame may spend in the decorator before the rest of it paints unmarked
    // (PaintMatchBudgetNs; tests set another).
    void setMatchBudget(qint64 nsecs);
    // The look every text view shares: a font (viewerFont() until one is chosen) at a zoom
    // step (0: the font's own size). Both are kept in the settings as the user changes them.
    static constexpr int MinZoom = -5;
    static constexpr int MaxZoom = 10;
    static int zoom();
    static void setZoom(int step);  // clamped to [MinZoom, MaxZoom]
    static QFont chosenFont();
    static void setChosenFont(const QFont &font);
    // Reads the font and the zoom back from the settings; a value that makes no sense is
    // dropped with a note, and the default stands.
    static void restoreLook();
    // The font the view paints with (the chosen one at the zoom step), and its line height.
    QFont textFont() const;
    int lineHeight() const;

    // TextCommandTarget
    bool hasSelectedText() const override;
    bool hasText() const override;
    bool canUndo() const override;
    void copy() override;
    void selectAll() override;
    void cut() override;
    void paste() override;
    void undo() override;
    void deleteSelection() override;

signals:
    void changed();                      // onTextChanged
    void keyDown(QKeyEvent *event);      // before the key takes effect
    void keyUp(QKeyEvent *event);        // after it
    void mouseUp(QMouseEvent *event);    // a button released in the text
    // A read found the file shorter than when it was opened, or the text was marked so
    // (once per text).
    void fileChangedOnDisk();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void timerEvent(QTimerEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    class SelectionOffer;
    class CopyJob;
    // A selection the user made goes to the primary selection, where the platform has one.
    void offerSelection();
    void paintFrame(const QRect &area);
    struct Impl;
    Impl *d;
};
