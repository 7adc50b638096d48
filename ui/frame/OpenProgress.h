#pragma once
// One log indexed on a worker thread while the frame goes on painting. After half a second the
// frame's status bar shows how far the indexing got and Esc cancels; other input then waits
// until the open is over, so that no command runs in the middle of it.
#include "text/LogLines.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>

#include <atomic>
#include <cstdint>
#include <exception>
#include <string>

class QStatusBar;
class QThread;

class OpenProgress : public QObject {
    Q_OBJECT
public:
    // Starts indexing the file at path (local bytes); name is what the status bar calls it.
    OpenProgress(QStatusBar *status, const QString &name, const std::string &path, QObject *parent = nullptr);
    // Cancels the indexing and ends its thread.
    ~OpenProgress() override;

    // How long an open runs before it shows its progress (tests set 0: at once).
    static void setQuietTime(int ms);
    // Esc was pressed: the open is cancelled, however far the worker got.
    bool cancelled() const { return cancelled_; }
    // Once finished: what failed (OpenCancelled when cancelled), or null and the text.
    std::exception_ptr failure() const { return failure_; }
    zarv::LogLines &lines() { return lines_; }

signals:
    // The worker is done; the progress no longer shows.
    void finished();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void progressed();
    void show();
    void end();

    QPointer<QStatusBar> status_;
    QString name_;
    std::string path_;
    QElapsedTimer clock_;
    qint64 lastShown_ = -1000000;
    bool filtering_ = false;
    bool cancelled_ = false;
    bool over_ = false;  // the worker is done: nothing more shows

    // Shared with the worker.
    zarv::LogLines lines_;
    std::exception_ptr failure_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> noticed_{false};  // a progress notice waits to be taken
    std::atomic<std::uint64_t> done_{0}, total_{0};
    QThread *thread_ = nullptr;
};
