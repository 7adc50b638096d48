#pragma once
// The 16 x 16 pictures shared by the menu and the tool bar, drawn by the program itself.

#include <QIcon>
#include <QPixmap>

// Fixed values: the tool bar and the menus name pictures by them.
enum class Picture {
    None = -1,
    Open = 1,
    Save = 2,
    SaveAs = 3,
    SaveAll = 4,
    Copy = 6,
    Find = 8,
    Extract = 10,
    Close = 13,
    CloseAll = 14,
    SelectAll = 15,
    FindNext = 16,
    Cascade = 18,
    TileVertically = 19,
    TileHorizontally = 20,
    Exit = 23,
    Players = 37,
    Cheaters = 47,
    Follow = 48,
    MatchingLines = 60,
};

namespace Pictures {

constexpr int Size = 16;

QPixmap pixmap(Picture picture);  // null for None
QIcon icon(Picture picture);

// The program's own 64 x 64 icon (a resource, drawn once by resources/make_pictures).
QIcon programIcon();

} // namespace Pictures
