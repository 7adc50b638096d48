#pragma once
// What the tab strip and open / save / close tests share: a shown main frame, log files
// in a temporary folder, and a stand-in for a result window.

#include "ui/frame/ChildWindows.h"
#include "ui/frame/MainWindow.h"
#include "ui/frame/FileTabStrip.h"
#include "ui/common/ErrorBox.h"
#include "ui/viewer/LogTextView.h"
#include "ui/viewer/LogViewer.h"
#include "ui/frame/FileCommands.h"
#include "ui/frame/OpenQueue.h"
#include "tests/support/OpenNow.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cstring>
#include <exception>
#include <functional>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

// A child window without a tab, notifying the frame as a result window does.
class StandInResult : public MdiChild {
public:
    StandInResult(MainWindow *main, const QString &caption) : main_(main)
    {
        setWindowTitle(caption);
        setFocusPolicy(Qt::StrongFocus);
        resize(300, 200);
    }
    void notifyActivated() override { main_->resultWindowActivated(); }
    void notifyClosing() override { main_->childWindowClosed(); }

private:
    MainWindow *main_;
};

// The message of the failure that what() raises, or empty when it succeeds.
inline QString messageOf(const std::function<void()> &what)
{
    try {
        what();
    } catch (const std::exception &error) {
        return QString::fromStdString(error.what());
    }
    return QString();
}

// Takes the error boxes' texts, with whether the wait cursor was still up, instead of
// showing them; the real box again at the end of the scope.
struct ErrorBoxRecorder {
    QStringList texts;
    bool waitCursorDuringBox = false;
    ErrorBoxRecorder()
    {
        ErrorBox::setShow([this](const QString &, const QString &text) {
            texts << text;
            waitCursorDuringBox = waitCursorDuringBox || QApplication::overrideCursor();
        });
    }
    ~ErrorBoxRecorder() { ErrorBox::setShow({}); }
};

inline bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

inline QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

class FrameFixture {
public:
    MainWindow *main = nullptr;
    QTemporaryDir *dir = nullptr;

    void setUp()
    {
        dir = new QTemporaryDir;
        QVERIFY(dir->isValid());
        main = new MainWindow;
        main->show();
        QApplication::setActiveWindow(main);
        QVERIFY(QTest::qWaitForWindowActive(main));
    }
    void tearDown()
    {
        delete main;
        main = nullptr;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        delete dir;
        dir = nullptr;
    }

    // Lets queued activations and deferred deletions run, as the event loop would.
    void idle()
    {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
    }

    // Lets the logs waiting to open (the command line, drops, hand-overs) open, then idles.
    void waitOpened()
    {
        OpenQueue *queue = main->files()->openQueue();
        if (queue->isRunning()) {
            QSignalSpy done(queue, &OpenQueue::finished);
            QVERIFY(done.wait(600000));
        }
        idle();
    }

    QString path(const QString &name) const { return dir->filePath(name); }

    // Writes a log of that name (three lines unless told) and opens it.
    LogViewer *open(const QString &name, const QByteArray &bytes = "one\r\ntwo\r\nthree\r\n")
    {
        const QString file = path(name);
        if (!QFileInfo::exists(file) && !writeBytes(file, bytes))
            return nullptr;
        openNow(main->files(), file);
        idle();
        return activeViewer();
    }

    LogViewer *activeViewer() const { return qobject_cast<LogViewer *>(main->childWindows()->active()); }
    FileTabStrip *tabs() const { return main->fileTabs(); }

    StandInResult *addResult(const QString &caption)
    {
        auto *result = new StandInResult(main, caption);
        main->childWindows()->add(result);
        result->setFocus();
        idle();
        return result;
    }

    // The captions of the tabs, in tab order.
    QStringList tabTexts() const
    {
        QStringList texts;
        for (int i = 0; i < tabs()->count(); ++i)
            texts.append(tabs()->tabText(i));
        return texts;
    }
};

// Writes a file by its name's bytes, which QFile would take as UTF-8.
inline bool writeNamed(const QByteArray &path, const QByteArray &bytes)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const bool written = fd >= 0 && ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    return fd >= 0 && ::close(fd) == 0 && written;
}

inline QByteArray readNamed(const QByteArray &path)
{
    QFile file;
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        return "(missing)";
    return file.readAll();
}

// The names in a folder as bytes, sorted; with remove, the files are removed too (QTemporaryDir
// removes files by names that it decodes as UTF-8).
inline QByteArrayList namesIn(const QByteArray &folder, bool remove = false)
{
    QByteArrayList names;
    if (DIR *d = ::opendir(folder.constData())) {
        while (const dirent *entry = ::readdir(d))
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                names.append(entry->d_name);
        ::closedir(d);
    }
    std::sort(names.begin(), names.end());
    for (const QByteArray &name : names)
        if (remove)
            ::unlink((folder + '/' + name).constData());
    return names;
}
