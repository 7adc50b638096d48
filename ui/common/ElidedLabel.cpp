/*
 * Paints the label's text cut to the present width while the stored text stays whole; the cut is
 * worked out anew at each paint, so nothing has to be kept up to date.
 */
#include "ui/common/ElidedLabel.h"

#include <QPainter>
#include <QStyle>

ElidedLabel::ElidedLabel(Qt::TextElideMode mode, QWidget *parent) : QLabel(parent), mode_(mode) {}

void ElidedLabel::setElideMode(Qt::TextElideMode mode)
{
    mode_ = mode;
    update();
}

QString ElidedLabel::shownText() const
{
    const int room = contentsRect().width() - 2 * margin();
    // A label narrower than its margins gives a negative room, which is taken as 0.
    return fontMetrics().elidedText(text(), mode_, std::max(0, room));
}

void ElidedLabel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    drawFrame(&p);
    const QRect room = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    style()->drawItemText(&p, room, int(QStyle::visualAlignment(layoutDirection(), alignment())),
                          palette(), isEnabled(), shownText(), foregroundRole());
}
