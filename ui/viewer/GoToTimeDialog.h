#pragma once
// Go to Time: a time ("14:30", "14:30:15", "2024-05-19 14:30") and the day it is on, which
// the dialog chooses as the last day of the log that reaches the time and the user may change.
#include "text/TimeStamps.h"

#include <QDialog>

#include <optional>

namespace zarv {
class LogLines;
}
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class GoToTimeDialog : public QDialog {
    Q_OBJECT
public:
    GoToTimeDialog(const zarv::TimeIndex &index, const zarv::LogLines &lines, QWidget *parent);

    QLineEdit *timeField() const { return time_; }
    QComboBox *dayBox() const { return days_; }
    // What the dialog would go to now: the time, and the first line at or after it.
    std::optional<zarv::LogTime> chosenTime() const;
    std::int64_t chosenLine() const;
    QString preview() const;

private:
    void entryChanged();
    void showPreview();
    QString dayText(std::int32_t day) const;

    const zarv::TimeIndex &index_;
    const zarv::LogLines &lines_;
    bool dated_;  // the log names its dates; else its days are counted
    QLineEdit *time_;
    QComboBox *days_;
    QLabel *preview_;
    QPushButton *ok_;
};
