// Extras > Extract: the player and cheater reports into a result window.
#include "app/_Main.h"

#include "analysis/CheaterReport.h"
#include "analysis/LiveReport.h"
#include "analysis/PlayerReport.h"
#include "analysis/_PlayerData.h"
#include "app/ChildWindows.h"
#include "documents/LogTextView.h"
#include "documents/WaitCursor.h"
#include "documents/_Editor.h"

#include "documents/Guard.h"

#include <QPointer>
#include <QTimer>

#include <memory>
#include <optional>

namespace {

void PlayerCells(const zarv::PlayerRow &p, std::string_view *cells)
{
    cells[0] = p.name;
    cells[1] = p.connect;
    cells[2] = zarv::VerifiedText(p.connect);
}

// The tables as the window keeps them, each row written into the arena as it is found.
ResultTable PlayerRows(const zarv::LogLines &lines)
{
    ResultTable rows(3);
    zarv::ForEachPlayer(lines, [&rows](const zarv::PlayerRow &p) {
        std::string_view cells[3];
        PlayerCells(p, cells);
        rows.appendRow(cells, 3);
    });
    return rows;
}

ResultTable CheaterRows(const zarv::LogLines &lines)
{
    ResultTable rows(ResultGrid::ColCount);
    zarv::ForEachCheater(lines, [&rows](const zarv::CheaterRow &c) { rows.appendRow(c.data(), int(c.size())); });
    return rows;
}

// The rows of a live report, and the window kept up to date with it while its viewer follows
// the log: new lines bring new rows, a rotation starts the rows again, and a closed viewer
// leaves them as they are.
constexpr int LiveWindowInterval = 500;  // ms

template <class Live, class Cells>
ResultTable LiveRows(TEditor *viewer, TPlayerData *result, int columns, Cells cells)
{
    auto live = std::make_shared<Live>();
    live->Update(viewer->Memo1->lines());
    ResultTable rows(columns);
    std::array<std::string_view, ResultGrid::ColCount> row;
    for (std::size_t n = 0; n < live->Rows(); ++n) {
        cells(*live, n, row.data());
        rows.appendRow(row.data(), columns);
    }
    ResultGrid *grid = result->StringGrid1;
    // A closed viewer freezes the window, also with an update still waiting.
    const auto update = [viewer = QPointer<TEditor>(viewer), grid, live, cells](bool replaced) {
        if (!viewer)
            return;
        if (replaced)
            live->Reset();
        const std::size_t before = grid->rows().rows();
        const zarv::LiveChange change = live->Update(viewer->Memo1->lines());
        grid->updateRows(change.rows, replaced ? 0 : std::min(change.oldRows, before), change.changed,
                         [&](std::size_t n, std::string_view *out, int) { cells(*live, n, out); });
    };
    // New lines come up to ten times a second; the window takes them in twice a second (each
    // time new rows make the grid lay itself out again).
    auto *soon = new QTimer(result);
    soon->setSingleShot(true);
    soon->setInterval(LiveWindowInterval);
    QObject::connect(soon, &QTimer::timeout, result, Guarded([update] { update(false); }));
    QObject::connect(viewer, &TEditor::textGrew, result, Guarded([soon] {
        if (!soon->isActive())
            soon->start();
    }));
    QObject::connect(viewer, &TEditor::textReplaced, result, Guarded([update, soon] {
        soon->stop();
        update(true);
    }));
    return rows;
}

ResultTable LivePlayerRows(TEditor *viewer, TPlayerData *result)
{
    return LiveRows<zarv::LivePlayers>(viewer, result, 3, [](const zarv::LivePlayers &live, std::size_t n, std::string_view *out) {
        PlayerCells(live.Row(n), out);
    });
}

ResultTable LiveCheaterRows(TEditor *viewer, TPlayerData *result)
{
    return LiveRows<zarv::LiveCheaters>(viewer, result, ResultGrid::ColCount,
                                        [](const zarv::LiveCheaters &live, std::size_t n, std::string_view *out) {
                                            const zarv::CheaterRow row = live.Row(n);
                                            std::copy(row.begin(), row.end(), out);
                                        });
}

} // namespace

// The viewer's caption is already the bare file name of its log; on this system "\" and
// ":" may stand in a file name, so the caption is taken whole.
void TMain::Connectedplayers1Click()
{
    TEditor *viewer = SelectedViewer();
    std::optional<WaitCursor> busy(std::in_place);
    // A viewer that follows its log gets a live window, even one without rows yet.
    std::unique_ptr<TPlayerData> live(viewer->following() ? NewResultWindow() : nullptr);
    ResultTable players = live ? LivePlayerRows(viewer, live.get()) : PlayerRows(viewer->Memo1->lines());
    if (players.rows() == 0 && !live) {
        busy.reset();
        ShowInformation(QStringLiteral("No players have been connected to this game ..."));
        return;
    }
    auto *result = live ? live.release() : NewResultWindow();
    Children()->add(result);
    result->setWindowTitle(QStringLiteral("Players - ") + viewer->windowTitle());
    Children()->show(result);
    result->StringGrid1->setRows(std::move(players));
}

void TMain::Cheaters1Click()
{
    TEditor *viewer = SelectedViewer();
    std::optional<WaitCursor> busy(std::in_place);
    std::unique_ptr<TPlayerData> live(viewer->following() ? NewResultWindow() : nullptr);
    ResultTable cheaters = live ? LiveCheaterRows(viewer, live.get()) : CheaterRows(viewer->Memo1->lines());
    if (cheaters.rows() == 0 && !live) {
        busy.reset();
        ShowInformation(QStringLiteral("No cheaters have been found ..."));
        return;
    }
    auto *result = live ? live.release() : NewResultWindow();
    Children()->add(result);
    result->setWindowTitle(QStringLiteral("Cheaters - ") + viewer->windowTitle());
    ResultGrid *grid = result->StringGrid1;
    for (int k = 1; k < ResultGrid::ColCount; ++k)
        grid->setCell(k, 0, zarv::CheaterColumns[std::size_t(k)]);
    // Ping and Packetloss sort by value.
    grid->setNumericColumn(2);
    grid->setNumericColumn(3);
    grid->setRows(std::move(cheaters));
    Children()->show(result);
}
