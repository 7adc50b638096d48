// The log viewer: caret read-out and its timing, caption, layout, activation and close.
#include "tests/support/LinesText.h"
#include "ui/frame/ChildWindows.h"
#include "ui/frame/MainWindow.h"
#include "ui/viewer/LogTextView.h"
#include "ui/viewer/LogViewer.h"
#include "text/FileImage.h"

#include <QApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QStatusBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <string>

namespace {

void load(LogTextView *view, const std::string &bytes)
{
    zarv::ByteBuffer buffer(bytes.size());
    if (!bytes.empty())
        std::memcpy(buffer.data(), bytes.data(), bytes.size());
    zarv::FileImage image(std::move(buffer));
    view->loadFromImage(image);
}

struct Viewer {
    explicit Viewer(const std::string &text) : editor(nullptr)
    {
        editor.resize(TEditor::designSize());
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        editor.Memo1->setFocus();
        load(editor.Memo1, text);
    }
    TEditor editor;
};

// The start of line `row` on screen.
QPoint rowStart(LogTextView *view, int row)
{
    const int h = view->caretRect().height();
    return QPoint(1, 1 + row * h + h / 2);
}

} // namespace

class TestEditor : public QObject {
    Q_OBJECT
private slots:
    void caretReadOutText_data();
    void caretReadOutText();
    void freshLogShowsTheStart();
    void readOutAfterKeys_data();
    void readOutAfterKeys();
    void readOutLagsWhileAKeyRepeats();
    void emptyLogStaysBlankUntilAClick();
    void sevenDigitLineNumber();
    void commandSelectionWaitsForTheNextKeyOrMouse();
    void filePathSetsTheCaption_data();
    void filePathSetsTheCaption();
    void layout();
    void activationAndCloseDriveTheFrame();
    void fileCutShortIsNoticed();
};

void TestEditor::caretReadOutText_data()
{
    QTest::addColumn<qlonglong>("line");
    QTest::addColumn<qlonglong>("column");
    QTest::addColumn<QString>("expected");
    QTest::newRow("start") << 0ll << 0ll << "     0:   0";
    QTest::newRow("example") << 1234ll << 56ll << "  1234:  56";
    QTest::newRow("wide line") << 1234567ll << 0ll << "1234567:   0";
    QTest::newRow("wide column") << 5ll << 12345ll << "     5:12345";
    QTest::newRow("beyond 32 bits") << 5000000000ll << 0ll << "5000000000:   0";
}

void TestEditor::caretReadOutText()
{
    QFETCH(qlonglong, line);
    QFETCH(qlonglong, column);
    QFETCH(QString, expected);
    QCOMPARE(CaretReadOutText(line, column), expected);
}

void TestEditor::freshLogShowsTheStart()
{
    TEditor editor(nullptr);
    QCOMPARE(editor.caretReadOut(), QString());
    load(editor.Memo1, "one\r\ntwo\r\nthree\r\n");
    QCOMPARE(editor.caretReadOut(), QStringLiteral("     0:   0"));
}

void TestEditor::readOutAfterKeys_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QList<QKeyCombination>>("keys");
    QTest::addColumn<QString>("expected");
    using K = QKeyCombination;
    QTest::newRow("three lines, down twice")
        << QByteArray("first\r\nsecond\r\nthird") << QList<K>{K(Qt::Key_Down), K(Qt::Key_Down)} << "     2:   0";
    QTest::newRow("end of a line") << QByteArray("abcdef\r\nx") << QList<K>{K(Qt::Key_End)} << "     0:   6";
    QTest::newRow("selection end, forwards")
        << QByteArray("abcdef\r\nxyz") << QList<K>{K(Qt::ShiftModifier, Qt::Key_Down), K(Qt::ShiftModifier, Qt::Key_End)}
        << "     1:   3";
    // Made backwards across lines: the column within the selection end's own line.
    QTest::newRow("selection end, backwards")
        << QByteArray("abcdef\r\nxyz") << QList<K>{K(Qt::Key_Down), K(Qt::Key_Right), K(Qt::ShiftModifier, Qt::Key_Up)}
        << "     1:   1";
    QTest::newRow("after a final break")
        << QByteArray("a\r\nb\r\n") << QList<K>{K(Qt::ControlModifier, Qt::Key_End)} << "     2:   0";
    QTest::newRow("typing changes nothing") << QByteArray("abc") << QList<K>{K(Qt::Key_Right), K(Qt::Key_Z)}
                                            << "     0:   1";
}

