// lastCharPos (of the literal reports), the Windows-1252 tables and the error box's full-stop rule.

#include "tests/support/LiteralReports.h"
#include "text/AnsiCodePage.h"
#include "text/Errors.h"

#include <QtTest>

using namespace zarv;

// Checks byte-level text helpers against tables of fixed values. Qt Test calls a slot ending in
// _data first, then runs its namesake once per row; toUtf8 has no table and runs once. Names and
// types in addColumn and QFETCH must agree. The slots share no state, so they can run alone.
class TestTextFunctions : public QObject {
    Q_OBJECT

private slots:
    // Positions count from 1, which leaves 0 free to mean not found: in "a@b@c" the last @ has
    // index 3 and gives 4.
    void lastCharPos_data()
    {
        QTest::addColumn<QByteArray>("s");
        QTest::addColumn<char>("ch");
        QTest::addColumn<qint64>("pos");
        QTest::newRow("last of two") << QByteArray("a@b@c") << '@' << qint64(4);
        QTest::newRow("none") << QByteArray("abcde") << '@' << qint64(0);
        QTest::newRow("empty") << QByteArray() << '@' << qint64(0);
        QTest::newRow("only char") << QByteArray("@") << '@' << qint64(1);
        QTest::newRow("case-sensitive") << QByteArray("aaa") << 'A' << qint64(0);
        // The explicit length keeps the bytes after the NUL; without it QByteArray would stop at
        // "x".
        QTest::newRow("past a NUL") << QByteArray("x\0y@", 4) << '@' << qint64(4);
        QTest::newRow("high byte") << QByteArray("\xE4 \xE4 ") << '\xE4' << qint64(3);
    }

    void lastCharPos()
    {
        QFETCH(QByteArray, s);
        QFETCH(char, ch);
        QFETCH(qint64, pos);
        // The zarv:: is needed, as the slot of the same name hides the function here. The view
        // carries its size, so a NUL does not end it.
        QCOMPARE(zarv::lastCharPos(ch, std::string_view(s.constData(), static_cast<std::size_t>(s.size()))), pos);
    }

    void codePageToUnicode_data()
    {
        QTest::addColumn<int>("byte");
        QTest::addColumn<int>("unicode");
        QTest::newRow("ASCII") << 0x41 << 0x41;
        QTest::newRow("NUL") << 0x00 << 0x00;
        QTest::newRow("euro") << 0x80 << 0x20AC;
        QTest::newRow("ellipsis") << 0x85 << 0x2026;
        QTest::newRow("S caron") << 0x8A << 0x0160;
        QTest::newRow("Y diaeresis") << 0x9F << 0x0178;
        // These bytes have no character in Windows-1252 and must map to their own value, so that
        // no byte is lost in conversion.
        for (const int undefined : {0x81, 0x8D, 0x8F, 0x90, 0x9D})
            QTest::newRow(qPrintable(QStringLiteral("undefined %1").arg(undefined, 0, 16))) << undefined << undefined;
        QTest::newRow("nbsp") << 0xA0 << 0xA0;
        QTest::newRow("a umlaut") << 0xE4 << 0xE4;
        QTest::newRow("y diaeresis") << 0xFF << 0xFF;
    }

    void codePageToUnicode()
    {
        QFETCH(int, byte);
        QFETCH(int, unicode);
        QCOMPARE(int(Cp1252ToUnicode[byte]), unicode);
    }

    void upperCase_data()
    {
        QTest::addColumn<int>("byte");
        QTest::addColumn<int>("upper");
        QTest::newRow("a") << int('a') << int('A');
        QTest::newRow("z") << int('z') << int('Z');
        QTest::newRow("A stays") << int('A') << int('A');
        QTest::newRow("@ stays") << int('@') << int('@');
        QTest::newRow("a umlaut") << 0xE4 << 0xC4;
        QTest::newRow("thorn") << 0xFE << 0xDE;
        // The usual distance of 0x20 would give 0xDF, the sharp s; the capital of this letter sits
        // at 0x9F instead.
        QTest::newRow("y diaeresis") << 0xFF << 0x9F;
        QTest::newRow("s caron") << 0x9A << 0x8A;
        QTest::newRow("oe") << 0x9C << 0x8C;
        QTest::newRow("z caron") << 0x9E << 0x8E;
        QTest::newRow("sharp s stays") << 0xDF << 0xDF;
        // 0xF7 lies among the small letters but is a sign; taking off 0x20 would turn it into the
        // multiplication sign 0xD7.
        QTest::newRow("division stays") << 0xF7 << 0xF7;
        // Micro and the f hook have capitals in Unicode but none in Windows-1252, so they stay.
        QTest::newRow("micro stays") << 0xB5 << 0xB5;
        QTest::newRow("f hook stays") << 0x83 << 0x83;
    }

    void upperCase()
    {
        QFETCH(int, byte);
        QFETCH(int, upper);
        QCOMPARE(int(AnsiUpper[byte]), upper);
    }

    void toUtf8()
    {
        // The literal is split before the a because a hex escape takes every hex digit that
        // follows, and "\x9Fa" would be one escape.
        QCOMPARE(QString::fromStdString(cp1252ToUtf8("\x80 \xE4\x9F" "a")), QStringLiteral("€ äŸa"));
        QCOMPARE(cp1252ToUtf8(std::string_view("\0", 1)), std::string("\0", 1));
    }

    // A stop is added only when the last character sorts above '.', 0x2E. So '/' at 0x2F gets one,
    // while '!' at 0x21, ')' at 0x29 and the stop itself do not.
    void errorBoxText_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("letter") << QStringLiteral("Stream-Lesefehler") << QStringLiteral("Stream-Lesefehler.");
        // In UTF-8 the message ends in byte 0xA4, which is negative as a signed char; the row
        // fails if such a comparison puts it below the stop.
        QTest::newRow("umlaut") << QStringLiteral("Memo-Kapazität ä") << QStringLiteral("Memo-Kapazität ä.");
        QTest::newRow("full stop") << QStringLiteral("Done.") << QStringLiteral("Done.");
        QTest::newRow("ellipsis") << QStringLiteral("No players have been connected to this game ...")
                                  << QStringLiteral("No players have been connected to this game ...");
        QTest::newRow("slash is above the stop") << QStringLiteral("path/") << QStringLiteral("path/.");
        QTest::newRow("bang is below") << QStringLiteral("Stop!") << QStringLiteral("Stop!");
        QTest::newRow("bracket is below") << QStringLiteral("(x)") << QStringLiteral("(x)");
        // With no last character to look at, the text stays empty and gets no lone stop.
        QTest::newRow("empty") << QString() << QString();
    }

    void errorBoxText()
    {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QCOMPARE(QString::fromStdString(zarv::errorBoxText(message.toStdString())), shown);
    }
};

QTEST_MAIN(TestTextFunctions)
#include "tst_text_functions.moc"
