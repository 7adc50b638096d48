/*
 * Runs a report over a followed log text and keeps the window's grid in step with it. The
 * constructor reads the text once into its own table, which takeRows hands over; later changes go
 * straight to the grid through update. Growth waits for a single-shot timer, while the end or the
 * replacement of a text stops that timer and updates at once. frozen_ divides the grid: rows
 * before it come from earlier texts and stay, rows from it on mirror the live report.
 */
#include "ui/reports/LiveFeed.h"

#include "ui/common/ErrorBox.h"
#include "ui/reports/ReportWindow.h"

#include <QTimer>

#include <algorithm>
#include <array>

namespace {

constexpr int UpdateInterval = 500;  // ms; new lines come up to ten times a second

QString timeText(const QDateTime &at) { return at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); }

} // namespace

LiveFeed::LiveFeed(const zarv::ReportKind &kind, Text text, bool following, ReportWindow *window)
    : QObject(window), window_(window), text_(std::move(text)), live_(kind.newLive()),
      rows_(int(kind.columns.size())), soon_(new QTimer(this)), following_(following),
      since_(QDateTime::currentDateTime())
{
    live_->update(text_());
    const int columns = int(kind.columns.size());
    std::array<std::string_view, zarv::MaxReportColumns> row;
    for (std::size_t n = 0; n < live_->rows(); ++n) {
        const std::int64_t line = live_->row(n, row.data());
        rows_.appendRow(row.data(), columns, line);
    }
    soon_->setSingleShot(true);
    soon_->setInterval(UpdateInterval);
    connect(soon_, &QTimer::timeout, this, guarded([this] { update(false); }));
    showNote();
}

// Leaves rows_ moved from, so it serves one call; later rows reach the grid through update.
zarv::ResultTable LiveFeed::takeRows() { return std::move(rows_); }

QString LiveFeed::viewerClosedNote() { return QStringLiteral("Its log viewer was closed"); }

void LiveFeed::textGrew()
{
    // A running timer is not restarted, so steady growth cannot keep pushing the update back:
    // lines at 0, 100 and 400 ms all go in at 500 ms.
    if (!soon_->isActive())
        soon_->start();
}

void LiveFeed::textEnding()
{
    guard([this] {
        soon_->stop();
        update(false);
    });
}

void LiveFeed::textReplaced()
{
    guard([this] {
        soon_->stop();
        update(true);
        rotated_ = QDateTime::currentDateTime();
        showNote();
    });
}

void LiveFeed::setFollowing(bool on)
{
    following_ = on;
    guard([this] { showNote(); });
}

void LiveFeed::sourceClosed()
{
    soon_->stop();
    // An empty text_ is the mark of the closed state: update returns on it and showNote switches
    // to the frozen wording.
    text_ = nullptr;
    guard([this] { showNote(); });
}

// The live report's row n is the window's row frozen_ + n.
void LiveFeed::update(bool replaced)
{
    if (!text_)
        return;
    ResultGrid *grid = window_->grid();
    if (replaced) {
        // Must come before the new text is read: with 40 rows in the grid frozen_ becomes 40, and
        // the new text's row 0 lands in grid row 40.
        frozen_ = grid->rows().rows();
        live_->reset();
    }
    const std::size_t frozen = frozen_;
    const std::size_t shown = grid->rows().rows() - frozen;
    const zarv::LiveChange change = live_->update(text_());
    // The report counts its rows from 0, the grid from the first frozen row: with 40 frozen,
    // changed row 2 is grid row 42.
    std::vector<std::size_t> changed = change.changed;
    for (std::size_t &n : changed)
        n += frozen;
    grid->updateRows(frozen + change.rows, frozen + std::min(change.oldRows, shown), changed,
                     [&](std::size_t n, std::string_view *out, int) { return live_->row(n - frozen, out); });
}

// Short: the caption already names the log.
void LiveFeed::showNote()
{
    QString text;
    if (!text_) {
        text = QStringLiteral("Frozen: %1; rows collected since %2").arg(viewerClosedNote().toLower(), timeText(since_));
    } else {
        text = following_ ? QStringLiteral("Live since %1").arg(timeText(since_))
                          : QStringLiteral("Paused: the viewer no longer follows the log; rows "
                                           "collected since %1").arg(timeText(since_));
        if (rotated_.isValid())
            text += QStringLiteral("; rotated %1, the earlier rows stay").arg(timeText(rotated_));
    }
    window_->setLiveNote(text);
}
