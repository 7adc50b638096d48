/*
 * Sets the field's prompt and clear button; editing stays with QLineEdit.
 */
#include "ui/reports/FilterField.h"

FilterField::FilterField(QWidget *parent) : QLineEdit(parent)
{
    setPlaceholderText(QStringLiteral("Filter rows"));
    setClearButtonEnabled(true);
}
