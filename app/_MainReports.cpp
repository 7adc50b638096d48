// Extras > Extract: the player and cheater reports into a result window.
#include "app/_Main.h"

#include "analysis/CheaterReport.h"
#include "analysis/PlayerReport.h"
#include "analysis/_PlayerData.h"
#include "app/ChildWindows.h"
#include "documents/LogTextView.h"
#include "documents/WaitCursor.h"
#include "documents/_Editor.h"

#include <optional>

namespace {

// The tables as the window keeps them, each row written into the arena as it is found.
ResultTable PlayerRows(const zarv::LogLines &lines)
{
    ResultTable rows(3);
    zarv::ForEachPlayer(lines, [&rows](const zarv::PlayerRow &p) {
        const std::string_view cells[] = {p.name, p.connect, zarv::VerifiedText(p.connect)};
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

} // namespace

// The viewer's caption is already the bare file name of its log; on this system "\" and
// ":" may stand in a file name, so the caption is taken whole.
void TMain::Connectedplayers1Click()
{
    TEditor *viewer = SelectedViewer();
    std::optional<WaitCursor> busy(std::in_place);
    ResultTable players = PlayerRows(viewer->Memo1->lines());
    if (players.rows() == 0) {
        busy.reset();
        ShowInformation(QStringLiteral("No players have been connected to this game ..."));
        return;
    }
    auto *result = NewResultWindow();
    Children()->add(result);
    result->setWindowTitle(QStringLiteral("Players - ") + viewer->windowTitle());
    Children()->show(result);
    result->StringGrid1->setRows(std::move(players));
}

void TMain::Cheaters1Click()
{
    TEditor *viewer = SelectedViewer();
    std::optional<WaitCursor> busy(std::in_place);
    ResultTable cheaters = CheaterRows(viewer->Memo1->lines());
    if (cheaters.rows() == 0) {
        busy.reset();
        ShowInformation(QStringLiteral("No cheaters have been found ..."));
        return;
    }
    auto *result = NewResultWindow();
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
