/*
 * Keeps the frame's state, its open logs and their live report windows in QSettings and gives them
 * back at the next start. useSettingsFile has to run before the settings are read, since it may
 * redirect where they lie; checkSettings then throws a damaged file away before its values are
 * used. save writes one array entry per log, savedLogs turns the entries into OpenLog values, and
 * reopen queues these with the frame's file commands, whose callbacks place the windows before a
 * last step restacks them. What is read back may have been altered, so counts are clamped, log
 * paths must be absolute and the log list is capped.
 */
#include "ui/frame/Session.h"

#include "analysis/ReportKind.h"
#include "ui/frame/ChildWindows.h"
#include "ui/frame/FileCommands.h"
#include "ui/frame/OpenQueue.h"
#include "ui/frame/ReportCommands.h"
#include "ui/reports/ReportWindow.h"
#include "ui/frame/FileTabStrip.h"
#include "ui/frame/FolderTree.h"
#include "ui/frame/FrameLayout.h"
#include "ui/frame/MainWindow.h"
#include "ui/common/ErrorBox.h"
#include "ui/common/LocalPath.h"
#include "ui/frame/RecentLogs.h"
#include "ui/viewer/HighlightRules.h"
#include "ui/viewer/LogTextView.h"
#include "ui/viewer/LogViewer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMdiSubWindow>
#include <QPointer>
#include <QScreen>
#include <QSet>
#include <QSettings>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTemporaryDir>

#include <algorithm>
#include <iterator>
#include <map>
#include <memory>

#include <sys/stat.h>

