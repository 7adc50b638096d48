#pragma once
// LiveFeed: a result window's rows kept up to date with a followed log, as zarv-report --follow
// writes them. The frame connects the log's viewer to its slots; it knows only the text.
#include "analysis/ReportKind.h"
#include "analysis/ResultTable.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <cstddef>
#include <functional>
#include <memory>

namespace zarv {
class LogLines;
}
class QTimer;
class ReportWindow;

class LiveFeed : public QObject {
    Q_OBJECT
public:
    // The followed text as it is now; asked for only until sourceClosed().
    using Text = std::function<const zarv::LogLines &()>;

    // The report of kind on text as it is now; takeRows() hands its rows to the window's grid.
    // following: whether the viewer follows its log (the status line says so).
    LiveFeed(const zarv::ReportKind &kind, Text text, bool following, ReportWindow *window);

    zarv::ResultTable takeRows();
    // Leading rows of files before a rotation: their lines are no longer in the viewer.
    std::size_t olderRows() const { return frozen_; }

    // The status line's text once the viewer is closed, also shown where a row leads nowhere.
    static QString viewerClosedNote();

public slots:
    // Lines were added: taken in twice a second at most (each time new rows make the grid lay
    // itself out again).
    void textGrew();
    // The log is being rotated: the old file's text, read to its end, gives its last rows now.
    void textEnding();
    // The text is the new file's: the rows so far stay, the new file's follow them.
    void textReplaced();
    void setFollowing(bool on);
    // The viewer was closed: the rows stay as they are, an update still waiting is dropped.
    void sourceClosed();

private:
    void update(bool replaced);
    void showNote();

    ReportWindow *window_;
    Text text_;  // empty once the viewer is closed
    std::shared_ptr<zarv::LiveRows> live_;
    zarv::ResultTable rows_;
    QTimer *soon_;
    bool following_;
    QDateTime since_;         // when the window started collecting
    QDateTime rotated_;       // the latest rotation, if any
    std::size_t frozen_ = 0;  // leading rows of files before a rotation
};
