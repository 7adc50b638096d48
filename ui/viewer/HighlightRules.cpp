#include "ui/viewer/HighlightRules.h"

#include "analysis/CheaterReport.h"
#include "text/LogSearch.h"
#include "ui/viewer/LineLook.h"

#include <QSettings>

#include <optional>

namespace {

const QString RulesKey = QStringLiteral("highlight/rules");

// Light text on a dark red, apart from both the viewer's blue and the match's orange.
const QColor CheatText(255, 244, 214);
const QColor CheatBackground(168, 28, 24);

std::optional<std::string> patternBytes(const HighlightRule &rule)
{
    return zarv::toAnsiBytes(rule.pattern.toStdU16String());
}

std::unique_ptr<zarv::LineMatcher> makeMatcher(const HighlightRule &rule)
{
    const std::optional<std::string> bytes = patternBytes(rule);
    if (!bytes || bytes->empty())
        return nullptr;
    return std::make_unique<zarv::LineMatcher>(*bytes, zarv::MatchOptions{rule.matchCase, false, rule.regex});
}

QColor colourOf(const QVariant &value)
{
    const QString name = value.toString();
    return name.isEmpty() ? QColor() : QColor(name);
}

QString nameOf(const QColor &colour) { return colour.isValid() ? colour.name() : QString(); }

} // namespace

HighlightRules &HighlightRules::shared()
{
    static HighlightRules rules;
    return rules;
}

HighlightRules::HighlightRules() : rules_(defaultRules()) { compile(); }

QList<HighlightRule> HighlightRules::defaultRules()
{
    HighlightRule cheat;
    cheat.pattern = QString::fromLatin1(zarv::WarningMarker.data(), qsizetype(zarv::WarningMarker.size()));
    cheat.matchCase = true;
    cheat.text = CheatText;
    cheat.background = CheatBackground;
    return {cheat};
}

QString HighlightRules::problem(const HighlightRule &rule)
{
    const std::optional<std::string> bytes = patternBytes(rule);
    if (!bytes)
        return tr("A character of the pattern cannot occur in a log.");
    if (bytes->empty())
        return tr("Type the text or expression that the lines hold.");
    try {
        makeMatcher(rule);
    } catch (const zarv::PatternError &e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

void HighlightRules::compile()
{
    matchers_.clear();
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
    rules_ = rules;
    compile();
    QSettings settings;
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
    emit changed();
}

void HighlightRules::restore()
{
    QSettings settings;
    if (!settings.contains(RulesKey + QStringLiteral("/size"))) {
        rules_ = defaultRules();  // the first run
    } else {
        rules_.clear();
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
    compile();
    emit changed();
}

void HighlightRules::apply(std::string_view line, LineLook &look)
{
    for (std::size_t i = 0; i < matchers_.size(); ++i) {
        bool hit = false;
        try {
            hit = matchers_[i] && matchers_[i]->matchesLine(line);
        } catch (const zarv::PatternError &) {
            // An expression that runs too long on this line: the line stays as it is, never an
            // error box for every paint.
        }
        if (hit) {
            look.text = rules_[qsizetype(i)].text;
            look.background = rules_[qsizetype(i)].background;
            return;
        }
    }
}
