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

    QLineEdit *TextEdit;
    QCheckBox *WholeWordBox;
    QCheckBox *MatchCaseBox;
    QRadioButton *UpButton;
    QRadioButton *DownButton;
    QPushButton *FindNextButton;
    QPushButton *CancelButton;

signals:
    // The Find Next button (or Enter): the frame takes the values and searches.
    void findNext();
};