void TestEditor::readOutAfterKeys()
{
    QFETCH(QByteArray, text);
    QFETCH(QList<QKeyCombination>, keys);
    QFETCH(QString, expected);
    Viewer v(text.toStdString());
    for (const QKeyCombination k : keys)
        QTest::keyClick(v.editor.Memo1, k.key(), k.keyboardModifiers());
    QCOMPARE(v.editor.caretReadOut(), expected);
    QCOMPARE(std::string(TextOf(v.editor.Memo1->lines())), text.toStdString());
}

void TestEditor::readOutLagsWhileAKeyRepeats()
{
    Viewer v("a\r\nb\r\nc\r\nd");
    LogTextView *memo = v.editor.Memo1;
    QTest::keyPress(memo, Qt::Key_Down);
    // Written before the key acted.
    QCOMPARE(v.editor.caretReadOut(), QStringLiteral("     0:   0"));
    QCOMPARE(memo->caretPos(), 3u);

    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier, QString(), true);
    QCoreApplication::sendEvent(memo, &repeat);
    QCOMPARE(v.editor.caretReadOut(), QStringLiteral("     1:   0"));
    QCOMPARE(memo->caretPos(), 6u);

    QTest::keyRelease(memo, Qt::Key_Down);
    QCOMPARE(v.editor.caretReadOut(), QStringLiteral("     2:   0"));
}

void TestEditor::emptyLogStaysBlankUntilAClick()
{
    Viewer v("");
    QCOMPARE(v.editor.caretReadOut(), QString());
    QTest::mouseClick(v.editor.Memo1->viewport(), Qt::LeftButton, {}, QPoint(30, 30));
    QCOMPARE(v.editor.caretReadOut(), QStringLiteral("     0:   0"));
}

void TestEditor::sevenDigitLineNumber()
{
    std::string text;
    for (int i = 0; i < 1234567; ++i)
        text += "\r\n";
    Viewer v(text);
    QTest::keyClick(v.editor.Memo1, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(v.editor.caretReadOut(), QStringLiteral("1234567:   0"));
}

void TestEditor::commandSelectionWaitsForTheNextKeyOrMouse()
{
    Viewer v("first\r\nsecond line\r\nthird");
    LogTextView *memo = v.editor.Memo1;
    memo->setSelection(7, 6);  // as Find selects a match
    QCOMPARE(v.editor.caretReadOut(), QStringLiteral("     0:   0"));
    memo->selectAll();
    QCOMPARE(v.editor.caretReadOut(), QStringLiteral("     0:   0"));

    // A mouse button released in the text shows the position reached.
    QTest::mouseClick(memo->viewport(), Qt::LeftButton, {}, rowStart(memo, 1));
    QCOMPARE(v.editor.caretReadOut(), QStringLiteral("     1:   0"));
    memo->setSelection(7, 6);
    QTest::mouseRelease(memo->viewport(), Qt::RightButton, {}, QPoint(5, 5));
    QCOMPARE(v.editor.caretReadOut(), QStringLiteral("     1:   6"));
}

void TestEditor::filePathSetsTheCaption_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("caption");
    QTest::newRow("full path") << "/home/server/logs/server.zlg" << "server.zlg";
    QTest::newRow("bare name") << "console.log" << "console.log";
    QTest::newRow("root") << "/x.log" << "x.log";
}

void TestEditor::filePathSetsTheCaption()
{
    QFETCH(QString, path);
    QFETCH(QString, caption);
    TEditor editor(nullptr);
    editor.setFilePath(path);
    QCOMPARE(editor.FilePath, path);
    QCOMPARE(editor.windowTitle(), caption);
    QCOMPARE(BareFileName(path), caption);
}

