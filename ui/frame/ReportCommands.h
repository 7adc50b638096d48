#pragma once
// Extras > Extract: the player and cheater reports of the selected log into a result window,
// a live one while its viewer follows the log.

#include <QObject>

#include <functional>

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

private:
    ChildWindows *children_;
    SelectedViewer selectedViewer_;
    WindowFactory newWindow_;
};
