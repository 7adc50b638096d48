#pragma once
// The session: how the frame was left at exit (geometry, tool bar, splitters, the folder tree's
// folder) and which logs it showed, kept in the settings and given back at the next start.
// QSettings writes its file through a temporary file and a rename (atomic sync is its
// default), so an exit cut short leaves the old file whole.

#include <QList>
#include <QString>
#include <QtGlobal>

#include <cstdint>

class MainWindow;

namespace Session {

// One open log: where its caret and its view stood, and whether it followed the file.
struct OpenLog {
    QString path;
    std::int64_t caretLine = 0;
    std::int64_t firstLine = 0;
    bool following = false;
};

// The most logs a session keeps and reads back.
constexpr int LogLimit = 1000;
// The largest settings file read: a session of LogLimit logs with long paths stays well below.
constexpr qint64 FileLimit = 8 << 20;

// Points this run's settings at an empty folder of its own when the user's settings file is not
// a regular file or is larger than FileLimit: nothing then waits on it, reads it whole or writes
// over it. Called before anything reads the settings. Returns the note that says so, or an
// empty string (the settings are then the user's own again).
QString useSettingsFile();

// The areas the settings hold; a key outside them means the file was not written by us.
bool knownKey(const QString &key);
// A settings file that cannot be read as ours is removed, so that it is written anew.
// Returns the note that says so, or the one that names the lists read only in part, or an
// empty string.
QString checkSettings();

// Why path cannot be opened as a log ("no longer exists", "is a folder", "is not a regular
// file"), or an empty string for a regular file. Never opens it.
QString notALog(const QString &path);

// Extras > Reopen Logs at Start.
bool reopensLogs();
void setReopensLogs(bool on);

// Keeps the frame's state and its first LogLimit open logs, in tab order.
void save(const MainWindow *frame);
// Gives the frame its geometry, tool bar, splitters and folder of the last run, before it is
// shown. False on the first run: then the frame keeps its own first state.
bool restoreFrame(MainWindow *frame);
// The logs the last run had open, at most LogLimit.
QList<OpenLog> savedLogs();
// Opens the logs that still exist (one after the other between events), each with its caret
// line, view and follow state; the missing ones, folders and other files that are no logs are
// named in one note. Returns the note, or an empty string.
QString reopen(MainWindow *frame, const QList<OpenLog> &logs);

} // namespace Session
