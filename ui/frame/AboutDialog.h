#pragma once
// TInfo: the About box. Made once at start-up, hidden, shown modally as often as asked.

#include <QDialog>

class QLabel;
class QPushButton;

class TInfo : public QDialog {
    Q_OBJECT
public:
    explicit TInfo(QWidget *parent = nullptr);

    QLabel *Image1;
    QLabel *ProductName;
    QLabel *Version;
    QLabel *Notice;
    QPushButton *OKButton;

    // Shows the box modally; the result is OK (Accepted) or Cancel (Rejected).
    int exec() override;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool placed_ = false;
};
