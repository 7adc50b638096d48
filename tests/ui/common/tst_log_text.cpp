// Log bytes as characters under each rule, their UTF-8 form, the bytes the text view marks, and
// typed text back as log bytes.
#include "ui/common/LogText.h"

#include <QTest>

// Lets a test row carry the rule inside a QVariant, which addColumn and QFETCH work through. The
// macro has to stand at global scope, ahead of the first use of LogChars as a column type.
Q_DECLARE_METATYPE(LogChars)

namespace {

// Both ends are included. The counter is an int so that the loop can end at 0xFF; an unsigned char
// would wrap from 255 to 0 and run forever.
QByteArray byteRange(int first, int last)
{
    QByteArray bytes;
    for (int b = first; b <= last; ++b)
        bytes += char(b);
    return bytes;
}

// Both ends are included here too. The char16_t counter suits the ranges used, which stop at 0xFF;
// a last value of 0xFFFF would make it wrap and never finish.
QString charRange(char16_t first, char16_t last)
{
    QString text;
    for (char16_t u = first; u <= last; ++u)
        text += QChar(u);
    return text;
}

// The result borrows the array's memory, so the array must outlive it. The size is passed
// explicitly because a NUL among the bytes must not end the view.
std::string_view view(const QByteArray &bytes) { return {bytes.constData(), std::size_t(bytes.size())}; }

// 0x80..0x9F, written out: the five undefined bytes keep their C1 code points.
const QString High = QStringLiteral(u"\u20AC\u0081\u201A\u0192\u201E\u2026\u2020\u2021\u02C6\u2030\u0160\u2039"
                                    u"\u0152\u008D\u017D\u008F\u0090\u2018\u2019\u201C\u201D\u2022\u2013\u2014"
                                    u"\u02DC\u2122\u0161\u203A\u0153\u009D\u017E\u0178");

} // namespace

// Checks the conversions between log bytes and characters in both directions. Qt Test calls each
// _data slot first and then runs the slot of the same name once per row, so a new case normally
// needs only a new row. The decoding rows go through the same four byte ranges for every rule,
// which together cover all 256 bytes.
class LogTextTest : public QObject {
    Q_OBJECT
private slots:
    void decode_data()
    {
        QTest::addColumn<LogChars>("rule");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("shown");
        const QByteArray c0 = byteRange(0x00, 0x1F), ascii = byteRange(0x20, 0x7F), high = byteRange(0x80, 0x9F),
                         latin = byteRange(0xA0, 0xFF);
        // The dots split the 32 C0 bytes around the tab: nine for 0x00 to 0x08, then the tab at
        // 0x09, then 22 for 0x0A to 0x1F.
        const QString printable = charRange(0x20, 0x7E), dots9(9, QChar(0xB7)), dots22(22, QChar(0xB7));
        QString glyphHigh = High;
        // The string starts at byte 0x80, so a byte's index is its value less 0x80: 0x8D lands at
        // index 13.
        for (const int undefined : {0x81, 0x8D, 0x8F, 0x90, 0x9D})
            glyphHigh[undefined - 0x80] = u' ';
        QString glyphLatin = charRange(0xA0, 0xFF);
        glyphLatin[0xAD - 0xA0] = u'-';

        QTest::newRow("table, C0") << LogChars::Table << c0 << charRange(0x00, 0x1F);
        QTest::newRow("table, ASCII and DEL") << LogChars::Table << ascii << printable + QChar(0x7F);
        QTest::newRow("table, 0x80-0x9F") << LogChars::Table << high << High;
        QTest::newRow("table, 0xA0-0xFF") << LogChars::Table << latin << charRange(0xA0, 0xFF);

        // Only the first of the 32 characters differs from the byte's own code point: one blank
        // for NUL, then 31 characters for 0x01 to 0x1F.
        QTest::newRow("clipboard, C0: NUL a blank") << LogChars::Clipboard << c0 << u' ' + charRange(0x01, 0x1F);
        QTest::newRow("clipboard, ASCII and DEL") << LogChars::Clipboard << ascii << printable + QChar(0x7F);
        QTest::newRow("clipboard, 0x80-0x9F") << LogChars::Clipboard << high << High;
        QTest::newRow("clipboard, 0xA0-0xFF") << LogChars::Clipboard << latin << charRange(0xA0, 0xFF);

        QTest::newRow("list row, C0: dots, the tab a blank") << LogChars::ListRow << c0 << dots9 + u' ' + dots22;
        QTest::newRow("list row, ASCII and DEL") << LogChars::ListRow << ascii << printable + QChar(0x7F);
        QTest::newRow("list row, 0x80-0x9F") << LogChars::ListRow << high << High;
        QTest::newRow("list row, 0xA0-0xFF") << LogChars::ListRow << latin << charRange(0xA0, 0xFF);

        QTest::newRow("view, C0: blanks, the tab kept")
            << LogChars::ViewGlyphs << c0 << QString(9, u' ') + u'\t' + QString(22, u' ');
        QTest::newRow("view, ASCII; DEL a blank") << LogChars::ViewGlyphs << ascii << printable + u' ';
        QTest::newRow("view, 0x80-0x9F: undefined bytes blank") << LogChars::ViewGlyphs << high << glyphHigh;
        QTest::newRow("view, 0xA0-0xFF: the soft hyphen a '-'") << LogChars::ViewGlyphs << latin << glyphLatin;
    }

