/*
 * Loads a log's lines on a worker thread while the window thread stays responsive, showing a
 * percentage in the status line once the load has lasted a while. The loader's callback posts
 * progress to the window thread and carries the stop flag back as its return value. While the
 * message is up, an application-wide event filter holds back input, and Esc asks the load to stop.
 */
#include "ui/frame/OpenProgress.h"

#include "ui/common/ErrorBox.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QStatusBar>
#include <QThread>

namespace {

qint64 quietMs = 500;             // shorter opens show nothing
constexpr qint64 RefreshMs = 50;  // at most this often: the scan is the work, not the status

} // namespace

OpenProgress::OpenProgress(QStatusBar *status, const QString &name, const std::string &path, QObject *parent)
    : QObject(parent), status_(status), name_(name), path_(path)
{
    clock_.start();
    thread_ = QThread::create([this] {
        try {
            lines_.loadFromFile(path_, [this](std::uint64_t done, std::uint64_t total) {
                done_ = done;
                total_ = total;
                // One notice at a time: the window thread takes the latest figures when it comes.
                if (!noticed_.exchange(true))
                    QMetaObject::invokeMethod(this, guarded([this] {
                        // Cleared before the figures are read, so progress made from here on can
                        // queue another notice.
                        noticed_ = false;
                        progressed();
                    }), Qt::QueuedConnection);
                return !stop_;
            });
        } catch (...) {
            // An exception must not leave the thread function; it is kept here, and finished still
            // follows.
            failure_ = std::current_exception();
        }
    });
    connect(thread_, &QThread::finished, this, guarded([this] {
        end();
        emit finished();
    }));
    thread_->start();
    if (quietMs <= 0)
        show();
}

OpenProgress::~OpenProgress()
{
    // The worker uses this object's members, so it is told to stop and waited for before they go.
    stop_ = true;
    if (thread_) {
        thread_->wait();
        delete thread_;
    }
    end();
}

void OpenProgress::setQuietTime(int ms) { quietMs = ms; }

void OpenProgress::progressed()
{
    const qint64 now = clock_.elapsed();
    // After a show at 510 ms, a notice at 540 is dropped and one at 560 passes.
    if (now >= quietMs && now - lastShown_ >= RefreshMs)
        show();
}

void OpenProgress::show()
{
    // A late notice must not put the filter back after end().
    if (over_)
        return;
    lastShown_ = clock_.elapsed();
    if (!filtering_) {
        QCoreApplication::instance()->installEventFilter(this);
        filtering_ = true;
    }
    const std::uint64_t done = done_, total = total_;
    // 50 of 200 gives 25; a total of zero gives 0 instead of a division by zero.
    const int percent = total ? int(done * 100 / total) : 0;
    if (status_)
        status_->showMessage(QStringLiteral("Opening %1: %2% (Esc cancels)").arg(name_).arg(percent));
}

void OpenProgress::end()
{
    over_ = true;
    // Also ends a second call, as when the destructor follows a finished load.
    if (!filtering_)
        return;
    filtering_ = false;
    QCoreApplication::instance()->removeEventFilter(this);
    if (status_)
        status_->clearMessage();
}

bool OpenProgress::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
        if (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
            cancelled_ = true;
            // The worker sees this at its next progress callback, which then returns false.
            stop_ = true;
        }
        return true;
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::Drop:
    case QEvent::Close:
    case QEvent::ContextMenu:
        return true;  // waits: no command may run while the open is half done
    default:
        return QObject::eventFilter(watched, event);
    }
}
