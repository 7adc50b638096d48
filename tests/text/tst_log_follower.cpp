// What a followed log's looks say as its file changes: growth, deletion, rotation, a new file
// that cannot be read yet, and a text held by a search.
#include "text/Errors.h"
#include "text/LogFollower.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <optional>

using zarv::LogFollower;
using Step = LogFollower::Step;

namespace {

// Leased: lines appended while a search holds the text.
enum class Change { None, Append, Delete, Rotate, Directory, Leased };

// What a row does and expects for one look: the change made just before it, the step look()
// returns, and what gone() says right after, before startOver is called.
struct Look {
    Change change;
    Step step;
    bool gone;
};

} // namespace

// Lets QTest carry a QList<Look> as a column; it specialises a Qt template, so it has to stand
// outside the unnamed namespace.
Q_DECLARE_METATYPE(Look)

class TestLogFollower : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;

    bool write(const QString &path, const QByteArray &bytes, QIODevice::OpenMode mode)
    {
        QFile file(path);
        return file.open(mode) && file.write(bytes) == bytes.size();
    }

    void apply(Change change, const QString &path)
    {
        switch (change) {
        case Change::None:
            break;
        case Change::Append:
        case Change::Leased:
            QVERIFY(write(path, "more\r\n", QIODevice::Append));
            break;
        case Change::Delete:
            QVERIFY(QFile::remove(path));
            break;
        case Change::Rotate: {
            // A new file under the name, as a log rotation leaves it.
            const QString fresh = path + ".new";
            // Written before the old file goes, so that where one is still there the two exist at
            // once and differ as files, not just in content.
            QVERIFY(write(fresh, "new\r\n", QIODevice::WriteOnly));
            // One of these two calls frees the name, whichever of directory or file is there;
            // after Delete neither finds anything. Their results are ignored for that reason, and
            // QFile::rename does not replace an existing file.
            QDir().rmdir(path);
            QFile::remove(path);
            QVERIFY(QFile::rename(fresh, path));
            break;
        }
        case Change::Directory:
            QVERIFY(QFile::remove(path));
            QVERIFY(QDir().mkdir(path));
            break;
        }
    }

private slots:
    void looks_data()
    {
        QTest::addColumn<QList<Look>>("looks");
        using C = Change;
        QTest::newRow("growth") << QList<Look>{{C::Append, Step::Grew, false}, {C::None, Step::Same, false}};
        QTest::newRow("deleted, said once") << QList<Look>{{C::Delete, Step::Gone, true},
                                                           {C::None, Step::Same, true},
                                                           {C::Rotate, Step::Replaced, true},  // until the new file is read
                                                           {C::Append, Step::Grew, false}};
        QTest::newRow("rotated") << QList<Look>{{C::Rotate, Step::Replaced, false}, {C::None, Step::Same, false}};
        // The directory makes startOver throw, so the next look asks again though nothing changed;
        // the look after the rotation asks once more, that read succeeds, and growth is followed
        // from there.
        QTest::newRow("new file not readable yet") << QList<Look>{{C::Directory, Step::Replaced, false},
                                                                  {C::None, Step::StartOver, false},
                                                                  {C::Rotate, Step::StartOver, false},
                                                                  {C::Append, Step::Grew, false}};
        QTest::newRow("held by a search") << QList<Look>{{C::Leased, Step::Busy, false}, {C::None, Step::Grew, false}};
    }

    void looks()
    {
        QFETCH(QList<Look>, looks);
        const QString path = dir_.filePath(QTest::currentDataTag()).replace(',', '_');
        QVERIFY(write(path, "first\r\n", QIODevice::WriteOnly));
        LogFollower follower(path.toStdString(), {});
        zarv::LogLines text;
        follower.startOver(text);
        for (const Look &look : looks) {
            apply(look.change, path);
            std::atomic<bool> stop{false};
            // Lives for one round and, declared after stop, ends before it; the next look finds
            // the text free and takes up the lines that Busy left.
            std::optional<zarv::ReadLeases::Lease> lease;
            if (look.change == Change::Leased)
                lease = text.lease(stop);
            const Step step = follower.look(text);
            QCOMPARE(step, look.step);
            QCOMPARE(follower.gone(), look.gone);
            // Both steps leave the reading to the caller, and gone() stays true until that read,
            // so it is compared above.
            if (step == Step::Replaced || step == Step::StartOver) {
                try {
                    follower.startOver(text);
                } catch (const zarv::ZarvError &) {
                    QVERIFY(QFileInfo(path).isDir());  // only the directory cannot be read
                }
            }
        }
        // The text is the file's as it is now.
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The sizes can be equal because the contents written are 8-bit and break with CR LF
        // alone: after rotation and growth 5 + 6 = 11 bytes.
        QCOMPARE(qint64(text.size()), file.size());
    }
};

QTEST_MAIN(TestLogFollower)
#include "tst_log_follower.moc"