void TestEditor::layout()
{
    Viewer v("text");
    TEditor &e = v.editor;
    QCOMPARE(e.StatusBar1->height(), 19);
    QCOMPARE(e.StatusBar1->geometry().bottom(), e.rect().bottom());
    QCOMPARE(e.Memo1->geometry().top(), 0);
    QCOMPARE(e.Memo1->geometry().bottom() + 1, e.StatusBar1->geometry().top());
    QCOMPARE(e.Memo1->width(), e.width());
    const QList<QLabel *> panels = e.StatusBar1->findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly);
    QCOMPARE(panels.size(), 4);
    QCOMPARE(panels[0]->width(), 80);
    QCOMPARE(panels[1]->width(), 100);
    QCOMPARE(panels[2]->width(), 100);
    QVERIFY(panels[3]->width() > 100);
    QCOMPARE(panels[0]->text(), QStringLiteral("     0:   0"));
    for (int i = 1; i < 4; ++i)
        QVERIFY(panels[i]->text().isEmpty());
}

void TestEditor::activationAndCloseDriveTheFrame()
{
    TMain main;
    main.show();
    QApplication::setActiveWindow(&main);
    QVERIFY(QTest::qWaitForWindowActive(&main));
    QVERIFY(!main.DocumentCommandsEnabled());

    QPointer<TEditor> editor = main.NewViewer();
    editor->setFilePath(QStringLiteral("/tmp/some/server.log"));
    QMdiSubWindow *window = main.Children()->add(editor, TEditor::designSize());
    // The design size, as far as the frame's child area has room for it.
    QCOMPARE(window->size(), TEditor::designSize().boundedTo(main.ClientArea()->viewport()->size()));
    QCOMPARE(window->windowTitle(), QStringLiteral("server.log"));
    QVERIFY(main.DocumentCommandsEnabled());
    QCOMPARE(main.Children()->active(), editor.data());
    QTRY_COMPARE(QApplication::focusWidget(), editor->Memo1);
    // The text view is the window's only stop for Tab.
    QTest::keyClick(editor->Memo1, Qt::Key_Tab);
    QTest::keyClick(editor->Memo1, Qt::Key_Tab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), editor->Memo1);

    main.Children()->close(editor);
    QVERIFY(!main.DocumentCommandsEnabled());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QTRY_VERIFY(editor.isNull());
}

QTEST_MAIN(TestEditor)
#include "tst_log_viewer.moc"

// A log cut short by its server under the open viewer: the view shows what is still there,
// and the status bar says that the file changed.
void TestEditor::fileCutShortIsNoticed()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("server.log"));
    std::string text;
    for (int i = 0; i < 20000; ++i)  // more than the view has read when it opens
        text += "player " + std::to_string(i) + " joined\n";
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(text.data(), qint64(text.size())), qint64(text.size()));
    file.close();

    TEditor editor(nullptr);
    editor.resize(TEditor::designSize());
    editor.setFilePath(path);
    zarv::LogLines loaded;
    loaded.LoadFromFile(QFile::encodeName(path).toStdString());
    editor.Memo1->takeLines(loaded);
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    QLabel *pathPanel = editor.StatusBar1->findChild<QLabel *>(QStringLiteral("Panel3"));
    QCOMPARE(pathPanel->text(), path);

    QVERIFY(QFile::resize(path, 10));
    QSignalSpy noticed(editor.Memo1, &LogTextView::fileChangedOnDisk);
    QTest::keyClick(editor.Memo1, Qt::Key_End, Qt::ControlModifier);
    editor.Memo1->viewport()->repaint();
    QVERIFY(editor.Memo1->lines().Truncated());
    QVERIFY(noticed.wait(5000));
    QTRY_VERIFY(pathPanel->text().startsWith(QStringLiteral("Changed on disk")));
    QVERIFY(pathPanel->text().endsWith(path));
    editor.Memo1->viewport()->repaint();
    QCoreApplication::processEvents();
    QCOMPARE(noticed.count(), 1);  // said once
}
