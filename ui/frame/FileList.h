#pragma once
// FileList: the bare names of one folder's files matching a fixed mask, sorted ignoring
// case, one row of 14 pixels each, at most one selected. It is read when its folder changes and
// follows its folder as files appear, vanish or are renamed. Each name is kept as the bytes the
// folder holds (LocalPath.h), so the path opened is the file listed, UTF-8 or not.

#include <QFutureWatcher>
#include <QListView>
#include <QStringList>
#include <QTimer>

class QFileSystemWatcher;
class QStringListModel;

class FileList : public QListView {
    Q_OBJECT
public:
    static constexpr int RowHeight = 14;
    // A folder that keeps changing is looked at again at most this often.
    static constexpr int RefreshDelayMs = 300;
    static inline const QString DefaultMask = QStringLiteral("*.log;*.zlg");

    // Starts on the process's current directory, not yet read.
    explicit FileList(QWidget *parent = nullptr);

    QString directory() const { return directory_; }
    QString mask() const { return mask_; }
    QStringList items() const;
    int itemIndex() const;          // -1 when no entry is selected
    void setItemIndex(int index);
    // The selected entry's full path, or empty when none is selected.
    QString selectedPath() const;

    // Makes dir the list's folder: nothing when it is the present one, already read; otherwise it becomes
    // the process's current directory and the list is read anew. A folder that cannot be
    // listed shows empty, with a note that says why: no file of another folder stays to be opened.
    void changeDirectory(const QString &dir);
    // Reads the list anew from its folder (which becomes the current directory).
    void read();
    // Brings the list in line with its folder: only the names that came or went change, and the
    // selected entry and the entry at the top of the view stay where they are while they exist.
    void refresh();

    // The selected entry's size and modification time ("name: 2.00 KiB (2,048 bytes), modified
    // ..."), empty when none is selected or the file is gone.
    QString selectedFileInfo() const { return selectedInfo_; }
    // Why the folder shows empty ("Cannot read this folder: Permission denied"), drawn in the
    // list; empty when the folder was read.
    QString note() const { return note_; }
    // A file's size in readable units with the exact byte count, and its modification time in
    // the locale's short format; empty when it cannot be read.
    static QString fileInfoText(const QString &path);

    // The files of dir matching the ";"-separated wildcard mask, ignoring case; folders,
    // hidden files and special files (pipes, sockets, devices, broken links) left out;
    // sorted ignoring case. When the folder cannot be read, *error (if given) gets the system's reason.
    static QStringList readFileNames(const QString &dir, const QString &mask, QString *error = nullptr);
    // dir and name joined by one separator ("/" + "a.log" gives "/a.log").
    static QString joinPath(const QString &dir, const QString &name);

signals:
    // A double-click anywhere in the list (the entry under the pointer is selected first), or
    // Enter on a selected entry: open the selected log.
    void openRequested();
    // The folder was looked at again after a change.
    void refreshed();

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void watch();
    void updateSelectedInfo();
    // After a change: the folder is read on a pool thread (a folder of 100,000 logs takes a
    // few hundred milliseconds), and the list follows when the names are in.
    void refreshInBackground();
    void applyReading();
    void apply(const QStringList &fresh, const QString &error);
    void setNote(const QString &error);
    // What a pool thread read of a folder.
    struct Listing {
        QString directory, mask;
        QStringList names;
        QString error;
    };
    QFutureWatcher<Listing> reading_;
    bool readingNow_ = false;  // a read under way: its result is still to come
    bool readAgain_ = false;   // a change came while it ran

    QStringListModel *model_;
    QFileSystemWatcher *watcher_ = nullptr;
    QTimer refreshTimer_;
    QString selectedInfo_;
    QString note_;
    QString directory_;
    QString mask_ = DefaultMask;
    bool everRead_ = false;
};
