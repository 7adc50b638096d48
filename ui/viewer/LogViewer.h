#pragma once
// LogViewer: one opened log in a child window of the main frame.
#include "ui/common/MdiChild.h"
#include "text/FileImage.h"
#include "text/LogFollower.h"

#include <QSize>
#include <QString>

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

struct LineLook;

class LogTextView;
class MatchingLinesPane;
class QSplitter;
class QStatusBar;
class QLabel;
class QFileSystemWatcher;
class QTimer;

class LogViewer : public MdiChild {
    Q_OBJECT
public:
    explicit LogViewer(QWidget *parent = nullptr);
    ~LogViewer() override;

    LogTextView *textView() const { return textView_; }
    QString filePath() const { return filePath_; }
    QStatusBar *statusBar() const { return statusBar_; }

    // The path and the caption (bare file name) always change together; the last status
    // panel shows the full path, so that two logs of the same name can be told apart.
    void setFilePath(const QString &path);
    // The text of panel 0 (the caret read-out).
    QString caretReadOut() const;
    // A report row's line (0-based): selected in the text view, which takes the focus, with
    // context around it, and the read-out says where it is.
    void showLine(std::int64_t line);
    // Where a session left the log: the caret at the start of caretLine, firstLine at the top,
    // and the read-out saying so.
    void restorePlace(std::int64_t caretLine, std::int64_t firstLine);
    // Opens the Matching Lines pane under the text (made on first use), the focus in its
    // pattern field, which a selection within one line fills.
    void showMatchingLines();
    void hideMatchingLines();
    // The pane, or null before it was first opened.
    MatchingLinesPane *matchingLines() const { return matchingLines_; }
    bool matchingLinesShown() const;
    // A listed line: the caret on it with its first match selected, context around it.
    void showMatch(std::int64_t line);
    // The form's design size, the outer size of a new viewer where the frame offers none.
    static QSize designSize() { return QSize(714, 495); }
    QSize sizeHint() const override { return designSize(); }
    bool holdsDocument() const override { return true; }

    // Marks: lines the user set apart, shown in the text's left margin; sorted, each once.
    const std::vector<std::int64_t> &marks() const { return marks_; }
    // Sets or clears the mark of the caret's line.
    void toggleMark();
    void toggleMark(std::int64_t line);
    // The caret to the next (previous) marked line after (before) the caret's line, wrapping
    // around at the end (start); false when nothing is marked.
    bool nextMark();
    bool previousMark();

    // Follow: the text grows as the log does, and starts over when the log is rotated.
    bool following() const { return following_; }
    void setFollowing(bool on);
    // Looks at the file now, as the watcher and the poll do (tests call it directly): a followed
    // log takes what the file gained; another one's panel says whether the file still matches it.
    void checkFile();
    // The text of the last status panel (the path, or what happened to the file).
    QString fileNote() const;
    // The panel that says what the text is: the file's size, its lines, how it is decoded.
    QString textFacts() const;
    // Beside it, where the file on disk no longer matches the text: what became of it (empty
    // while it matches; a followed log's growth is read, not noted).
    QString diskNote() const;
    // The file at the path as the viewer's text was read from it or last written to it: what
    // a look at the disk compares with. A new text, and each followed step, set it too.
    void setFileOnDisk(const zarv::FileIdentity &identity);

signals:
    void followingChanged(bool on);
    // Lines were added at the end of the text (while following).
    void textGrew();
    // The log is being rotated: the text holds the old file to its end (its last line taken
    // as finished), and is about to become the new file's. Live reports take their last rows now.
    void textEnding();
    // The log was rotated: the text is the new file's, from its start.
    void textReplaced();
    void marksChanged();

private:
    void onTextChanged();
    void onKeyDown();
    void onKeyUp();
    void onMouseUp();

    void writeCaretReadOut();
    // The file is as the text knows it again (a new text, a followed step).
    void textIsTheFile();
    enum class DiskChange { None, Grew, Changed, Replaced, Deleted };  // in the order of writeTextFacts()'s table
    DiskChange diskChange() const;
    void writeTextFacts();
    void decorate(std::int64_t line, std::string_view bytes, LineLook &look);
    void setFileNote(const QString &text);
    void writeHighlightNote();
    void checkSoon();
    void reload();
    void goToMark(std::int64_t line);
    LogTextView *textView_;
    QSplitter *splitter_;
    MatchingLinesPane *matchingLines_ = nullptr;
    QStatusBar *statusBar_;
    QString filePath_;
    QLabel *panels_[4];
    QLabel *highlightNote_ = nullptr;  // made when a highlight rule is first switched off
    QLabel *facts_;
    QLabel *diskNote_;
    zarv::FileIdentity fileOnDisk_;
    bool following_ = false;
    std::unique_ptr<zarv::LogFollower> follower_;  // while following
    QFileSystemWatcher *watcher_ = nullptr;
    QTimer *poll_ = nullptr;  // for file systems that do not notify
    QTimer *soon_ = nullptr;  // bursts of notifications make one look at most every so often
    qint64 lastCheck_ = 0;
    std::vector<std::int64_t> marks_;
};

// "%6d:%4d"
QString caretReadOutText(std::int64_t line, std::int64_t column);
// The part of a path after its last '/' (or the whole path when it has none).
QString bareFileName(const QString &path);
