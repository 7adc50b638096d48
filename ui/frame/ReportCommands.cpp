#include "ui/frame/ReportCommands.h"

#include "analysis/ReportKind.h"
#include "ui/reports/ReportWindow.h"
#include "ui/reports/ResultGrid.h"
#include "ui/frame/ChildWindows.h"
#include "ui/viewer/LogTextView.h"
#include "ui/common/WaitCursor.h"
#include "ui/viewer/LogViewer.h"

#include "ui/common/ErrorBox.h"

#include <QDateTime>
#include <QPointer>
#include <QTimer>

#include <memory>
#include <optional>

namespace {

static_assert(ResultGrid::ColCount >= zarv::MaxReportColumns);

// The table as the window keeps it, each row written into the arena as it is found, with the
// line it leads to.
zarv::ResultTable wholeRows(const zarv::ReportKind &kind, const zarv::LogLines &lines)
{
    zarv::ResultTable rows(int(kind.columns.size()));
    kind.forEachRow(lines, [&rows](const zarv::ReportRow &row) {
        rows.appendRow(row.cells.data(), int(row.cells.size()), row.line);
    });
    return rows;
}

// Where a row's line is shown: the viewer the report was made from, while it is open. Rows
// from before a rotation of its log lead nowhere (their lines are of the old file).
struct JumpTarget {
    QPointer<LogViewer> viewer;
    std::size_t olderRows = 0;
};

const QString ViewerClosedNote = QStringLiteral("Its log viewer was closed");
const QString OlderRowNote = QStringLiteral("the rows from before the rotation are no longer in the viewer");

// Adds text to the window's status line unless it says so already.
void addNote(ReportWindow *result, const QString &text)
{
    const QString note = result->liveNote();
    if (note.contains(text, Qt::CaseInsensitive))
        return;
    result->setLiveNote(note.isEmpty() ? text.front().toUpper() + text.mid(1) : note + QStringLiteral("; ") + text);
}

// The rows of a live report, and the window kept up to date with it while its viewer follows
// the log, as zarv-report --follow writes them: new lines bring new rows; when the log is
// rotated, the rows of the old file, read to its end, stay (a cheater warned just before the
// rotation stays listed) and the new file's rows follow them; a closed viewer leaves the rows
// as they are. The status line says which of these the window is doing.
constexpr int LiveWindowInterval = 500;  // ms

QString timeText(const QDateTime &at) { return at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); }

struct LiveWindow {
    QPointer<LogViewer> viewer;  // null once the viewer is closed
    QDateTime since;           // when the window started collecting
    QDateTime rotated;         // the latest rotation, if any
    std::size_t frozen = 0;    // leading rows of files before a rotation

    // Short: the caption already names the log.
    QString note() const
    {
        if (!viewer)
            return QStringLiteral("Frozen: %1; rows collected since %2").arg(ViewerClosedNote.toLower(), timeText(since));
        QString text = viewer->following() ? QStringLiteral("Live since %1").arg(timeText(since))
                                           : QStringLiteral("Paused: the viewer no longer follows the log; rows "
                                                            "collected since %1").arg(timeText(since));
        if (rotated.isValid())
            text += QStringLiteral("; rotated %1, the earlier rows stay").arg(timeText(rotated));
        return text;
    }
};

zarv::ResultTable liveRows(const zarv::ReportKind &kind, LogViewer *viewer, ReportWindow *result,
                           const std::shared_ptr<JumpTarget> &target)
{
    std::shared_ptr<zarv::LiveRows> live = kind.newLive();
    live->update(viewer->textView()->lines());
    const int columns = int(kind.columns.size());
    zarv::ResultTable rows(columns);
    std::array<std::string_view, zarv::MaxReportColumns> row;
    for (std::size_t n = 0; n < live->rows(); ++n) {
        const std::int64_t line = live->row(n, row.data());
        rows.appendRow(row.data(), columns, line);
    }
    auto state = std::make_shared<LiveWindow>();
    state->viewer = viewer;
    state->since = QDateTime::currentDateTime();
    result->setLiveNote(state->note());
    ResultGrid *grid = result->grid();
    // The live report's row n is the window's row frozen + n.
    const auto update = [state, grid, live](bool replaced) {
        if (!state->viewer)
            return;
        if (replaced) {
            state->frozen = grid->rows().rows();
            live->reset();
        }
        const std::size_t frozen = state->frozen;
        const std::size_t shown = grid->rows().rows() - frozen;
        const zarv::LiveChange change = live->update(state->viewer->textView()->lines());
        std::vector<std::size_t> changed = change.changed;
        for (std::size_t &n : changed)
            n += frozen;
        grid->updateRows(frozen + change.rows, frozen + std::min(change.oldRows, shown), changed,
                         [&](std::size_t n, std::string_view *out, int) { return live->row(n - frozen, out); });
    };
    // New lines come up to ten times a second; the window takes them in twice a second (each
    // time new rows make the grid lay itself out again).
    auto *soon = new QTimer(result);
    soon->setSingleShot(true);
    soon->setInterval(LiveWindowInterval);
    QObject::connect(soon, &QTimer::timeout, result, guarded([update] { update(false); }));
    QObject::connect(viewer, &LogViewer::textGrew, result, guarded([soon] {
        if (!soon->isActive())
            soon->start();
    }));
    // The old file's text, read to its end: its last rows now, before the text is the new file's.
    QObject::connect(viewer, &LogViewer::textEnding, result, guarded([update, soon] {
        soon->stop();
        update(false);
    }));
    QObject::connect(viewer, &LogViewer::textReplaced, result, guarded([update, soon, state, result, target] {
        soon->stop();
        update(true);
        target->olderRows = state->frozen;
        state->rotated = QDateTime::currentDateTime();
        result->setLiveNote(state->note());
    }));
    QObject::connect(viewer, &LogViewer::followingChanged, result,
                     guarded([state, result] { result->setLiveNote(state->note()); }));
    // Closed with an update still waiting: the window stays as it was.
    QObject::connect(viewer, &MdiChild::closing, result, guarded([state, soon, result] {
        soon->stop();
        state->viewer = nullptr;
        result->setLiveNote(state->note());
    }));
    return rows;
}

