#include "ui/viewer/LogViewer.h"
#include "ui/common/LocalPath.h"

#include "ui/common/ElidedLabel.h"
#include "ui/common/ErrorBox.h"
#include "ui/viewer/HighlightRules.h"
#include "ui/viewer/LogTextView.h"
#include "ui/viewer/MatchingLinesPane.h"

#include <algorithm>
#include <utility>

#include <QDateTime>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QLineEdit>
#include <QLocale>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// A growing log is looked at no more often than this (a writer may flush every line).
constexpr int CheckInterval = 100;
// Without a notification (a network share, say) the file is looked at this often.
constexpr int PollInterval = 1000;
} // namespace

namespace {

// Numbers as the Matching Lines pane writes them.
const QLocale &english()
{
    static const QLocale locale(QLocale::English, QLocale::UnitedStates);
    return locale;
}

QString bytesText(std::int64_t bytes)
{
    return english().formattedDataSize(bytes, 1, QLocale::DataSizeSIFormat);
}

} // namespace

QString caretReadOutText(std::int64_t line, std::int64_t column)
{
    return QString::asprintf("%6lld:%4lld", static_cast<long long>(line), static_cast<long long>(column));
}

QString bareFileName(const QString &path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

LogViewer::LogViewer(QWidget *parent) : MdiChild(parent)
{
    setObjectName(QStringLiteral("logViewer"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    splitter_ = new QSplitter(Qt::Vertical, this);
    splitter_->setObjectName(QStringLiteral("viewerSplitter"));
    splitter_->setChildrenCollapsible(false);
    textView_ = new LogTextView(splitter_);
    textView_->setObjectName(QStringLiteral("textView"));
    splitter_->addWidget(textView_);
    layout->addWidget(splitter_, 1);

    statusBar_ = new QStatusBar(this);
    statusBar_->setObjectName(QStringLiteral("statusBar"));
    statusBar_->setFixedHeight(19);
    statusBar_->setSizeGripEnabled(false);
    const int widths[3] = {80, 100, 100};
    for (int i = 0; i < 4; ++i) {
        panels_[i] = i < 3 ? new QLabel(statusBar_) : new ElidedLabel(Qt::ElideMiddle, statusBar_);
        panels_[i]->setObjectName(QStringLiteral("statusPanel%1").arg(i));
        if (i < 3) {
            panels_[i]->setFixedWidth(widths[i]);
            statusBar_->addWidget(panels_[i]);
        } else {
            // A long path or note is cut with "…", never widens the window.
            panels_[i]->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            statusBar_->addWidget(panels_[i], 1);
        }
    }
    // Size, lines and decoding, and beside them what became of the file: one panel before the path.
    auto *facts = new QWidget(statusBar_);
    facts->setObjectName(QStringLiteral("textFactsPanel"));
    // As wide as its text where there is room; a narrow window cuts it rather than growing.
    facts->setMinimumWidth(1);
    auto *factsLayout = new QHBoxLayout(facts);
    factsLayout->setContentsMargins(0, 0, 0, 0);
    factsLayout->setSpacing(6);
    facts_ = new ElidedLabel(Qt::ElideRight, facts);
    facts_->setObjectName(QStringLiteral("textFacts"));
    diskNote_ = new QLabel(facts);
    diskNote_->setObjectName(QStringLiteral("diskNote"));
    diskNote_->setStyleSheet(QStringLiteral("color: #c00000"));
    diskNote_->hide();
    factsLayout->addWidget(facts_);
    factsLayout->addWidget(diskNote_);
    statusBar_->insertWidget(3, facts);
    layout->addWidget(statusBar_);

    setFocusProxy(textView_);
    connect(textView_, &LogTextView::changed, this, &LogViewer::onTextChanged);
    connect(textView_, &LogTextView::keyDown, this, &LogViewer::onKeyDown);
    connect(textView_, &LogTextView::keyUp, this, &LogViewer::onKeyUp);
    connect(textView_, &LogTextView::mouseUp, this, &LogViewer::onMouseUp);
    connect(textView_, &LogTextView::fileChangedOnDisk, this, [this] {
        guard([&] {
            if (following_) {
                checkSoon();  // a rotation: following reads the new file
            } else {
                setFileNote(QStringLiteral("Changed on disk since it was opened: %1").arg(filePath_));
                writeTextFacts();
            }
        });
    });
    textView_->setDecorator([this](std::int64_t line, std::string_view bytes, LineLook &look) {
        decorate(line, bytes, look);
    });
    connect(&HighlightRules::shared(), &HighlightRules::changed, textView_->viewport(), qOverload<>(&QWidget::update));
    for (auto signal : {&HighlightRules::changed, &HighlightRules::ruleSwitchedOff})
        connect(&HighlightRules::shared(), signal, this, guarded([this] { writeHighlightNote(); }));
    writeHighlightNote();
    writeTextFacts();

    // A log that is not followed is looked at too, to say when the file no longer matches it.
    poll_ = new QTimer(this);
    connect(poll_, &QTimer::timeout, this, guarded([this] { checkFile(); }));
    poll_->start(PollInterval);
}

void LogViewer::writeHighlightNote()
{
    const HighlightRules &rules = HighlightRules::shared();
    const QString note = rules.note();
    if (!highlightNote_) {
        if (note.isEmpty())
            return;
        // A panel of its own before the path, made when a rule is first switched off.
        highlightNote_ = new QLabel(statusBar_);
        highlightNote_->setObjectName(QStringLiteral("highlightNote"));
        highlightNote_->setStyleSheet(QStringLiteral("color: #c00000"));
        highlightNote_->setMaximumWidth(260);
        statusBar_->insertWidget(4, highlightNote_);
    }
    highlightNote_->setText(highlightNote_->fontMetrics().elidedText(note, Qt::ElideMiddle, highlightNote_->maximumWidth()));
    highlightNote_->setToolTip(rules.noteDetails());
    highlightNote_->setVisible(!note.isEmpty());
    // The lines painted before the rule ran away lose its colours too.
    textView_->viewport()->update();
}

void LogViewer::setFileNote(const QString &text)
{
    // A path keeps its start and its file name; a note is cut at its end. The tip shows it whole.
    static_cast<ElidedLabel *>(panels_[3])->setElideMode(text == filePath_ ? Qt::ElideMiddle : Qt::ElideRight);
    const QString shown = shownPath(text);
    panels_[3]->setText(shown);
    panels_[3]->setToolTip(shown);
}

QString LogViewer::fileNote() const { return panels_[3]->text(); }

void LogViewer::setFollowing(bool on)
{
    if (on == following_)
        return;
    following_ = on;
    if (on) {
        watcher_ = new QFileSystemWatcher(this);
        // The folder too: a rotated log is created anew there.
        watcher_->addPath(filePath_);
        watcher_->addPath(QFileInfo(filePath_).absolutePath());
        connect(watcher_, &QFileSystemWatcher::fileChanged, this, guarded([this] {
            // A writer that flushes every line would wake us each time: the watch rests until
            // the next look at the file, which sees everything written meanwhile.
            watcher_->removePath(filePath_);
            checkSoon();
        }));
        connect(watcher_, &QFileSystemWatcher::directoryChanged, this, guarded([this] { checkSoon(); }));
        soon_ = new QTimer(this);
        soon_->setSingleShot(true);
        connect(soon_, &QTimer::timeout, this, guarded([this] { checkFile(); }));
        follower_ = std::make_unique<zarv::LogFollower>(localPath(filePath_), zarv::LogFollower::Options{});
        checkFile();
    } else {
        delete watcher_;
        delete soon_;
        watcher_ = nullptr;
        soon_ = nullptr;
        follower_.reset();
    }
    writeTextFacts();
    emit followingChanged(on);
}

void LogViewer::checkSoon()
{
    if (!following_ || soon_->isActive())
        return;
    const qint64 since = QDateTime::currentMSecsSinceEpoch() - lastCheck_;
    soon_->start(int(std::clamp<qint64>(CheckInterval - since, 0, CheckInterval)));
}

void LogViewer::checkFile()
{
    if (!following_) {
        writeTextFacts();
        return;
    }
    // Watched again before the look, so that no write after it goes unnoticed.
    if (!watcher_->files().contains(filePath_))
        watcher_->addPath(filePath_);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    zarv::LogLines &lines = textView_->lines();
    const std::uint64_t oldSize = lines.size();
    const bool wasGone = follower_->gone();
    zarv::LogFollower::Step step;
    try {
        step = follower_->look(lines);
    } catch (...) {
        // Shown once by the caller's guard; the text stays as it was.
        setFollowing(false);
        throw;
    }
    using Step = zarv::LogFollower::Step;
    lastCheck_ = now;
    if (step == Step::Busy) {
        // A search holds the text: look again a while later (not at once, which would spin the
        // window thread until the search ends).
        checkSoon();
        return;
    }
    switch (step) {
    case Step::Same:
    case Step::Busy:
        return;
    case Step::Grew:
        if (wasGone)
            setFileNote(filePath_);
        textView_->textGrew(oldSize);
        writeCaretReadOut();
        textIsTheFile();
        if (matchingLines_)
            matchingLines_->textGrew();
        emit textGrew();
        // A rotation right behind the write: the next look switches to the new file.
        checkSoon();
        return;
    case Step::Gone:
        setFileNote(QStringLiteral("Deleted on disk; the text stays as it was: %1").arg(filePath_));
        writeTextFacts();
        return;
    case Step::Replaced:
    case Step::StartOver:
        reload();
        return;
    }
}

void LogViewer::reload()
{
    // The look took all the old file had: the reports take its last rows before the text switches.
    emit textEnding();
    const zarv::LogLines &old = textView_->lines();
    const bool tail = textView_->caretPos() == old.size() && textView_->selLength() == 0;
    zarv::LogLines fresh;
    try {
        follower_->startOver(fresh);
        textView_->takeLines(fresh);
    } catch (...) {
        setFollowing(false);
        throw;
    }
    if (tail)
        textView_->setSelection(textView_->lines().size(), 0);
    // The marks were lines of the old file.
    if (!marks_.empty()) {
        marks_.clear();
        emit marksChanged();
    }
    setFileNote(QStringLiteral("Replaced on disk (rotated); following it from its start: %1").arg(filePath_));
    writeCaretReadOut();
    textIsTheFile();
    if (matchingLines_)
        matchingLines_->textReplaced();
    emit textReplaced();
}

LogViewer::~LogViewer() = default;

void LogViewer::showMatchingLines()
{
    if (!matchingLines_) {
        matchingLines_ = new MatchingLinesPane(textView_, splitter_);
        splitter_->addWidget(matchingLines_);
        splitter_->setSizes({height() * 3 / 5, height() * 2 / 5});
        connect(matchingLines_, &MatchingLinesPane::lineChosen, this,
                [this](std::int64_t line) { guard([&] { showMatch(line); }); });
        connect(matchingLines_, &MatchingLinesPane::patternChanged, textView_->viewport(),
                qOverload<>(&QWidget::update));
        connect(matchingLines_, &MatchingLinesPane::closeRequested, this, guarded([this] { hideMatchingLines(); }));
        matchingLines_->setMarks(marks_);
    }
    // A selection within one line is what to look for.
    if (textView_->hasSelectedText() && textView_->selLength() <= 200) {
        const QString selected = textView_->selectedText();
        if (!selected.contains(QLatin1Char('\n')) && !selected.contains(QLatin1Char('\r'))) {
            matchingLines_->patternField()->setText(selected);
            matchingLines_->searchNow();
        }
    }
    matchingLines_->show();
    matchingLines_->patternField()->setFocus();
    matchingLines_->patternField()->selectAll();
    textView_->viewport()->update();
}

void LogViewer::hideMatchingLines()
{
    if (!matchingLines_)
        return;
    matchingLines_->stopSearch();
    matchingLines_->hide();
    textView_->setFocus();
    textView_->viewport()->update();
}

bool LogViewer::matchingLinesShown() const { return matchingLines_ && !matchingLines_->isHidden(); }

void LogViewer::showMatch(std::int64_t line)
{
    textView_->selectLine(line);
    const zarv::MatchSpan first = matchingLines_->firstMatch(line);
    if (first.end > first.start)
        textView_->setSelection(textView_->lines().lineStart(line) + first.start, first.end - first.start);
    textView_->setFocus();
    writeCaretReadOut();
}

void LogViewer::decorate(std::int64_t line, std::string_view bytes, LineLook &look)
{
    HighlightRules::shared().apply(bytes, look);
    look.marked = std::binary_search(marks_.begin(), marks_.end(), line);
    if (matchingLinesShown() && look.mayMatch)
        matchingLines_->spansOf(line, bytes, look.spans);
}

void LogViewer::toggleMark()
{
    const zarv::LogLines &lines = textView_->lines();
    toggleMark(lines.lineOfOffset(textView_->caretPos()));
}

void LogViewer::toggleMark(std::int64_t line)
{
    const auto at = std::lower_bound(marks_.begin(), marks_.end(), line);
    if (at != marks_.end() && *at == line)
        marks_.erase(at);
    else
        marks_.insert(at, line);
    textView_->viewport()->update();
    if (matchingLines_)
        matchingLines_->setMarks(marks_);
    emit marksChanged();
}

bool LogViewer::nextMark()
{
    if (marks_.empty())
        return false;
    const std::int64_t current = textView_->lines().lineOfOffset(textView_->caretPos());
    const auto after = std::upper_bound(marks_.begin(), marks_.end(), current);
    goToMark(after != marks_.end() ? *after : marks_.front());
    return true;
}

bool LogViewer::previousMark()
{
    if (marks_.empty())
        return false;
    const std::int64_t current = textView_->lines().lineOfOffset(textView_->caretPos());
    const auto at = std::lower_bound(marks_.begin(), marks_.end(), current);
    goToMark(at != marks_.begin() ? *std::prev(at) : marks_.back());
    return true;
}

void LogViewer::goToMark(std::int64_t line)
{
    // The caret at the line's start, with lines around it in view as a find match stands.
    textView_->selectMatch(textView_->lines().lineStart(line), 0);
    textView_->setFocus();
    writeCaretReadOut();
}

void LogViewer::setFilePath(const QString &path)
{
    filePath_ = path;
    if (follower_)  // a rotation reads the file under its new name
        follower_->setPath(localPath(path));
    setWindowTitle(shownPath(bareFileName(path)));
    setWindowFilePath(shownPath(path));
    setFileNote(path);
    writeTextFacts();
}

QString LogViewer::caretReadOut() const { return panels_[0]->text(); }

void LogViewer::showLine(std::int64_t line)
{
    textView_->selectLine(line);
    textView_->setFocus();  // the selection shows only while the view has the focus
    writeCaretReadOut();
}

void LogViewer::restorePlace(std::int64_t caretLine, std::int64_t firstLine)
{
    textView_->setSelection(textView_->lines().lineStart(caretLine), 0);
    textView_->setFirstVisibleLine(firstLine);
    writeCaretReadOut();
}

void LogViewer::onTextChanged()
{
    writeCaretReadOut();
    textIsTheFile();
}
void LogViewer::onKeyDown() { writeCaretReadOut(); }
void LogViewer::onKeyUp() { writeCaretReadOut(); }
void LogViewer::onMouseUp() { writeCaretReadOut(); }

void LogViewer::writeCaretReadOut()
{
    // The end of the selection, within its own line (also for a selection made backwards).
    const zarv::LogLines &lines = textView_->lines();
    const std::uint64_t p = textView_->selEnd();
    const std::int64_t line = lines.lineOfOffset(p);
    const std::int64_t column = std::int64_t(p - lines.lineStart(line));
    // A new text lays the window out again: not for every look at a followed log.
    const QString text = caretReadOutText(line, column);
    if (panels_[0]->text() != text)
        panels_[0]->setText(text);
}

void LogViewer::setFileOnDisk(const zarv::FileIdentity &identity)
{
    fileOnDisk_ = identity;
    writeTextFacts();
}

void LogViewer::textIsTheFile() { setFileOnDisk(textView_->lines().identity()); }

LogViewer::DiskChange LogViewer::diskChange() const
{
    if (following_)  // growth and rotations are read; only a deleted log stays behind
        return follower_ && follower_->gone() ? DiskChange::Deleted : DiskChange::None;
    if (textView_->changedOnDisk())
        return DiskChange::Changed;
    if (fileOnDisk_ == zarv::FileIdentity() || filePath_.isEmpty())
        return DiskChange::None;  // not read from a file
    zarv::FileIdentity now;
    if (!zarv::identityOfPath(localPath(filePath_), now))
        return DiskChange::Deleted;
    if (now.device != fileOnDisk_.device || now.inode != fileOnDisk_.inode)
        return DiskChange::Replaced;
    if (now.size > fileOnDisk_.size)
        return DiskChange::Grew;
    return now == fileOnDisk_ ? DiskChange::None : DiskChange::Changed;
}

void LogViewer::writeTextFacts()
{
    const zarv::LogLines &lines = textView_->lines();
    const bool fromFile = !(lines.identity() == zarv::FileIdentity());
    const auto size = fromFile ? lines.identity().size : std::int64_t(lines.size());
    const QString count = english().toString(qlonglong(lines.count()))
                          + (lines.count() == 1 ? QStringLiteral(" line") : QStringLiteral(" lines"));
    const bool wide = lines.sixteenBit();
    const QString text = QStringLiteral("%1 \u00b7 %2 \u00b7 %3")
                             .arg(bytesText(size), count, wide ? QStringLiteral("16-bit") : QStringLiteral("8-bit"));
    // Only a changed text lays the bar out again: not every look at a quiet log.
    if (facts_->text() != text) {
        facts_->setText(text);
        facts_->setToolTip(QStringLiteral("%1 bytes%2; %3; %4")
                               .arg(english().toString(qlonglong(size)),
                                    fromFile ? QStringLiteral(" in the file") : QString(), count,
                                    wide ? QStringLiteral("16-bit text, each character narrowed to its low byte")
                                         : QStringLiteral("8-bit text, each byte a Windows-1252 character")));
    }

    // What each change is called, and what it means for the text, by DiskChange.
    static const std::pair<const char *, const char *> told[] = {
        {"", ""},
        {"grew on disk", "The file has grown since it was read; the text shows it as it was. "
                         "Follow the log, or open it again, to see the rest."},
        {"changed on disk", "The file was changed or cut short since it was read; the text may no longer match it."},
        {"replaced on disk", "Another file has this name now (the log was rotated or written anew); "
                             "the text is still the one that was read."},
        {"deleted on disk", "The file is gone; the text stays as it was read."},
    };
    const auto &[note, tip] = told[int(diskChange())];
    if (diskNote_->text() != QLatin1String(note)) {
        diskNote_->setText(QString::fromLatin1(note));
        diskNote_->setToolTip(QString::fromLatin1(tip));
        diskNote_->setVisible(*note != 0);
    }
}

QString LogViewer::textFacts() const { return facts_->text(); }
QString LogViewer::diskNote() const { return diskNote_->text(); }
