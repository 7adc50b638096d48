#pragma once
// Many logs at once (the command line, a drop, a hand-over, the session) open one after the
// other between the frame's events, so that the frame paints and takes input meanwhile: the
// status bar shows how many are open, and Esc stops the rest. Nothing opens while a modal
// window is up: a log opened behind a dialog would change what the dialog works on.

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <deque>
#include <exception>
#include <functional>

class LogViewer;
class QLabel;
class QProgressBar;
class QStatusBar;

class OpenQueue : public QObject {
    Q_OBJECT
public:
    // How the open of one log ended: its viewer, or null with what failed (no failure: cancelled).
    using Opened = std::function<void(LogViewer *viewer, std::exception_ptr failure)>;
    // Starts the open sequence for one log; opened hears how it ended.
    using Opener = std::function<void(const QString &path, Opened opened)>;
    // Throws when the logs still to open would not find room.
    using RoomCheck = std::function<void(qsizetype logs)>;
    // What follows the open of one log, with its viewer.
    using Then = std::function<void(LogViewer *viewer)>;
    // How a log that cannot be opened is told: its own error box, or a line of one note
    // for all of them (logs handed over by other starts: one box per start would stack).
    enum class Failure { Box, Note };

    OpenQueue(Opener open, RoomCheck needRoom, QStatusBar *status, QObject *parent);
    ~OpenQueue() override;

    void add(const QStringList &paths, Failure failure);
    void add(const QString &path, Then then);

    bool isRunning() const { return !requests_.empty() || busy_; }
    // How many logs wait.
    qsizetype waiting() const { return qsizetype(requests_.size()); }
    // Esc: the logs not opened yet are dropped.
    void stop();

    // The progress shows once a run lasts this long (tests set 0).
    static void setQuietTime(int ms);
    // The progress's text, empty while none shows.
    QString progressText() const;

signals:
    // The last log of a run is open (or the rest was stopped).
    void finished();
    // The logs of Failure::Note that could not be opened so far, in one text: the count and
    // the last few messages.
    void note(const QString &text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Request {
        QString path;
        Failure failure = Failure::Box;
        Then then;
    };
    void start();
    void step();
    void openOne(const Request &request);
    void opened(const Request &request, LogViewer *viewer, const std::exception_ptr &failure);
    void next();
    // Runs work; a failure goes to its box, or into the note. False when it failed.
    bool run(Failure failure, const std::function<void()> &work);
    void showProgress();
    void end();

    Opener open_;
    RoomCheck needRoom_;
    QPointer<QStatusBar> status_;
    QPointer<QLabel> label_;
    QPointer<QProgressBar> bar_;
    std::deque<Request> requests_;
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 lastShown_ = 0;
    qsizetype done_ = 0;
    qsizetype total_ = 0;
    bool busy_ = false;
    bool filtering_ = false;
    QStringList failures_;
};