// The report's rows, a live window's kept up to date with the viewer while it follows.
zarv::ResultTable reportRows(const zarv::ReportKind &kind, LogViewer *viewer, ReportWindow *live,
                             const std::shared_ptr<JumpTarget> &target)
{
    return live ? liveRows(kind, viewer, live, target) : wholeRows(kind, viewer->textView()->lines());
}

// A result window's row: its line shown in the report's viewer, or why it cannot be.
void showRowLine(ChildWindows *children, const JumpTarget &target, ReportWindow *result, std::size_t row,
                 std::int64_t line)
{
    LogViewer *viewer = target.viewer;
    if (!viewer || viewer->isClosed()) {
        addNote(result, ViewerClosedNote);
        return;
    }
    if (row < target.olderRows) {
        addNote(result, OlderRowNote);
        return;
    }
    children->show(viewer);
    viewer->showLine(line);
}

QString fromAscii(std::string_view text) { return QString::fromLatin1(text.data(), qsizetype(text.size())); }

} // namespace

ReportCommands::ReportCommands(ChildWindows *children, SelectedViewer selectedViewer, WindowFactory newWindow,
                               QObject *parent)
    : QObject(parent), children_(children), selectedViewer_(std::move(selectedViewer)), newWindow_(std::move(newWindow))
{
}

// The viewer's caption is already the bare file name of its log; on this system "\" and
// ":" may stand in a file name, so the caption is taken whole.
void ReportCommands::extract(const zarv::ReportKind &kind)
{
    LogViewer *viewer = selectedViewer_();
    // A viewer that follows its log gets a live window, even one without rows yet.
    show(kind, viewer, viewer->following());
}

ReportWindow *ReportCommands::extractLive(const zarv::ReportKind &kind, LogViewer *viewer)
{
    return show(kind, viewer, true);
}

QList<ReportCommands::Live> ReportCommands::liveWindows() const
{
    QList<Live> windows;
    for (const Kept &kept : live_)
        if (kept.window && !kept.window->isClosed() && kept.viewer && !kept.viewer->isClosed())
            windows.append({kept.window, kept.viewer, kept.kind});
    return windows;
}

ReportWindow *ReportCommands::show(const zarv::ReportKind &kind, LogViewer *viewer, bool following)
{
    std::optional<WaitCursor> busy(std::in_place);
    std::unique_ptr<ReportWindow> live(following ? newWindow_(kind) : nullptr);
    auto target = std::make_shared<JumpTarget>();
    target->viewer = viewer;
    zarv::ResultTable rows = reportRows(kind, viewer, live.get(), target);
    if (rows.rows() == 0 && !live) {
        busy.reset();
        showInformation(fromAscii(kind.nothingFound));
        return nullptr;
    }
    auto *result = live ? live.release() : newWindow_(kind);
    if (following) {
        std::erase_if(live_, [](const Kept &kept) { return !kept.window; });
        live_.push_back({result, viewer, &kind});
    }
    children_->add(result);
    result->setWindowTitle(fromAscii(kind.captionPrefix) + viewer->windowTitle());
    result->grid()->setRows(std::move(rows));
    if (!following)  // a live window counts its rows from before a rotation itself
        connect(viewer, &LogViewer::textReplaced, result,
                guarded([target, result] { target->olderRows = result->grid()->rows().rows(); }));
    connect(result, &ReportWindow::lineActivated, result, [this, target, result](std::size_t row, std::int64_t line) {
        guard([&] { showRowLine(children_, *target, result, row, line); });
    });
    children_->show(result);
    return result;
}

