#include "ui/viewer/LogViewer.h"

#include "ui/common/ErrorBox.h"
#include "ui/viewer/LogTextView.h"

#include <algorithm>

#include <QDateTime>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// A growing log is looked at no more often than this (a writer may flush every line).
constexpr int CheckInterval = 100;
// Without a notification (a network share, say) the file is looked at this often.
constexpr int PollInterval = 1000;
} // namespace

QString CaretReadOutText(std::int64_t line, std::int64_t column)
{
    return QString::asprintf("%6lld:%4lld", static_cast<long long>(line), static_cast<long long>(column));
}

QString BareFileName(const QString &path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

TEditor::TEditor(QWidget *parent) : ChildForm(parent)
{
    setObjectName(QStringLiteral("Editor"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    Memo1 = new LogTextView(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    layout->addWidget(Memo1, 1);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setFixedHeight(19);
    StatusBar1->setSizeGripEnabled(false);
    const int widths[3] = {80, 100, 100};
    for (int i = 0; i < 4; ++i) {
        panels_[i] = new QLabel(StatusBar1);
        panels_[i]->setObjectName(QStringLiteral("Panel%1").arg(i));
        if (i < 3) {
            panels_[i]->setFixedWidth(widths[i]);
            StatusBar1->addWidget(panels_[i]);
        } else {
            // A long path is cut at the panel's edge, never widens the window.
            panels_[i]->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            StatusBar1->addWidget(panels_[i], 1);
        }
    }
    layout->addWidget(StatusBar1);

    setFocusProxy(Memo1);
    connect(Memo1, &LogTextView::changed, this, &TEditor::Memo1Change);
    connect(Memo1, &LogTextView::keyDown, this, &TEditor::Memo1KeyDown);
    connect(Memo1, &LogTextView::keyUp, this, &TEditor::Memo1KeyUp);
    connect(Memo1, &LogTextView::mouseUp, this, &TEditor::Memo1MouseUp);
    connect(Memo1, &LogTextView::fileChangedOnDisk, this, [this] {
        Guard([&] {
            if (following_)
                checkSoon();  // a rotation: following reads the new file
            else
                setFileNote(QStringLiteral("Changed on disk since it was opened: %1").arg(FilePath));
        });
    });
}

void TEditor::setFileNote(const QString &text)
{
    // A long note is cut at the panel's edge; the tip shows it whole.
    panels_[3]->setText(text);
    panels_[3]->setToolTip(text);
}

QString TEditor::fileNote() const { return panels_[3]->text(); }

void TEditor::setFollowing(bool on)
{
    if (on == following_)
        return;
    following_ = on;
    if (on) {
        watcher_ = new QFileSystemWatcher(this);
        // The folder too: a rotated log is created anew there.
        watcher_->addPath(FilePath);
        watcher_->addPath(QFileInfo(FilePath).absolutePath());
        connect(watcher_, &QFileSystemWatcher::fileChanged, this, Guarded([this] {
            // A writer that flushes every line would wake us each time: the watch rests until
            // the next look at the file, which sees everything written meanwhile.
            watcher_->removePath(FilePath);
            checkSoon();
        }));
        connect(watcher_, &QFileSystemWatcher::directoryChanged, this, Guarded([this] { checkSoon(); }));
        soon_ = new QTimer(this);
        soon_->setSingleShot(true);
        connect(soon_, &QTimer::timeout, this, Guarded([this] { checkFile(); }));
        poll_ = new QTimer(this);
        connect(poll_, &QTimer::timeout, this, Guarded([this] { checkFile(); }));
        poll_->start(PollInterval);
        toldGone_ = false;
        checkFile();
    } else {
        delete watcher_;
        delete soon_;
        delete poll_;
        watcher_ = nullptr;
        soon_ = poll_ = nullptr;
    }
    emit followingChanged(on);
}

void TEditor::checkSoon()
{
    if (!following_ || soon_->isActive())
        return;
    const qint64 since = QDateTime::currentMSecsSinceEpoch() - lastCheck_;
    soon_->start(int(std::clamp<qint64>(CheckInterval - since, 0, CheckInterval)));
}

void TEditor::checkFile()
{
    if (!following_)
        return;
    lastCheck_ = QDateTime::currentMSecsSinceEpoch();
    // Watched again before the look, so that no write after it goes unnoticed.
    if (!watcher_->files().contains(FilePath))
        watcher_->addPath(FilePath);
    zarv::LogLines &lines = Memo1->lines();
    const std::uint64_t oldSize = lines.Size();
    zarv::LogLines::Growth growth;
    try {
        growth = lines.Extend(Memo1->capacity());
    } catch (...) {
        // Shown once by the caller's guard; the text stays as it was.
        setFollowing(false);
        throw;
    }
    switch (growth) {
    case zarv::LogLines::Growth::Same:
        return;
    case zarv::LogLines::Growth::Grew:
        if (toldGone_) {
            toldGone_ = false;
            setFileNote(FilePath);
        }
        Memo1->textGrew(oldSize);
        writeCaretReadOut();
        emit textGrew();
        // A rotation right behind the write: the next look switches to the new file.
        checkSoon();
        return;
    case zarv::LogLines::Growth::Gone:
        if (!toldGone_) {
            toldGone_ = true;
            setFileNote(QStringLiteral("Deleted on disk; the text stays as it was: %1").arg(FilePath));
        }
        return;
    case zarv::LogLines::Growth::Replaced:
        reload();
        return;
    }
}

void TEditor::reload()
{
    // Extend took all the old file had: the reports take its last rows before the text switches.
    emit textEnding();
    const zarv::LogLines &old = Memo1->lines();
    const bool tail = Memo1->caretPos() == old.Size() && Memo1->selLength() == 0;
    zarv::LogLines fresh;
    try {
        fresh.LoadFromFile(FilePath.toStdString(), Memo1->capacity());
        Memo1->takeLines(fresh);
    } catch (...) {
        setFollowing(false);
        throw;
    }
    if (tail)
        Memo1->setSelection(Memo1->lines().Size(), 0);
    toldGone_ = false;
    setFileNote(QStringLiteral("Replaced on disk (rotated); following it from its start: %1").arg(FilePath));
    writeCaretReadOut();
    emit textReplaced();
}

TEditor::~TEditor() = default;

void TEditor::setFilePath(const QString &path)
{
    FilePath = path;
    setWindowTitle(BareFileName(path));
    setWindowFilePath(path);
    panels_[3]->setText(path);
    panels_[3]->setToolTip(path);
}

QString TEditor::caretReadOut() const { return panels_[0]->text(); }

void TEditor::Memo1Change() { writeCaretReadOut(); }
void TEditor::Memo1KeyDown() { writeCaretReadOut(); }
void TEditor::Memo1KeyUp() { writeCaretReadOut(); }
void TEditor::Memo1MouseUp() { writeCaretReadOut(); }

void TEditor::writeCaretReadOut()
{
    // The end of the selection, within its own line (also for a selection made backwards).
    const zarv::LogLines &lines = Memo1->lines();
    const std::uint64_t p = Memo1->selEnd();
    const std::int64_t line = lines.LineOfOffset(p);
    const std::int64_t column = std::int64_t(p - lines.LineStart(line));
    // A new text lays the window out again: not for every look at a followed log.
    const QString text = CaretReadOutText(line, column);
    if (panels_[0]->text() != text)
        panels_[0]->setText(text);
}
