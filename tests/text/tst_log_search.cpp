// The byte search behind Find: directions, case, whole words, no wrap-around, long texts;
// over a string and streamed in pieces over a log's lines.
#include "tests/support/SlowSearch.h"
#include "text/ByteFinder.h"
#include "tests/support/ImageLoad.h"
#include "text/LogLines.h"
#include "text/LogSearch.h"

#include <QTest>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>

using zarv::SearchOptions;
using zarv::searchText;
using zarv::searchTextSlow;

// Checks one byte search through up to three routes: searchText over a string, searchText over
// LogLines read in pieces of a given size, and searchTextSlow as the plain reference. Tables of
// rows give byte offsets worked out by hand, and search() holds the fast and the slow string
// search to them. The random and exhaustive tests then take the slow result as the right answer.
// Options travel through the tables as an int of flag bits, which optionsOf unpacks, and a missing
// match travels as -1, which found supplies.
Q_DECLARE_METATYPE(std::string)

namespace {

// Up is merely the absence of Down, so Up | Whole equals 2. The values 0 to 7 therefore cover all
// combinations, which the loop up to 8 and the rng() % 8 below rely on.
enum Flags { Down = 1, Up = 0, Whole = 2, Case = 4 };

// Sets all three options from the bits, set or not, so the defaults of SearchOptions play no part
// here. Down | Case is 5, which gives down and matchCase true and wholeWord false.
SearchOptions optionsOf(int flags)
{
    SearchOptions o;
    o.down = flags & Down;
    o.wholeWord = flags & Whole;
    o.matchCase = flags & Case;
    return o;
}

// Folds the optional into one number, so that a table column can hold "no match" and a failed
// QCOMPARE prints both offsets.
qint64 found(const std::optional<std::uint64_t> &r) { return r ? qint64(*r) : -1; }

// The text as a log's lines; it must already be all CR LF, so that the lines' text is it.
void load(zarv::LogLines &lines, std::string_view text)
{
    zarv::loadText(lines, text);
}

// Piece sizes that put the pieces' borders everywhere in a short text, and the real one.
const std::size_t Chunks[] = {1, 2, 3, 4, 5, 7, 16, zarv::SearchChunk};

} // namespace

// QTest calls each _data slot first and then runs the slot of the same name once per row. Because
// Q_OBJECT stands in a .cpp file, the .moc include at the end must stay, or the class has no
// meta-object code.
class TestLogSearch : public QObject {
    Q_OBJECT
private slots:
    void search_data();
    void search();
    void longTextNearEnd_data();
    void longTextNearEnd();
    void agreesWithLiteralScan();
    void streamedInPieces_data();
    void streamedInPieces();
    void repeatedSearchWalksAllMatches();
    void searchTextToBytes_data();
    void searchTextToBytes();
    void vectorStepsFollowTheProcessor();
};

