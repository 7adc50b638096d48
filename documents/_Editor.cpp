/*
 * Builds a child window with a read-only text view above a four-panel status bar and keeps that
 * bar in step with the view. The text, key and mouse signals of Memo1 reach thin slots that end in
 * writeCaretReadOut, which turns the end of the selection into line and column for panel 0. The
 * path goes its own way: setFilePath stores it and writes the caption, last panel and tooltip
 * together.
 */
#include "documents/_Editor.h"

#include "documents/Guard.h"
#include "documents/LogTextView.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QStatusBar>
#include <QVBoxLayout>

// The widths are minimums, so 12 and 5 give "    12:   5", while a longer number makes the text
// wider instead of being cut.
QString CaretReadOutText(std::int64_t line, std::int64_t column)
{
    return QString::asprintf("%6lld:%4lld", static_cast<long long>(line), static_cast<long long>(column));
}

// "/var/log/a.log" has its last slash at 8, so mid(9) yields "a.log"; with no slash lastIndexOf
// gives -1 and mid starts at 0.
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
            panels_[3]->setText(QStringLiteral("Changed on disk since it was opened: %1").arg(FilePath));
        });
    });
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
// Arrives before the key takes effect, so this still shows the old position; the keyUp signal
// brings the new one.
void TEditor::Memo1KeyDown() { writeCaretReadOut(); }
void TEditor::Memo1KeyUp() { writeCaretReadOut(); }
void TEditor::Memo1MouseUp() { writeCaretReadOut(); }

void TEditor::writeCaretReadOut()
{
    // The end of the selection, within its own line (also for a selection made backwards).
    const zarv::LogLines &lines = Memo1->lines();
    const std::uint64_t p = Memo1->selEnd();
    const std::int64_t line = lines.LineOfOffset(p);
    // Zero-based: an end at offset 104 in a line starting at 100 shows column 4.
    const std::int64_t column = std::int64_t(p - lines.LineStart(line));
    panels_[0]->setText(CaretReadOutText(line, column));
}
