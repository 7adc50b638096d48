#include "ui/frame/OpenProgress.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QStatusBar>

namespace {

qint64 quietMs = 500;             // shorter opens show nothing
constexpr qint64 RefreshMs = 50;  // at most this often: the scan is the work, not the status

} // namespace

OpenProgress::OpenProgress(QStatusBar *status, const QString &name) : status_(status), name_(name)
{
    clock_.start();
}

OpenProgress::~OpenProgress()
{
    if (filtering_) {
        QCoreApplication::instance()->removeEventFilter(this);
        if (status_)
            status_->clearMessage();
    }
}

void OpenProgress::setQuietTime(int ms) { quietMs = ms; }

zarv::LogLines::Progress OpenProgress::callback()
{
    return [this](std::uint64_t done, std::uint64_t total) { return step(done, total); };
}

bool OpenProgress::step(std::uint64_t done, std::uint64_t total)
{
    const qint64 now = clock_.elapsed();
    if (now < quietMs || now - lastShown_ < RefreshMs)
        return !cancelled_;
    lastShown_ = now;
    if (!filtering_) {
        QCoreApplication::instance()->installEventFilter(this);
        filtering_ = true;
    }
    const int percent = total ? int(done * 100 / total) : 100;
    if (status_)
        status_->showMessage(QStringLiteral("Opening %1: %2% (Esc cancels)").arg(name_).arg(percent));
    QCoreApplication::processEvents();
    return !cancelled_;
}

bool OpenProgress::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
        if (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape)
            cancelled_ = true;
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
