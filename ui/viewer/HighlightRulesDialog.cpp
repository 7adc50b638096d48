/*
 * Edits a private copy of an ordered list of rules, which the caller reads back with rules(). Row
 * n of the list widget stands for entry n of rules_, so adding, removing and moving change both
 * within one call. Selecting a row fills the fields through showRule, and typing or ticking in the
 * fields goes back into the rule through editRule; showing_ keeps the first from setting off the
 * second. After either, writeState works out the problem text, the swatches and which buttons can
 * be pressed.
 */
#include "ui/viewer/HighlightRulesDialog.h"

#include "ui/common/ErrorBox.h"
#include "ui/common/ViewerStyle.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// A new rule stands out from the viewer's blue without looking like the cheat warnings.
const QColor NewRuleText(255, 255, 255);
const QColor NewRuleBackground(0, 105, 150);

// An invalid colour means that the rule sets none, so the icon shows the fallback, the colour the
// viewer would use.
QIcon swatch(const QColor &colour, const QColor &fallback)
{
    QPixmap pixmap(14, 14);
    pixmap.fill(colour.isValid() ? colour : fallback);
    return QIcon(pixmap);
}

// A rule in the list looks as its lines will, also while selected: the selection is a frame.
class RuleDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Draws the whole item without calling the base class, so the style's selection bar cannot
    // cover the rule's colours. The brushes come from the item roles that writeItem fills.
    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        guard([&] {
            const QRect r = option.rect;
            p->fillRect(r, index.data(Qt::BackgroundRole).value<QBrush>());
            p->setPen(index.data(Qt::ForegroundRole).value<QBrush>().color());
            p->setFont(option.font);
            p->drawText(r.adjusted(4, 0, -4, 0), Qt::AlignLeft | Qt::AlignVCenter, index.data().toString());
            if (option.state & QStyle::State_Selected) {
                p->setPen(QPen(Qt::white, 1, Qt::DotLine));
                // A one-pixel pen draws its right and bottom edges just past the rectangle. Made
                // one smaller, the frame of an item 100 pixels wide covers columns 0 to 99 and
                // stays inside it.
                p->drawRect(r.adjusted(0, 0, -1, -1));
            }
        });
    }
};

} // namespace

HighlightRulesDialog::HighlightRulesDialog(const QList<HighlightRule> &rules, QWidget *parent)
    : QDialog(parent), rules_(rules)
{
    setObjectName(QStringLiteral("highlightRulesDialog"));
    setWindowTitle(tr("Highlight Rules"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("The first rule that matches a line gives it its colours:"), this));

    auto *top = new QHBoxLayout;
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("rulesList"));
    list_->setFont(viewerFont());
    QPalette pal = list_->palette();
    pal.setColor(QPalette::Base, ViewerBackground);
    pal.setColor(QPalette::Text, ViewerText);
    list_->setPalette(pal);
    // A view does not own its delegate; the list as its parent deletes it.
    list_->setItemDelegate(new RuleDelegate(list_));
    top->addWidget(list_, 1);
    auto *buttons = new QVBoxLayout;
    auto button = [this, buttons](const char *name, const QString &caption) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        // Push buttons in a dialog are auto-default unless told otherwise, and Enter in the
        // pattern field could then press one of these instead of OK.
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    QPushButton *add = button("addButton", tr("&Add"));
    remove_ = button("removeButton", tr("&Remove"));
    up_ = button("upButton", tr("Move &Up"));
    down_ = button("downButton", tr("Move &Down"));
    cheatWarning_ = button("cheatWarningButton", tr("Add Cheat &Warning Rule"));
    cheatWarning_->setToolTip(tr("Adds a rule that shows the cheat warning lines on red"));
    buttons->addStretch(1);
    top->addLayout(buttons);
    layout->addLayout(top, 1);

    auto *fields = new QGridLayout;
    auto *patternLabel = new QLabel(tr("&Pattern:"), this);
    pattern_ = new QLineEdit(this);
    pattern_->setObjectName(QStringLiteral("patternField"));
    pattern_->setPlaceholderText(tr("text or expression"));
    patternLabel->setBuddy(pattern_);
    fields->addWidget(patternLabel, 0, 0);
    fields->addWidget(pattern_, 0, 1, 1, 3);
    problem_ = new QLabel(this);
    problem_->setObjectName(QStringLiteral("problemLabel"));
    problem_->setStyleSheet(QStringLiteral("color: #c00000"));
    problem_->setWordWrap(true);
    fields->addWidget(problem_, 1, 1, 1, 3);
    regex_ = new QCheckBox(tr("Regular e&xpression"), this);
    regex_->setObjectName(QStringLiteral("regexBox"));
    matchCase_ = new QCheckBox(tr("Match &case"), this);
    matchCase_->setObjectName(QStringLiteral("matchCaseBox"));
    fields->addWidget(regex_, 2, 1);
    fields->addWidget(matchCase_, 2, 2);
    textColour_ = new QPushButton(tr("&Text Colour..."), this);
    textColour_->setObjectName(QStringLiteral("textColourButton"));
    textColour_->setAutoDefault(false);
    backgroundColour_ = new QPushButton(tr("&Background..."), this);
    backgroundColour_->setObjectName(QStringLiteral("backgroundColourButton"));
    backgroundColour_->setAutoDefault(false);
    fields->addWidget(textColour_, 3, 1);
    fields->addWidget(backgroundColour_, 3, 2);
    // Column 3 is empty below the pattern row and takes the spare width, which keeps the check
    // boxes and colour buttons together on the left.
    fields->setColumnStretch(3, 1);
    layout->addLayout(fields);

    auto *box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    ok_ = box->button(QDialogButtonBox::Ok);
    layout->addWidget(box);
    connect(box, &QDialogButtonBox::accepted, this, guarded([this] { accept(); }));
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);

    connect(add, &QPushButton::clicked, this, guarded([this] { addRule(); }));
    connect(cheatWarning_, &QPushButton::clicked, this, guarded([this] { addCheatWarningRule(); }));
    connect(remove_, &QPushButton::clicked, this, guarded([this] { removeRule(); }));
    connect(up_, &QPushButton::clicked, this, guarded([this] { moveRule(-1); }));
    connect(down_, &QPushButton::clicked, this, guarded([this] { moveRule(1); }));
    connect(textColour_, &QPushButton::clicked, this, guarded([this] { chooseColour(false); }));
    connect(backgroundColour_, &QPushButton::clicked, this, guarded([this] { chooseColour(true); }));
    connect(list_, &QListWidget::currentRowChanged, this, [this](int row) { guard([&] { showRule(row); }); });
    connect(pattern_, &QLineEdit::textChanged, this, guarded([this] { editRule(); }));
    for (QCheckBox *check : {regex_, matchCase_})
        connect(check, &QCheckBox::toggled, this, guarded([this] { editRule(); }));

    for (int row = 0; row < rules_.size(); ++row) {
        // The item has to exist before writeItem, which looks it up by row and fills in text and
        // colours.
        list_->addItem(QString());
        writeItem(row);
    }
    list_->setCurrentRow(rules_.isEmpty() ? -1 : 0);
    // With no rules the current row stays -1 and no signal comes, so this call is what disables
    // the fields. With rules it repeats what the signal did, without harm.
    showRule(list_->currentRow());
    resize(520, 380);
}

