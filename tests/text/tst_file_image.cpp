// Reading a file into an image: only regular files, never blocking, with the platform's
// German messages; the 16-bit sniff, the same for every loader; and the sniff's hand-over
// of short images.

#include "tests/support/LinesText.h"
#include "text/Errors.h"
#include "tests/support/ImageLoad.h"
#include "text/FileImage.h"
#include "text/LogLines.h"

#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace zarv;

class TestFileImage : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

private slots:
    void readsWholeFile()
    {
        const QString path = dir.filePath("whole.log");
        QByteArray content;
        // Seven fixed bytes a line and 488,890 digits make 1,188,890 bytes, so an image that holds
        // just a first part of the file is told from a whole one.
        for (int i = 0; i < 100000; ++i)
            content += "line " + QByteArray::number(i) + "\r\n";
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
        f.close();

        auto image = readFileImage(path.toStdString());
        QCOMPARE(image->position(), 0u);
        QCOMPARE(QByteArray(image->data(), static_cast<qsizetype>(image->size())), content);
    }

    void openFails_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("skipReason");

        QTest::newRow("missing file") << dir.filePath("missing.log") << QString();
        QTest::newRow("directory") << dir.path() << QString();

        const QString fifo = dir.filePath("pipe.log");
        QString fifoSkip;
        // A file system without FIFOs gives the row a reason to skip, and the other rows still
        // run.
        if (::mkfifo(QFile::encodeName(fifo).constData(), 0600) != 0)
            fifoSkip = QStringLiteral("cannot make a FIFO here");
        // Opening a FIFO for reading waits for a writer by default; none comes here, so an open
        // that waits would hang the test instead of failing.
        QTest::newRow("FIFO does not block") << fifo << fifoSkip;

        // This device opens and reads without an end, so the refusal has to come from the kind of
        // file.
        QTest::newRow("device") << QStringLiteral("/dev/zero") << QString();

        const QString locked = dir.filePath("locked.log");
        QFile f(locked);
        f.open(QIODevice::WriteOnly);
        f.write("secret");
        f.close();
        // Taken away after the write, so that the content can still be put in; root reads
        // regardless, hence the skip below.
        f.setPermissions(QFileDevice::Permissions());
        QTest::newRow("unreadable file")
            << locked << (::geteuid() == 0 ? QStringLiteral("root reads files without read permission") : QString());
    }

    void openFails()
    {
        QFETCH(QString, path);
        QFETCH(QString, skipReason);
        if (!skipReason.isEmpty())
            QSKIP(qPrintable(skipReason));

        try {
            readFileImage(path.toStdString());
            QFAIL("no FileOpenError");
        } catch (const FileOpenError &e) {
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("Datei %1 kann nicht geöffnet werden").arg(path));
        }
    }

    // The expected values follow one rule: a file of at least 4 bytes whose fourth is zero is
    // 16-bit. A text start of 2 needs that and FF FE in front. So FF FE A B is 8-bit, and its
    // first two bytes count as text.
    void sixteenBitSniff_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("sixteenBit");
        QTest::addColumn<int>("textStart");  // after a 16-bit log's byte-order mark
        QTest::newRow("empty") << QByteArray() << false << 0;
        QTest::newRow("shorter than the sniff") << QByteArray("A\0\0", 3) << false << 0;
        QTest::newRow("16-bit text") << QByteArray("A\0B\0\r\0\n\0", 8) << true << 0;
        QTest::newRow("8-bit text") << QByteArray("ABCD\r\n") << false << 0;
        QTest::newRow("only the fourth byte zero") << QByteArray("ABC\0EF", 6) << true << 0;
        QTest::newRow("zeros but the fourth") << QByteArray("\0\0\0D", 4) << false << 0;
        // The literal is split after the mark because a hex escape takes in as many hex digits as
        // follow, and A is one.
        QTest::newRow("little-endian byte order mark") << QByteArray("\xFF\xFE" "A\0", 4) << true << 2;
        QTest::newRow("the mark, odd length") << QByteArray("\xFF\xFE" "A\0B", 5) << true << 2;
        QTest::newRow("the mark's bytes in 8-bit text") << QByteArray("\xFF\xFE" "AB") << false << 0;
        QTest::newRow("big-endian byte order mark") << QByteArray("\xFE\xFF\0A", 4) << false << 0;
        QTest::newRow("odd length") << QByteArray("A\0B\0C", 5) << true << 0;
    }

    // The rule, the image decoder and the file loader judge every file alike.
    void sixteenBitSniff()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, sixteenBit);
        QFETCH(int, textStart);
        const auto n = static_cast<std::size_t>(bytes.size());
        QCOMPARE(isSixteenBit(bytes.constData(), n), sixteenBit);
        // Qualified, since the fetched variable of the same name hides the function.
        QCOMPARE(zarv::textStart(bytes.constData(), n), std::size_t(textStart));

        ByteBuffer buf(n);
        if (n > 0)
            std::memcpy(buf.data(), bytes.constData(), n);
        auto decoded = decodeLogStream(std::make_unique<FileImage>(std::move(buf)));
        // After the mark two bytes give one character, and an odd last byte is dropped: 5 bytes
        // with a mark give (5 - 2) / 2 = 1, without one 5 / 2 = 2.
        QCOMPARE(decoded->size(), sixteenBit ? (n - textStart) / 2 : n);
        if (textStart > 0)
            QCOMPARE(decoded->data()[0], 'A');

        const QString path = dir.filePath("sniff.log");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(f.write(bytes), bytes.size());
        f.close();
        LogLines fromImage;
        loadFromImage(fromImage, *decoded);
        LogLines fromFile;
        fromFile.loadFromFile(path.toStdString());
        QCOMPARE(textOf(fromFile), textOf(fromImage));
    }

    void shortImageIsHandedBackUnchanged()
    {
        ByteBuffer buf(3);
        std::memcpy(buf.data(), "A\0B", 3);
        auto image = std::make_unique<FileImage>(std::move(buf));
        // The address is noted before ownership moves; the same object must come back, not an
        // equal copy.
        FileImage *const given = image.get();
        auto decoded = decodeLogStream(std::move(image));
        QCOMPARE(decoded.get(), given);
        QCOMPARE(QByteArray(decoded->data(), 3), QByteArray("A\0B", 3));
    }

    void decodeRewindsReadPosition()
    {
        ByteBuffer buf(6);
        std::memcpy(buf.data(), "abcdef", 6);
        auto image = std::make_unique<FileImage>(std::move(buf));
        // Decoding is handed an image already read up to e; left at 4, a load would begin there
        // and lose abcd.
        image->setPosition(4);
        auto decoded = decodeLogStream(std::move(image));
        QCOMPARE(decoded->position(), 0u);
        QCOMPARE(decoded->size(), 6u);
    }

    // The buffer keeps its address while it grows within its reservation, so the text's
    // huge pages stay whole.
    void bufferGrowsInPlaceWithinReservation()
    {
        ByteBuffer buf(10, 8 << 20);
        std::memcpy(buf.data(), "0123456789", 10);
        const char *const at = buf.data();
        // From 10 bytes to 6 MiB inside the 8 MiB reserved, so the address noted above must still
        // hold.
        buf.resize(6 << 20);
        QCOMPARE(buf.data(), at);
        QCOMPARE(buf.size(), std::size_t(6) << 20);
        // Writing the last byte shows that the grown range is usable to its end, and marks it for
        // the check after the next growth.
        buf.data()[(6 << 20) - 1] = 'z';
        buf.resize(20 << 20); // past the reservation: may move, keeps the bytes
        QCOMPARE(QByteArray(buf.data(), 10), QByteArray("0123456789"));
        QCOMPARE(buf.data()[(6 << 20) - 1], 'z');
        buf.resize(4);
        QCOMPARE(QByteArray(buf.data(), 4), QByteArray("0123"));
    }
};

QTEST_MAIN(TestFileImage)
#include "tst_file_image.moc"