void TestLogSearch::search_data()
{
    // A std::string column keeps NUL bytes and bytes above 0x7F as they are. QTest accepts the
    // type only because it is declared as a metatype above.
    QTest::addColumn<std::string>("text");
    QTest::addColumn<quint64>("selStart");
    QTest::addColumn<quint64>("selLength");
    QTest::addColumn<std::string>("pattern");
    QTest::addColumn<int>("flags");
    QTest::addColumn<qint64>("expected");

    // The parameter types matter: QTest checks each streamed value against its column's type, and
    // a bare 0 would arrive as an int where quint64 is declared.
    auto row = [](const char *name, std::string text, quint64 s, quint64 n, std::string f,
                  int flags, qint64 expected) {
        QTest::newRow(name) << text << s << n << f << flags << expected;
    };
    row("down from the caret", "an error here", 0, 0, "error", Down, 3);
    // A search down starts at selStart + selLength, here 5, so the selected word at 0 is passed
    // over and the next one at 6 is found.
    row("down past the selection", "error error", 0, 5, "error", Down, 6);
    row("down never wraps", "error x", 5, 0, "error", Down, -1);
    row("down: match must fit", "abcab", 0, 0, "abc", Down, 0);
    row("down: selection end beyond last fit", "abcab", 3, 0, "abc", Down, -1);
    row("down: text shorter than pattern", "ab", 0, 0, "abc", Down, -1);
    // A search up wants a match that ends at or before selStart. The selected word at 12 ends at
    // 17 and is out; the one at 6 ends at 11.
    row("up from a selected match finds the one before", "error error error", 12, 5, "error",
        Up, 6);
    row("up from the end", "abc abc", 7, 0, "abc", Up, 4);
    // From caret 5 the match at 3 would end at 6, past the caret, so the one at 0 is the answer.
    row("up: match ends at or before the caret", "abcabc", 5, 0, "abc", Up, 0);
    row("up never wraps", "x error", 3, 0, "error", Up, -1);
    row("up: caret before pattern length", "abc", 2, 0, "abc", Up, -1);
    row("case ignored", "an ERROR", 0, 0, "error", Down, 3);
    row("case ignored, mixed", "an Error", 0, 0, "eRRoR", Down, 3);
    row("match case rejects other case", "an ERROR and Error", 0, 0, "error", Down | Case, -1);
    row("match case finds same case", "an ERROR and error", 0, 0, "error", Down | Case, 13);
    // The literal is split before the e because a hex escape takes in every hex digit that
    // follows: \xDFe would be read as one escape.
    row("case ignored for Windows-1252 letters", "gr\xC4\xDF" "e", 0, 0, "\xE4\xDF", Down, 2);
    row("match case for Windows-1252 letters", "gr\xC4\xDF" "e", 0, 0, "\xE4\xDF", Down | Case,
        -1);
    row("whole word skips catalog and login", "catalog login log", 0, 0, "log", Down | Whole,
        14);
    row("without whole word catalog matches", "catalog login log", 0, 0, "log", Down, 4);
    // Going down, a whole word needs a separator before it that lies at or after the starting
    // point. The start of the text does not stand in for one here, though it does when searching
    // up.
    row("whole word: first word not found from the start", "log file", 0, 0, "log",
        Down | Whole, -1);
    row("whole word: first word found from a separator before it", " log", 0, 0, "log",
        Down | Whole, 1);
    row("whole word: word at the caret is skipped", "log log", 4, 0, "log", Down | Whole, -1);
    // The log at 1 begins right at the caret and is skipped; the one at 5 has the space at 4
    // before it, which the search has passed.
    row("whole word: caret inside a word skips its rest", "xlog log", 1, 0, "log",
        Down | Whole, 5);
    row("whole word: at the end of the text", "the log", 0, 0, "log", Down | Whole, 4);
    row("whole word: followed by a word character", "log logs", 8, 0, "log", Up | Whole, 0);
    // The first log is followed by 1 and the second, at 6, comes after 2, so only the one at 10
    // stands alone.
    row("whole word: digits are word characters", "log1 2log log", 0, 0, "log", Down | Whole,
        10);
    row("whole word: punctuation separates", "x log, log.", 0, 0, "log", Down | Whole, 2);
    row("whole word up: first word of the text", "log file", 8, 0, "log", Up | Whole, 0);
    // The two bytes before the caret are "lo", but the g just past the caret still counts as part
    // of the word. The boundary check has to look beyond the caret.
    row("whole word up: caret inside the match's word", "log file", 2, 0, "lo", Up | Whole,
        -1);
    row("whole word up: word end must separate", "foo bar", 7, 0, "ar", Up | Whole, -1);
    row("whole word up: before a selected word", "log log log", 8, 3, "log", Up | Whole, 4);
    row("whole word with a separator inside the pattern", "xa b a b", 0, 0, "a b",
        Down | Whole, 5);
    // The match at 2 has a space before it and the end of the text after it, yet it must not
    // count. Separators around a match are not enough when the pattern itself begins with one.
    row("whole word: pattern starting with a separator never matches", "a  b", 0, 0, " b",
        Down | Whole, -1);
    // The length has to be given: built from the bare literal, the string would stop at the first
    // NUL.
    row("NUL bytes are text", std::string("ab\0error\0", 9), 0, 0, "error", Down, 3);
    row("NUL separates words", std::string("ab\0error\0", 9), 0, 0, "error", Down | Whole, 3);
    row("NUL in the pattern", std::string("ab\0error\0", 9), 0, 0, std::string("\0e", 2),
        Down, 2);
    row("NUL up", std::string("\0\0x\0", 4), 4, 0, std::string("\0", 1), Up, 3);
    row("single byte down", "abcabc", 1, 0, "a", Down, 3);
    row("single byte up", "abcabc", 3, 0, "a", Up, 0);
    row("empty pattern", "abc", 0, 0, "", Down, -1);
    row("empty text", "", 0, 0, "a", Up, -1);
    row("CR LF in pattern", "a\r\nb\r\nc", 0, 0, "\r\nc", Down, 4);
}

