#include "ui/frame/ReportCommands.h"

#include "analysis/ReportKind.h"
#include "ui/reports/LiveFeed.h"
#include "ui/reports/ReportWindow.h"
#include "ui/reports/ResultGrid.h"
#include "ui/frame/ChildWindows.h"
#include "ui/viewer/LogTextView.h"
#include "ui/common/WaitCursor.h"
#include "ui/viewer/LogViewer.h"

#include "ui/common/ErrorBox.h"

#include <QPointer>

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

const QString OlderRowNote = QStringLiteral("the rows from before the rotation are no longer in the viewer");

// Adds text to the window's status line unless it says so already.
void addNote(ReportWindow *result, const QString &text)
{
    const QString note = result->liveNote();
    if (note.contains(text, Qt::CaseInsensitive))
        return;
    result->setLiveNote(note.isEmpty() ? text.front().toUpper() + text.mid(1) : note + QStringLiteral("; ") + text);
}

// The report's rows; a live window's kept up to date with the viewer while it follows (as
// zarv-report --follow writes them), its rows from before a rotation leading nowhere.
zarv::ResultTable reportRows(const zarv::ReportKind &kind, LogViewer *viewer, ReportWindow *live,
                             const std::shared_ptr<JumpTarget> &target)
{
    if (!live)
        return wholeRows(kind, viewer->textView()->lines());
    const QPointer<LogViewer> source = viewer;
    auto *feed = new LiveFeed(kind, [source]() -> const zarv::LogLines & { return source->textView()->lines(); },
                              viewer->following(), live);
    QObject::connect(viewer, &LogViewer::textGrew, feed, &LiveFeed::textGrew);
    QObject::connect(viewer, &LogViewer::textEnding, feed, &LiveFeed::textEnding);
    QObject::connect(viewer, &LogViewer::textReplaced, feed, &LiveFeed::textReplaced);
    QObject::connect(viewer, &LogViewer::textReplaced, feed, [feed, target] { target->olderRows = feed->olderRows(); });
    QObject::connect(viewer, &LogViewer::followingChanged, feed, &LiveFeed::setFollowing);
    QObject::connect(viewer, &MdiChild::closing, feed, &LiveFeed::sourceClosed);
    return feed->takeRows();
}

// A result window's row: its line shown in the report's viewer, or why it cannot be.
void showRowLine(ChildWindows *children, const JumpTarget &target, ReportWindow *result, std::size_t row,
                 std::int64_t line)
{
    LogViewer *viewer = target.viewer;
    if (!viewer || viewer->isClosed()) {
        addNote(result, LiveFeed::viewerClosedNote());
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

