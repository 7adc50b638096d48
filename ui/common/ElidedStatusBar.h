#pragma once
// A status bar whose message, when it is too long for the bar, ends in "…" and shows whole in
// the tooltip; currentMessage() keeps it whole.
#include <QStatusBar>

class ElidedStatusBar : public QStatusBar {
    Q_OBJECT
public:
    explicit ElidedStatusBar(QWidget *parent = nullptr);
    // The message as painted at the present width.
    QString shownMessage() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QRect messageRect() const;
    void updateTip();
};
