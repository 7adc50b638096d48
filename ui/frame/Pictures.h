#pragma once
// The 16 x 16 pictures shared by the menu and the tool bar, drawn by the
// program itself, addressed by index. Indexes without a picture of their own give a null icon.

#include <QIcon>
#include <QPixmap>

namespace Pictures {

constexpr int Count = 51;
constexpr int Size = 16;

QPixmap pixmap(int index);  // null for an index without a picture
QIcon icon(int index);

// The program's own 64 x 64 icon (a resource, drawn once by resources/make_pictures).
QIcon programIcon();

} // namespace Pictures