// Redraws one row from its rule. Both rules_ and the list must already hold that row.
void HighlightRulesDialog::writeItem(int row)
{
    const HighlightRule &rule = rules_[row];
    QListWidgetItem *item = list_->item(row);
    const bool off = HighlightRules::shared().switchedOff(rule);
    const QString text = rule.pattern.isEmpty() ? tr("(no pattern)") : rule.pattern;
    item->setText(off ? tr("%1   (off: too many steps)").arg(text) : text);
    // RuleDelegate paints what the roles hold, so a colour the rule leaves unset is replaced here
    // and not while painting.
    item->setForeground(rule.text.isValid() ? rule.text : ViewerText);
    item->setBackground(rule.background.isValid() ? rule.background : ViewerBackground);
    item->setToolTip(off ? switchedOffNote() : HighlightRules::problem(rule));
}

QString HighlightRulesDialog::switchedOffNote()
{
    return tr("Switched off until it is changed: the expression needs too many steps to match some lines, "
              "and the viewers would wait for it.");
}

// Fills the fields from a rule. Row -1, or one past the end, shows a default rule in disabled
// fields.
void HighlightRulesDialog::showRule(int row)
{
    const bool valid = row >= 0 && row < rules_.size();
    // The setters below emit their change signals at once. Without the flag, going from rule 1 to
    // rule 2 would run editRule after setText and store rule 1's check boxes in rule 2.
    showing_ = true;
    const HighlightRule rule = valid ? rules_[row] : HighlightRule();
    pattern_->setText(rule.pattern);
    regex_->setChecked(rule.regex);
    matchCase_->setChecked(rule.matchCase);
    showing_ = false;
    for (QWidget *w : std::initializer_list<QWidget *>{pattern_, regex_, matchCase_, textColour_, backgroundColour_, remove_})
        w->setEnabled(valid);
    writeState();
}

// Runs on each change of a field and copies all three into the current rule, leaving its colours
// alone.
void HighlightRulesDialog::editRule()
{
    const int row = list_->currentRow();
    if (showing_ || row < 0)
        return;
    HighlightRule &rule = rules_[row];
    rule.pattern = pattern_->text();
    rule.regex = regex_->isChecked();
    rule.matchCase = matchCase_->isChecked();
    writeItem(row);
    writeState();
}

