/*
 * Builds a small find dialog by hand and exposes the state of its controls as plain values. Typing
 * switches the Find Next button on and off; a click, or Enter through the default button, emits
 * findNext, whose receiver can read the text, direction and options through the getters. No value
 * is stored beside the controls, so the setters work by changing the controls themselves.
 */
#include "ui/frame/FindDialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

FindDialog::FindDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("findDialog"));
    setWindowTitle(QStringLiteral("Find"));
    setModal(false);
    // A fixed-size tool dialog: title and close box only.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    // Closing or cancelling deletes the dialog, so code that keeps a pointer to it needs a guarded
    // one, as FindCommands has in dialog_.
    setAttribute(Qt::WA_DeleteOnClose);
    setSizeGripEnabled(false);

    textEdit_ = new QLineEdit;
    textEdit_->setObjectName(QStringLiteral("textEdit"));
    textEdit_->setMaxLength(MaxTextLength);
    auto *label = new QLabel(QStringLiteral("Fi&nd what:"));
    label->setBuddy(textEdit_);

    wholeWordBox_ = new QCheckBox(QStringLiteral("Match &whole word only"));
    wholeWordBox_->setObjectName(QStringLiteral("wholeWordBox"));
    matchCaseBox_ = new QCheckBox(QStringLiteral("Match &case"));
    matchCaseBox_->setObjectName(QStringLiteral("matchCaseBox"));

    auto *direction = new QGroupBox(QStringLiteral("Direction"));
    upButton_ = new QRadioButton(QStringLiteral("&Up"));
    upButton_->setObjectName(QStringLiteral("upButton"));
    downButton_ = new QRadioButton(QStringLiteral("&Down"));
    downButton_->setObjectName(QStringLiteral("downButton"));
    downButton_->setChecked(true);
    auto *directionLayout = new QHBoxLayout(direction);
    directionLayout->addWidget(upButton_);
    directionLayout->addWidget(downButton_);

    findNextButton_ = new QPushButton(QStringLiteral("&Find Next"));
    findNextButton_->setObjectName(QStringLiteral("findNextButton"));
    findNextButton_->setDefault(true);
    // The field starts empty and textChanged has not fired yet, so the button must start disabled
    // here.
    findNextButton_->setEnabled(false);
    cancelButton_ = new QPushButton(QStringLiteral("Cancel"));
    cancelButton_->setObjectName(QStringLiteral("cancelButton"));

    // The controls were made without parents; the layouts hand them to the dialog or the group
    // box, which then delete them.
    auto *grid = new QGridLayout(this);
    grid->addWidget(label, 0, 0);
    grid->addWidget(textEdit_, 0, 1, 1, 2);
    auto *options = new QVBoxLayout;
    options->addStretch();
    options->addWidget(wholeWordBox_);
    options->addWidget(matchCaseBox_);
    grid->addLayout(options, 1, 0, 1, 2);
    grid->addWidget(direction, 1, 2);
    auto *buttons = new QVBoxLayout;
    buttons->addWidget(findNextButton_);
    buttons->addWidget(cancelButton_);
    buttons->addStretch();
    grid->addLayout(buttons, 0, 3, 2, 1);
    grid->setColumnMinimumWidth(1, 120);

    // As in the system's find dialog, there is nothing to find while the text is empty.
    connect(textEdit_, &QLineEdit::textChanged, this,
            [this](const QString &text) { findNextButton_->setEnabled(!text.isEmpty()); });
    connect(findNextButton_, &QPushButton::clicked, this, [this] {
        if (!textEdit_->text().isEmpty())
            emit findNext();
    });
    connect(cancelButton_, &QPushButton::clicked, this, &QDialog::reject);
    // Comes last, because the size hint only counts what the layout holds by now.
    setFixedSize(sizeHint());
}

QString FindDialog::findText() const { return textEdit_->text(); }

// A text of 300 characters is cut to its first 255. A changed text fires textChanged, which sets
// the Find Next button to match; selecting it all lets the user's typing replace it.
void FindDialog::setFindText(const QString &text)
{
    textEdit_->setText(text.left(MaxTextLength));
    textEdit_->selectAll();
}

bool FindDialog::down() const { return downButton_->isChecked(); }

// The two radio buttons share a group box and so exclude each other: checking one unchecks the
// other, which is why down() needs to ask only one of them.
void FindDialog::setDown(bool down) { (down ? downButton_ : upButton_)->setChecked(true); }

bool FindDialog::wholeWord() const { return wholeWordBox_->isChecked(); }

void FindDialog::setWholeWord(bool on) { wholeWordBox_->setChecked(on); }

bool FindDialog::matchCase() const { return matchCaseBox_->isChecked(); }

void FindDialog::setMatchCase(bool on) { matchCaseBox_->setChecked(on); }
