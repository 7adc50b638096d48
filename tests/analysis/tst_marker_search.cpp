// The marker search must find exactly what memmem finds, at every alignment and length.
#include "analysis/MarkerSearch.h"

#include <QRandomGenerator>
#include <QTest>

#include <string.h>

#include <vector>

using zarv::MarkerSearch;

// Builds random texts full of near misses and checks the vector search against plain byte-by-byte
// answers. The same rows of markers serve both tests, each with wide vectors on and off. One test
// asks for the first match in many ranges of a text, the other for all matches and all "@" in one
// range, with a limit that may stop it early.
class MarkerSearchTest : public QObject {
    Q_OBJECT
private slots:
    // The vector width is a static setting shared by all searches. QTest calls this after every
    // data row, so a narrow row does not carry over into the next test.
    void cleanup() { MarkerSearch::setWideVectors(true); }

    void agreesWithMemmem_data()
    {
        QTest::addColumn<QByteArray>("marker");
        QTest::addColumn<bool>("wide");
        for (bool wide : {true, false}) {
            const char *w = wide ? "wide" : "narrow";
            QTest::addRow("spawn marker, %s", w) << QByteArray("Spawning ZARV") << wide;
            QTest::addRow("warning marker, %s", w) << QByteArray("CLIENT CHEAT WARNING") << wide;
            // In a run of Z this marker matches at overlapping places, so a search that skips a
            // whole marker after a hit would miss some.
            QTest::addRow("repeated bytes, %s", w) << QByteArray("ZZZZ") << wide;
            QTest::addRow("two bytes, %s", w) << QByteArray("ab") << wide;
            // In the findAll test this marker is also the extra byte, so both lists must hold the
            // same places.
            QTest::addRow("one byte, %s", w) << QByteArray("@") << wide;
        }
    }

    void agreesWithMemmem()
    {
        QFETCH(QByteArray, marker);
        QFETCH(bool, wide);
        MarkerSearch::setWideVectors(wide);
        const MarkerSearch search(std::string_view(marker.constData(), marker.size()));
        QRandomGenerator random(99);
        // Text of marker pieces, their bytes and noise, so near misses are frequent.
        for (int round = 0; round < 300; ++round) {
            QByteArray text;
            const int pieces = random.bounded(0, 40);
            for (int k = 0; k < pieces; ++k) {
                switch (random.bounded(4)) {
                case 0: text += marker; break;
                // The length drawn is always less than the marker's, so this adds a beginning of
                // the marker, or nothing.
                case 1: text += marker.left(random.bounded(marker.size())); break;
                case 2: text += char(marker[random.bounded(marker.size())]); break;
                default: text += QByteArray(random.bounded(1, 40), 'x');
                }
            }
            // The start moves by 1 to 7 bytes, which brings it to varied alignments, and it may
            // reach the end of the text, where the range is empty.
            for (int from = 0; from <= text.size(); from += 1 + random.bounded(7)) {
                // The second end lies anywhere from the start to the end of the text. It can cut
                // through a marker whose remaining bytes still follow in memory, and that one must
                // not be found.
                for (int to : {int(text.size()), from + random.bounded(int(text.size()) - from + 1)}) {
                    const char *begin = text.constData() + from;
                    const char *end = text.constData() + to;
                    const char *expected = static_cast<const char *>(
                        memmem(begin, std::size_t(end - begin), marker.constData(), std::size_t(marker.size())));
                    QCOMPARE(search.find(begin, end), expected);
                }
            }
        }
    }

    // findAll lists every marker start and every also byte that the plain searches give,
    // and when it stops early at the limit, the lists are whole up to where it stopped.
    void findAllAgreesWithPlainSearch_data() { agreesWithMemmem_data(); }

    void findAllAgreesWithPlainSearch()
    {
        QFETCH(QByteArray, marker);
        QFETCH(bool, wide);
        MarkerSearch::setWideVectors(wide);
        const MarkerSearch search(std::string_view(marker.constData(), marker.size()));
        QRandomGenerator random(7);
        for (int round = 0; round < 300; ++round) {
            QByteArray text;
            const int pieces = random.bounded(0, 60);
            for (int k = 0; k < pieces; ++k) {
                switch (random.bounded(5)) {
                case 0: text += marker; break;
                case 1: text += marker.left(random.bounded(marker.size())); break;
                case 2: text += '@'; break;
                case 3: text += char(marker[random.bounded(marker.size())]); break;
                default: text += QByteArray(random.bounded(1, 40), 'x');
                }
            }
            const int from = random.bounded(int(text.size()) + 1);
            const int to = from + random.bounded(int(text.size()) - from + 1);
            const char *begin = text.constData() + from;
            const char *end = text.constData() + to;
            // One round in three gets a limit of 1 to 5. The other limit, 1048576, is far above
            // any text built here, so those rounds must reach the end.
            const std::size_t limit = random.bounded(3) == 0 ? std::size_t(random.bounded(1, 6)) : std::size_t(1) << 20;
            std::vector<const char *> markers, ats;
            const char *done = search.findAll(begin, end, '@', markers, ats, limit);
            QVERIFY(done >= begin && done <= end);
            if (limit > std::size_t(text.size()))
                QCOMPARE(done, end);
            std::vector<const char *> expectMarkers, expectAts;
            // Starts are counted up to done but compared up to end, so a marker that begins before
            // done and finishes after it belongs in the list. The length test comes first to keep
            // memcmp inside the range.
            for (const char *p = begin; p < done; ++p) {
                if (*p == '@')
                    expectAts.push_back(p);
                if (std::size_t(end - p) >= std::size_t(marker.size()) && memcmp(p, marker.constData(), marker.size()) == 0)
                    expectMarkers.push_back(p);
            }
            QCOMPARE(markers, expectMarkers);
            QCOMPARE(ats, expectAts);
            // Stopping early is allowed only when one of the lists has reached the limit; it may
            // hold more than that.
            QVERIFY(done == end || markers.size() >= limit || ats.size() >= limit);
        }
    }
};

QTEST_APPLESS_MAIN(MarkerSearchTest)
#include "tst_marker_search.moc"
