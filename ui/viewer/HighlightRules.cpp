/*
 * Keeps one ordered list of line patterns with colours, stores it in the settings and colours
 * lines by it. The rules, their compiled matchers and their off flags are three lists sharing one
 * index, so a change to the rules must go through compile() before a line is matched. Both
 * setRules() and restore() do that and then emit changed(). Painting calls apply(), which can
 * switch a rule off; the note functions then report it.
 */
#include "ui/viewer/HighlightRules.h"

#include "analysis/CheaterReport.h"
#include "text/LogSearch.h"
#include "ui/common/LogText.h"
#include "ui/viewer/LineLook.h"

#include <QSettings>
#include <QStringList>

#include <algorithm>

#include <optional>

namespace {

const QString RulesKey = QStringLiteral("highlight/rules");

// Light text on a dark red, apart from both the viewer's blue and the match's orange.
const QColor CheatText(255, 244, 214);
const QColor CheatBackground(168, 28, 24);

// Matching works on the log's bytes, so the pattern is converted first; no value means that some
// character has no byte there.
std::optional<std::string> patternBytes(const HighlightRule &rule)
{
    return logBytes(rule.pattern);
}

// Has two ways to fail: null for a pattern that is empty or cannot be converted, and a
// PatternError for one that does not compile. Callers must be ready for both. The step limit
// bounds what one rule may cost while painting.
std::unique_ptr<zarv::LineMatcher> makeMatcher(const HighlightRule &rule)
{
    const std::optional<std::string> bytes = patternBytes(rule);
    if (!bytes || bytes->empty())
        return nullptr;
    return std::make_unique<zarv::LineMatcher>(*bytes,
                                               zarv::MatchOptions{rule.matchCase, false, rule.regex, PaintStepLimit});
}

// The same rule for the purpose of matching: colours aside.
bool sameMatch(const HighlightRule &a, const HighlightRule &b)
{
    return a.pattern == b.pattern && a.regex == b.regex && a.matchCase == b.matchCase;
}

// The inverse of nameOf(): an invalid colour is stored as an empty string and comes back invalid,
// so "the view's own" survives the settings. A valid one is stored like "#a81c18", without its
// alpha.
QColor colourOf(const QVariant &value)
{
    const QString name = value.toString();
    return name.isEmpty() ? QColor() : QColor(name);
}

QString nameOf(const QColor &colour) { return colour.isValid() ? colour.name() : QString(); }

} // namespace

// Built on the first call with an empty list; the stored rules come in only with restore().
HighlightRules &HighlightRules::shared()
{
    static HighlightRules rules;
    return rules;
}

HighlightRules::HighlightRules() { compile(); }

HighlightRule HighlightRules::cheatWarningRule()
{
    HighlightRule cheat;
    // The length is passed along because a string view need not end in a zero byte.
    cheat.pattern = QString::fromLatin1(zarv::WarningMarker.data(), qsizetype(zarv::WarningMarker.size()));
    cheat.matchCase = true;
    cheat.text = CheatText;
    cheat.background = CheatBackground;
    return cheat;
}

