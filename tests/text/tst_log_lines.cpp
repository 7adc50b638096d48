// Loading a log: the 16-bit sniff, break normalisation and the line model; the file loaded as
// the open does it, against the file read whole, decoded and loaded in one piece.

#include "tests/support/LinesText.h"
#include "text/Errors.h"
#include "tests/support/ImageLoad.h"
#include "text/LineIndex.h"
#include "text/LogLines.h"

#include <QTemporaryDir>
#include <QtTest>

#include <cstring>
#include <random>

using namespace zarv;

namespace {

// Takes the length from the view, so a NUL inside the bytes is kept and does not end the copy.
QByteArray bytes(std::string_view s)
{
    return QByteArray(s.data(), static_cast<qsizetype>(s.size()));
}

std::unique_ptr<FileImage> imageOf(const QByteArray &content)
{
    ByteBuffer buf(static_cast<std::size_t>(content.size()));
    if (!content.isEmpty())
        std::memcpy(buf.data(), content.constData(), static_cast<std::size_t>(content.size()));
    return std::make_unique<FileImage>(std::move(buf));
}

// The lines as the document defines them, from a text that is already all CR LF.
QList<QByteArray> splitCrLf(const QByteArray &text)
{
    QList<QByteArray> pieces;
    qsizetype start = 0;
    for (qsizetype at; (at = text.indexOf("\r\n", start)) >= 0; start = at + 2)
        pieces << text.mid(start, at - start);
    // The rest after the last break is added even when empty, so last() is valid: an empty text
    // gives one empty piece, which is dropped again, and a single CR LF gives two, of which the
    // first stays as an empty line.
    pieces << text.mid(start);
    if (pieces.last().isEmpty())
        pieces.removeLast();
    return pieces;
}

QByteArray crLfBytes(const QByteArray &source)
{
    return QByteArray::fromStdString(crLfText(std::string_view(source.constData(), std::size_t(source.size()))));
}

QByteArray widenedBytes(const QByteArray &eightBit)
{
    return QByteArray::fromStdString(widened(eightBit.toStdString()));
}

} // namespace

// Two ways to a loaded text are held against one another: readFileImage, decodeLogStream and
// loadFromImage, which work on the whole file in memory, and loadFromFile, which the extend tests
// then carry on as the file changes. Expected values come from literals, from the simple model
// splitCrLf or from a document loaded afresh.
class TestLogLines : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

    QString writeFile(const QByteArray &content)
    {
        // The count goes into the name, so two calls never share a file and a followed log is
        // replaced just where a test does so. The file closes on return, with its bytes written.
        static int n = 0;
        const QString path = dir.filePath(QStringLiteral("log%1.log").arg(++n));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(content) != content.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

    // The file at path rewritten in place (the same file, cut to nothing first) with content,
    // its modification time moved on: a clock's coarse ticks could otherwise hide the write.
    static void rewrite(const QString &path, const QByteArray &content)
    {
        QFile f(path);
        // The flush comes before the time is read and set: bytes still buffered would be written
        // at the close and give the file the clock's time again.
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(content) != content.size() || !f.flush())
            qFatal("cannot write %s", qPrintable(path));
        const QDateTime was = f.fileTime(QFileDevice::FileModificationTime);
        if (!f.setFileTime(was.addSecs(5), QFileDevice::FileModificationTime))
            qFatal("cannot set the time of %s", qPrintable(path));
    }

