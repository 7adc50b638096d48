#pragma once
// The highlight rules every log viewer paints its lines with: an ordered list of patterns, each
// with a text and a background colour; the first rule that matches a line colours all of it.
// Kept in the settings ("highlight/rules").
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

    // Reads the rules back from the settings; the first run gets defaultRules().
    void restore();
    // The cheat warning lines on a red background.
    static QList<HighlightRule> defaultRules();
    // What is wrong with a rule's pattern for the user (empty when it is fine).
    static QString problem(const HighlightRule &rule);

    // The colours of the first rule that matches line (its first bytes) into look.
    void apply(std::string_view line, LineLook &look);

signals:
    void changed();

private:
    HighlightRules();
    void compile();

    QList<HighlightRule> rules_;
    // One per rule, made once per change (null: the rule does not compile). GUI thread only.
    std::vector<std::unique_ptr<zarv::LineMatcher>> matchers_;
};
