// The grid's row order computed on a bare table, without a window: what only the bytes of a
// cell decide (a leading number's forms, a NUL byte, an eight-byte key boundary).
#include "ui/reports/SortKeys.h"

#include <QTest>

#include <string_view>

// Each data row becomes a one-column table; the slot then compares the cells in the returned
// order, so a failure shows texts instead of row indices.
class SortKeysTest : public QObject {
    Q_OBJECT
private slots:
    void sortedRows_data()
    {
        QTest::addColumn<QByteArrayList>("cells");  // one column, in the log's order
        QTest::addColumn<bool>("numeric");
        QTest::addColumn<bool>("descending");
        QTest::addColumn<QByteArrayList>("sorted");
        // .5 counts as 0.5 and 1e3 as 1, since it lands between .5 and +3: the exponent is not
        // read. "abc" and "ABC" tie, and ties keep log order in both directions, so descending is
        // not ascending reversed.
        const QByteArrayList numbers{"12ms", " 5", "+3", "-2", ".5", "1e3", "-", "abc", "ABC"};
        QTest::newRow("leading numbers: blanks, signs, fractions; no number first, in text order")
            << numbers << true << false << QByteArrayList{"-", "abc", "ABC", "-2", ".5", "1e3", "+3", " 5", "12ms"};
        QTest::newRow("leading numbers descending, ties in log order")
            << numbers << true << true << QByteArrayList{"12ms", " 5", "+3", "1e3", ".5", "-2", "abc", "ABC", "-"};
        // The length must be given: without it the constructor stops at the NUL and the cell would
        // be a plain "a".
        const QByteArray nul("a\0", 2);
        const QByteArrayList texts{nul, "abcdefgh10", "a", "abcdefgh", "A", "abcdefgh2"};
        QTest::newRow("a NUL byte counts; eight bytes alike, then the number")
            << texts << false << false << QByteArrayList{"a", "A", nul, "abcdefgh", "abcdefgh2", "abcdefgh10"};
        QTest::newRow("the same descending")
            << texts << false << true << QByteArrayList{"abcdefgh10", "abcdefgh2", "abcdefgh", nul, "a", "A"};
    }

    void sortedRows()
    {
        QFETCH(QByteArrayList, cells);
        QFETCH(bool, numeric);
        QFETCH(bool, descending);
        QFETCH(QByteArrayList, sorted);
        zarv::ResultTable table(1);
        for (const QByteArray &cell : cells) {
            // Pointer and size together carry a NUL through to the table.
            const std::string_view bytes(cell.constData(), std::size_t(cell.size()));
            table.appendRow(&bytes, 1);
        }
        QByteArrayList shown;
        // The leading :: is needed, as the plain name would find this slot.
        for (std::uint32_t row : ::sortedRows(table, 0, numeric, descending)) {
            const std::string_view bytes = table.cell(row, 0);
            shown << QByteArray(bytes.data(), qsizetype(bytes.size()));
        }
        QCOMPARE(shown, sorted);
    }
};

QTEST_MAIN(SortKeysTest)
#include "tst_sort_keys.moc"
