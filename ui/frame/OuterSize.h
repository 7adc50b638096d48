#pragma once
// A window manager that decorates a window may tell the size of its decorations only after the
// window is mapped. The frame's first size is meant with the decorations; its inner size is
// corrected once they are known.

#include <QMargins>
#include <QSize>

#include <optional>

// The inner size that gives a window with these decorations the outer size wanted, or nothing
// when its inner size already does, or when the decorations are not known (none yet) or leave
// no room inside the outer size.
inline std::optional<QSize> innerSizeForOuter(QSize outer, QMargins decorations, QSize inner)
{
    if (decorations.isNull())
        return std::nullopt;
    const QSize wanted = outer.shrunkBy(decorations);
    if (wanted.width() <= 0 || wanted.height() <= 0 || wanted == inner)
        return std::nullopt;
    return wanted;
}