QString HighlightRules::problem(const HighlightRule &rule)
{
    const std::optional<std::string> bytes = patternBytes(rule);
    if (!bytes)
        return tr("A character of the pattern cannot occur in a log.");
    if (bytes->empty())
        return tr("Type the text or expression that the lines hold.");
    try {
        // The matcher is dropped at once; only the exception matters. The two cases tested above
        // would give null here and no message.
        makeMatcher(rule);
    } catch (const zarv::PatternError &e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

// Rebuilds matchers_ and off_ to the length of rules_, with every rule switched on. A rule that
// fails still gets a null entry, or the matchers after it would slip onto the wrong rules.
void HighlightRules::compile()
{
    matchers_.clear();
    off_.assign(std::size_t(rules_.size()), false);
    for (const HighlightRule &rule : rules_) {
        std::unique_ptr<zarv::LineMatcher> matcher;
        try {
            matcher = makeMatcher(rule);
        } catch (const zarv::PatternError &e) {
            // From a settings file edited by hand: the rule stays listed, and matches nothing.
            qWarning("The highlight rule \"%s\" does not compile: %s", qPrintable(rule.pattern), e.what());
        }
        matchers_.push_back(std::move(matcher));
    }
}

void HighlightRules::setRules(const QList<HighlightRule> &rules)
{
    // A rule that ran away stays off while its pattern is unchanged: it would only run away again.
    QList<HighlightRule> wasOff;
    // Must run before rules_ is replaced, while the flags still belong to the old list.
    for (qsizetype i = 0; i < rules_.size(); ++i)
        if (off_[std::size_t(i)])
            wasOff.append(rules_[i]);
    rules_ = rules;
    compile();
    // Puts back the flags that compile() cleared, by pattern and options and not by position. A
    // rule that is moved or recoloured stays off; one whose matchCase changed gets a new try.
    for (qsizetype i = 0; i < rules_.size(); ++i)
        off_[std::size_t(i)] = std::any_of(wasOff.begin(), wasOff.end(),
                                           [&](const HighlightRule &r) { return sameMatch(r, rules_[i]); });
    QSettings settings;
    // Going from five rules to two would otherwise leave the old entries 3 to 5 in the settings.
    settings.remove(RulesKey);
    settings.beginWriteArray(RulesKey, int(rules_.size()));
    for (int i = 0; i < rules_.size(); ++i) {
        const HighlightRule &rule = rules_[i];
        settings.setArrayIndex(i);
        settings.setValue(QStringLiteral("pattern"), rule.pattern);
        settings.setValue(QStringLiteral("regex"), rule.regex);
        settings.setValue(QStringLiteral("matchCase"), rule.matchCase);
        settings.setValue(QStringLiteral("text"), nameOf(rule.text));
        settings.setValue(QStringLiteral("background"), nameOf(rule.background));
    }
    settings.endArray();
    // Sent last, so that a slot finds the rules, matchers and flags in step.
    emit changed();
}

void HighlightRules::restore()
{
    QSettings settings;
    if (!settings.contains(RulesKey + QStringLiteral("/size"))) {
        rules_.clear();  // the first run
    } else {
        rules_.clear();
        // A stored count of 1200 is cut to 1000, and the first 1000 entries are read.
        const int n = std::min(settings.beginReadArray(RulesKey), Limit);
        for (int i = 0; i < n; ++i) {
            settings.setArrayIndex(i);
            if (!settings.contains(QStringLiteral("pattern")))
                continue;  // a size larger than the list: no rule
            HighlightRule rule;
            rule.pattern = settings.value(QStringLiteral("pattern")).toString();
            rule.regex = settings.value(QStringLiteral("regex")).toBool();
            rule.matchCase = settings.value(QStringLiteral("matchCase")).toBool();
            rule.text = colourOf(settings.value(QStringLiteral("text")));
            rule.background = colourOf(settings.value(QStringLiteral("background")));
            rules_.append(rule);
        }
        settings.endArray();
    }
    // Clears the off flags too, so rules read back from the settings all start switched on.
    compile();
    emit changed();
}

// Rules are tried in list order and the first hit ends the search, so moving a rule changes which
// colours win. A hit sets both colours, even an invalid one, which replaces whatever look held
// with the view's own.
void HighlightRules::apply(std::string_view line, LineLook &look)
{
    if (!look.mayMatch)
        return;
    for (std::size_t i = 0; i < matchers_.size(); ++i) {
        if (off_[i] || !matchers_[i])
            continue;
        // Stays false when the matcher throws, so the loop goes on and a later rule can still
        // colour this line.
        bool hit = false;
        try {
            hit = matchers_[i]->matchesLine(line);
        } catch (const zarv::PatternError &e) {
            // An expression that runs too long would cost every paint as much again, at every
            // start: the line stays as it is, and the rule is not tried again.
            switchOff(i, e.what());
        }
        if (hit) {
            look.text = rules_[qsizetype(i)].text;
            look.background = rules_[qsizetype(i)].background;
            return;
        }
    }
}

void HighlightRules::switchOff(std::size_t index, const char *why)
{
    // Set before the signal, so that a slot calling note() already finds this rule. The flag is
    // kept in memory and not written to the settings.
    off_[index] = true;
    qWarning("The highlight rule \"%s\" is switched off: %s", qPrintable(rules_[qsizetype(index)].pattern), why);
    emit ruleSwitchedOff();
}

bool HighlightRules::switchedOff(qsizetype index) const
{
    // An index outside the list, such as -1 for no selection, counts as not switched off.
    return index >= 0 && index < rules_.size() && off_[std::size_t(index)];
}

// Compares pattern and options but not colours, so a copy being edited is still recognised after a
// colour change.
bool HighlightRules::switchedOff(const HighlightRule &rule) const
{
    for (qsizetype i = 0; i < rules_.size(); ++i)
        if (off_[std::size_t(i)] && sameMatch(rules_[i], rule))
            return true;
    return false;
}

QString HighlightRules::note() const
{
    QStringList off;
    for (qsizetype i = 0; i < rules_.size(); ++i)
        if (off_[std::size_t(i)])
            off.append(rules_[i].pattern);
    if (off.isEmpty())
        return {};
    // A single rule is named by its pattern; from two on, only their number is given to keep the
    // text short, and noteDetails() lists them.
    if (off.size() == 1)
        return tr("Highlight rule \"%1\" off: too many steps").arg(off.front());
    return tr("%1 highlight rules off: too many steps").arg(off.size());
}

QString HighlightRules::noteDetails() const
{
    QStringList off;
    for (qsizetype i = 0; i < rules_.size(); ++i)
        if (off_[std::size_t(i)])
            off.append(QStringLiteral("  ") + rules_[i].pattern);
    if (off.isEmpty())
        return {};
    return tr("These highlight rules need too many steps to match some lines, so they are switched off "
              "until they are changed (Extras > Highlight Rules):\n%1").arg(off.join(QLatin1Char('\n')));
}
