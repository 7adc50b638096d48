#pragma once
// FileList (FileListBox in earlier versions): the bare names of one folder's files matching a fixed mask, sorted ignoring
// case, one row of 14 pixels each, at most one selected. It never refreshes by itself:
// it is read when its folder changes, or when a change of folder fails.

#include <QListView>
#include <QStringList>

class QStringListModel;

class FileList : public QListView {
    Q_OBJECT
public:
    static constexpr int RowHeight = 14;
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
    // entered or listed leaves the list on its previous folder, read anew, without a message.
    void changeDirectory(const QString &dir);
    // Reads the list anew from its folder (which becomes the current directory).
    void read();

    // The files of dir matching the ";"-separated wildcard mask, ignoring case; folders,
    // hidden files and special files (pipes, sockets, devices, broken links) left out;
    // sorted ignoring case.
    static QStringList readFileNames(const QString &dir, const QString &mask);
    // dir and name joined by one separator ("/" + "a.log" gives "/a.log").
    static QString joinPath(const QString &dir, const QString &name);

signals:
    // A double-click anywhere in the list (the entry under the pointer is selected first), or
    // Enter on a selected entry: open the selected log.
    void openRequested();

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QStringListModel *model_;
    QString directory_;
    QString mask_ = DefaultMask;
    bool everRead_ = false;
};
