#pragma once
// A long open keeps the frame alive: after half a second the frame's status bar shows how far
// the indexing got, the windows repaint, and Esc cancels. Other input waits until the open
// is over, so that no command runs in the middle of it.
#include "text/LogLines.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>

class QStatusBar;

class OpenProgress : public QObject {
public:
    OpenProgress(QStatusBar *status, const QString &name);
    ~OpenProgress() override;

    // For LogLines::LoadFromFile.
    zarv::LogLines::Progress callback();
    // How long an open runs before it shows its progress (tests set 0).
    static void setQuietTime(int ms);
    bool cancelled() const { return cancelled_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool step(std::uint64_t done, std::uint64_t total);

    QPointer<QStatusBar> status_;
    QString name_;
    QElapsedTimer clock_;
    qint64 lastShown_ = -1000000;
    bool filtering_ = false;
    bool cancelled_ = false;
};
