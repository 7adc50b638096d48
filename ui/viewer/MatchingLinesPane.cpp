#include "ui/viewer/MatchingLinesPane.h"

#include "text/AnsiCodePage.h"
#include "text/LogSearch.h"
#include "ui/common/ErrorBox.h"
#include "ui/common/ViewerStyle.h"
#include "ui/viewer/LogTextView.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <climits>

namespace {

// Typing pauses this long before a new search starts.
constexpr int TypingPause = 250;
// How often a running search hands over what it found: the first lines show at once.
constexpr int PollInterval = 15;
// What the list shows of a long line.
constexpr std::size_t ShownBytes = 2000;

const QColor MatchBackground(150, 95, 0);

QString numberText(std::int64_t n)
{
    static const QLocale english(QLocale::English, QLocale::UnitedStates);
    return english.toString(qlonglong(n));
}

// Log bytes for the list: the code page's characters, a control byte as a middle dot.
QString logText(std::string_view bytes)
{
    QString out(qsizetype(bytes.size()), Qt::Uninitialized);
    char16_t *to = reinterpret_cast<char16_t *>(out.data());
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        *to++ = b == '\t' ? u' ' : b < 0x20 ? u'\u00b7' : zarv::Cp1252ToUnicode[b];
    }
    return out;
}

} // namespace

class MatchingLinesModel : public QAbstractListModel {
public:
    MatchingLinesModel(const zarv::LogLines &text, QObject *parent) : QAbstractListModel(parent), text_(text) {}

    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(std::min<std::int64_t>(lines.size(), INT_MAX));
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid())
            return {};
        if (role == Qt::DisplayRole) {
            std::string buffer;
            return logText(text_.readLine(lines[index.row()], 0, ShownBytes, buffer));
        }
        if (role == Qt::UserRole)
            return qlonglong(lines[index.row()]);
        return {};
    }
    // Lists the found lines, with the marks before and among them merged in.
    void append(const zarv::LineList &more)
    {
        zarv::LineList merged;
        for (std::int64_t i = 0; i < more.size(); ++i) {
            takeMarksBefore(more[i], merged);
            if (nextMark_ < marks.size() && marks[nextMark_] == more[i])
                ++nextMark_;  // marked and matching: listed once
            merged.append(more[i]);
        }
        add(merged);
    }
    // The search has ended: the marks after the last found line.
    void appendRestOfMarks()
    {
        zarv::LineList rest;
        takeMarksBefore(INT64_MAX, rest);
        add(rest);
    }
    void clear()
    {
        beginResetModel();
        lines.clear();
        nextMark_ = 0;
        endResetModel();
    }
    // Drops the listed lines from line on.
    void dropFrom(std::int64_t line)
    {
        nextMark_ = std::size_t(std::lower_bound(marks.begin(), marks.end(), line) - marks.begin());
        const std::int64_t keep = lines.lowerBound(line);
        if (keep == lines.size())
            return;
        zarv::LineList kept;
        for (std::int64_t i = 0; i < keep; ++i)
            kept.append(lines[i]);
        beginRemoveRows({}, int(keep), int(lines.size() - 1));
        lines = std::move(kept);
        endRemoveRows();
    }
    const zarv::LogLines &text() const { return text_; }

    zarv::LineList lines;
    std::vector<std::int64_t> marks;  // listed among the found lines; empty without the box

private:
    void takeMarksBefore(std::int64_t line, zarv::LineList &out)
    {
        for (; nextMark_ < marks.size() && marks[nextMark_] < line; ++nextMark_)
            out.append(marks[nextMark_]);
    }
    void add(const zarv::LineList &more)
    {
        if (more.size() == 0 || lines.size() >= INT_MAX)
            return;
        const std::int64_t first = lines.size();
        const std::int64_t n = std::min<std::int64_t>(more.size(), INT_MAX - first);
        beginInsertRows({}, int(first), int(first + n - 1));
        for (std::int64_t i = 0; i < n; ++i)
            lines.append(more[i]);
        endInsertRows();
    }

    const zarv::LogLines &text_;
    std::size_t nextMark_ = 0;  // marks before it are listed
};

