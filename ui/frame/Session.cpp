#include "ui/frame/Session.h"

#include "ui/frame/FileCommands.h"
#include "ui/frame/FileTabStrip.h"
#include "ui/frame/FolderTree.h"
#include "ui/frame/FrameLayout.h"
#include "ui/frame/MainWindow.h"
#include "ui/common/ErrorBox.h"
#include "ui/viewer/LogTextView.h"
#include "ui/viewer/LogViewer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStringDecoder>

namespace {

const QString GeometryKey = QStringLiteral("session/geometry");
const QString StateKey = QStringLiteral("session/state");
const QString TreeWidthKey = QStringLiteral("session/treeWidth");
const QString PanelHeightKey = QStringLiteral("session/panelHeight");
const QString FolderKey = QStringLiteral("session/folder");
const QString LogsKey = QStringLiteral("session/logs");
const QString ActiveKey = QStringLiteral("session/activeLog");
const QString ReopenKey = QStringLiteral("session/reopenLogs");

// A count or line read back from the file, which the user (or a broken disk) may have changed.
std::int64_t readCount(const QSettings &settings, const QString &key)
{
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
    QList<QTreeWidgetItem *> starts{root};
    for (int i = 0; i < root->childCount(); ++i)
        if (!root->child(i)->data(0, FolderTree::PathRole).toString().isEmpty())
            starts.append(root->child(i));
    qsizetype best = -1;
    for (QTreeWidgetItem *start : starts) {
        const QString base = FolderTree::path(start);
        const QString prefix = base.endsWith(QLatin1Char('/')) ? base : base + QLatin1Char('/');
        if ((path == base || path.startsWith(prefix)) && base.size() > best) {
            best = base.size();
            item = start;
        }
    }
    if (!item)
        return;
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
    if (!in.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = in.readAll();
    for (const char c : bytes)
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r')
            return true;
    QStringDecoder utf8(QStringDecoder::Utf8);
    (void)QString(utf8(bytes));
    return utf8.hasError();
}

} // namespace

namespace Session {

bool knownKey(const QString &key)
{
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
        QSettings settings;
        file = settings.fileName();
        if (settings.status() == QSettings::AccessError)
            return QStringLiteral("The settings file %1 cannot be read; this session is not kept").arg(file);
        bool damaged = settings.status() == QSettings::FormatError || holdsBinary(file);
        const QStringList keys = settings.allKeys();
        for (const QString &key : keys)
            damaged = damaged || !knownKey(key);
        if (!damaged)
            return QString();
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
    settings.remove(LogsKey);
    settings.beginWriteArray(LogsKey);
    int written = 0;
    int active = -1;
    for (int i = 0; i < tabs->count(); ++i) {
        const auto *viewer = qobject_cast<LogViewer *>(tabs->viewer(i));
        if (!viewer)
            continue;
        if (i == tabs->selectedIndex())
            active = written;
        const LogTextView *view = viewer->textView();
        settings.setArrayIndex(written++);
        settings.setValue(QStringLiteral("path"), viewer->filePath());
        settings.setValue(QStringLiteral("caretLine"), qlonglong(view->lines().lineOfOffset(view->caretPos())));
        settings.setValue(QStringLiteral("firstLine"), qlonglong(view->firstVisibleLine()));
        settings.setValue(QStringLiteral("following"), viewer->following());
    }
    settings.endArray();
    settings.setValue(ActiveKey, active);
    settings.sync();
}

bool restoreFrame(MainWindow *frame)
{
    QSettings settings;
    if (!settings.contains(GeometryKey))
        return false;
    const bool placed = frame->restoreGeometry(settings.value(GeometryKey).toByteArray());
    frame->restoreState(settings.value(StateKey).toByteArray());
    if (settings.contains(TreeWidthKey))
        frame->frameClient()->setTreeWidth(int(std::min<std::int64_t>(readCount(settings, TreeWidthKey), 1 << 16)));
    if (settings.contains(PanelHeightKey))
        frame->frameClient()->setPanelHeight(int(std::min<std::int64_t>(readCount(settings, PanelHeightKey), 1 << 16)));
    const QString folder = QDir::cleanPath(settings.value(FolderKey).toString());
    if (QDir::isAbsolutePath(folder))
        selectFolder(frame->folderTree(), folder);
    return placed;
}

QList<OpenLog> savedLogs()
{
    QSettings settings;
    QList<OpenLog> logs;
    const int count = settings.beginReadArray(LogsKey);
    for (int i = 0; i < count; ++i) {
        settings.setArrayIndex(i);
        OpenLog log;
        log.path = settings.value(QStringLiteral("path")).toString();
        if (!QDir::isAbsolutePath(log.path))
            continue;
        log.caretLine = readCount(settings, QStringLiteral("caretLine"));
        log.firstLine = readCount(settings, QStringLiteral("firstLine"));
        log.following = settings.value(QStringLiteral("following")).toBool();
        logs.append(log);
    }
    settings.endArray();
    return logs;
}

QString reopen(MainWindow *frame, const QList<OpenLog> &logs)
{
    QStringList missing;
    FileCommands *files = frame->files();
    // Opened one after the other between events: a session of many logs keeps the frame alive.
    for (const OpenLog &log : logs) {
        if (!QFileInfo(log.path).isFile()) {
            missing.append(log.path);
            continue;
        }
        files->openLater(log.path, [log](LogViewer *viewer) {
            viewer->restorePlace(log.caretLine, log.firstLine);
            if (log.following)
                viewer->setFollowing(true);
        });
    }
    // The log that was selected comes forward again.
    QSettings settings;
    bool ok = false;
    const int active = settings.value(ActiveKey).toInt(&ok);
    if (ok && active >= 0 && active < logs.size() && !missing.contains(logs[active].path))
        files->openLater(logs[active].path, {});
    if (missing.isEmpty())
        return QString();
    return missing.size() == 1
        ? QStringLiteral("The log %1 of the last session no longer exists").arg(missing.first())
        : QStringLiteral("%1 logs of the last session no longer exist: %2")
              .arg(missing.size())
              .arg(missing.join(QStringLiteral(", ")));
}

} // namespace Session