private slots:
    // Each row gives the bytes on disk, the text with its breaks made CR LF, and the lines as
    // line() returns them, which for a long line is less than the text holds.
    void load_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QList<QByteArray>>("lines"); // line(0) .. line(Count - 1)

        const QByteArray x5000(5000, 'x');
        using L = QList<QByteArray>;
        QTest::newRow("empty file") << QByteArray() << QByteArray() << L{};
        QTest::newRow("3 bytes stay 8-bit") << bytes("a\r\n") << bytes("a\r\n") << L{"a"};
        QTest::newRow("bare 16-bit mark is 8-bit") << bytes("\xFF\xFE") << bytes("\xFF\xFE") << L{"\xFF\xFE"};
        QTest::newRow("4 bytes 16-bit") << bytes({"A\0B\0", 4}) << bytes("AB") << L{"AB"};
        // A 16-bit log's byte-order mark is no text; the same bytes anywhere else are.
        QTest::newRow("16-bit with mark")
            << bytes({"\xFF\xFE" "A\0\r\0\n\0B\0", 10}) << bytes("A\r\nB") << L{"A", "B"};
        QTest::newRow("16-bit, the mark and one character") << bytes({"\xFF\xFE" "A\0", 4}) << bytes("A") << L{"A"};
        QTest::newRow("16-bit with mark, odd size") << bytes({"\xFF\xFE" "A\0B", 5}) << bytes("A") << L{"A"};
        QTest::newRow("16-bit, the mark's characters later")
            << bytes({"A\0\xFF\0\xFE\0", 6}) << bytes("A\xFF\xFE") << L{"A\xFF\xFE"};
        QTest::newRow("8-bit starting with the mark's bytes")
            << bytes("\xFF\xFE" "AB") << bytes("\xFF\xFE" "AB") << L{"\xFF\xFE" "AB"};
        QTest::newRow("16-bit without mark") << bytes({"L\0o\0g\0", 6}) << bytes("Log") << L{"Log"};
        QTest::newRow("16-bit odd size loses last byte") << bytes({"A\0B\0C", 5}) << bytes("AB") << L{"AB"};
        QTest::newRow("16-bit LF breaks") << bytes({"A\0\n\0B\0\n\0", 8}) << bytes("A\r\nB\r\n") << L{"A", "B"};
        // U+0100 lies on disk as 00 01. Narrowing keeps the low byte of a character, here 00,
        // which stays in the line as a NUL.
        QTest::newRow("16-bit U+0100 is a kept NUL")
            << bytes({"A\0B\0\0\1C\0", 8}) << bytes({"AB\0C", 4}) << L{bytes({"AB\0C", 4})};
        // The second character, U+20AC, is stored as AC 20, so the fourth byte is 20 and not zero,
        // and the bytes are taken as they are.
        QTest::newRow("16-bit above U+00FF second is 8-bit")
            << bytes({"A\0\xAC\x20" "B\0", 6}) << bytes({"A\0\xAC\x20" "B\0", 6}) << L{bytes({"A\0\xAC B\0", 6})};
        QTest::newRow("big-endian with mark is 8-bit")
            << bytes({"\xFE\xFF\0A\0B", 6}) << bytes({"\xFE\xFF\0A\0B", 6}) << L{bytes({"\xFE\xFF\0A\0B", 6})};
        QTest::newRow("big-endian without mark is 8-bit")
            << bytes({"\0A\0B", 4}) << bytes({"\0A\0B", 4}) << L{bytes({"\0A\0B", 4})};
        QTest::newRow("UTF-8 mark stays") << bytes("\xEF\xBB\xBF" "A") << bytes("\xEF\xBB\xBF" "A") << L{"\xEF\xBB\xBF" "A"};
        // The zero in fourth place is enough to count as 16-bit; the bytes at 0, 2, 4 and 6 are
        // kept: a, c, d and f.
        QTest::newRow("8-bit with zero fourth byte is narrowed")
            << bytes({"abc\0defg", 8}) << bytes("acdf") << L{"acdf"};
        QTest::newRow("8-bit NUL kept") << bytes({"ab\0cd\r\nx", 8}) << bytes({"ab\0cd\r\nx", 8})
                                       << L{bytes({"ab\0cd", 5}), "x"};
        QTest::newRow("LF breaks") << bytes("a\nb\n") << bytes("a\r\nb\r\n") << L{"a", "b"};
        QTest::newRow("CR breaks") << bytes("a\rb\r") << bytes("a\r\nb\r\n") << L{"a", "b"};
        // The first CR stands alone and the second pairs with the LF, so there are two breaks and
        // an empty line between them. LF CR in the next row is no pair, with the same result.
        QTest::newRow("CR CR LF is two") << bytes("a\r\r\nb") << bytes("a\r\n\r\nb") << L{"a", "", "b"};
        QTest::newRow("LF CR is two") << bytes("a\n\rb") << bytes("a\r\n\r\nb") << L{"a", "", "b"};
        QTest::newRow("mixed") << bytes("a\r\nb\nc\rd") << bytes("a\r\nb\r\nc\r\nd") << L{"a", "b", "c", "d"};
        QTest::newRow("final CR LF adds no line") << bytes("abcd\r\n") << bytes("abcd\r\n") << L{"abcd"};
        QTest::newRow("final CR LF CR LF adds one empty line")
            << bytes("abcd\r\n\r\n") << bytes("abcd\r\n\r\n") << L{"abcd", ""};
        QTest::newRow("only CR LF is one empty line") << bytes("\r\n") << bytes("\r\n") << L{""};
        QTest::newRow("only LF is one empty line") << bytes("\n") << bytes("\r\n") << L{""};
        QTest::newRow("no final break") << bytes("abcd") << bytes("abcd") << L{"abcd"};
        // The cut belongs to line() and not to the text: the document still holds the 5000 bytes,
        // and the next line starts at 5002, after them and the break.
        QTest::newRow("5000-byte line cut to 4096")
            << x5000 + "\r\nend" << x5000 + "\r\nend" << L{QByteArray(4096, 'x'), "end"};
        QTest::newRow("4096-byte line not cut")
            << QByteArray(4096, 'y') + "\n" << QByteArray(4096, 'y') + "\r\n" << L{QByteArray(4096, 'y')};
    }

    void load()
    {
        QFETCH(QByteArray, file);
        QFETCH(QByteArray, text);
        QFETCH(QList<QByteArray>, lines);

        LogLines doc;
        int changes = 0;
        doc.setChangeHandler([&] { ++changes; });
        const std::string path = writeFile(file).toStdString();
        auto image = decodeLogStream(readFileImage(path));
        loadFromImage(doc, *image);
        LogLines fromFile;
        fromFile.loadFromFile(path);
        QCOMPARE(bytes(textOf(fromFile)), text);

        QCOMPARE(bytes(textOf(doc)), text);
        QCOMPARE(doc.count(), lines.size());
        for (qsizetype i = 0; i < lines.size(); ++i)
            QCOMPARE(bytes(doc.line(i)), lines[i]);
        QVERIFY(doc.line(doc.count()).empty());
        QVERIFY(doc.line(doc.count() + 10).empty());
        // An empty text into an empty document is no change.
        QCOMPARE(changes, text.isEmpty() ? 0 : 1);
    }

    // Breaks straddling the 64-byte scan blocks and the chunks that lone breaks grow in.
    void generatedTextMatchesSimpleModel()
    {
        // A fixed seed gives the same text on each run, so a failure can be repeated.
        std::mt19937 rng(20240516);
        QByteArray file;
        while (file.size() < 700000) {
            // Runs of 0 to 89 bytes let the breaks fall at changing places in a 64-byte block, and
            // runs longer than a block occur too.
            const int run = static_cast<int>(rng() % 90);
            file += QByteArray(run, static_cast<char>('a' + rng() % 26));
            static const char *const breaks[] = {"\r\n", "\n", "\r", "\r\r\n", "\n\r", "\r\n\r\n", "\0"};
            const char *b = breaks[rng() % 7];
            // The last entry reads as an empty string, so it is turned into one NUL byte: content
            // that a scan for breaks has to pass over.
            file += *b ? QByteArray(b) : QByteArray(1, '\0');
        }
        // The fourth byte becomes d. Without this a NUL from the generator could land there and
        // the file would be narrowed as 16-bit.
        file.prepend("head"); // keeps it 8-bit

        QByteArray expected;
        // The model in its plainest form: a CR or LF writes CR LF, and a CR takes the LF after it
        // along. CR CR LF gives two breaks, as the second round finds a CR with an LF behind it.
        for (qsizetype i = 0; i < file.size(); ++i) {
            if (file[i] == '\r' || file[i] == '\n') {
                expected += "\r\n";
                if (file[i] == '\r' && i + 1 < file.size() && file[i + 1] == '\n')
                    ++i;
            } else {
                expected += file[i];
            }
        }
        const QList<QByteArray> lines = splitCrLf(expected);

        LogLines doc;
        auto image = decodeLogStream(imageOf(file));
        loadFromImage(doc, *image);
        QCOMPARE(textOf(doc).size(), static_cast<std::size_t>(expected.size()));
        QVERIFY(bytes(textOf(doc)) == expected);
        QCOMPARE(doc.count(), lines.size());
        std::uint64_t longest = 0;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            QCOMPARE(bytes(fullLineOf(doc, i)), lines[i]);
            QCOMPARE(doc.lineOfOffset(doc.lineStart(i)), i);
            // Start plus length is the CR of the line's break and one more its LF, which still
            // belongs to the line. The second argument is up to 40 lines before the answer and
            // must not alter it.
            QCOMPARE(doc.lineOfOffset(doc.lineStart(i) + lines[i].size() + 1, std::max<qsizetype>(0, i - 40)), i);
            longest = std::max<std::uint64_t>(longest, static_cast<std::uint64_t>(lines[i].size()));
        }
        QCOMPARE(doc.longestLine(), longest);
    }

    void offsetsAndLongestLine()
    {
        LogLines doc;
        QCOMPARE(doc.count(), 0);
        QCOMPARE(doc.lineOfOffset(0), 0);
        QCOMPARE(doc.longestLine(), 0u);

        auto image = imageOf("ab\ncdef\r\n\r\n");
        loadFromImage(doc, *image); // "ab\r\ncdef\r\n\r\n"
        QCOMPARE(doc.count(), 3);
        // "ab" and its break take 4 bytes, "cdef" and its break 6 more, so the starts are 0, 4 and
        // 10; the empty third line is its break alone, at 10 and 11.
        QCOMPARE(doc.lineStart(0), 0u);
        QCOMPARE(doc.lineStart(1), 4u);
        QCOMPARE(doc.lineStart(2), 10u);
        QCOMPARE(doc.lineStart(3), 12u); // past the end: the text's size
        QCOMPARE(doc.lineOfOffset(1), 0);
        QCOMPARE(doc.lineOfOffset(2), 0); // on the CR of the break
        QCOMPARE(doc.lineOfOffset(3), 0); // on its LF
        QCOMPARE(doc.lineOfOffset(4), 1);
        QCOMPARE(doc.lineOfOffset(11), 2);
        QCOMPARE(doc.lineOfOffset(12), 3); // after the final CR LF
        QCOMPARE(doc.lineOfOffset(1000), 3);
        QCOMPARE(doc.longestLine(), 4u);
        QVERIFY(fullLineOf(doc, 3).empty());
    }

    void sameTextIsNoChange()
    {
        LogLines doc;
        int changes = 0;
        doc.setChangeHandler([&] { ++changes; });
        auto first = imageOf("one\ntwo");
        loadFromImage(doc, *first);
        QCOMPARE(changes, 1);
        // Compared once the breaks are made equal: LF and CR LF between the two words give the
        // same text, so the handler stays silent.
        auto same = imageOf("one\r\ntwo");
        loadFromImage(doc, *same);
        QCOMPARE(changes, 1);
        auto other = imageOf("one\r\nthree");
        loadFromImage(doc, *other);
        QCOMPARE(changes, 2);
        QCOMPARE(bytes(doc.line(1)), QByteArray("three"));
    }

    void takesBytesFromReadPosition()
    {
        LogLines doc;
        auto image = imageOf("skip\nkeep\nthis");
        // Passes over "skip" and its LF, 4 + 1 bytes; the load starts at the image's read position
        // and not at its beginning.
        image->setPosition(5);
        loadFromImage(doc, *image);
        QCOMPARE(bytes(textOf(doc)), QByteArray("keep\r\nthis"));
    }

    void capacityExceeded_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<quint64>("capacity");
        QTest::newRow("longer than capacity") << QByteArray("abcdef") << quint64(5);
        // Five bytes fit a capacity of 5, but the lone LF grows to CR LF and makes 6, so this row
        // fails on the growth and not on the size read.
        QTest::newRow("grows past capacity") << QByteArray("ab\ncd") << quint64(5);
    }

    void capacityExceeded()
    {
        QFETCH(QByteArray, file);
        QFETCH(quint64, capacity);

        LogLines doc;
        auto before = imageOf("before\r\n");
        loadFromImage(doc, *before);
        int changes = 0;
        doc.setChangeHandler([&] { ++changes; });

        auto image = imageOf(file);
        doc.setLoadOptions({.capacity = capacity});
        try {
            loadFromImage(doc, *image);
            QFAIL("no CapacityError");
        } catch (const CapacityError &e) {
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("Text überschreitet Memo-Kapazität"));
        }
        QCOMPARE(changes, 0);
        QCOMPARE(bytes(textOf(doc)), QByteArray("before\r\n"));
        QCOMPARE(doc.count(), 1);

        // Exactly at capacity fits.
        auto fits = imageOf(file);
        doc.setLoadOptions({.capacity = capacity + 1});
        loadFromImage(doc, *fits);
        QCOMPARE(changes, 1);
    }

    // Reading and scanning at once gives what reading first and scanning then gives, also
    // where a break pair or a lone break lies on the edge between two pieces read. The indexed
    // hook sees whole lines of that text, more at each call, read from the bytes held.
    void loadFromFileMatchesLoadFromImage_data()
    {
        QTest::addColumn<QByteArray>("file");
        constexpr qsizetype Piece = qsizetype(4) << 20;
        // Makes exactly size bytes of x with a CR LF as bytes 98 and 99 of each hundred. For the
        // sizes next to the piece edge the last byte is an x, so the break added after it is on
        // its own.
        auto lines = [](qsizetype size) {
            QByteArray text(size, 'x');
            for (qsizetype i = 98; i + 1 < size; i += 100) {
                text[i] = '\r';
                text[i + 1] = '\n';
            }
            return text;
        };
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("small") << QByteArray("a\nb\rc\r\n");
        // The CR is the last byte of the first 4 MiB and the LF the first of the next, so the pair
        // must be joined over the edge and not counted as two breaks.
        QTest::newRow("pair across the edge") << lines(Piece - 1) + "\r\n" + lines(Piece + 123);
        QTest::newRow("lone CR before the edge") << lines(Piece - 1) + "\rx" + lines(5000);
        // Two CRs end the first piece and an LF opens the second: the first CR is alone, the other
        // one belongs to the LF.
        QTest::newRow("lone CR last before the edge, LF after a CR") << lines(Piece - 2) + "\r\r\n" + lines(77);
        QTest::newRow("lone LF after the edge") << lines(Piece) + "\n" + lines(Piece * 2);
        QTest::newRow("no break at all") << QByteArray(Piece + 4097, 'y');
        // Over three pieces, up to 50,000 bytes are overwritten with CR or LF, which can also
        // break up the regular pairs.
        QByteArray mixed = lines(3 * Piece + 11);
        std::mt19937 random(5);
        for (int k = 0; k < 50000; ++k)
            mixed[random() % mixed.size()] = "\r\n"[random() % 2];
        QTest::newRow("mixed breaks") << mixed;
        QByteArray wide;
        for (char c : lines(Piece + 300))
            wide += QByteArray(1, c) + QByteArray(1, '\0');
        QTest::newRow("16-bit text") << wide;
        QTest::newRow("16-bit text with mark") << "\xFF\xFE" + wide;
    }

    void loadFromFileMatchesLoadFromImage()
    {
        QFETCH(QByteArray, file);
        const std::string path = writeFile(file).toStdString();
        LogLines expected;
        auto image = decodeLogStream(readFileImage(path));
        loadFromImage(expected, *image);
        const std::string whole = textOf(expected);
        LogLines doc;
        int calls = 0;
        std::uint64_t before = 0;
        doc.loadFromFile(path, {}, [&](const LogLines &sofar) {
            ++calls;
            QVERIFY(sofar.size() >= before);
            before = sofar.size();
            // The text so far must stop where the next line begins in the finished text, or at its
            // end: a line still being read is not shown to the hook.
            QCOMPARE(expected.lineStart(sofar.count()), sofar.size());
            for (std::int64_t i = 0; i < sofar.count(); ++i)
                if (sofar.lineStart(i) != expected.lineStart(i))
                    QFAIL(qPrintable(QStringLiteral("line %1 starts elsewhere so far").arg(i)));
            QVERIFY(textOf(sofar) == whole.substr(0, sofar.size()));
            // Scans in whole lines, as the reports read it.
            std::string scanned;
            LogLines::ScanOptions options;
            options.chunk = std::size_t(300) << 10;
            options.wholeLines = true;
            sofar.scan(0, sofar.size(), [&](std::uint64_t, std::string_view bytes) {
                scanned += bytes;
                return true;
            }, options);
            QVERIFY(scanned == whole.substr(0, sofar.size()));
        });
        // A file longer than one piece must be shown at least three times, the one without a break
        // included.
        if (file.size() > (qsizetype(4) << 20))
            QVERIFY(calls > 2);
        QCOMPARE(doc.count(), expected.count());
        QCOMPARE(doc.longestLine(), expected.longestLine());
        QVERIFY(textOf(doc) == textOf(expected));
        for (std::int64_t i = 0; i <= doc.count(); ++i)
            if (doc.lineStart(i) != expected.lineStart(i))
                QFAIL(qPrintable(QStringLiteral("line %1 starts elsewhere").arg(i)));
    }

    // Any slice of the text read from the file where it lies is that slice of the CR LF text,
    // also one that starts on the LF of a lone break, which has no byte of its own there.
    void readsEverySlice_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QByteArray>("text");
        // 17 bytes with 8 breaks, 6 of them lone; each lone one gains a byte, so the text has 23
        // bytes in 8 lines.
        const QByteArray mixed("a\nbb\r\rc\r\n\nd\re\r\nf\n");
        QTest::newRow("mixed breaks") << mixed << crLfBytes(mixed);
        QTest::newRow("16-bit, mixed breaks") << widenedBytes(mixed) << crLfBytes(mixed);
        QTest::newRow("all CR LF") << QByteArray("ab\r\ncd\r\n\r\nefg") << QByteArray("ab\r\ncd\r\n\r\nefg");
        QTest::newRow("lone CR last") << QByteArray("xy\r") << QByteArray("xy\r\n");
        QTest::newRow("only lone LFs") << QByteArray("\n\n\n") << QByteArray("\r\n\r\n\r\n");
    }
    void readsEverySlice()
    {
        QFETCH(QByteArray, file);
        QFETCH(QByteArray, text);
        LogLines doc;
        doc.loadFromFile(writeFile(file).toStdString());
        QCOMPARE(doc.size(), std::uint64_t(text.size()));
        for (qsizetype t = 0; t <= text.size(); ++t) {
            // Lengths run 2 past the end of the text, where read must give the bytes there are;
            // with t at the end itself, none.
            for (qsizetype n = 0; t + n <= text.size() + 2; ++n) {
                std::string got(std::size_t(n), '?');
                // read runs first and fills the string at its full length; the resize then cuts it
                // to the bytes returned, so a wrong count shows in the comparison too.
                got.resize(doc.read(std::uint64_t(t), got.data(), got.size()));
                if (bytes(got) != text.mid(t, n))
                    QFAIL(qPrintable(QStringLiteral("read(%1, %2)").arg(t).arg(n)));
            }
        }
        const QList<QByteArray> lines = splitCrLf(text);
        QCOMPARE(doc.count(), lines.size());
        std::string buffer;
        for (std::int64_t i = 0; i < doc.count(); ++i) {
            const QByteArray &line = lines[qsizetype(i)];
            QCOMPARE(doc.lineLength(i), std::uint64_t(line.size()));
            // Asks for 2 bytes at each column: one from the end gives 1 byte, and at the end
            // itself none. The break is not part of the line, so it must not turn up there.
            for (qsizetype from = 0; from <= line.size(); ++from)
                QCOMPARE(bytes(doc.readLine(i, std::uint64_t(from), 2, buffer)), line.mid(from, 2));
        }
    }

    // The pieces of a scan give the text; each repeats the overlap of the one before it;
    // with whole lines, a piece ends right after a CR LF wherever it holds one.
    void scanPieces_data()
    {
        QTest::addColumn<int>("chunk");
        QTest::addColumn<int>("overlap");
        QTest::addColumn<bool>("wholeLines");
        QTest::addColumn<bool>("backward");
        QTest::newRow("forward") << 7 << 0 << false << false;
        QTest::newRow("forward, overlap") << 7 << 3 << false << false;
        QTest::newRow("forward, whole lines") << 16 << 0 << true << false;
        QTest::newRow("forward, whole lines, overlap") << 16 << 5 << true << false;
        QTest::newRow("backward") << 7 << 0 << false << true;
        QTest::newRow("backward, overlap") << 9 << 4 << false << true;
        QTest::newRow("one byte pieces") << 1 << 0 << false << false;
        // Pieces of no more than the overlap would start at the same place for ever. This row
        // holds the scan to adding new bytes with each piece.
        QTest::newRow("overlap as big as the chunk") << 3 << 3 << false << false;
    }
    void scanPieces()
    {
        QFETCH(int, chunk);
        QFETCH(int, overlap);
        QFETCH(bool, wholeLines);
        QFETCH(bool, backward);
        QByteArray source;
        std::mt19937 random(11);
        for (int i = 0; i < 300; ++i)
            source += "abcdefghijklmnopqrstuvwxyz\r\n\r\n"[random() % 30];
        source += QByteArray(40, 'w');  // a line longer than a piece
        const QByteArray text = crLfBytes(source);
        LogLines doc;
        doc.loadFromFile(writeFile(source).toStdString());
        // The whole text, a range with both ends inside it, and a single byte, which a piece is
        // not to exceed although the chunk may be larger.
        for (const auto &[from, to] : {std::pair<qsizetype, qsizetype>{0, text.size()}, {5, text.size() - 3}, {10, 11}}) {
            LogLines::ScanOptions options;
            options.chunk = std::size_t(chunk);
            options.overlap = std::size_t(overlap);
            options.wholeLines = wholeLines;
            options.backward = backward;
            QList<std::pair<qsizetype, QByteArray>> pieces;
            QVERIFY(doc.scan(std::uint64_t(from), std::uint64_t(to), [&](std::uint64_t at, std::string_view piece) {
                pieces.append({qsizetype(at), bytes(piece)});
                return true;
            }, options));
            QVERIFY(!pieces.isEmpty());
            for (const auto &[at, piece] : pieces)
                QCOMPARE(piece, text.mid(at, piece.size()));
            if (backward)
                std::reverse(pieces.begin(), pieces.end());
            QCOMPARE(pieces.first().first, from);
            QCOMPARE(pieces.last().first + pieces.last().second.size(), to);
            for (qsizetype k = 1; k < pieces.size(); ++k) {
                const qsizetype end = pieces[k - 1].first + pieces[k - 1].second.size();
                // A piece starts overlap bytes before the end of its neighbour, so nothing between
                // them is left out: with an overlap of 3, a piece ending at 10 is followed by one
                // starting at 7.
                QCOMPARE(pieces[k].first, end - overlap);
                const qsizetype lastBreak = pieces[k - 1].second.lastIndexOf("\r\n");
                // A break that ends within the first overlap bytes does not count, for they were
                // delivered before: with an overlap of 5 a break at 3 ends at 5, and a piece
                // ending there would bring nothing new.
                if (wholeLines && lastBreak >= 0 && lastBreak + 2 > overlap)
                    QVERIFY(pieces[k - 1].second.endsWith("\r\n"));
            }
        }
        // A piece that says stop ends the scan.
        int calls = 0;
        // The second call returns false, and scan passes that on as its own result without calling
        // a third time.
        QVERIFY(!doc.scan(0, doc.size(), [&](std::uint64_t, std::string_view) { return ++calls < 2; },
                          LogLines::ScanOptions{std::size_t(chunk), 0, false, backward}));
        QCOMPARE(calls, 2);
    }

    // A log cut short by its server while open: reads give what is still there and say that
    // the file changed; nothing is read outside the text.
    void fileCutShortUnderTheIndex()
    {
        QByteArray source;
        for (int i = 0; i < 2000; ++i)
            source += "line " + QByteArray::number(i) + (i % 3 ? "\n" : "\r\n");
        const QString path = writeFile(source);
        LogLines doc;
        doc.loadFromFile(path.toStdString());
        const std::int64_t count = doc.count();
        QVERIFY(!doc.truncated());
        QVERIFY(QFile::resize(path, source.size() / 2));
        std::string text(std::size_t(doc.size()), '\0');
        const std::size_t got = doc.read(0, text.data(), text.size());
        QVERIFY(got < text.size());
        QVERIFY(doc.truncated());
        text.resize(got);
        QCOMPARE(bytes(text), crLfBytes(source).left(qsizetype(got)));
        // A short read leaves the index as it is; the last line is still counted, but its bytes
        // are gone, so it comes back empty.
        QCOMPARE(doc.count(), count);
        QVERIFY(doc.line(count - 1).empty());
        std::uint64_t scanned = 0;
        doc.scan(0, doc.size(), [&](std::uint64_t, std::string_view piece) {
            scanned += piece.size();
            return true;
        }, LogLines::ScanOptions{1000, 0, true, false});
        QVERIFY(scanned < doc.size());
        QVERIFY(QFile::resize(path, 0));
        QCOMPARE(doc.read(0, text.data(), text.size()), std::size_t(0));
    }

    // Lines far apart: distances too wide for 16 or 32 bits are kept exactly, pushed one at a
    // time or in batches of any length (the load's way).
    void indexKeepsWideDistances_data()
    {
        // 0 stands for push one by one. The batch of 1000 is larger than the 199 starts that are
        // batched, so it goes out once at the end; 45 leaves a last batch of 19.
        QTest::addColumn<int>("batch");
        QTest::newRow("one by one") << 0;
        QTest::newRow("batches of 1") << 1;
        QTest::newRow("batches of 7") << 7;
        QTest::newRow("batches of 45") << 45;
        QTest::newRow("one batch") << 1000;
    }

    void indexKeepsWideDistances()
    {
        QFETCH(int, batch);
        LineIndex index;
        std::vector<std::uint64_t> starts;
        std::vector<std::uint64_t> pending;  // with bit 63 for a lone break before the start
        std::uint64_t at = 0;
        for (int i = 0; i < 200; ++i) {
            starts.push_back(at);
            // The break before piece i belongs to piece i - 1, so i = 4 marks piece 3. One by one,
            // the mark is set on the last piece pushed and must therefore come before the next
            // push; in a batch it travels in bit 63 of the start after it.
            const bool loneBefore = i > 0 && (i - 1) % 7 == 3;
            if (batch == 0) {
                if (loneBefore)
                    index.markLastLone();
                index.push(at);
            } else {
                if (i == 0)
                    index.push(at);
                else
                    pending.push_back(at | std::uint64_t(loneBefore) << 63);
                if (pending.size() == std::size_t(batch) || i == 199) {
                    index.pushMany(pending.data(), pending.size());
                    pending.clear();
                }
            }
            // Distances of 0 to 4, of 70,000 (more than 16 bits hold) and of 5 GiB (more than 32
            // bits hold). The first, from i = 0, is 0, so pieces 0 and 1 both start at 0.
            at += i % 50 == 10 ? (std::uint64_t(5) << 30) : i % 9 == 4 ? 70000 : std::uint64_t(i % 5);
        }
        index.markLastLone();  // the last piece's break (199 % 7 == 3)
        QCOMPARE(index.entries(), starts.size());
        for (std::size_t i = 0; i < starts.size(); ++i) {
            QCOMPARE(index.start(i), starts[i]);
            QCOMPARE(index.lone(i), i % 7 == 3);
            // The last piece that starts at or before a position.
            const std::size_t last = std::size_t(std::upper_bound(starts.begin(), starts.end(), starts[i]) - starts.begin()) - 1;
            // Where pieces share a start the last of them is wanted: for position 0 that is piece
            // 1, not piece 0.
            QCOMPARE(index.pieceOf(starts[i]), last);
        }
        // From a piece at or before the position: the same piece, whether it lies in the same
        // group of pieces or far on, on a start or between two.
        for (const std::uint64_t start : starts) {
            for (const std::uint64_t pos : {start, start + 1, start + 70001}) {
                const std::size_t expected = index.pieceOf(pos);
                // The step grows with from (0, 1, 2, 3, 4, 6, 8, 11), so starting points near and
                // far are tried without going through them one by one.
                for (std::size_t from = 0; from <= expected; from += 1 + from / 4)
                    QCOMPARE(index.pieceOf(pos, from), expected);
                QCOMPARE(index.pieceOf(pos, expected), expected);
            }
        }
    }

    // Esc during a long open: the load stops and the text stays as it was.
    void cancelledLoadChangesNothing()
    {
        LogLines doc;
        doc.loadFromFile(writeFile("before\r\n").toStdString());
        int changes = 0;
        doc.setChangeHandler([&] { ++changes; });
        const std::string big = writeFile(QByteArray((qsizetype(9) << 20), 'q')).toStdString();
        std::uint64_t seen = 0;
        // Returning false stops the load with OpenCancelled; the callback does so from half of the
        // 9 MiB on. seen is kept to show that it was called with bytes already done.
        QVERIFY_THROWS_EXCEPTION(OpenCancelled, doc.loadFromFile(big, [&](std::uint64_t done, std::uint64_t total) {
            seen = done;
            return done < total / 2;
        }));
        QVERIFY(seen > 0);
        QCOMPARE(changes, 0);
        QCOMPARE(bytes(textOf(doc)), QByteArray("before\r\n"));
    }

    // A log cut short by its server while it is being opened: the pieces not read yet come up
    // short on either thread, the open fails, and the text stays as it was.
    void fileCutShortWhileLoading()
    {
        LogLines doc;
        doc.loadFromFile(writeFile("before\r\n").toStdString());
        QByteArray content;
        while (content.size() < (qsizetype(12) << 20))
            content += "a line of the log\r\n";
        const QString big = writeFile(content);
        int calls = 0;
        QVERIFY_THROWS_EXCEPTION(ReadError, doc.loadFromFile(big.toStdString(),
            [&](std::uint64_t, std::uint64_t) {
                // Cut on the first call alone, from 12 MiB to 1 MiB, so that the load finds the
                // later bytes gone after it has taken the size of the file.
                if (calls++ == 0)
                    QFile::resize(big, qint64(1) << 20);
                return true;
            },
            [](const LogLines &) {}));
        QCOMPARE(bytes(textOf(doc)), QByteArray("before\r\n"));
    }

    // A log that grows while it is followed: after each step the text, its lines and its
    // longest line are those of the file loaded anew, however the bytes were cut.
    void extendFollowsAGrowingFile_data()
    {
        QTest::addColumn<QByteArray>("source");
        // The cuts are file sizes: the first is what is loaded, each later one what the file has
        // grown to before an extend.
        QTest::addColumn<QList<int>>("cuts");
        const QByteArray mixed = "first\r\nsecond\nthird\rfourth\r\n\r\n\n\rlast";
        QTest::newRow("line by line") << mixed << QList<int>{7, 14, 20, 28, 30, 31, 32, int(mixed.size())};
        QTest::newRow("mid line") << mixed << QList<int>{3, 10, 17, 25, int(mixed.size())};
        // At 6 and 29 the CR is in the file and its LF not yet. The CR counts as a lone break
        // until then, and the LF that follows must complete it instead of adding a line.
        QTest::newRow("between CR and LF") << mixed << QList<int>{6, 26, 29, 32, int(mixed.size())};
        QTest::newRow("from empty, tiny steps") << mixed << QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, int(mixed.size())};
        QByteArray blocks;
        for (int i = 0; i < 300; ++i)
            blocks += "entry " + QByteArray::number(i) + QByteArray(i % 70, 'x') + (i % 4 == 0 ? "\r" : i % 4 == 1 ? "\n" : "\r\n");
        QList<int> steps;
        // Steps of 61 to 127 bytes, which do not keep time with blocks of 64, so the ends fall at
        // different places in them.
        for (int at = 1; at < blocks.size(); at += 61 + at % 67)
            steps << at;
        steps << int(blocks.size());
        QTest::newRow("across blocks") << blocks << steps;
        // The odd cuts, such as 9 and 15, leave half a character at the end, which must wait for
        // its other half. The first cut is 4 because a shorter file would be taken as 8-bit.
        QTest::newRow("16-bit, odd cuts") << widenedBytes(mixed) << QList<int>{4, 9, 15, 40, 41, 52, 53, int(2 * mixed.size())};
        QTest::newRow("16-bit from empty") << widenedBytes(mixed) << QList<int>{0, 4, 5, 14, int(2 * mixed.size())};
        QTest::newRow("16-bit with mark, odd cuts")
            << "\xFF\xFE" + widenedBytes(mixed) << QList<int>{0, 4, 5, 11, 42, 43, 54, int(2 + 2 * mixed.size())};
        QTest::newRow("16-bit across blocks") << widenedBytes(blocks) << QList<int>{100, 1001, 5000, int(2 * blocks.size())};
        const QByteArray big = QByteArray(qsizetype(9) << 20, 'b') + "\r\nend";
        // Loads 5 MiB and 1 byte, grows by exactly 4 MiB, and stops between the CR and the LF
        // after the 9 MiB of b.
        QTest::newRow("past a load piece") << big << QList<int>{(5 << 20) + 1, (9 << 20) + 1, int(big.size())};
    }

    void extendFollowsAGrowingFile()
    {
        QFETCH(QByteArray, source);
        QFETCH(QList<int>, cuts);
        const QString path = writeFile(source.left(cuts.first()));
        LogLines doc;
        doc.loadFromFile(path.toStdString());
        int changes = 0;
        doc.setChangeHandler([&] { ++changes; });
        QFile file(path);
        QVERIFY(file.open(QIODevice::Append));
        for (qsizetype k = 1; k < cuts.size(); ++k) {
            const QByteArray more = source.mid(cuts[k - 1], cuts[k] - cuts[k - 1]);
            QVERIFY(file.write(more) == more.size() && file.flush());
            const std::uint64_t before = doc.size();
            const LogLines::Growth growth = doc.extend();
            LogLines fresh;
            fresh.loadFromFile(path.toStdString());
            // Half a 16-bit character, or the LF after a final CR, adds nothing to the text.
            QCOMPARE(growth, fresh.size() > before ? LogLines::Growth::Grew : growth);
            // Where the text has grown, the check above demands Grew; otherwise it compares growth
            // with itself and passes, and this line allows just Grew or Same. An LF completing a
            // CR leaves the text as it was, and either answer will do.
            QVERIFY(growth == LogLines::Growth::Grew || growth == LogLines::Growth::Same);
            QCOMPARE(bytes(textOf(doc)), bytes(textOf(fresh)));
            QCOMPARE(doc.count(), fresh.count());
            for (std::int64_t i = 0; i <= fresh.count(); ++i)
                QCOMPARE(doc.lineStart(i), fresh.lineStart(i));
            QCOMPARE(doc.longestLine(), fresh.longestLine());
            QCOMPARE(doc.longestLineIndex(), fresh.longestLineIndex());
            QCOMPARE(doc.line(doc.count() - 1), fresh.line(fresh.count() - 1));
        }
        QCOMPARE(doc.extend(), LogLines::Growth::Same);
        QCOMPARE(changes, 0);
    }

    // What follows a log notices: a rotation that cuts the file short or puts another in its
    // place, a file that is gone (its text stays), and growth past the capacity (refused).
    void extendNoticesRotation()
    {
        const QString path = writeFile("one\r\ntwo\r\n");
        const std::string p = path.toStdString();
        LogLines doc;
        doc.loadFromFile(p);
        QCOMPARE(doc.extend(), LogLines::Growth::Same);
        // 4 bytes keep "one" and its CR, shorter than what was indexed. Loaded again, the lone CR
        // makes the text "one" with CR LF, as it is expected further down.
        QVERIFY(QFile::resize(path, 4));
        QCOMPARE(doc.extend(), LogLines::Growth::Replaced);

        doc.loadFromFile(p);
        QVERIFY(QFile::rename(path, path + ".1"));
        QCOMPARE(doc.extend(), LogLines::Growth::Gone);
        QCOMPARE(bytes(textOf(doc)), QByteArray("one\r\n"));
        QFile anew(path);
        QVERIFY(anew.open(QIODevice::WriteOnly) && anew.write("new\r\n") == 5);
        anew.close();
        QCOMPARE(doc.extend(), LogLines::Growth::Replaced);

        doc.setLoadOptions({.capacity = 10});
        doc.loadFromFile(p);
        // 5 + 13 = 18 bytes are more than the 10 allowed. The refused growth is not lost: once the
        // limit is lifted, the next extend takes it up and there are 3 lines.
        QVERIFY(anew.open(QIODevice::Append) && anew.write("more\r\nlines\r\n") == 13);
        anew.close();
        QVERIFY_THROWS_EXCEPTION(CapacityError, doc.extend());
        QCOMPARE(bytes(textOf(doc)), QByteArray("new\r\n"));
        doc.setLoadOptions({});
        QCOMPARE(doc.extend(), LogLines::Growth::Grew);
        QCOMPARE(doc.count(), 3);
        // Lone breaks take the text past the capacity although the file stays below it.
        const QString breaks = writeFile("xyz\n");
        doc.setLoadOptions({.capacity = 100});
        doc.loadFromFile(breaks.toStdString());
        // 3 + 71 = 74 bytes on disk stay below 100, but 71 breaks of two bytes make a text of 3 +
        // 142 = 145.
        rewrite(breaks, "xyz" + QByteArray(71, '\n'));
        QVERIFY_THROWS_EXCEPTION(CapacityError, doc.extend());
        QCOMPARE(bytes(textOf(doc)), QByteArray("xyz\r\n"));

        LogLines never;
        QCOMPARE(never.extend(), LogLines::Growth::Same);
    }

    // A log changed between two looks other than by growing: what was indexed is checked
    // against the file, and a file that no longer holds it is a replacement (the text stays as
    // it was); one that still holds it grew or is the same.
    void extendChecksWhatWasIndexed_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after");
        QTest::addColumn<int>("growth");
        const QByteArray log = "Server log opened\r\n[Alpha] Spawning ZARV now\r\n";
        const auto replaced = int(LogLines::Growth::Replaced);
        QTest::newRow("cut and rewritten longer")
            << log << QByteArray("Alpha: ban me, Playername: Delta\r\nchat\r\nIP: 192.0.2.10\r\n") << replaced;
        QTest::newRow("rewritten to the same size") << log << QByteArray(log).replace("Alpha", "Gamma") << replaced;
        QTest::newRow("touched, the same bytes") << log << log << int(LogLines::Growth::Same);
        QTest::newRow("rewritten with the same bytes and more") << log << log + "more\r\n" << int(LogLines::Growth::Grew);
        // Two bytes are indexed, too few for the sniff, and they still have to be compared.
        QTest::newRow("shorter than 4 bytes, rewritten") << QByteArray("ab") << QByteArray("xy\r\nz") << replaced;
        QByteArray big;
        for (int i = 0; i < 1000; ++i)
            big += "line " + QByteArray::number(i) + "\n";
        QByteArray otherEnd = big;
        otherEnd[otherEnd.size() - 3] = 'x';
        QTest::newRow("long, another end, longer") << big << otherEnd + "more\n" << replaced;
        QTest::newRow("long, another start, longer") << big << "LINE" + big.mid(4) + "more\n" << replaced;
        QTest::newRow("long, the same bytes and more") << big << big + "more\n" << int(LogLines::Growth::Grew);
        QTest::newRow("16-bit rewritten longer") << widenedBytes(log) << widenedBytes(log.left(20) + "other words\r\nand more\r\n") << replaced;
        // The spaces stand where the zeros stood: narrowed by leaving out the second byte of each
        // pair, both would begin alike. The space in fourth place makes the file 8-bit.
        QTest::newRow("16-bit now 8-bit") << widenedBytes("ab\r\n") << QByteArray("a b \r \n more") << replaced;
        // Still 16-bit and the same characters, but they start 2 bytes earlier, so the positions
        // indexed are no longer right; the next row has the reverse.
        QTest::newRow("16-bit, its mark gone") << "\xFF\xFE" + widenedBytes(log) << widenedBytes(log + "more\r\n") << replaced;
        QTest::newRow("16-bit, a mark put before") << widenedBytes(log) << "\xFF\xFE" + widenedBytes(log + "more\r\n") << replaced;
        QTest::newRow("16-bit with mark, the same and more")
            << "\xFF\xFE" + widenedBytes(big) << "\xFF\xFE" + widenedBytes(big + "more\r\n") << int(LogLines::Growth::Grew);
        QTest::newRow("16-bit, the same and more") << widenedBytes(big) << widenedBytes(big + "more\r\n") << int(LogLines::Growth::Grew);
    }

    void extendChecksWhatWasIndexed()
    {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        QFETCH(int, growth);
        const QString path = writeFile(before);
        LogLines doc;
        doc.loadFromFile(path.toStdString());
        const QByteArray was = bytes(textOf(doc));
        rewrite(path, after);
        QCOMPARE(int(doc.extend()), growth);
        LogLines fresh;
        fresh.loadFromFile(path.toStdString());
        // A replacement leaves the text for the caller to load anew, so it is still the old one;
        // otherwise it equals a fresh load.
        QCOMPARE(bytes(textOf(doc)), growth == int(LogLines::Growth::Replaced) ? was : bytes(textOf(fresh)));
        if (growth != int(LogLines::Growth::Replaced))
            QCOMPARE(doc.extend(), LogLines::Growth::Same);
    }

    // Bytes read while the file held something else for a while are not kept past the next
    // look that finds the file changed and its ends as indexed.
    void extendForgetsWhatWasReadBetweenLooks()
    {
        const QByteArray log("one\r\ntwo\r\n");
        const QString path = writeFile(log);
        LogLines doc;
        doc.loadFromFile(path.toStdString());
        rewrite(path, "ONE\r\ntwo\r\n");
        // Both contents are 10 bytes long with the same breaks, so the index still fits; the bytes
        // come from the file as it is at this moment.
        QCOMPARE(bytes(textOf(doc)), QByteArray("ONE\r\ntwo\r\n"));  // read as it is for now
        rewrite(path, log);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        // The time is moved on again because the two rewrites can end up with the same time, and
        // extend must see a change in order to check.
        QVERIFY(file.setFileTime(file.fileTime(QFileDevice::FileModificationTime).addSecs(60),
                                 QFileDevice::FileModificationTime));
        QCOMPARE(doc.extend(), LogLines::Growth::Same);
        QCOMPARE(bytes(textOf(doc)), log);
    }

    // A log renamed away (or deleted) just after a write: what the old file gained is taken
    // first, through the file still open, and only then is the path's new file (or its
    // absence) reported. A deleted log that the server still writes keeps growing.
    void extendReadsTheOldFileToItsEnd_data()
    {
        QTest::addColumn<QByteArray>("start");
        QTest::addColumn<bool>("deleted");
        QTest::newRow("renamed") << QByteArray("one\r\ntwo\r\n") << false;
        QTest::newRow("deleted") << QByteArray("one\r\ntwo\r\n") << true;
        QTest::newRow("renamed, shorter than 4 bytes") << QByteArray("on") << false;
        QTest::newRow("renamed, 16-bit") << widenedBytes("one\r\ntwo\r\n") << false;
    }

    void extendReadsTheOldFileToItsEnd()
    {
        QFETCH(QByteArray, start);
        QFETCH(bool, deleted);
        // The sniff's own rule, applied to the start, decides how the later writes are encoded,
        // since the file must stay in one encoding.
        const bool wide = start.size() >= 4 && start[3] == 0;
        const auto encoded = [&](const QByteArray &b) { return wide ? widenedBytes(b) : b; };
        const QString path = writeFile(start);
        LogLines doc;
        doc.loadFromFile(path.toStdString());
        // Opened before the rename or removal, so this handle keeps writing to the old file,
        // whatever the path then names.
        QFile server(path);
        QVERIFY(server.open(QIODevice::Append));
        QVERIFY(server.write(encoded("e\r\nwarning, no break")) > 0 && server.flush());
        if (deleted) {
            QVERIFY(QFile::remove(path));
        } else {
            QVERIFY(QFile::rename(path, path + ".1"));
            QFile anew(path);
            QVERIFY(anew.open(QIODevice::WriteOnly) && anew.write("fresh\r\n") == 7);
        }
        const LogLines::Growth after = deleted ? LogLines::Growth::Gone : LogLines::Growth::Replaced;
        // The path has already changed, yet the old file's new bytes come first; the next look,
        // with nothing left to read, reports the change.
        QCOMPARE(doc.extend(), LogLines::Growth::Grew);
        QCOMPARE(bytes(textOf(doc)), crLfBytes((wide ? "one\r\ntwo\r\n" : start) + "e\r\nwarning, no break"));
        QCOMPARE(doc.extend(), after);
        // Written after the change was reported. The old file is still followed, so it is read
        // once more, and the report comes again after it.
        QVERIFY(server.write(encoded(" and more\r\n")) > 0 && server.flush());
        QCOMPARE(doc.extend(), LogLines::Growth::Grew);
        QVERIFY(bytes(textOf(doc)).endsWith("warning, no break and more\r\n"));
        QCOMPARE(doc.extend(), after);
    }

    void loadFromFileErrors()
    {
        LogLines doc;
        int changes = 0;
        doc.setChangeHandler([&] { ++changes; });
        QVERIFY_THROWS_EXCEPTION(FileOpenError, doc.loadFromFile(dir.filePath("missing.log").toStdString()));
        QVERIFY_THROWS_EXCEPTION(FileOpenError, doc.loadFromFile(dir.path().toStdString()));
        const std::string big = writeFile(QByteArray((qsizetype(4) << 20) + 100, 'z')).toStdString();
        doc.setLoadOptions({.capacity = 1000});
        QVERIFY_THROWS_EXCEPTION(CapacityError, doc.loadFromFile(big));
        // Missing file, directory and capacity: three failures, and the handler has not been
        // called. The same big file then loads once the limit is lifted.
        QCOMPARE(changes, 0);
        doc.setLoadOptions({});
        doc.loadFromFile(big);
        QCOMPARE(changes, 1);
        QCOMPARE(doc.count(), 1);
    }
};

QTEST_MAIN(TestLogLines)
#include "tst_log_lines.moc"
