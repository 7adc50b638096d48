// The matching lines against a line-by-line reference: plain texts under Find's byte rules,
// regular expressions against PCRE2 on each line alone, over a log long enough that the scan
// cuts it into pieces and parts for two threads, and over small logs cut into tiny pieces.
#include "text/AnsiCodePage.h"
#include "text/LogLines.h"
#include "text/LogSearch.h"
#include "text/MatchingLines.h"
#include "tests/support/LineRegex.h"
#include "tests/support/LinesText.h"

#include <QTemporaryDir>
#include <QtTest>

#include <fstream>
#include <functional>
#include <memory>

using namespace zarv;

namespace {

// Plain matching taken literally: every position of the line tried.
bool plainMatches(std::string_view line, std::string_view pattern, const MatchOptions &o)
{
    if (pattern.empty())
        return true;
    for (std::size_t q = 0; q + pattern.size() <= line.size(); ++q) {
        bool same = true;
        for (std::size_t i = 0; same && i < pattern.size(); ++i) {
            const auto a = static_cast<unsigned char>(line[q + i]), b = static_cast<unsigned char>(pattern[i]);
            same = o.matchCase ? a == b : AnsiUpper[a] == AnsiUpper[b];
        }
        const std::size_t e = q + pattern.size();
        if (same && (!o.wholeWord || ((q == 0 || !isWordChar(static_cast<unsigned char>(line[q - 1]))) &&
                                      (e == line.size() || !isWordChar(static_cast<unsigned char>(line[e]))))))
            return true;
    }
    return false;
}

// Which of lines match the query, each line alone.
std::vector<std::int64_t> referenceLines(const std::vector<std::string> &lines, const LineQuery &query)
{
    const auto reference = [&query](const std::string &pattern) -> std::function<bool(const std::string &)> {
        if (!query.options.regex || pattern.empty())
            return [&pattern, &query](const std::string &line) { return plainMatches(line, pattern, query.options); };
        auto regex = std::make_shared<LineRegex>(pattern, query.options.matchCase, query.options.wholeWord);
        return [regex](const std::string &line) { return regex->match(line) == LineRegex::Match; };
    };
    const auto include = reference(query.pattern), exclude = reference(query.exclude);
    std::vector<std::int64_t> expected;
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (include(lines[i]) && (query.exclude.empty() || !exclude(lines[i])))
            expected.push_back(std::int64_t(i));
    return expected;
}

// Whether every listed line carries its first match as the line alone has it (within the
// bytes a line shows), or none where that match is empty or lies further on.
bool spansAreTheFirstMatches(const LineList &found, const std::vector<std::string> &text, const LineQuery &query)
{
    LineMatcher alone(query.pattern, query.options);
    for (std::int64_t i = 0; i < found.size(); ++i) {
        MatchSpan first, expected;
        if (!query.pattern.empty() && alone.firstMatch(text[std::size_t(found[i])], first) &&
            first.end > first.start && first.start < LogLines::LineCut)
            expected = {first.start, std::min(first.end, LogLines::LineCut)};
        if (!(found.span(i) == expected)) {
            qWarning("line %lld: %zu-%zu, alone %zu-%zu", static_cast<long long>(found[i]), found.span(i).start,
                     found.span(i).end, expected.start, expected.end);
            return false;
        }
    }
    return true;
}

std::vector<std::int64_t> listOf(const LineList &found)
{
    std::vector<std::int64_t> lines;
    for (std::int64_t i = 0; i < found.size(); ++i)
        lines.push_back(found[i]);
    return lines;
}

// A log of about 9 MB: many short lines, some long ones, and marked lines spread through it,
// so that matches sit at piece and part edges as well as anywhere else.
std::string bigLog()
{
    std::string text;
    text.reserve(10 << 20);
    std::uint32_t seed = 7;
    const auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
    const char *words[] = {"wolf_pack", "Wolf_Pack", "wolf", "connected", "Player", "cheat", "\xe9t\xe9",
                           "\xc9T\xc9", "admin", "x", "", "aaaaaaaaaaaaaaaaaaaaaaaaaaaa"};
    for (int line = 0; text.size() < (9u << 20); ++line) {
        text += std::to_string(line) + ":";
        const int n = int(next() >> 28);
        for (int w = 0; w < n; ++w) {
            text += ' ';
            text += words[(next() >> 16) % std::size(words)];
        }
        if (next() % 997 == 0)
            text += std::string(3000, 'L') + " wolf_pack";
        text += (line % 3 == 0) ? "\n" : (line % 3 == 1) ? "\r\n" : "\r";
    }
    text += "last wolf";  // no break at the end
    return text;
}

} // namespace