void TestLogSearch::search()
{
    QFETCH(std::string, text);
    QFETCH(quint64, selStart);
    QFETCH(quint64, selLength);
    QFETCH(std::string, pattern);
    QFETCH(int, flags);
    QFETCH(qint64, expected);
    // Both searches face the same hand-made answer. This is what entitles searchTextSlow to act as
    // the reference in the other tests.
    QCOMPARE(found(searchText(text, selStart, selLength, pattern, optionsOf(flags))), expected);
    QCOMPARE(found(searchTextSlow(text, selStart, selLength, pattern, optionsOf(flags))),
             expected);
}

void TestLogSearch::longTextNearEnd_data()
{
    QTest::addColumn<int>("flags");
    QTest::newRow("down") << int(Down);
    QTest::newRow("down, case") << int(Down | Case);
    QTest::newRow("down, whole word") << int(Down | Whole);
    QTest::newRow("up") << int(Up);
    QTest::newRow("up, whole word, case") << int(Up | Whole | Case);
}

// Each direction crosses the long text once. Down, the first search runs through all of it to the
// needle; up, the needle is met at once and the second search runs back to the start.
void TestLogSearch::longTextNearEnd()
{
    QFETCH(int, flags);
    std::string text;
    while (text.size() < 200000)
        text += "12:00:01 Player joined the game: Spawning ZARV\r\n";
    // The 48-byte line is added 4167 times, giving 200016 bytes. The needle follows the leading
    // space of the last line, so it is expected at 200017.
    const std::uint64_t expected = text.size() + 1;
    text += " Needle\r\n";
    const SearchOptions o = optionsOf(flags);
    const std::uint64_t caret = o.down ? 0 : text.size();
    QCOMPARE(found(searchText(text, caret, 0, "Needle", o)), qint64(expected));
    // Searching on from the match finds nothing more in its direction.
    QCOMPARE(found(searchText(text, expected, o.down ? 6 : 0, "Needle", o)), qint64(-1));
}

// The seed is fixed and std::mt19937 gives the same sequence everywhere, so the round number in a
// failure message is enough to reproduce it.
void TestLogSearch::agreesWithLiteralScan()
{
    // Small alphabets give many overlapping and near matches, at every offset relative to
    // the vector blocks.
    std::mt19937 rng(12345);
    const std::string alphabet = std::string("aAbB 0\0.\xE4\xC4", 10);
    for (int round = 0; round < 6000; ++round) {
        const std::size_t len = rng() % (round < 3000 ? 40 : 300);
        std::string text;
        // Every third round draws from a, A and b alone, which makes repeats and matches differing
        // only in case frequent; the others use all ten bytes.
        for (std::size_t i = 0; i < len; ++i)
            text += alphabet[rng() % (round % 3 == 0 ? 3 : alphabet.size())];
        std::string pattern;
        const std::size_t m = 1 + rng() % 4;
        // About half the patterns are cut from the text, so they are sure to occur in it. The test
        // len >= m must come first, since len - m + 1 is unsigned and would wrap for a short text.
        if (len >= m && rng() % 2) {
            pattern = text.substr(rng() % (len - m + 1), m);
        } else {
            for (std::size_t i = 0; i < m; ++i)
                pattern += alphabet[rng() % alphabet.size()];
        }
        const std::uint64_t s = len ? rng() % (len + 1) : 0;
        // Keeps the selection inside the text: with len 10 and s 7, n is 0 to 3.
        const std::uint64_t n = rng() % (len - s + 1);
        const SearchOptions o = optionsOf(int(rng() % 8));
        // An exact-size copy, so that a sanitizer build sees any read past the text.
        const std::unique_ptr<char[]> exact(new char[std::max<std::size_t>(len, 1)]);
        std::copy(text.begin(), text.end(), exact.get());
        // Searching text itself would hide a read one byte too far, because a std::string keeps a
        // NUL behind its last byte.
        const auto fast = searchText(std::string_view(exact.get(), len), s, n, pattern, o);
        const auto slow = searchTextSlow(text, s, n, pattern, o);
        zarv::LogLines lines;
        load(lines, text);
        // Piece sizes run from 1 to 9 against patterns of 1 to 4 bytes, so matches often straddle
        // a border. The alphabet has no CR or LF, which meets what load asks of its text.
        const auto streamed = searchText(lines, s, n, pattern, o, 1 + round % 9);
        // Comparing the optionals covers both cases: found or not, and at which offset. The
        // message shows text and pattern in hex, as they may hold NULs and bytes above 0x7F.
        if (fast != slow || streamed != slow)
            QFAIL(qPrintable(QStringLiteral("round %1: text %2 sel %3+%4 pattern %5 flags %6/%7/%8: "
                                            "%9 vs %10, streamed %11")
                                 .arg(round)
                                 .arg(QString::fromLatin1(QByteArray::fromStdString(text).toHex()))
                                 .arg(s)
                                 .arg(n)
                                 .arg(QString::fromLatin1(QByteArray::fromStdString(pattern).toHex()))
                                 .arg(o.down)
                                 .arg(o.wholeWord)
                                 .arg(o.matchCase)
                                 .arg(found(fast))
                                 .arg(found(slow))
                                 .arg(found(streamed))));
    }
}

