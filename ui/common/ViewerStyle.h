#pragma once
// The viewer colours and font, shared by the log viewer's text and the result grid.

#include <QColor>
#include <QFont>

inline const QColor ViewerBackground(0, 2, 86);
inline const QColor ViewerText(0, 255, 8);

// "MS Sans Serif" 11 px where it exists; a close sans face elsewhere.
inline QFont viewerFont()
{
    QFont font;
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("DejaVu Sans"),
                      QStringLiteral("Liberation Sans"), QStringLiteral("Arial")});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(11);
    font.setWeight(QFont::Normal);
    return font;
}
