// ReportWindow: the result window of a report, players or cheaters.
#pragma once
// A report's rows in a read-only grid under a filter field, in a child window of the main
// frame; a live report's window says in its status line how it follows its log.
#include "ui/common/MdiChild.h"
#include "ui/reports/FilterField.h"
#include "ui/reports/ResultGrid.h"
#include "analysis/ReportKind.h"

#include <cstddef>
#include <cstdint>
#include <functional>

class QLabel;
class QStatusBar;
class QTimer;

class ReportWindow : public MdiChild {
    Q_OBJECT
public:
    // The grid's header row and the columns that sort by value are the kind's.
    explicit ReportWindow(const zarv::ReportKind &kind, QWidget *parent = nullptr);

    ResultGrid *grid() const { return grid_; }
    // Typing in it narrows the grid's rows, after a short pause (a million rows take a while);
    // Return filters at once, Esc clears it, Down goes to the grid.
    FilterField *filterField() const { return filter_; }
    // "75 rows", or "12 of 75 rows" while filtered.
    QString rowCountText() const;

    // The status line of a live window: whether it is live, since when it collects, or that
    // it is frozen. Hidden while empty (a window of a finished report).
    void setLiveNote(const QString &text);
    QString liveNote() const;

    QSize sizeHint() const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
signals:
    // Double-click or Enter on a row: row is the table's row (in the log's order), line its
    // log line, 0-based; the frame shows that line in the log's viewer.
    void lineActivated(std::size_t row, std::int64_t line);

private:
    void applyFilter();
    void showRowCount();

    FilterField *filter_;
    QLabel *rowCount_;
    QTimer *filterPause_;
    ResultGrid *grid_;
    QStatusBar *statusBar_;
    QLabel *note_;
};

// The modal "Information" box of the reports (nothing found). Tests replace it so that no box
// blocks them; an empty function restores the real box.
using InformationBox = std::function<void(const QString &text)>;
void setInformationBox(InformationBox box);
void showInformation(const QString &text);