// A listed line: its number in a gutter, then its text with the matches marked.
class MatchingLinesDelegate : public QStyledItemDelegate {
public:
    MatchingLinesDelegate(MatchingLinesPane *pane, MatchingLinesModel *model)
        : QStyledItemDelegate(pane), pane_(pane), model_(model)
    {
    }

    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        guard([&] {
            const std::int64_t line = model_->lines[index.row()];
            const bool selected = option.state & QStyle::State_Selected;
            const QRect r = option.rect;
            p->fillRect(r, selected ? ViewerText : ViewerBackground);
            const QFontMetrics fm(option.font);
            const int gutter = fm.horizontalAdvance(QLatin1Char('0')) *
                               int(std::max<std::size_t>(6, std::to_string(model_->text().count()).size())) + 8;
            p->setPen(selected ? ViewerBackground : QColor(120, 170, 120));
            p->drawText(QRect(r.left(), r.top(), gutter - 8, r.height()), Qt::AlignRight | Qt::AlignVCenter,
                        QString::number(line));
            std::string buffer;
            const std::string_view bytes = model_->text().readLine(line, 0, ShownBytes, buffer);
            const QString text = logText(bytes);
            spans_.clear();
            pane_->spansOf(bytes, spans_);
            const int x0 = r.left() + gutter;
            for (const zarv::MatchSpan &s : spans_) {
                const int a = fm.horizontalAdvance(text.left(qsizetype(s.start)));
                const int w = fm.horizontalAdvance(text.mid(qsizetype(s.start), qsizetype(s.end - s.start)));
                p->fillRect(QRect(x0 + a, r.top(), w, r.height()), MatchBackground);
            }
            p->setPen(selected ? ViewerBackground : ViewerText);
            p->drawText(QRect(x0, r.top(), r.width() - gutter, r.height()), Qt::AlignLeft | Qt::AlignVCenter, text);
            if (option.state & QStyle::State_HasFocus)
                p->drawRect(r.adjusted(0, 0, -1, -1));
        });
    }

private:
    MatchingLinesPane *pane_;
    MatchingLinesModel *model_;
    mutable std::vector<zarv::MatchSpan> spans_;
};

MatchingLinesList::MatchingLinesList(QWidget *parent) : QListView(parent)
{
    setObjectName(QStringLiteral("matchingLinesList"));
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFont(viewerFont());
    QPalette pal = palette();
    pal.setColor(QPalette::Base, ViewerBackground);
    pal.setColor(QPalette::Text, ViewerText);
    setPalette(pal);
    connect(this, &QListView::clicked, this, [this](const QModelIndex &index) { emit chosen(index); });
}

bool MatchingLinesList::hasSelectedText() const { return selectionModel() && selectionModel()->hasSelection(); }
bool MatchingLinesList::hasText() const { return model() && model()->rowCount() > 0; }

void MatchingLinesList::selectAll() { QListView::selectAll(); }

QString MatchingLinesList::selectedText() const
{
    const auto *m = static_cast<const MatchingLinesModel *>(model());
    if (!m || !selectionModel())
        return {};
    std::vector<std::pair<int, int>> ranges;
    for (const QItemSelectionRange &range : selectionModel()->selection())
        ranges.emplace_back(range.top(), range.bottom());
    std::sort(ranges.begin(), ranges.end());
    QString out;
    std::string buffer;
    for (const auto &[top, bottom] : ranges)
        for (int row = top; row <= bottom; ++row) {
            const std::int64_t line = m->lines[row];
            const std::string_view bytes =
                m->text().readLine(line, 0, std::size_t(m->text().lineLength(line)), buffer);
            for (const char c : bytes) {
                const auto b = static_cast<unsigned char>(c);
                out += QChar(b == 0 ? u' ' : zarv::Cp1252ToUnicode[b]);  // many clipboards end at U+0000
            }
            out += QLatin1Char('\n');
        }
    return out;
}

void MatchingLinesList::copy()
{
    QApplication::clipboard()->setText(selectedText());
}

void MatchingLinesList::keyPressEvent(QKeyEvent *event)
{
    guard([&] {
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && currentIndex().isValid()) {
            emit chosen(currentIndex());
            return;
        }
        if (event->key() == Qt::Key_Escape) {
            emit escape();
            return;
        }
        if (event->matches(QKeySequence::Copy)) {
            copy();
            return;
        }
        QListView::keyPressEvent(event);
    });
}

