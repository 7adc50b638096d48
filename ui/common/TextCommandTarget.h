#pragma once
// What the main frame's text commands (copy, select all, cut, paste, undo, delete, find)
// need of a text view. The focused widget that implements it is the focused text view.

#include <QString>

class TextCommandTarget {
public:
    virtual ~TextCommandTarget() = default;

    virtual bool hasSelectedText() const = 0;  // selection not empty
    virtual bool hasText() const = 0;          // holds at least one character
    virtual bool canUndo() const = 0;          // a log text has nothing to undo
    virtual bool searchable() const { return true; }  // Find and Find next serve it

    virtual void copy() = 0;                   // selection to the clipboard as plain text
    virtual void selectAll() = 0;
    virtual void cut() = 0;                    // read-only: never removes text
    virtual void paste() = 0;                  // read-only: changes nothing
    virtual void undo() = 0;
    virtual void deleteSelection() = 0;        // read-only: changes nothing
};
