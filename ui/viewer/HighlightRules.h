#pragma once
// The highlight rules every log viewer paints its lines with: an ordered list of patterns, each
// with a text and a background colour; the first rule that matches a line colours all of it.
// Kept in the settings ("highlight/rules"). A rule whose expression runs away on a painted line
// is switched off for the session (it stays in the settings, for the user to mend).
#include "text/LineMatcher.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QString>

#include <memory>
#include <string_view>
#include <vector>

struct LineLook;

struct HighlightRule {
    QString pattern;
    bool regex = false;
    bool matchCase = false;
    QColor text;        // invalid: the view's own
    QColor background;  // invalid: the view's own

    bool operator==(const HighlightRule &) const = default;
};

class HighlightRules : public QObject {
    Q_OBJECT
public:
    // The one list of the program.
    static HighlightRules &shared();

    const QList<HighlightRule> &rules() const { return rules_; }
    // Takes the rules (one that does not compile never matches), keeps them in the settings
    // and says changed().
    void setRules(const QList<HighlightRule> &rules);
    // The most rules read back from the settings; the rest of a longer list is ignored.
    static constexpr int Limit = 1000;

    // Reads the rules back from the settings; the first run has none, so a log shows its own
    // colours until the user adds a rule.
    void restore();
    // A ready-made rule the dialog offers: the cheat warning lines on a red background.
    static HighlightRule cheatWarningRule();
    // What is wrong with a rule's pattern for the user (empty when it is fine).
    static QString problem(const HighlightRule &rule);

    // The colours of the first rule that matches line (its first bytes) into look; nothing
    // when look says the frame has no matching time left.
    void apply(std::string_view line, LineLook &look);

    // Whether the rule at index (or a listed rule with rule's pattern and options) was switched
    // off because its expression needed too many steps on a line.
    bool switchedOff(qsizetype index) const;
    bool switchedOff(const HighlightRule &rule) const;
    // For the viewers' status bars: which rules are switched off, short and whole (empty: none).
    QString note() const;
    QString noteDetails() const;

signals:
    void changed();
    // A rule was just switched off: note() says so.
    void ruleSwitchedOff();

private:
    HighlightRules();
    void compile();
    void switchOff(std::size_t index, const char *why);

    QList<HighlightRule> rules_;
    // One per rule, made once per change (null: the rule does not compile). GUI thread only.
    std::vector<std::unique_ptr<zarv::LineMatcher>> matchers_;
    std::vector<bool> off_;  // per rule: switched off for the session
};
