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
    setObjectName(QStringLiteral("FindDialog1"));
    setWindowTitle(QStringLiteral("Find"));
    setModal(false);
    // A fixed-size tool dialog: title and close box only.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setAttribute(Qt::WA_DeleteOnClose);
    setSizeGripEnabled(false);

    TextEdit = new QLineEdit;
    TextEdit->setObjectName(QStringLiteral("TextEdit"));
    TextEdit->setMaxLength(MaxTextLength);
    auto *label = new QLabel(QStringLiteral("Fi&nd what:"));
    label->setBuddy(TextEdit);

    WholeWordBox = new QCheckBox(QStringLiteral("Match &whole word only"));
    WholeWordBox->setObjectName(QStringLiteral("WholeWordBox"));
    MatchCaseBox = new QCheckBox(QStringLiteral("Match &case"));
    MatchCaseBox->setObjectName(QStringLiteral("MatchCaseBox"));

    auto *direction = new QGroupBox(QStringLiteral("Direction"));
    UpButton = new QRadioButton(QStringLiteral("&Up"));
    UpButton->setObjectName(QStringLiteral("UpButton"));
    DownButton = new QRadioButton(QStringLiteral("&Down"));
    DownButton->setObjectName(QStringLiteral("DownButton"));
    DownButton->setChecked(true);
    auto *directionLayout = new QHBoxLayout(direction);
    directionLayout->addWidget(UpButton);
    directionLayout->addWidget(DownButton);

    FindNextButton = new QPushButton(QStringLiteral("&Find Next"));
    FindNextButton->setObjectName(QStringLiteral("FindNextButton"));
    FindNextButton->setDefault(true);
    FindNextButton->setEnabled(false);
    CancelButton = new QPushButton(QStringLiteral("Cancel"));
    CancelButton->setObjectName(QStringLiteral("CancelButton"));

    auto *grid = new QGridLayout(this);
    grid->addWidget(label, 0, 0);
    grid->addWidget(TextEdit, 0, 1, 1, 2);
    auto *options = new QVBoxLayout;
    options->addStretch();
    options->addWidget(WholeWordBox);
    options->addWidget(MatchCaseBox);
    grid->addLayout(options, 1, 0, 1, 2);
    grid->addWidget(direction, 1, 2);
    auto *buttons = new QVBoxLayout;
    buttons->addWidget(FindNextButton);
    buttons->addWidget(CancelButton);
    buttons->addStretch();
    grid->addLayout(buttons, 0, 3, 2, 1);
    grid->setColumnMinimumWidth(1, 120);

    // As in the system's find dialog, there is nothing to find while the text is empty.
    connect(TextEdit, &QLineEdit::textChanged, this,
            [this](const QString &text) { FindNextButton->setEnabled(!text.isEmpty()); });
    connect(FindNextButton, &QPushButton::clicked, this, [this] {
        if (!TextEdit->text().isEmpty())
            emit findNext();
    });
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    setFixedSize(sizeHint());
}

QString FindDialog::findText() const { return TextEdit->text(); }

void FindDialog::setFindText(const QString &text)
{
    TextEdit->setText(text.left(MaxTextLength));
    TextEdit->selectAll();
}

bool FindDialog::down() const { return DownButton->isChecked(); }

void FindDialog::setDown(bool down) { (down ? DownButton : UpButton)->setChecked(true); }

bool FindDialog::wholeWord() const { return WholeWordBox->isChecked(); }

void FindDialog::setWholeWord(bool on) { WholeWordBox->setChecked(on); }

bool FindDialog::matchCase() const { return MatchCaseBox->isChecked(); }

void FindDialog::setMatchCase(bool on) { MatchCaseBox->setChecked(on); }
