#pragma once
// The session: how the frame was left at exit (geometry, tool bar, splitters, the folder tree's
// folder) and which logs it showed, kept in the settings and given back at the next start.
// QSettings writes its file through a temporary file and a rename (atomic sync is its
// default), so an exit cut short leaves the old file whole.

#include <QList>
#include <QRect>
#include <QString>
#include <QtGlobal>

#include <cstdint>

class MainWindow;
namespace zarv {
struct ReportKind;
}

namespace Session {

// Where a child window stood: its normal place (null: none kept), its state, and where it lay
// from back (0) to front (-1: not known).
struct Place {
    QRect normal;
    Qt::WindowState state = Qt::WindowNoState;
    std::int64_t stack = -1;
};

// A live report window of a log.
struct LivePlace {
    const zarv::ReportKind *kind = nullptr;
    Place place;
};

// One open log: where its caret and its view stood, whether it followed the file with the caret
// at the end of the text, its window's place and its live report windows.
struct OpenLog {
    QString path;
    std::int64_t caretLine = 0;
    std::int64_t firstLine = 0;
    bool following = false;
    bool tail = false;
    Place place;
    QList<LivePlace> live;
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

// Keeps the frame's state and its first LogLimit open logs, in tab order, with the places of
// their windows and of their live report windows.
void save(const MainWindow *frame);
// Gives the frame its geometry, tool bar, splitters and folder of the last run, before it is
// shown. False on the first run: then the frame keeps its own first state.
bool restoreFrame(MainWindow *frame);
// The logs the last run had open, at most LogLimit.
QList<OpenLog> savedLogs();
// Opens the logs that still exist (one after the other between events), each with its caret
// line, view and follow state, its window's place and its live report windows; once all are
// open the windows are stacked as they were. The missing ones, folders and other files that are no logs are
// named in one note. Returns the note, or an empty string.
QString reopen(MainWindow *frame, const QList<OpenLog> &logs);

} // namespace Session
