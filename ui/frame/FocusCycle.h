#pragma once
// F6 and Shift+F6: the focus moves through the parts of the frame in a fixed cycle, passing
// over a part that is hidden or has nothing to show, so that each is reachable without a mouse.

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

class FocusCycle {
public:
    struct Part {
        QPointer<QWidget> area;              // the focus is in this part while it is in here
        std::function<bool()> available;     // shown and not empty
        std::function<void()> focus;         // gives the part the focus
    };

    explicit FocusCycle(QList<Part> parts) : parts_(std::move(parts)) {}

    // The part holding the focus widget, or -1.
    int current() const;
    // Moves the focus to the next (or previous) available part after the one holding it, or to
    // the first (last) one when the focus is in none. Returns false when no part is available.
    bool move(bool backwards) const;

    // A widget counts as shown when it and its parents are visible and it has a size.
    static bool shown(const QWidget *widget);

private:
    QList<Part> parts_;
};

// A frame drawn over the edge of the part that F6 gave the focus to, so that the eye finds it:
// the list, tree and tab strip show their focus faintly or not at all. It follows the part's
// moves and goes when the focus leaves the part.
class FocusFrame : public QWidget {
    Q_OBJECT
public:
    // Drawn in window, over its children.
    explicit FocusFrame(QWidget *window);

    // Frames part while the focus stays in it.
    void mark(QWidget *part);
    QWidget *marked() const { return part_; }

    static constexpr int Width = 2;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void place();
    void unmark();

    QPointer<QWidget> part_;
};