    // Three routes must agree for each row: the whole conversion, the appending one and the UTF-8
    // table read byte by byte.
    void decode()
    {
        QFETCH(LogChars, rule);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, shown);
        QCOMPARE(logText(view(bytes), rule), shown);
        QString appended = QStringLiteral("x");
        appendLogText(appended, view(bytes), rule);
        // The leading x shows that appending keeps the text that was already there.
        QCOMPARE(appended, u'x' + shown);
        QByteArray utf8;
        for (const char c : bytes) {
            // The cast matters where char is signed: byte 0x80 would otherwise index the table at
            // -128. Entries differ in length, as U+20AC for byte 0x80 takes three UTF-8 bytes
            // while an ASCII character takes one.
            const zarv::Utf8Char &u = logUtf8Table(rule)[static_cast<unsigned char>(c)];
            utf8.append(u.bytes, u.length);
        }
        QCOMPARE(utf8, shown.toUtf8());
    }

    void markedBytes()
    {
        QByteArray marked;
        // Bytes are tried in ascending order, so the expected list must be ascending as well.
        for (int b = 0; b < 256; ++b)
            if (isMarkedByte(static_cast<unsigned char>(b)))
                marked += char(b);
        // These are 9 + 22 + 6 = 37 bytes, the same ones the ViewGlyphs rows turn into blanks. The
        // tab is left out, and so is the soft hyphen 0xAD, which that rule shows as a visible
        // character.
        QCOMPARE(marked, byteRange(0x00, 0x08) + byteRange(0x0A, 0x1F) + QByteArray("\x7F\x81\x8D\x8F\x90\x9D"));
    }

    void encode_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("encodable");
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray every = byteRange(0x00, 0xFF);
        // The round trip can only succeed if the default rule of logText gives each of the 256
        // bytes a character of its own.
        QTest::newRow("every byte's character round trips") << logText(view(every)) << true << every;
        // Empty text is a success with no bytes, which the test keeps apart from a refusal.
        QTest::newRow("nothing") << QString() << true << QByteArray();
        // Byte 0x80 stands for U+20AC, so nothing encodes to U+0080. The valid letter in front
        // shows that one bad character refuses the whole text.
        QTest::newRow("U+0080 is no byte's") << QStringLiteral(u"a\u0080") << false << QByteArray();
        QTest::newRow("a character beyond the code page") << QStringLiteral(u"\u4E2D") << false << QByteArray();
        QTest::newRow("a surrogate pair") << QStringLiteral(u"\U0001F600") << false << QByteArray();
    }

    void encode()
    {
        QFETCH(QString, text);
        QFETCH(bool, encodable);
        QFETCH(QByteArray, bytes);
        const std::optional<std::string> encoded = logBytes(text);
        QCOMPARE(encoded.has_value(), encodable);
        // For refused text there is no value to compare, so the bytes column of those rows goes
        // unread.
        if (encoded)
            QCOMPARE(QByteArray::fromStdString(*encoded), bytes);
    }
};

QTEST_APPLESS_MAIN(LogTextTest)
#include "tst_log_text.moc"