MatchingLinesPane::MatchingLinesPane(LogTextView *view, QWidget *parent) : QWidget(parent), view_(view)
{
    setObjectName(QStringLiteral("matchingLinesPane"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 0);
    layout->setSpacing(2);
    auto *fields = new QHBoxLayout;
    auto *label = new QLabel(tr("&Lines with:"), this);
    pattern_ = new QLineEdit(this);
    pattern_->setObjectName(QStringLiteral("patternField"));
    pattern_->setPlaceholderText(tr("text or expression"));
    pattern_->setClearButtonEnabled(true);
    label->setBuddy(pattern_);
    matchCase_ = new QCheckBox(tr("Match &case"), this);
    matchCase_->setObjectName(QStringLiteral("matchCaseBox"));
    wholeWord_ = new QCheckBox(tr("&Whole word"), this);
    wholeWord_->setObjectName(QStringLiteral("wholeWordBox"));
    regex_ = new QCheckBox(tr("Regular e&xpression"), this);
    regex_->setObjectName(QStringLiteral("regexBox"));
    withMarks_ = new QCheckBox(tr("with &marks"), this);
    withMarks_->setObjectName(QStringLiteral("withMarksBox"));
    withMarks_->setToolTip(tr("List the marked lines (Ctrl+F2) too"));
    auto *excludeLabel = new QLabel(tr("Excl&ude:"), this);
    exclude_ = new QLineEdit(this);
    exclude_->setObjectName(QStringLiteral("excludeField"));
    exclude_->setPlaceholderText(tr("leave out lines with"));
    exclude_->setClearButtonEnabled(true);
    excludeLabel->setBuddy(exclude_);
    fields->addWidget(label);
    fields->addWidget(pattern_, 3);
    fields->addWidget(matchCase_);
    fields->addWidget(wholeWord_);
    fields->addWidget(regex_);
    fields->addWidget(withMarks_);
    fields->addWidget(excludeLabel);
    fields->addWidget(exclude_, 2);
    auto *close = new QToolButton(this);
    close->setObjectName(QStringLiteral("closeMatchingLinesButton"));
    close->setText(QStringLiteral("\u00d7"));
    close->setAutoRaise(true);
    close->setToolTip(tr("Close the Matching Lines pane"));
    connect(close, &QToolButton::clicked, this, &MatchingLinesPane::closeRequested);
    fields->addWidget(close);
    layout->addLayout(fields);

    list_ = new MatchingLinesList(this);
    model_ = new MatchingLinesModel(view_->lines(), this);
    list_->setModel(model_);
    list_->setItemDelegate(new MatchingLinesDelegate(this, model_));
    layout->addWidget(list_, 1);
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("matchingLinesStatus"));
    layout->addWidget(status_);
    setFocusProxy(pattern_);

    typing_ = new QTimer(this);
    typing_->setSingleShot(true);
    typing_->setInterval(TypingPause);
    connect(typing_, &QTimer::timeout, this, guarded([this] { searchNow(); }));
    poll_ = new QTimer(this);
    poll_->setInterval(PollInterval);
    connect(poll_, &QTimer::timeout, this, guarded([this] { poll(); }));
    for (QLineEdit *field : {pattern_, exclude_}) {
        connect(field, &QLineEdit::textEdited, typing_, qOverload<>(&QTimer::start));
        connect(field, &QLineEdit::returnPressed, this, guarded([this] { searchNow(); }));
        field->installEventFilter(this);
    }
    for (QCheckBox *box : {matchCase_, wholeWord_, regex_, withMarks_})
        connect(box, &QCheckBox::toggled, this, guarded([this] { searchNow(); }));
    connect(list_, &MatchingLinesList::chosen, this, guarded([this] {
        const QModelIndex index = list_->currentIndex();
        if (index.isValid())
            emit lineChosen(model_->lines[index.row()]);
    }));
    connect(list_, &MatchingLinesList::escape, this, guarded([this] { stopSearch(); }));
    writeStatus();
}

MatchingLinesPane::~MatchingLinesPane() = default;

void MatchingLinesPane::setMarks(std::vector<std::int64_t> marks)
{
    marks_ = std::move(marks);
    if (withMarks_->isChecked())
        searchNow();
}

