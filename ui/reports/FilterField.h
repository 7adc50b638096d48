#pragma once
// The filter field above a result grid: a line edit that says what it is for and clears
// with one click. Its editing keys are its own, as every line edit's are.
#include <QLineEdit>

class FilterField : public QLineEdit {
    Q_OBJECT
public:
    explicit FilterField(QWidget *parent = nullptr);
};