void HighlightRulesDialog::writeState()
{
    const int row = list_->currentRow();
    const bool valid = row >= 0 && row < rules_.size();
    QString problem = valid ? HighlightRules::problem(rules_[row]) : QString();
    // A pattern with a problem of its own shows that first; the note about being switched off
    // appears when there is none.
    if (valid && problem.isEmpty() && HighlightRules::shared().switchedOff(rules_[row]))
        problem = switchedOffNote();
    problem_->setText(problem);
    textColour_->setIcon(swatch(valid ? rules_[row].text : QColor(), ViewerText));
    backgroundColour_->setIcon(swatch(valid ? rules_[row].background : QColor(), ViewerBackground));
    up_->setEnabled(valid && row > 0);
    // With three rules and row 2 selected, 2 + 1 < 3 is false and Move Down is off.
    down_->setEnabled(valid && row + 1 < rules_.size());
    const HighlightRule cheat = HighlightRules::cheatWarningRule();
    // Colours are left out of the comparison: a recoloured cheat warning rule still counts as
    // present, while changing its pattern or a check box offers the button again.
    cheatWarning_->setEnabled(std::none_of(rules_.begin(), rules_.end(), [&](const HighlightRule &r) {
        return r.pattern == cheat.pattern && r.regex == cheat.regex && r.matchCase == cheat.matchCase;
    }));
    // OK depends on the whole list, not just the selected rule. A rule that is merely switched off
    // does not hold it back.
    bool allGood = true;
    for (const HighlightRule &rule : rules_)
        allGood = allGood && HighlightRules::problem(rule).isEmpty();
    ok_->setEnabled(allGood);
}

void HighlightRulesDialog::addRule()
{
    HighlightRule rule;
    rule.matchCase = true;
    rule.text = NewRuleText;
    rule.background = NewRuleBackground;
    append(rule);
    // append has already selected the new rule, so what is typed next goes into it.
    pattern_->setFocus();
}

void HighlightRulesDialog::addCheatWarningRule()
{
    append(HighlightRules::cheatWarningRule());
}

// The rule goes into rules_ before the row is selected, because the selection runs showRule, which
// checks the row against rules_.size() and also refreshes the buttons.
void HighlightRulesDialog::append(const HighlightRule &rule)
{
    rules_.append(rule);
    list_->addItem(QString());
    writeItem(int(rules_.size()) - 1);
    list_->setCurrentRow(int(rules_.size()) - 1);
}

void HighlightRulesDialog::removeRule()
{
    const int row = list_->currentRow();
    if (row < 0)
        return;
    rules_.removeAt(row);
    // takeItem gives up ownership of the item, so it is deleted here.
    delete list_->takeItem(row);
    // The list picks its new current row while the removed one still counts: with row 0 of three
    // removed, it can report row 1 and then end up at row 0. This call fills the fields from the
    // final row.
    showRule(list_->currentRow());
}

void HighlightRulesDialog::moveRule(int by)
{
    const int row = list_->currentRow();
    const int to = row + by;
    // Covers no selection and both ends of the list, for callers that do not come through the
    // disabled buttons.
    if (row < 0 || to < 0 || to >= rules_.size())
        return;
    rules_.move(row, to);
    // Taking out and inserting at the target matches what rules_.move does: A, B, C with row 0
    // moved by 1 gives B, A, C in both. The item goes back into the list, so nothing is deleted.
    list_->insertItem(to, list_->takeItem(row));
    writeItem(row);
    writeItem(to);
    // Taking the item out moved the selection to a neighbour; this brings it back to the moved
    // rule and refills the fields.
    list_->setCurrentRow(to);
}

void HighlightRulesDialog::chooseColour(bool background)
{
    const int row = list_->currentRow();
    if (row < 0)
        return;
    // A reference into rules_: no rule may be added, removed or moved until the chosen colour is
    // stored through it.
    QColor &colour = background ? rules_[row].background : rules_[row].text;
    const QString title = background ? tr("Background Colour") : tr("Text Colour");
    std::optional<QColor> chosen;
    if (chooser_) {
        chosen = chooser_(colour, title);
    } else {
        const QColor picked = QColorDialog::getColor(colour, this, title);
        // A cancelled colour dialog returns an invalid colour. chosen then stays empty and the
        // rule keeps the colour it had.
        if (picked.isValid())
            chosen = picked;
    }
    if (!chosen)
        return;
    colour = *chosen;
    writeItem(row);
    writeState();
}

void HighlightRulesDialog::accept()
{
    // writeState disables OK while a problem remains, but accept() is public and can be called
    // without the button, so the list is checked again. The first rule with a problem is selected,
    // which shows its message through showRule.
    for (int row = 0; row < rules_.size(); ++row)
        if (!HighlightRules::problem(rules_[row]).isEmpty()) {
            list_->setCurrentRow(row);
            pattern_->setFocus();
            return;
        }
    QDialog::accept();
}