const zarv::LineList &MatchingLinesPane::listed() const { return model_->lines; }

QString MatchingLinesPane::statusText() const { return status_->text(); }

void MatchingLinesPane::searchNow()
{
    typing_->stop();
    search_.reset();
    model_->clear();
    error_.clear();
    stopped_ = false;
    highlighter_.reset();
    model_->marks = withMarks_->isChecked() ? marks_ : std::vector<std::int64_t>();
    const auto pattern = zarv::toAnsiBytes(pattern_->text().toStdU16String());
    const auto exclude = zarv::toAnsiBytes(exclude_->text().toStdU16String());
    if (!pattern || !exclude) {
        error_ = tr("A character of the pattern cannot occur in a log.");
    } else if (pattern->empty() && exclude->empty()) {
        searchedTo_ = 0;  // nothing asked: only the marks listed
        query_ = {};      // nor looked for in the lines a followed log gains
        model_->appendRestOfMarks();
    } else {
        query_.pattern = *pattern;
        query_.exclude = *exclude;
        query_.options = {matchCase_->isChecked(), wholeWord_->isChecked(), regex_->isChecked()};
        try {
            if (!query_.pattern.empty())
                highlighter_ = std::make_unique<zarv::LineMatcher>(query_.pattern, query_.options);
            startSearch(0);
        } catch (const zarv::PatternError &e) {
            highlighter_.reset();
            error_ = QString::fromUtf8(e.what());
        }
    }
    writeStatus();
    emit patternChanged();
}

void MatchingLinesPane::startSearch(std::int64_t fromLine)
{
    const std::int64_t count = view_->lines().count();
    search_ = std::make_unique<zarv::MatchingLinesSearch>(view_->lines(), query_, fromLine, count);
    searchedTo_ = count;
    poll_->start();
}

void MatchingLinesPane::poll()
{
    if (!search_) {
        poll_->stop();
        return;
    }
    const bool finished = search_->finished();  // before the take: then it takes the rest
    zarv::LineList found;
    search_->take(found);
    model_->append(found);
    if (finished) {
        error_ = QString::fromUtf8(search_->error().c_str());
        if (error_.isEmpty())
            model_->appendRestOfMarks();
        search_.reset();
        poll_->stop();
    }
    writeStatus();
}

void MatchingLinesPane::stopSearch()
{
    if (!search_)
        return;
    search_->stop();
    search_->wait();
    stopped_ = true;
    poll();
}

void MatchingLinesPane::finishSearch()
{
    if (search_)
        search_->wait();
    poll();
}

void MatchingLinesPane::spansOf(std::string_view bytes, std::vector<zarv::MatchSpan> &spans)
{
    if (highlighter_)
        highlighter_->spansInLine(bytes, spans);
}

void MatchingLinesPane::textGrew()
{
    if (search_ || (query_.pattern.empty() && query_.exclude.empty()) || !error_.isEmpty())
        return;
    // The last line looked at may have gone on.
    const std::int64_t from = std::max<std::int64_t>(searchedTo_ - 1, 0);
    model_->dropFrom(from);
    startSearch(from);
}

void MatchingLinesPane::textReplaced()
{
    marks_.clear();
    searchNow();
}

void MatchingLinesPane::writeStatus()
{
    QString text;
    if (!error_.isEmpty()) {
        status_->setStyleSheet(QStringLiteral("color: #c00000"));
        text = error_;
    } else {
        status_->setStyleSheet(QString());
        if (searchedTo_ > 0 || search_ || model_->rowCount() > 0)
            text = tr("%1 of %2 lines").arg(numberText(model_->lines.size()), numberText(view_->lines().count()));
        if (search_ && search_->total() > 0)
            text += tr(" - searching, %1%  (Esc stops)").arg(int(search_->done() * 100 / search_->total()));
        else if (stopped_)
            text += tr(" - stopped");
    }
    status_->setText(text);
}

bool MatchingLinesPane::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Escape && search_) {
            guard([this] { stopSearch(); });
            return true;
        }
        if ((key->key() == Qt::Key_Down || key->key() == Qt::Key_PageDown) && model_->rowCount() > 0) {
            list_->setFocus();
            if (!list_->currentIndex().isValid())
                list_->setCurrentIndex(model_->index(0));
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
