#pragma once
// Memo1: the read-only text view of a log viewer, over the log document lines.
// Paints only the visible lines straight from the bytes (Windows-1252 table), no wrap.
// Caret and selection are byte offsets into LogLines::Text(), so a byte offset is a
// character offset everywhere (caret read-out, selection, find).
#include "documents/TextCommandTarget.h"
#include "text/LogLines.h"
#include <QAbstractScrollArea>
#include <cstdint>

class LogTextView : public QAbstractScrollArea, public TextCommandTarget {
    Q_OBJECT
public:
    // The most text the view holds; LoadFromImage beyond it gives CapacityError.
    static constexpr std::uint64_t DefaultCapacity = zarv::LogLines::Unlimited;

    explicit LogTextView(QWidget *parent = nullptr);
    ~LogTextView() override;

    zarv::LogLines &lines();
    const zarv::LogLines &lines() const;
    // Loads the text (LogLines::LoadFromImage with capacity()); caret and selection go to 0;
    // emits changed() when the text changed (an empty text into the empty view is no change).
    void loadFromImage(zarv::FileImage &image);
    std::uint64_t capacity() const;
    void setCapacity(std::uint64_t capacity);  // tests

    // The selection runs from anchor to caret; selStart/selLength are its ordered form.
    std::uint64_t caretPos() const;
    std::uint64_t selStart() const;
    std::uint64_t selLength() const;
    std::uint64_t selEnd() const { return selStart() + selLength(); }
    // Selects [start, start+length) with the caret at its end and scrolls it into view.
    void setSelection(std::uint64_t start, std::uint64_t length);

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
    void changed();                      // Memo1Change
    void keyDown(QKeyEvent *event);      // before the key takes effect
    void keyUp(QKeyEvent *event);        // after it
    void mouseUp(QMouseEvent *event);    // a button released in the text

private:
    struct Impl;
    Impl *d;
};
