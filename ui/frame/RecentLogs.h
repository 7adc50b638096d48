#pragma once
// File > Recent Logs: the last logs opened, most recent first, kept between runs, each a
// numbered item of the submenu, and Clear List at its end.

#include "text/Errors.h"

#include <QObject>
#include <QStringList>

class QMenu;

class RecentLogs : public QObject {
    Q_OBJECT
public:
    static constexpr int Limit = 10;

    // Fills menu; the list starts empty and unkept until load().
    explicit RecentLogs(QMenu *menu, QObject *parent = nullptr);

    QStringList paths() const { return paths_; }
    // Puts path first (once), the oldest falling off past the limit.
    void add(const QString &path);
    void remove(const QString &path);
    void clear();
    // Reads the list from the settings; from now on every change is written there.
    void load();

    // "&1 path" ... "1&0 path": the menu caption of entry index (0-based).
    static QString caption(int index, const QString &path);

signals:
    void openRequested(const QString &path);

private:
    void changed();
    void rebuild();

    QMenu *menu_;
    QStringList paths_;
    bool kept_ = false;
};

// "The log %s no longer exists; it was taken off the recent logs" (or "is a folder", "is not a
// regular file")
class MissingRecentLogError : public zarv::ZarvError {
public:
    explicit MissingRecentLogError(const QString &path);
};
