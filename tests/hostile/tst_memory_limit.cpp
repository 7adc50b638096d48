// Opening files bigger than the memory the process may have: a log larger than the limit opens
// (it stays on disk), an index that cannot fit gives the memory message and leaves no viewer,
// and the program goes on to open the next file.
//
// The limit (RLIMIT_AS) cannot be lifted again once lowered, so each case runs in a child
// process: this program started again with --child, a main frame of its own and the limit
// set to what it uses after start-up plus Headroom.

#include "tests/support/FileFixtures.h"

#include "ui/frame/Application.h"
#include "text/Errors.h"
#include "ui/frame/FileCommands.h"
#include "ui/common/ErrorBox.h"

#include <QProcess>

#include <sys/resource.h>

#include <cstdio>

namespace {

constexpr qint64 Headroom = qint64(200) << 20;

qint64 addressSpaceInUse()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmSize:"))
            return line.mid(7).trimmed().split(' ').first().toLongLong() * 1024;
    return -1;
}

// The child: opens big (and copies all of it, when asked), then small, under the limit, and
// prints what happened.
int runChild(int argc, char **argv)
{
    if (argc < 4)
        return 2;
    ZarvApplication app(argc, argv);
    const QString big = QFile::decodeName(argv[2]);
    const QString small = QFile::decodeName(argv[3]);
    MainWindow main;
    main.show();
    QCoreApplication::processEvents();

    const qint64 inUse = addressSpaceInUse();
    if (inUse <= 0)
        return 3;
    const rlimit limit{rlim_t(inUse + Headroom), rlim_t(inUse + Headroom)};
    if (::setrlimit(RLIMIT_AS, &limit) != 0)
        return 4;

    QString message;
    try {
        openNow(main.files(), big);
    } catch (const std::exception &error) {
        message = ErrorBox::text(error);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    std::printf("error: %s\n", message.toUtf8().constData());
    std::printf("windows after the big file: %d\n", main.childWindows()->count());
    if (argc > 4) {
        // Its whole text as UTF-8 does not fit: the memory message, though the worker makes it.
        QString copied;
        ErrorBox::setShow([&](const QString &, const QString &text) { copied = text; });
        if (auto *viewer = qobject_cast<LogViewer *>(main.childWindows()->active())) {
            viewer->textView()->selectAll();
            try {
                viewer->textView()->copy();
            } catch (const std::exception &error) {
                copied = ErrorBox::text(error);
            }
            while (viewer->textView()->copying())
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        ErrorBox::setShow({});
        std::printf("copy: %s\n", copied.toUtf8().constData());
    }

    QString second;
    try {
        openNow(main.files(), small);
    } catch (const std::exception &error) {
        second = ErrorBox::text(error);
    }
    QCoreApplication::processEvents();
    auto *viewer = qobject_cast<LogViewer *>(main.childWindows()->active());
    std::printf("second error: %s\n", second.toUtf8().constData());
    std::printf("windows: %d\n", main.childWindows()->count());
    std::printf("lines: %lld\n", viewer ? static_cast<long long>(viewer->textView()->lines().count()) : -1LL);
    std::fflush(stdout);
    return 0;
}

} // namespace

class TestMemoryLimit : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

private slots:
    void initTestCase() { QVERIFY(dir.isValid()); }

    void openTooBigForMemory_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("windows");   // after the big file
        QTest::addColumn<QString>("copy");  // the message of a copy of all of it; none: no copy
        // 400 MB of zeros, twice the limit: the log stays on disk, so it opens all the same,
        // but a copy of it does not fit.
#if defined(__SANITIZE_ADDRESS__)
        // AddressSanitizer's allocator ends the process when an allocation fails under the
        // limit, where ours would fail it: the copy's memory message is checked in the plain build.
        const QString bigCopy;
#else
        const QString bigCopy = QStringLiteral("Zu wenig Arbeitsspeicher.");
#endif
        QTest::newRow("file bigger than the limit") << "sparse"
                                                    << "" << 1 << bigCopy;
        // 100 MB of line feeds: the index of 100 million lines does not fit.
        QTest::newRow("lines bigger than the limit") << "breaks"
                                                     << "Zu wenig Arbeitsspeicher." << 0 << "";
        // 120 MB of CR LF lines fit, though not twice over.
        QTest::newRow("file that fits") << "fits"
                                        << "" << 1 << "";
    }
    void openTooBigForMemory()
    {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        QFETCH(int, windows);
        QFETCH(QString, copy);
        const QString big = dir.filePath(kind + ".log");
        const QString small = dir.filePath("small.log");
        QVERIFY(writeBytes(small, "one\r\ntwo\r\n"));
        {
            QFile file(big);
            QVERIFY(file.open(QIODevice::WriteOnly));
            if (kind == "sparse") {
                QVERIFY(file.resize(qint64(400) << 20));
            } else if (kind == "breaks") {
                const QByteArray block(1 << 20, '\n');
                for (int i = 0; i < 100; ++i)
                    QCOMPARE(file.write(block), block.size());
            } else {
                const QByteArray block = (QByteArray(98, 'x') + "\r\n").repeated(10000);
                for (int i = 0; i < 120; ++i)
                    QCOMPARE(file.write(block), block.size());
            }
        }

        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QStringList arguments{"--child", big, small};
        if (!copy.isEmpty())
            arguments << "copy";
        child.start(QCoreApplication::applicationFilePath(), arguments);
        QVERIFY(child.waitForFinished(120000));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        const QStringList out = QString::fromUtf8(child.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        QStringList expected{"error: " + message, QStringLiteral("windows after the big file: %1").arg(windows)};
        if (!copy.isEmpty())
            expected << "copy: " + copy;
        expected << "second error: " << QStringLiteral("windows: %1").arg(windows + 1) << "lines: 2";
        QCOMPARE(out, expected);
        QVERIFY(QFile::remove(big));
    }
};

int main(int argc, char **argv)
{
    if (argc > 1 && qstrcmp(argv[1], "--child") == 0)
        return runChild(argc, argv);
    QApplication app(argc, argv);
    TestMemoryLimit test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_memory_limit.moc"
