#pragma once
// Extras > Highlight Rules...: the ordered list of highlight rules, each a pattern with its text
// and background colour; add (an empty rule or a ready-made one), remove, move, edit. A rule whose pattern does not compile says why
// under the field, and the list cannot be taken until it does. A rule switched off for running away
// says so in the list and under the field, until its pattern is changed.
#include "ui/viewer/HighlightRules.h"

#include <QDialog>

#include <functional>
#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

class HighlightRulesDialog : public QDialog {
    Q_OBJECT
public:
    explicit HighlightRulesDialog(const QList<HighlightRule> &rules, QWidget *parent = nullptr);

    QList<HighlightRule> rules() const { return rules_; }

    // Picks a colour: the new one or nothing (tests set one; by default the colour dialog).
    using ColourChooser = std::function<std::optional<QColor>(const QColor &current, const QString &title)>;
    void setColourChooser(ColourChooser chooser) { chooser_ = std::move(chooser); }

    QListWidget *list() const { return list_; }
    QLineEdit *patternField() const { return pattern_; }
    QCheckBox *regexBox() const { return regex_; }
    QCheckBox *matchCaseBox() const { return matchCase_; }
    QLabel *problemLabel() const { return problem_; }
    QPushButton *okButton() const { return ok_; }
    QPushButton *cheatWarningButton() const { return cheatWarning_; }
    void addRule();
    // Appends the ready-made cheat warning rule; offered while the list has no rule that matches as it does.
    void addCheatWarningRule();
    void removeRule();
    void moveRule(int by);
    void chooseColour(bool background);

    // Refused while a rule's pattern has a problem: that rule is selected and says it.
    void accept() override;

private:
    void showRule(int row);
    void editRule();
    void writeItem(int row);
    void writeState();
    void append(const HighlightRule &rule);
    static QString switchedOffNote();

    QList<HighlightRule> rules_;
    QListWidget *list_;
    QLineEdit *pattern_;
    QCheckBox *regex_;
    QCheckBox *matchCase_;
    QLabel *problem_;
    QPushButton *textColour_;
    QPushButton *backgroundColour_;
    QPushButton *remove_;
    QPushButton *up_;
    QPushButton *down_;
    QPushButton *cheatWarning_;
    QPushButton *ok_;
    ColourChooser chooser_;
    bool showing_ = false;  // the fields are being filled from a rule, not edited
};
