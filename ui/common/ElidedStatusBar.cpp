/*
 * Paints the status message cut to the room beside the widgets still shown, and puts the whole
 * message in the tooltip when it is cut. messageRect() serves both the cutting and the painting,
 * so the two agree; updateTip() runs on each message change and each resize.
 */
#include "ui/common/ElidedStatusBar.h"

#include <QPainter>
#include <QStyleOption>

ElidedStatusBar::ElidedStatusBar(QWidget *parent) : QStatusBar(parent)
{
    connect(this, &QStatusBar::messageChanged, this, [this] { updateTip(); });
}

QRect ElidedStatusBar::messageRect() const
{
    // As QStatusBar places its message: from a small inset to the first widget still shown
    // beside it (a message hides all but the permanent ones).
    int right = width() - 12;
    for (const QWidget *w : findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (w->isVisible())
            right = std::min(right, w->x() - 4);
    // A bar 400 wide with a visible widget at x = 300 gives right = 296, hence a width of 290.
    return QRect(6, 0, std::max(0, right - 6), height());
}

QString ElidedStatusBar::shownMessage() const
{
    return fontMetrics().elidedText(currentMessage(), Qt::ElideRight, messageRect().width());
}

void ElidedStatusBar::paintEvent(QPaintEvent *event)
{
    if (currentMessage().isEmpty()) {
        QStatusBar::paintEvent(event);
        return;
    }
    QPainter p(this);
    QStyleOption opt;
    opt.initFrom(this);
    style()->drawPrimitive(QStyle::PE_PanelStatusBar, &opt, &p, this);
    // The base class does not paint in this branch, so the frames around the visible widgets are
    // drawn here.
    for (QWidget *w : findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (!w->isVisible())
            continue;
        opt.rect = w->geometry().adjusted(-1, -1, 1, 1);
        style()->drawPrimitive(QStyle::PE_FrameStatusBarItem, &opt, &p, w);
    }
    p.setPen(palette().windowText().color());
    p.drawText(messageRect(), Qt::AlignLeading | Qt::AlignVCenter | Qt::TextSingleLine, shownMessage());
}

void ElidedStatusBar::resizeEvent(QResizeEvent *event)
{
    QStatusBar::resizeEvent(event);
    updateTip();
}

void ElidedStatusBar::updateTip()
{
    const QString message = currentMessage();
    // An empty tip clears the one left by an earlier, longer message.
    setToolTip(shownMessage() != message ? message : QString());
}
