#include "ui/frame/FocusCycle.h"

#include <QApplication>

bool FocusCycle::shown(const QWidget *widget)
{
    // A splitter collapses its pane to nothing without always hiding it.
    return widget && widget->isVisible() && widget->width() > 0 && widget->height() > 0;
}

int FocusCycle::current() const
{
    QWidget *focus = QApplication::focusWidget();
    if (!focus)
        return -1;
    for (int i = 0; i < parts_.size(); ++i) {
        const QWidget *area = parts_[i].area;
        if (area && (area == focus || area->isAncestorOf(focus)))
            return i;
    }
    return -1;
}

bool FocusCycle::move(bool backwards) const
{
    const int count = int(parts_.size());
    const int from = current();
    const int step = backwards ? count - 1 : 1;
    int at = from < 0 ? (backwards ? 0 : count - 1) : from;
    for (int tried = 0; tried < count; ++tried) {
        at = (at + step) % count;
        if (at == from)
            break;
        const Part &part = parts_[at];
        if (part.area && part.available()) {
            part.focus();
            return true;
        }
    }
    return false;
}
