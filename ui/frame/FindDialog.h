#pragma once
// The modeless find dialog: search text (at most 255 characters), direction, whole word,
// match case, Find Next and Cancel. It only collects the values; the frame searches.

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

class FindDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int MaxTextLength = 255;

    explicit FindDialog(QWidget *parent = nullptr);

    QString findText() const;
    void setFindText(const QString &text);
    bool down() const;
    void setDown(bool down);
    bool wholeWord() const;
    void setWholeWord(bool on);
    bool matchCase() const;
    void setMatchCase(bool on);

    QLineEdit *textEdit() const { return textEdit_; }
    QCheckBox *wholeWordBox() const { return wholeWordBox_; }
    QCheckBox *matchCaseBox() const { return matchCaseBox_; }
    QRadioButton *upButton() const { return upButton_; }
    QRadioButton *downButton() const { return downButton_; }
    QPushButton *findNextButton() const { return findNextButton_; }
    QPushButton *cancelButton() const { return cancelButton_; }

signals:
    // The Find Next button (or Enter): the frame takes the values and searches.
    void findNext();

private:
    QLineEdit *textEdit_;
    QCheckBox *wholeWordBox_;
    QCheckBox *matchCaseBox_;
    QRadioButton *upButton_;
    QRadioButton *downButton_;
    QPushButton *findNextButton_;
    QPushButton *cancelButton_;
};
