#include "ui/viewer/TimeFacts.h"

#include "ui/common/ErrorBox.h"
#include "text/LogLines.h"

#include <QThread>

#include <memory>

TimeFacts::TimeFacts(const zarv::LogLines &lines, QObject *parent) : QObject(parent), lines_(lines) {}

TimeFacts::~TimeFacts()
{
    stop();
}

void TimeFacts::update()
{
    if (reading_) {
        again_ = true;
        return;
    }
    // A shorter text than the one read is another text.
    if (lines_.count() < index_.linesRead())
        index_ = zarv::TimeIndex();
    if (lines_.count() > index_.linesRead() || index_.linesRead() == 0)
        start();
}

void TimeFacts::restart()
{
    stop();
    index_ = zarv::TimeIndex();
    start();
}

void TimeFacts::stop()
{
    if (!thread_)
        return;
    stop_ = true;
    thread_->wait();
    delete thread_;
    thread_ = nullptr;
    stop_ = false;
    reading_ = false;
    again_ = false;
}

void TimeFacts::start()
{
    reading_ = true;
    again_ = false;
    // The lease keeps the text as it is while it is read: a followed log's growth waits.
    auto lease = std::make_shared<zarv::ReadLeases::Lease>(lines_.lease(stop_));
    thread_ = QThread::create([this, lease] {
        try {
            index_.extend(lines_, &stop_);
        } catch (...) {
            // A text that can no longer be read has the times read so far.
        }
        lease->release();
    });
    connect(thread_, &QThread::finished, this, guarded([this] { finished(); }));
    thread_->start();
}

void TimeFacts::finished()
{
    if (!thread_ || thread_->isRunning())
        return;
    thread_->wait();
    delete thread_;
    thread_ = nullptr;
    reading_ = false;
    if (again_ || lines_.count() > index_.linesRead()) {
        update();
        return;
    }
    emit ready();
}
