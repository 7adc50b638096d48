// The application error box, the About box and the frame's start-up layout.

#include "app/Application.h"
#include "app/ChildWindows.h"
#include "app/FrameLayout.h"
#include "app/_Info.h"
#include "app/_Main.h"
#include "text/Errors.h"

#include <QLabel>
#include <QMdiArea>
#include <QPushButton>
#include <QStatusBar>
#include <QTabBar>
#include <QTimer>
#include <QtTest>

#include <stdexcept>

namespace {
// A control whose click handler fails, as a command would.
class FailingButton : public QPushButton {
public:
    // Counted before the throw, so the test can tell a click that arrived and failed from one that
    // never arrived.
    int clicks = 0;
    void mousePressEvent(QMouseEvent *) override
    {
        ++clicks;
        throw zarv::FileOpenError("/tmp/missing.log");
    }
};
} // namespace

// Each test function runs with an error box that only records what it is given, so no modal box
// waits for a user and the test can compare caption and text afterwards. The remaining tests open
// real windows and read their sizes and state.
class TestFrameShell : public QObject {
    Q_OBJECT

    QStringList shown;

private slots:
    void init()
    {
        shown.clear();
        ZarvApplication::setErrorBox([this](const QString &caption, const QString &text) {
            shown << caption + "|" + text;
        });
    }
    // The recording function captures this, so it is taken out after each test function and a
    // later error cannot write into shown.
    void cleanup() { ZarvApplication::setErrorBox({}); }

    // The rows fix the rule by comparing the last character with the full stop, 0x2E. A higher one
    // gets a stop added, such as '/' (0x2F) or '5' (0x35). The stop itself and lower ones stay as
    // they are, such as ',' (0x2C), '-' (0x2D) and the blank (0x20).
    void fullStopRule_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("text");
        QTest::newRow("letter gets a stop") << "Stream-Lesefehler" << "Stream-Lesefehler.";
        QTest::newRow("stop stays single") << "Done." << "Done.";
        QTest::newRow("digit is above the stop") << "Objekt mit Index -1 konnte nicht gelesen werden"
                                                 << "Objekt mit Index -1 konnte nicht gelesen werden.";
        QTest::newRow("number at the end") << "Index 5" << "Index 5.";
        QTest::newRow("comma is below the stop") << "a," << "a,";
        QTest::newRow("dash is below the stop") << "a-" << "a-";
        QTest::newRow("slash is above") << "/tmp/" << "/tmp/.";
        QTest::newRow("blank stays") << "a " << "a ";
        QTest::newRow("umlaut is above") << QString::fromUtf8("Gr\u00f6\u00df") << QString::fromUtf8("Gr\u00f6\u00df.");
        QTest::newRow("empty stays empty") << "" << "";
    }
    void fullStopRule()
    {
        QFETCH(QString, message);
        QFETCH(QString, text);
        // toStdString gives UTF-8, so the umlaut row also checks that errorText decodes the bytes
        // of what() before it looks at the last character.
        const std::runtime_error error(message.toStdString());
        QCOMPARE(ZarvApplication::errorText(error), text);
    }

    void outOfMemoryUsesThePlatformText()
    {
        QCOMPARE(ZarvApplication::errorText(std::bad_alloc()), QStringLiteral("Zu wenig Arbeitsspeicher."));
    }

    void anEscapedExceptionShowsTheBoxAndTheProgramGoesOn()
    {
        FailingButton button;
        button.show();
        QVERIFY(QTest::qWaitForWindowExposed(&button));
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(shown, QStringList({QString::fromUtf8(
            "ZARV Logfile Viewer|Datei /tmp/missing.log kann nicht ge\u00f6ffnet werden.")}));
        // The event loop still runs and the control still gets events.
        bool ran = false;
        QTimer::singleShot(0, [&] { ran = true; });
        // A zero timer fires only from a running event loop, and QTRY_VERIFY spins that loop until
        // ran is set or its time is up.
        QTRY_VERIFY(ran);
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(button.clicks, 2);
        QCOMPARE(shown.size(), 2);
    }

    void aboutBox()
    {
        TMain main;
        TInfo info(&main);
        QCOMPARE(info.Image1->pixmap().size(), QSize(284, 143));
        QVERIFY(info.OKButton->isDefault());

        // Escape leaves it open, Enter closes it with OK.
        int result = -1;
        // exec() blocks, so the keys are queued beforehand and pressed from inside the dialog's
        // own event loop.
        QTimer::singleShot(0, &info, [&] {
            QTest::keyClick(&info, Qt::Key_Escape);
            QVERIFY(info.isVisible());
            QVERIFY(QApplication::activeModalWidget() == &info);
            QTest::keyClick(&info, Qt::Key_Return);
        });
        result = info.exec();
        QCOMPARE(result, int(QDialog::Accepted));

        // It comes back where it was last closed.
        QPoint moved;
        QTimer::singleShot(0, &info, [&] {
            info.move(info.pos() + QPoint(40, 30));
            // Read back after the move, so the third opening is compared with the place the window
            // really took.
            moved = info.pos();
            info.accept();
        });
        info.exec();
        QTimer::singleShot(0, &info, [&] {
            QCOMPARE(info.pos(), moved);
            info.accept();
        });
        info.exec();
    }

    void startLayout()
    {
        TMain main;
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        QCOMPARE(main.windowTitle(), QStringLiteral("ZARV Logfile Viewer"));
        QCOMPARE(main.StatusBar->height(), 19);
        QCOMPARE(main.FileTabs->height(), 20);
        QCOMPARE(main.ShellTreeView1->width(), 185);
        QVERIFY(main.ClientArea()->width() > 400);
        QVERIFY(main.ClientArea()->height() > 200);
        QCOMPARE(main.Children()->count(), 0);
    }
};

// The program needs its own main because the error handling under test belongs to ZarvApplication,
// while QTEST_MAIN would create a plain QApplication.
int main(int argc, char **argv)
{
    ZarvApplication app(argc, argv);
    TestFrameShell test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_frame_shell.moc"
