#pragma once
// The times of a viewer's text: its time index, read on a worker once the text has come and
// again as it grows, holding a read lease meanwhile. Go to Time asks it.
#include "text/TimeStamps.h"

#include <QObject>

#include <atomic>

namespace zarv {
class LogLines;
}
class QThread;

class TimeFacts : public QObject {
    Q_OBJECT
public:
    TimeFacts(const zarv::LogLines &lines, QObject *parent);
    ~TimeFacts() override;

    // Reads what the text gained since the last read; a text that is not the one read before
    // (restart) is read from its start.
    void update();
    void restart();
    // Ends a read under way at once (before the text is replaced or goes).
    void stop();
    // The index of the whole text, or null while it is read.
    const zarv::TimeIndex *index() const { return reading_ ? nullptr : &index_; }

signals:
    // The index holds the text as it is now.
    void ready();

private:
    void start();
    void finished();

    const zarv::LogLines &lines_;
    zarv::TimeIndex index_;
    QThread *thread_ = nullptr;
    std::atomic<bool> stop_{false};
    bool reading_ = false;
    bool again_ = false;  // the text changed while it was read
};