class TestMatchingLines : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    QString path_;
    LogLines lines_;
    std::vector<std::string> text_;

private slots:
    void initTestCase()
    {
        path_ = dir_.filePath("big.log");
        std::ofstream(path_.toStdString(), std::ios::binary) << bigLog();
        lines_.loadFromFile(path_.toStdString());
        for (std::int64_t i = 0; i < lines_.count(); ++i)
            text_.push_back(fullLineOf(lines_, i));
    }

    void equalsLineByLine_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("exclude");
        QTest::addColumn<bool>("matchCase");
        QTest::addColumn<bool>("wholeWord");
        QTest::addColumn<bool>("regex");
        QTest::newRow("plain, match case") << "wolf_pack" << "" << true << false << false;
        QTest::newRow("plain, any case") << "WOLF_PACK" << "" << false << false << false;
        QTest::newRow("plain, any case, ANSI letters") << "\xc3\xa9t\xc3\xa9" << "" << false << false << false;
        QTest::newRow("plain, whole word") << "wolf" << "" << true << true << false;
        QTest::newRow("plain, single byte") << "x" << "" << true << false << false;
        QTest::newRow("plain with exclude") << "wolf" << "Player" << false << false << false;
        QTest::newRow("every line but excluded") << "" << "connected" << true << false << false;
        QTest::newRow("regex") << "Player [a-z_]+ wolf" << "" << true << false << true;
        QTest::newRow("regex, any case") << "player [a-z_]+" << "" << false << false << true;
        QTest::newRow("regex, whole word") << "wol[f]" << "" << true << true << true;
        QTest::newRow("regex, at the line's end") << "wolf$" << "" << true << false << true;
        QTest::newRow("regex, at the line's start") << "^1[0-9]*7:" << "" << true << false << true;
        QTest::newRow("regex, a class that would run past a break") << "cheat[^z]*Player" << "" << true << false << true;
        QTest::newRow("regex, empty match") << "q*" << "" << true << false << true;
        QTest::newRow("regex with regex exclude") << "L{100}" << "^[0-9]*[13579]:" << true << false << true;
        // A possessive repeat must not take a line's break and keep it.
        QTest::newRow("regex, possessive space before the end") << "[[:space:]]++$" << "" << true << false << true;
        QTest::newRow("regex, possessive space that may be none") << "[[:space:]]*+$" << "" << true << false << true;
        QTest::newRow("regex, possessive bounded repeat") << "[[:cntrl:]]{0,3}+$" << "" << true << false << true;
        // An empty match after a piece's last break is no line.
        QTest::newRow("regex, whole word at the line's end") << "$" << "" << true << true << true;
        // A verb that ends the search for a match ends it for its own line only.
        QTest::newRow("regex, commit") << "wolf(*COMMIT)_pack" << "" << true << false << true;
    }

    void equalsLineByLine()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, exclude);
        QFETCH(bool, matchCase);
        QFETCH(bool, wholeWord);
        QFETCH(bool, regex);
        LineQuery query;
        query.pattern = *toAnsiBytes(pattern.toStdU16String());
        query.exclude = *toAnsiBytes(exclude.toStdU16String());
        query.options = {matchCase, wholeWord, regex};

        const std::vector<std::int64_t> expected = referenceLines(text_, query);
        QVERIFY(!expected.empty());
        for (int threads : {1, 2}) {
            LineList found;
            findMatchingLines(lines_, query, 0, lines_.count(), found, {.threads = threads});
            const std::vector<std::int64_t> got = listOf(found);
            QCOMPARE(got.size(), expected.size());
            QVERIFY(got == expected);
            QVERIFY(spansAreTheFirstMatches(found, text_, query));
        }
        // A range, as a followed log's new lines are searched.
        const std::int64_t from = lines_.count() / 3;
        LineList tail;
        findMatchingLines(lines_, query, from, lines_.count(), tail);
        const auto first = std::lower_bound(expected.begin(), expected.end(), from);
        QCOMPARE(tail.size(), std::int64_t(expected.end() - first));
        QVERIFY(tail.size() == 0 || tail[0] == *first);
    }

    void spansInLine()
    {
        LineMatcher plain("ab", {false, false, false});
        std::vector<MatchSpan> spans;
        plain.spansInLine("xABab aab", spans);
        QVERIFY((spans == std::vector<MatchSpan>{{1, 3}, {3, 5}, {7, 9}}));
        spans.clear();
        LineMatcher regex("a*b", {true, true, true});
        regex.spansInLine("b aab cab", spans);
        QVERIFY((spans == std::vector<MatchSpan>{{0, 1}, {2, 5}}));
    }

    void badPatternsSayWhy_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("message");
        QTest::newRow("unclosed") << "wolf(pack" << "missing closing parenthesis (at character 10)";
        QTest::newRow("nothing to repeat") << "*wolf" << "quantifier does not follow a repeatable item (at character 1)";
        // On one line alone: no b to look for first, so every way to split the a's is tried.
        QTest::newRow("runaway") << "(a+)+[bc]" << "needs too many steps";
        // Options at the start would change the lines' breaks or the step limit.
        QTest::newRow("no JIT") << "(*NO_JIT)x" << "options such as (*NO_JIT) at the start of an expression are not accepted";
        QTest::newRow("breaks") << "(*LF)wolf$" << "options such as (*LF) at the start";
        QTest::newRow("limit") << "(*LIMIT_MATCH=10)wolf" << "options such as (*LIMIT_MATCH) at the start";
        QTest::newRow("UTF") << "(*UTF)wolf" << "options such as (*UTF) at the start";
    }

    void badPatternsSayWhy()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, message);
        LineQuery query;
        query.pattern = pattern.toStdString();
        query.options.regex = true;
        try {
            LineList found;
            findMatchingLines(lines_, query, 0, lines_.count(), found);
            QFAIL("no error");
        } catch (const PatternError &e) {
            QVERIFY2(QString::fromUtf8(e.what()).contains(message), e.what());
        }
    }

    // Small logs whose lines are longer than a piece (made tiny here), or whose lines make an
    // expression backtrack across many of them.
    void smallLogsEqualLineByLine_data()
    {
        QTest::addColumn<QByteArray>("log");
        QTest::addColumn<int>("piece");  // 0: the search's own
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("exclude");
        QTest::addColumn<bool>("wholeWord");
        QTest::addColumn<bool>("regex");
        // Pieces of 64 bytes: "foo" starts the second piece of the long lines.
        const QByteArray cut = "short foo\r\n" + QByteArray(63, 'x') + "bfoo " + QByteArray(70, 'y') + "\n" +
                               QByteArray(200, 'z') + " foo\r\nfoo\n" + QByteArray(63, 'w') + " foo" +
                               QByteArray(130, 'v') + "\r\nlast foo";
        QTest::newRow("regex, line start at a cut") << cut << 64 << "^foo" << "" << false << true;
        QTest::newRow("regex, word edge at a cut") << cut << 64 << "\\bfoo" << "" << false << true;
        QTest::newRow("regex, across a cut") << cut << 64 << "bfoo" << "" << false << true;
        QTest::newRow("regex, line end") << cut << 64 << "o$" << "" << false << true;
        QTest::newRow("plain, across a cut") << cut << 64 << "bfoo" << "" << false << false;
        QTest::newRow("plain, whole word at a cut") << cut << 64 << "foo" << "" << true << false;
        QTest::newRow("plain exclude, across a cut") << cut << 64 << "o" << "bfoo" << false << false;
        QTest::newRow("regex exclude, across a cut") << cut << 64 << "o" << "xbf" << false << true;
        // The first piece holds all of a line but its LF; the second the LF and the start of a
        // line that does not fit either.
        const QByteArray twoLong = QByteArray(63, 'p') + "\r\n" + QByteArray(70, 'q') + "bfoo\r\nend";
        QTest::newRow("regex, a long line after a long line") << twoLong << 64 << "qbfoo" << "" << false << true;
        QTest::newRow("plain exclude, a long line after a long line") << twoLong << 64 << "" << "bfoo" << false << false;
        // Over the whole piece, (a|b)+ runs from every start of the long line up to the x of the
        // next one; each line alone is quick.
        const QByteArray ab = QByteArray(50'000, 'a').replace("aa", "ab") + "\nabx\nab\n";
        QTest::newRow("regex, backtracking over many lines") << ab << 0 << "(a|b)+x" << "" << false << true;
    }

    void smallLogsEqualLineByLine()
    {
        QFETCH(QByteArray, log);
        QFETCH(int, piece);
        QFETCH(QString, pattern);
        QFETCH(QString, exclude);
        QFETCH(bool, wholeWord);
        QFETCH(bool, regex);
        const QString path = dir_.filePath("small.log");
        std::ofstream(path.toStdString(), std::ios::binary | std::ios::trunc).write(log.data(), log.size());
        LogLines lines;
        lines.loadFromFile(path.toStdString());
        std::vector<std::string> text;
        for (std::int64_t i = 0; i < lines.count(); ++i)
            text.push_back(fullLineOf(lines, i));
        LineQuery query;
        query.pattern = pattern.toStdString();
        query.exclude = exclude.toStdString();
        query.options = {true, wholeWord, regex};
        const std::vector<std::int64_t> expected = referenceLines(text, query);
        QVERIFY(!expected.empty());

        MatchingLinesOptions options;
        if (piece)
            options.pieceLimit = std::size_t(piece);
        LineList found;
        try {
            findMatchingLines(lines, query, 0, lines.count(), found, options);
        } catch (const PatternError &e) {
            QFAIL(e.what());
        }
        QCOMPARE(listOf(found), expected);
        QVERIFY(spansAreTheFirstMatches(found, text, query));
    }

    // A list moved onto another: taken over block by block where the other ends at a block's
    // end, copied where it does not; either way the same lines with the same spans, in order,
    // and the moved list empty and usable again.
    void listsMoveOntoLists_data()
    {
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("moved");
        QTest::newRow("onto an empty list") << 0 << 600000;
        QTest::newRow("onto a list of whole blocks") << 262144 << 5;
        QTest::newRow("onto a list ending inside a block") << 7 << 600000;
        QTest::newRow("both ending inside blocks") << 300000 << 262147;
        QTest::newRow("an empty list") << 5 << 0;
    }
    void listsMoveOntoLists()
    {
        QFETCH(int, before);
        QFETCH(int, moved);
        const auto spanOf = [](std::int64_t line) {
            return MatchSpan{std::size_t(line % 50), std::size_t(line % 50 + 3)};
        };
        LineList list, other;
        for (std::int64_t i = 0; i < before; ++i)
            list.append(i, spanOf(i));
        for (std::int64_t i = before; i < before + moved; ++i)
            other.append(i, spanOf(i));
        list.moveFrom(other);
        QCOMPARE(other.size(), 0);
        QCOMPARE(list.size(), std::int64_t(before) + moved);
        for (std::int64_t i = 0; i < list.size(); ++i) {
            if (list[i] != i || !(list.span(i) == spanOf(i)))
                QFAIL(qPrintable(QString("entry %1 is line %2").arg(i).arg(list[i])));
        }
        other.append(3);
        QCOMPARE(other.size(), 1);
        QCOMPARE(other[0], 3);
        const std::int64_t kept = before + moved / 2;
        list.truncate(kept);
        list.append(7);
        QCOMPARE(list.size(), kept + 1);
        QCOMPARE(list[kept], 7);
        QCOMPARE(list[kept - 1], kept - 1);
    }

    // A search holds the text it reads: a text that ends first stops it and waits for it, and
    // the search's last notice says it ended.
    void endingTextStopsItsSearch()
    {
        auto lines = std::make_unique<LogLines>();
        lines->loadFromFile(path_.toStdString());
        std::atomic<int> notices{0};
        MatchingLinesSearch search(*lines, LineQuery{"wolf", "", {}}, 0, lines->count(), {}, [&notices] { ++notices; });
        lines.reset();
        QVERIFY(search.finished());
        QVERIFY(notices.load() >= 1);
    }

    // A stopped search ends soon and what it gave is the start of the full list.
    void stoppedSearchGivesAPrefix()
    {
        LineQuery query;
        query.pattern = "wolf";
        LineList all;
        findMatchingLines(lines_, query, 0, lines_.count(), all);
        MatchingLinesSearch search(lines_, query, 0, lines_.count());
        LineList some;
        while (some.size() == 0 && !search.finished())
            search.take(some);
        search.stop();
        search.wait();
        QVERIFY(search.finished());
        search.take(some);
        QVERIFY(some.size() <= all.size());
        for (std::int64_t i = 0; i < some.size(); ++i)
            QCOMPARE(some[i], all[i]);
        QVERIFY(search.error().empty());
    }
};

QTEST_GUILESS_MAIN(TestMatchingLines)
#include "tst_matching_lines.moc"
