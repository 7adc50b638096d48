#pragma once
// The filter field above a result grid. The Edit menu's commands serve the focused text
// target; the field is one, so Edit > Copy, Select All, ... chosen from the menu act on it.
#include "ui/common/TextCommandTarget.h"

#include <QLineEdit>

class FilterField : public QLineEdit, public TextCommandTarget {
    Q_OBJECT
public:
    explicit FilterField(QWidget *parent = nullptr);

    bool hasSelectedText() const override { return QLineEdit::hasSelectedText(); }
    bool hasText() const override { return !text().isEmpty(); }
    bool canUndo() const override { return isUndoAvailable(); }
    // A line edit of its own: Find searches logs, not the filter.
    bool searchable() const override { return false; }

    void copy() override { QLineEdit::copy(); }
    void selectAll() override { QLineEdit::selectAll(); }
    void cut() override { QLineEdit::cut(); }
    void paste() override { QLineEdit::paste(); }
    void undo() override { QLineEdit::undo(); }
    void deleteSelection() override { del(); }
};