// The search streamed through the lines in pieces gives what the literal scan gives, from
// every caret and selection, with every option, wherever the pieces' borders fall. Each
// row's expected match (searching from the text's start down, or from its end up) shows
// the case it is there for.
void TestLogSearch::streamedInPieces_data()
{
    QTest::addColumn<std::string>("text");
    QTest::addColumn<std::string>("pattern");
    QTest::addColumn<int>("flags");
    QTest::addColumn<qint64>("expected");

    auto row = [](const char *name, std::string text, std::string pattern, int flags, qint64 expected) {
        QTest::newRow(name) << text << pattern << flags << expected;
    };
    row("match across piece borders", "abcdefghij needle klmnop", "needle", Down, 11);
    row("match at the very start", "needle and more", "needle", Up | Whole, 0);
    row("match at the very end", "more and needle", "needle", Down | Whole, 9);
    row("match is the whole text", "needle", "needle", Up | Whole | Case, 0);
    row("whole word: the word goes on past a border", "xx needles needle", "needle", Down | Whole, 11);
    row("whole word: a word character before, across a border", "aneedle needle", "needle",
        Up | Whole, 8);
    // The first needle is followed by 1 and the second comes after it, so neither is a whole word
    // although each touches an edge of the text.
    row("whole word: only text edges are boundaries", "needle1needle", "needle", Down | Whole, -1);
    row("whole word: NUL separates", std::string("x\0needle\0y", 10), "needle", Down | Whole, 2);
    row("case ignored across a border", "abc NeEdLe", "needle", Down, 4);
    row("match case across a border", "needle NEEDLE Needle", "Needle", Up | Case, 14);
    row("Windows-1252 letters", "gr\xC4\xDF" "e", "\xE4\xDF", Down, 2);
    row("CR LF in the pattern", "one\r\ntwo\r\nthree", "\r\nthree", Down, 8);
    // At offsets 0 to 4 the first two bytes fit and the third does not. A search that jumped ahead
    // after such a near miss could step over the match at 5.
    row("overlapping candidates", "aaaaaaab", "aab", Down, 5);
    row("single byte up", "a b a", "a", Up, 4);
    row("no match", "haystack hay", "needle", Down, -1);
    row("empty pattern", "abc", "", Down, -1);
    row("empty text", "", "a", Up, -1);
}

void TestLogSearch::streamedInPieces()
{
    QFETCH(std::string, text);
    QFETCH(std::string, pattern);
    QFETCH(int, flags);
    QFETCH(qint64, expected);
    zarv::LogLines lines;
    load(lines, text);
    // Offsets in the lines and in the string can only be compared if loading neither added nor
    // dropped a byte.
    QCOMPARE(lines.size(), text.size());
    const SearchOptions first = optionsOf(flags);
    for (std::size_t chunk : Chunks)
        QCOMPARE(found(searchText(lines, first.down ? 0 : text.size(), 0, pattern, first, chunk)), expected);

    const std::uint64_t L = text.size();
    // The work is eight piece sizes by eight flag values by L + 1 starts by two selection lengths,
    // 3200 rounds for a 24-byte text, so the rows have to stay short. The second length is that of
    // a match, as Find leaves selected, cut off at the end of the text.
    for (std::size_t chunk : Chunks)
        for (int f = 0; f < 8; ++f)
            for (std::uint64_t s = 0; s <= L; ++s)
                for (std::uint64_t n : {std::uint64_t(0), std::min<std::uint64_t>(pattern.size(), L - s)}) {
                    const SearchOptions o = optionsOf(f);
                    const qint64 slow = found(searchTextSlow(text, s, n, pattern, o));
                    const qint64 streamed = found(searchText(lines, s, n, pattern, o, chunk));
                    // Tested by hand rather than with QCOMPARE, so that the failure names the
                    // piece size, selection and flags.
                    if (streamed != slow)
                        QFAIL(qPrintable(QStringLiteral("chunk %1, selection %2+%3, flags %4: %5, expected %6")
                                             .arg(chunk).arg(s).arg(n).arg(f).arg(streamed).arg(slow)));
                    QCOMPARE(found(searchText(text, s, n, pattern, o)), slow);
                }
}

