#pragma once
// AboutDialog: the About box. Made once at start-up,
// hidden, shown modally as often as asked.

#include <QDialog>

class QLabel;
class QPushButton;

class AboutDialog : public QDialog {
    Q_OBJECT
public:
    explicit AboutDialog(QWidget *parent = nullptr);

    QLabel *logo() const { return logo_; }
    QLabel *productName() const { return productName_; }
    QLabel *version() const { return version_; }
    QLabel *notice() const { return notice_; }
    QPushButton *okButton() const { return okButton_; }

    // Shows the box modally; the result is OK (Accepted) or Cancel (Rejected).
    int exec() override;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QLabel *logo_;
    QLabel *productName_;
    QLabel *version_;
    QLabel *notice_;
    QPushButton *okButton_;
    bool placed_ = false;
};
