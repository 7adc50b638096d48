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

// The viewer's caption is already the bare file name of its log; on this system "\" and
// ":" may stand in a file name, so the caption is taken whole.
void TMain::Connectedplayers1Click()
{
    TEditor *viewer = SelectedViewer();
    std::optional<WaitCursor> busy(std::in_place);
    const std::vector<zarv::PlayerEntry> players = zarv::ExtractPlayers(viewer->Memo1->lines());
    if (players.empty()) {
        busy.reset();
        ShowInformation(QStringLiteral("No players have been connected to this game ..."));
        return;
    }
    auto *result = NewResultWindow();
    Children()->add(result);
    result->setWindowTitle(QStringLiteral("Players - ") + viewer->windowTitle());
    Children()->show(result);
    ResultGrid *grid = result->StringGrid1;
    grid->reserveRows(int(players.size()) + 1);
    for (std::size_t r = 0; r < players.size(); ++r) {
        const int row = int(r) + 1;
        grid->setCell(0, row, players[r].name);
        grid->setCell(1, row, players[r].connect);
        grid->setCell(2, row, zarv::VerifiedText(players[r]));
    }
}

void TMain::Cheaters1Click()
{
    TEditor *viewer = SelectedViewer();
    std::optional<WaitCursor> busy(std::in_place);
    const std::vector<zarv::CheaterEntry> cheaters = zarv::ExtractCheaters(viewer->Memo1->lines());
    if (cheaters.empty()) {
        busy.reset();
        ShowInformation(QStringLiteral("No cheaters have been found ..."));
        return;
    }
    auto *result = NewResultWindow();
    Children()->add(result);
    result->setWindowTitle(QStringLiteral("Cheaters - ") + viewer->windowTitle());
    ResultGrid *grid = result->StringGrid1;
    for (int k = 1; k < ResultGrid::ColCount; ++k)
        grid->setCell(k, 0, zarv::CheaterColumns[k]);
    grid->reserveRows(int(cheaters.size()) + 1);
    for (std::size_t r = 0; r < cheaters.size(); ++r)
        for (int k = 0; k < ResultGrid::ColCount; ++k)
            grid->setCell(k, int(r) + 1, cheaters[r].fields[k]);
    Children()->show(result);
}
