#pragma once
// A painted text view's pixels by row: what a line's background or its margin looks like.
#include "ui/viewer/LogTextView.h"

#include <QImage>

// The colour at x of visible row `row` (0 is the first line shown), halfway down the row;
// a negative x counts from the viewport's right edge, past any text.
inline QColor rowPixel(LogTextView *view, int row, int x)
{
    const QImage image = view->viewport()->grab().toImage();
    const int h = view->lineHeight();
    const int px = x >= 0 ? x : image.width() + x;
    return image.pixelColor(px, 1 + row * h + h / 2);
}
