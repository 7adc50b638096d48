#pragma once
// Extras > Extract: the player and cheater reports of the selected log into a result window,
// a live one while its viewer follows the log.

#include <QObject>

#include <QList>
#include <QPointer>

#include <functional>
#include <vector>

namespace zarv {
struct ReportKind;
}
class ChildWindows;
class LogViewer;
class ReportWindow;

class ReportCommands : public QObject {
    Q_OBJECT
public:
    // The viewer of the selected tab (throws when there is none).
    using SelectedViewer = std::function<LogViewer *()>;
    // Makes a result window of the kind whose activation and closing the frame has connected.
    using WindowFactory = std::function<ReportWindow *(const zarv::ReportKind &kind)>;

    ReportCommands(ChildWindows *children, SelectedViewer selectedViewer, WindowFactory newWindow,
                   QObject *parent = nullptr);

    // One handler for both reports: the rows of the selected log into a new window, or the
    // kind's "nothing found" message.
    void extract(const zarv::ReportKind &kind);
    // A live window of the kind on viewer, following or not (the session makes them anew).
    ReportWindow *extractLive(const zarv::ReportKind &kind, LogViewer *viewer);

    // The open live windows whose viewer is open, oldest first.
    struct Live {
        ReportWindow *window;
        LogViewer *viewer;
        const zarv::ReportKind *kind;
    };
    QList<Live> liveWindows() const;

private:
    ReportWindow *show(const zarv::ReportKind &kind, LogViewer *viewer, bool live);

    ChildWindows *children_;
    SelectedViewer selectedViewer_;
    WindowFactory newWindow_;
    struct Kept {
        QPointer<ReportWindow> window;
        QPointer<LogViewer> viewer;
        const zarv::ReportKind *kind;
    };
    std::vector<Kept> live_;
};