void TestLogSearch::repeatedSearchWalksAllMatches()
{
    // Find next from each match, as the user does, visits every occurrence once, both ways.
    std::string text;
    std::vector<std::uint64_t> starts;
    for (int i = 0; i < 500; ++i) {
        // For i = 0 there are no x's, so the text opens with a single space and the first start is
        // 1. That space is needed: a whole-word search down from 0 does not find a word at 0. The
        // next start is 15.
        text += std::string(std::size_t(i * 7 % 61), 'x') + " ";
        starts.push_back(text.size());
        text += "Error ";
    }
    // Relies on the defaults of SearchOptions: the search must go down, and must ignore case for
    // "error" to find "Error".
    SearchOptions o;
    o.wholeWord = true;
    std::uint64_t s = 0, n = 0;
    for (std::uint64_t expected : starts) {
        const auto r = searchText(text, s, n, "error", o);
        // QVERIFY leaves the test when it fails, so the optional is not read while empty.
        QVERIFY(r);
        QCOMPARE(*r, expected);
        s = *r;
        // Selects the word just found, so the next search down begins behind it instead of finding
        // it again.
        n = 5;
    }
    QVERIFY(!searchText(text, s, n, "error", o));
    o.down = false;
    // Starts at the second to last word because the last is still selected from the walk down. n
    // can stay 5, as a search up is bounded by the selection's start.
    for (auto it = starts.rbegin() + 1; it != starts.rend(); ++it) {
        const auto r = searchText(text, s, n, "error", o);
        QVERIFY(r);
        QCOMPARE(*r, *it);
        s = *r;
    }
    QVERIFY(!searchText(text, s, n, "error", o));
}

void TestLogSearch::searchTextToBytes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("representable");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("ASCII") << QStringLiteral("Spawning ZARV") << true << QByteArray("Spawning ZARV");
    QTest::newRow("Latin-1 letters") << QStringLiteral("gr\u00FC\u00DF") << true
                                     << QByteArray("gr\xFC\xDF");
    QTest::newRow("euro and quotes") << QStringLiteral("\u20AC\u201C\u2122") << true
                                     << QByteArray("\x80\x93\x99");
    // Windows-1252 assigns no character to byte 0x81, so the control character of the same value
    // maps to it.
    QTest::newRow("undefined byte's character") << QStringLiteral("\u0081") << true
                                                << QByteArray("\x81");
    // One character without a byte makes the whole conversion fail, even though the a could be
    // converted. The bytes column is not looked at in such a row.
    QTest::newRow("Greek") << QStringLiteral("a\u03A9") << false << QByteArray();
    // Byte 0x80 is already the euro sign, so U+0080 has no byte left to map to.
    QTest::newRow("C1 control without a byte") << QStringLiteral("\u0080") << false
                                               << QByteArray();
}

void TestLogSearch::searchTextToBytes()
{
    QFETCH(QString, text);
    QFETCH(bool, representable);
    QFETCH(QByteArray, bytes);
    // utf16() returns ushort pointers, hence the cast to the equally wide char16_t; size() counts
    // the same 16-bit units. The view borrows from text, which outlives the call.
    const auto r = zarv::toAnsiBytes(
        std::u16string_view(reinterpret_cast<const char16_t *>(text.utf16()), text.size()));
    QCOMPARE(bool(r), representable);
    if (r)
        QCOMPARE(QByteArray::fromStdString(*r), bytes);
}

// The widest steps the processor has, and the 16-byte ones when ZARV_NO_AVX2 is set: the
// suite runs once each way, so both vector paths are checked on any machine.
void TestLogSearch::vectorStepsFollowTheProcessor()
{
#if defined(__x86_64__) || defined(__i386__)
    // Only the variable's presence counts: set to an empty value or to 0, it still turns the wide
    // steps off.
    const bool wide = !qEnvironmentVariableIsSet("ZARV_NO_AVX2") && __builtin_cpu_supports("avx2");
    QCOMPARE(zarv::ByteFinder("closed by admin", true).vectorWidth(), wide ? 32 : 16);
#else
    QSKIP("no vector steps on this processor");
#endif
}

QTEST_APPLESS_MAIN(TestLogSearch)
#include "tst_log_search.moc"