namespace {

// These names are the format of the user's file. A renamed key loses what was stored under the old
// name, and one outside the areas in knownKey makes checkSettings discard the whole file at the
// next start.
const QString GeometryKey = QStringLiteral("session/geometry");
const QString StateKey = QStringLiteral("session/state");
const QString TreeWidthKey = QStringLiteral("session/treeWidth");
const QString PanelHeightKey = QStringLiteral("session/panelHeight");
const QString FolderKey = QStringLiteral("session/folder");
const QString LogsKey = QStringLiteral("session/logs");
const QString ActiveKey = QStringLiteral("session/activeLog");
const QString ReopenKey = QStringLiteral("session/reopenLogs");
// QSettings keeps the length of an array under the array's name plus "/size", so cutLists can
// learn the length without entering the array.
const QString RulesSizeKey = QStringLiteral("highlight/rules/size");
const QString RecentKey = QStringLiteral("recent/logs");

// This run's own settings while the user's file is refused.
std::unique_ptr<QTemporaryDir> &ownSettings()
{
    // QTemporaryDir deletes its folder when destroyed. As a static it lasts until the program
    // ends, unless useSettingsFile replaces or resets it earlier.
    static std::unique_ptr<QTemporaryDir> dir;
    return dir;
}

// No stands for a regular file, the one case that may be opened. reopen indexes its lists by the
// distance from Missing, so the three refusals must stay consecutive and in the order of its kinds
// array.
enum class NotALog { No, Missing, Folder, Other };

NotALog kindOf(const QString &path)
{
    struct stat st {};
    // stat follows symbolic links: a link to a regular file passes as a log, a dangling link is
    // Missing. So is a path that stat fails on for another reason, such as a folder that may not
    // be searched.
    if (::stat(localPath(path).c_str(), &st) != 0)
        return NotALog::Missing;
    if (S_ISREG(st.st_mode))
        return NotALog::No;
    return S_ISDIR(st.st_mode) ? NotALog::Folder : NotALog::Other;
}

QString singular(NotALog kind)
{
    // Without a default label the compiler can warn when a new kind lacks its wording. No falls
    // through to the empty string, which callers take to mean that nothing is wrong.
    switch (kind) {
    case NotALog::No: break;
    case NotALog::Missing: return QStringLiteral("no longer exists");
    case NotALog::Folder: return QStringLiteral("is a folder");
    case NotALog::Other: return QStringLiteral("is not a regular file");
    }
    return QString();
}

QString plural(NotALog kind)
{
    switch (kind) {
    case NotALog::No: break;
    case NotALog::Missing: return QStringLiteral("no longer exist");
    case NotALog::Folder: return QStringLiteral("are folders");
    case NotALog::Other: return QStringLiteral("are not regular files");
    }
    return QString();
}

// What keeps a settings file from being read, or an empty string. No open: a FIFO opened for
// reading waits for a writer, a device never ends.
QString refusal(const QString &file)
{
    const NotALog kind = kindOf(file);
    if (kind == NotALog::Missing)
        return QString();  // none yet, or one that QSettings fails to open and says so itself
    if (kind != NotALog::No)
        return singular(kind);
    // Checked before QSettings parses the file. A file of exactly FileLimit bytes passes; for the
    // message, 8 << 20 bytes shifted back by 20 gives "8 MiB".
    if (QFileInfo(file).size() > Session::FileLimit)
        return QStringLiteral("is larger than %1 MiB").arg(Session::FileLimit >> 20);
    return QString();
}

// A count or line read back from the file, which the user (or a broken disk) may have changed.
std::int64_t readCount(const QSettings &settings, const QString &key)
{
    // A missing key, text that is no number, and a negative value all give 0: "abc" and "-5"
    // alike. There is no upper bound here, so callers that narrow the result to int have to clamp
    // it first.
    bool ok = false;
    const qlonglong value = settings.value(key).toLongLong(&ok);
    return ok && value > 0 ? value : 0;
}

// Selects path in the tree, reading the folders on the way from whichever top item holds it.
void selectFolder(FolderTree *tree, const QString &path)
{
    QTreeWidgetItem *root = tree->rootItem();
    if (!root || !QFileInfo(path).isDir())
        return;
    tree->readChildren(root);  // the home folder and "/" are there once it is read
    // The nearest start: the desktop folder, the home folder or "/".
    QTreeWidgetItem *item = nullptr;
    // Top items without a path are left out: an empty base would give the prefix "/" and so match
    // any absolute path.
    QList<QTreeWidgetItem *> starts{root};
    for (int i = 0; i < root->childCount(); ++i)
        if (!root->child(i)->data(0, FolderTree::PathRole).toString().isEmpty())
            starts.append(root->child(i));
    // The longest matching base wins. For /home/user/logs both "/" (1 character) and "/home/user"
    // (10) match, and the walk starts at the home folder. Starting at -1 lets the first match in
    // whatever its length.
    qsizetype best = -1;
    for (QTreeWidgetItem *start : starts) {
        const QString base = FolderTree::path(start);
        // The closing slash keeps /home/user from claiming /home/user2. The root path already ends
        // in one and would otherwise become "//", which matches nothing below it.
        const QString prefix = base.endsWith(QLatin1Char('/')) ? base : base + QLatin1Char('/');
        if ((path == base || path.startsWith(prefix)) && base.size() > best) {
            best = base.size();
            item = start;
        }
    }
    if (!item)
        return;
    // For /home/user/logs/old below /home/user this leaves "/logs/old". The split skips empty
    // parts, so the leading slash does no harm and the walk visits logs, then old. If path is the
    // start itself, the loop has nothing to do and the start is selected.
    const QString rest = path.mid(FolderTree::path(item).size());
    QString walked = FolderTree::path(item);
    for (const QString &name : rest.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        walked = QDir(walked).filePath(name);
        item->setExpanded(true);
        item = tree->childFor(item, walked);
        if (!item)
            return;  // gone, or hidden: the tree stays where it was
    }
    tree->setCurrentItem(item);
    tree->scrollToItem(item);
}

// QSettings writes text only: control bytes or broken UTF-8 are damage that its reader would
// pass over in silence.
bool holdsBinary(const QString &file)
{
    QFile in(file);
    // A file that cannot be opened, or does not exist yet, is not called damaged here;
    // checkSettings asks QSettings for access errors on its own.
    if (!in.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = in.read(Session::FileLimit + 1);
    // The cast matters where char is signed: bytes from 0x80 up, which UTF-8 uses for non-ASCII
    // letters, would be negative and count as control bytes.
    for (const char c : bytes)
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r')
            return true;
    // Calling the decoder only prepares the conversion; making a QString of the result carries it
    // out. The text is dropped, but hasError has an answer only after that.
    QStringDecoder utf8(QStringDecoder::Utf8);
    (void)QString(utf8(bytes));
    return utf8.hasError();
}

// The lists of the settings longer than the program reads, for the note.
QStringList cutLists(const QSettings &settings)
{
    // Only the stored lengths are compared here. A list of exactly its limit is read in full and
    // so is not mentioned.
    QStringList cut;
    if (settings.value(LogsKey + QStringLiteral("/size")).toLongLong() > Session::LogLimit)
        cut.append(QStringLiteral("the first %1 logs of the session").arg(Session::LogLimit));
    if (settings.value(RulesSizeKey).toLongLong() > HighlightRules::Limit)
        cut.append(QStringLiteral("the first %1 highlight rules").arg(HighlightRules::Limit));
    if (settings.value(RecentKey).toStringList().size() > RecentLogs::Limit)
        cut.append(QStringLiteral("the first %1 recent logs").arg(RecentLogs::Limit));
    return cut;
}

// Stored as text and compared by readPlace; any other word, or none, reads as a normal window.
const QString Maximized = QStringLiteral("maximized");
const QString Minimized = QStringLiteral("minimized");

// The live report windows a log's entry keeps, under these prefixes.
struct LiveKind {
    // Points to one of the global report kinds, so save can match a live window to its entry by
    // comparing addresses.
    const zarv::ReportKind *kind;
    QString prefix;
};
// The prefix goes inside the log's array entry. As QSettings numbers entries from 1 in the file,
// the first log's player report has keys such as session/logs/1/players/width.
const LiveKind LiveKinds[] = {{&zarv::PlayersReport, QStringLiteral("players/")},
                              {&zarv::CheatersReport, QStringLiteral("cheaters/")}};

// A child window's place, kept in its log's entry under prefix.
void writePlace(QSettings &settings, const QString &prefix, const MdiChild *form, const QList<MdiChild *> &stack)
{
    // A form without a sub-window writes nothing at all, not even its stack position, so savedLogs
    // finds no trace of such a report window.
    const QMdiSubWindow *window = form->subWindow();
    if (!window)
        return;
    // The geometry of a maximized or minimized window is not its normal place, so only the state
    // is stored and the normal rectangle reads back as null.
    if (window->isMaximized() || window->isMinimized()) {
        settings.setValue(prefix + QStringLiteral("state"), window->isMaximized() ? Maximized : Minimized);
    } else {
        // No state is written for a normal window; readPlace takes the missing key as
        // WindowNoState.
        const QRect place = window->geometry();
        settings.setValue(prefix + QStringLiteral("x"), place.x());
        settings.setValue(prefix + QStringLiteral("y"), place.y());
        settings.setValue(prefix + QStringLiteral("width"), place.width());
        settings.setValue(prefix + QStringLiteral("height"), place.height());
    }
    // Position 0 is the rearmost window. The cast only satisfies the type indexOf compares with;
    // nothing is changed through the pointer.
    settings.setValue(prefix + QStringLiteral("stack"), stack.indexOf(const_cast<MdiChild *>(form)));
}

Session::Place readPlace(const QSettings &settings, const QString &prefix)
{
    // Far beyond any screen, and no sum of two overflows; the area fits them further.
    constexpr std::int64_t Far = 1 << 24;
    // Clamped while still 64 bits wide, then narrowed: 99999999999 becomes 16777216, which fits an
    // int, and x plus width reaches at most 33554432.
    const auto number = [&](const QString &key) { return int(std::min(readCount(settings, prefix + key), Far)); };
    Session::Place place;
    const QString state = settings.value(prefix + QStringLiteral("state")).toString();
    place.state = state == Maximized ? Qt::WindowMaximized : state == Minimized ? Qt::WindowMinimized : Qt::WindowNoState;
    // writePlace stores the four numbers together, so the width answers for all of them. Without
    // it the rectangle stays null, meaning that no normal place is known.
    if (settings.contains(prefix + QStringLiteral("width")))
        place.normal = QRect(number(QStringLiteral("x")), number(QStringLiteral("y")), number(QStringLiteral("width")),
                             number(QStringLiteral("height")));
    // Tested first because readCount turns a missing key into 0, which would mean the rearmost
    // window. Left at -1, it tells reopen that no order was kept.
    if (settings.contains(prefix + QStringLiteral("stack")))
        place.stack = std::min(readCount(settings, prefix + QStringLiteral("stack")), Far);
    return place;
}

} // namespace

namespace Session {

QString useSettingsFile()
{
    const QString home = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    // The organisation and application names have to be set on QCoreApplication by now, as both
    // paths are built from them.
    const QString organisation = QCoreApplication::organizationName();
    // The two files QSettings reads in the user's scope: the program's and its organisation's.
    const QStringList files{home + QLatin1Char('/') + organisation + QLatin1Char('/')
                                + QCoreApplication::applicationName() + QStringLiteral(".conf"),
                            home + QLatin1Char('/') + organisation + QStringLiteral(".conf")};
    std::unique_ptr<QTemporaryDir> &own = ownSettings();
    // One refused file is enough to redirect the settings, and the first one is named in the note.
    // The organisation's file counts too, because QSettings falls back to it for keys the
    // program's own file lacks.
    for (const QString &file : files) {
        const QString why = refusal(file);
        if (why.isEmpty())
            continue;
        // A folder left from an earlier call is deleted by this assignment, so a repeated call
        // starts with an empty one.
        own = std::make_unique<QTemporaryDir>();
        // Without a temporary folder: below a device, where nothing can be read or written.
        QSettings::setPath(QSettings::defaultFormat(), QSettings::UserScope,
                           own->isValid() ? own->path() : QStringLiteral("/dev/null/settings"));
        return QStringLiteral("The settings file %1 %2; this run starts with the usual settings and leaves the file as it is")
            .arg(file, why);
    }
    // Only an earlier call that redirected the settings leaves a folder here. The path goes back
    // to the user's folder first, so that it does not point into a deleted one.
    if (own) {
        QSettings::setPath(QSettings::defaultFormat(), QSettings::UserScope, home);
        own.reset();
    }
    return QString();
}

QString notALog(const QString &path) { return singular(kindOf(path)); }

bool knownKey(const QString &key)
{
    // A new group of settings needs its area here, or checkSettings takes the file for a foreign
    // one. The slash is part of the test: "sessions/x" is not known.
    static const QStringList areas = {QStringLiteral("session/"), QStringLiteral("recent/"),
                                      QStringLiteral("view/"), QStringLiteral("fileList/"),
                                      QStringLiteral("highlight/")};
    for (const QString &area : areas)
        if (key.startsWith(area))
            return true;
    return false;
}

QString checkSettings()
{
    QString file;
    {
        // The inner block ends the life of this object before the file is removed. Its destructor
        // writes pending changes, and after clear() that would put a file back if the removal came
        // first.
        QSettings settings;
        file = settings.fileName();
        if (settings.status() == QSettings::AccessError)
            return QStringLiteral("The settings file %1 cannot be read; this session is not kept").arg(file);
        // Three signs of damage, any one of which is enough: QSettings reports a format error, the
        // raw bytes are not text, or a key lies outside the known areas.
        bool damaged = settings.status() == QSettings::FormatError || holdsBinary(file);
        const QStringList keys = settings.allKeys();
        for (const QString &key : keys)
            damaged = damaged || !knownKey(key);
        if (!damaged) {
            // An overlong list is no damage: the file stays in use and only the note tells of the
            // part not read.
            const QStringList cut = cutLists(settings);
            if (cut.isEmpty())
                return QString();
            return QStringLiteral("Only %1 are read from the settings file %2; the rest is ignored")
                .arg(cut.join(QStringLiteral(", ")), file);
        }
        // Written back as read would keep the damage: nothing of it is used.
        settings.clear();
    }
    QFile::remove(file);
    return QStringLiteral("The settings file %1 was damaged; it was ignored and is written anew").arg(file);
}

bool reopensLogs() { return QSettings().value(ReopenKey, true).toBool(); }

void setReopensLogs(bool on) { QSettings().setValue(ReopenKey, on); }

void save(const MainWindow *frame)
{
    QSettings settings;
    settings.setValue(GeometryKey, frame->saveGeometry());
    settings.setValue(StateKey, frame->saveState());
    settings.setValue(TreeWidthKey, frame->frameClient()->treeWidth());
    settings.setValue(PanelHeightKey, frame->frameClient()->panelHeight());
    settings.setValue(FolderKey, frame->folderTree()->selectedPath());

    FileTabStrip *tabs = frame->fileTabs();
    const QList<MdiChild *> stack = frame->childWindows()->stackingOrder();
    const QList<ReportCommands::Live> live = frame->reports()->liveWindows();
    // Writing an array replaces just the keys it sets. Without this, logs beyond a shorter new
    // list would linger, and a window now maximized would keep the x, y and width of its normal
    // days.
    settings.remove(LogsKey);
    settings.beginWriteArray(LogsKey);
    int written = 0;
    // Counts written entries, not tabs. If tab 0 holds no log viewer and tab 2 is selected, active
    // becomes 1. It stays -1 when the selected tab is not among the entries.
    int active = -1;
    // More would not be read back.
    for (int i = 0; i < tabs->count() && written < LogLimit; ++i) {
        const auto *viewer = qobject_cast<LogViewer *>(tabs->viewer(i));
        if (!viewer)
            continue;
        if (i == tabs->selectedIndex())
            active = written;
        const LogTextView *view = viewer->textView();
        settings.setArrayIndex(written++);
        settings.setValue(QStringLiteral("path"), pathSetting(viewer->filePath()));
        settings.setValue(QStringLiteral("caretLine"), qlonglong(view->lines().lineOfOffset(view->caretPos())));
        settings.setValue(QStringLiteral("firstLine"), qlonglong(view->firstVisibleLine()));
        settings.setValue(QStringLiteral("following"), viewer->following());
        // True only with the caret at the very end and nothing selected; reopen then puts the
        // caret at the end of the text again instead of on a line.
        settings.setValue(QStringLiteral("tail"), view->caretPos() == view->lines().size() && view->selLength() == 0);
        writePlace(settings, QString(), viewer, stack);
        for (const LiveKind &kind : LiveKinds) {
            // The list is oldest first, so with several live windows of one kind on the same log
            // the oldest is kept: an entry has room for one per kind.
            const auto window = std::find_if(live.begin(), live.end(), [&](const ReportCommands::Live &w) {
                return w.viewer == viewer && w.kind == kind.kind;
            });
            if (window != live.end())
                writePlace(settings, kind.prefix, window->window, stack);
        }
    }
    // Has to come before the active index is written, which would otherwise land inside the array
    // under its prefix. It also stores the array's size, taken from the highest index used.
    settings.endArray();
    settings.setValue(ActiveKey, active);
    // Writes the file now instead of leaving it to a later turn of the event loop, which may not
    // come at exit.
    settings.sync();
}

bool restoreFrame(MainWindow *frame)
{
    QSettings settings;
    // save always writes the geometry, so its absence means that no session was kept.
    if (!settings.contains(GeometryKey))
        return false;
    // Qt fits the restored frame onto the screens; the panes are fitted here.
    const bool placed = frame->restoreGeometry(settings.value(GeometryKey).toByteArray());
    frame->restoreState(settings.value(StateKey).toByteArray());
    const QScreen *screen = frame->screen();
    // Without a screen a room of 65536 by 65536 stands in, so the limits below still work. On a
    // desktop 1920 wide, a stored tree width of 5000 shrinks to 1920 less the splitter and the
    // tree minimum; max with 0 covers a room smaller than those two.
    const QSize room = screen ? screen->availableVirtualGeometry().size() : QSize(1 << 16, 1 << 16);
    FrameClient *client = frame->frameClient();
    if (settings.contains(TreeWidthKey))
        client->setTreeWidth(int(std::min<std::int64_t>(
            readCount(settings, TreeWidthKey), std::max(0, room.width() - FrameClient::SplitterWidth - FrameClient::TreeMinimum))));
    if (settings.contains(PanelHeightKey))
        client->setPanelHeight(int(std::min<std::int64_t>(
            readCount(settings, PanelHeightKey), std::max(0, room.height() - FrameClient::SplitterWidth - FrameClient::PanelMinimum))));
    // An empty or missing value stays empty when cleaned and is not absolute, so the tree keeps
    // its own selection.
    const QString folder = QDir::cleanPath(settings.value(FolderKey).toString());
    if (QDir::isAbsolutePath(folder))
        selectFolder(frame->folderTree(), folder);
    // Also false when Qt rejects the stored geometry bytes, although the splitters and the folder
    // have been restored by then.
    return placed;
}

QList<OpenLog> savedLogs()
{
    QSettings settings;
    QList<OpenLog> logs;
    // The size comes from the file, so a huge number there must not set the length of the loop.
    const int count = std::min(settings.beginReadArray(LogsKey), LogLimit);
    for (int i = 0; i < count; ++i) {
        settings.setArrayIndex(i);
        OpenLog log;
        log.path = pathFromSetting(settings.value(QStringLiteral("path")));
        // A relative path would mean a different file depending on the working directory, so such
        // an entry is dropped.
        if (!QDir::isAbsolutePath(log.path))
            continue;
        log.caretLine = readCount(settings, QStringLiteral("caretLine"));
        log.firstLine = readCount(settings, QStringLiteral("firstLine"));
        log.following = settings.value(QStringLiteral("following")).toBool();
        log.tail = settings.value(QStringLiteral("tail")).toBool();
        log.place = readPlace(settings, QString());
        // The stack key marks a kept report window because writePlace stores it in every state,
        // whereas the width is missing for a maximized or minimized one.
        for (const LiveKind &kind : LiveKinds)
            if (settings.contains(kind.prefix + QStringLiteral("stack")))
                log.live.append({kind.kind, readPlace(settings, kind.prefix)});
        logs.append(log);
    }
    settings.endArray();
    return logs;
}

QString reopen(MainWindow *frame, const QList<OpenLog> &logs)
{
    // The logs that cannot be opened, by why; no FIFO or device is opened to find out.
    const NotALog kinds[] = {NotALog::Missing, NotALog::Folder, NotALog::Other};
    // Runs parallel to kinds: Folder is enumerator 2 and Missing 1, so folders go to index 1.
    QStringList refused[std::size(kinds)];
    QSet<QString> skipped;
    FileCommands *files = frame->files();
    // The windows made, by where they lay from back to front.
    struct Made {
        // A window may be closed while later logs are still being opened; the pointer is then null
        // and the restacking skips it.
        QPointer<MdiChild> form;
        Place place;
    };
    // Shared because the callbacks run after this function has returned. The map iterates from the
    // lowest stack position up, and windows with equal positions keep the order in which they were
    // added.
    auto stacked = std::make_shared<std::multimap<std::int64_t, Made>>();
    // Opened one after the other between events: a session of many logs keeps the frame alive.
    for (const OpenLog &log : logs) {
        const NotALog kind = kindOf(log.path);
        if (kind != NotALog::No) {
            refused[int(kind) - int(NotALog::Missing)].append(shownPath(log.path));
            skipped.insert(log.path);
            continue;
        }
        // The log is captured by value, since the caller's list may be gone when its turn comes.
        files->openLater(log.path, [log, frame, stacked](LogViewer *viewer) {
            viewer->restorePlace(log.caretLine, log.firstLine);
            if (log.following)
                viewer->setFollowing(true);
            // The file may have grown since the last run, so the caret goes to the present end of
            // the text, not to the stored line.
            if (log.following && log.tail)
                viewer->textView()->setSelection(viewer->textView()->lines().size(), 0);
            ChildWindows *children = frame->childWindows();
            children->place(viewer, log.place.normal, log.place.state);
            stacked->emplace(log.place.stack, Made{viewer, log.place});
            for (const LivePlace &live : log.live) {
                ReportWindow *window = frame->reports()->extractLive(*live.kind, viewer);
                children->place(window, live.place.normal, live.place.state);
                stacked->emplace(live.place.stack, Made{window, live.place});
            }
        });
    }
    if (std::any_of(logs.begin(), logs.end(), [](const OpenLog &log) { return log.place.stack >= 0; })) {
        // Once all are open: stacked as they were, the frontmost one active. The states once
        // more: a window shown later may have changed an earlier one's.
        QObject::connect(files->openQueue(), &OpenQueue::finished, frame, guarded([frame, stacked] {
            // Back to front, as restack is given it: the last entry ends up frontmost. The
            // connection is single-shot, so logs opened later in the run do not bring back the old
            // order.
            QList<MdiChild *> order;
            for (const auto &[stack, made] : *stacked) {
                if (!made.form)
                    continue;
                frame->childWindows()->place(made.form, made.place.normal, made.place.state);
                order.append(made.form);
            }
            // Logs named on the command line, opened in the same run, stay in front.
            for (MdiChild *form : frame->childWindows()->stackingOrder())
                if (!order.contains(form))
                    order.append(form);
            frame->childWindows()->restack(order);
        }), Qt::SingleShotConnection);
    } else {
        // Settings of an earlier version: the log that was selected comes forward again.
        QSettings settings;
        bool ok = false;
        // -1, written when no log was active, and an index beyond the list are both turned down
        // below, as is a log that was refused above.
        const int active = settings.value(ActiveKey).toInt(&ok);
        if (ok && active >= 0 && active < logs.size() && !skipped.contains(logs[active].path))
            files->openLater(logs[active].path, {});
    }
    QStringList notes;
    // One note per kind, such as "2 logs of the last session are folders: a, b". The number is
    // filled in first and the two texts in a single call, so a "%3" within a path is not taken for
    // a placeholder.
    for (std::size_t k = 0; k < std::size(kinds); ++k) {
        const QStringList &paths = refused[k];
        if (paths.size() == 1)
            notes.append(QStringLiteral("The log %1 of the last session %2").arg(paths.first(), singular(kinds[k])));
        else if (paths.size() > 1)
            notes.append(QStringLiteral("%1 logs of the last session %2: %3")
                             .arg(paths.size())
                             .arg(plural(kinds[k]), paths.join(QStringLiteral(", "))));
    }
    return notes.join(QStringLiteral("; "));
}

} // namespace Session
