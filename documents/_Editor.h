#pragma once
// TEditor: the log viewer, one opened log in a child window of the main frame.
#include "documents/ChildForm.h"

#include <QSize>
#include <QString>

#include <cstdint>

class LogTextView;
class QStatusBar;
class QLabel;

class TEditor : public ChildForm {
    Q_OBJECT
public:
    explicit TEditor(QWidget *parent = nullptr);
    ~TEditor() override;

    LogTextView *Memo1;
    QStatusBar *StatusBar1;
    QString FilePath;

    // FilePath and the caption (bare file name) always change together; the last status
    // panel shows the full path, so that two logs of the same name can be told apart.
    void setFilePath(const QString &path);
    // The text of panel 0 (the caret read-out).
    QString caretReadOut() const;
    // The form's design size, the outer size of a new viewer where the frame offers none.
    static QSize designSize() { return QSize(714, 495); }
    QSize sizeHint() const override { return designSize(); }
    bool holdsDocument() const override { return true; }

public slots:
    void Memo1Change();
    void Memo1KeyDown();
    void Memo1KeyUp();
    void Memo1MouseUp();

private:
    void writeCaretReadOut();
    QLabel *panels_[4];
};

// "%6d:%4d"
QString CaretReadOutText(std::int64_t line, std::int64_t column);
// The part of a path after its last '/' (or the whole path when it has none).
QString BareFileName(const QString &path);
