/*
 * Runs TestEditor as a Qt Test program; its Q_OBJECT needs the closing .moc include.
 */
#include <QTest>
class TestEditor : public QObject { Q_OBJECT };
QTEST_MAIN(TestEditor)
#include "tst_editor.moc"
