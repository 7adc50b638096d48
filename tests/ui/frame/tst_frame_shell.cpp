// The application error box, the About box and the frame's start-up layout.

#include "ui/frame/Application.h"
#include "ui/frame/ChildWindows.h"
#include "ui/frame/FileCommands.h"
#include "ui/frame/FileList.h"
#include "ui/frame/FrameLayout.h"
#include "ui/frame/AboutDialog.h"
#include "ui/frame/MainWindow.h"
#include "ui/frame/FileTabStrip.h"
#include "ui/common/ErrorBox.h"
#include "ui/viewer/LogViewer.h"
#include "text/Errors.h"
#include "ui/frame/FolderTree.h"

#include <QContextMenuEvent>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QMdiArea>
#include <QPushButton>
#include <QStatusBar>
#include <QTabBar>
#include <QTimer>
#include <QFileDialog>
#include <QtTest>

#include <stdexcept>
#include <utility>

namespace {
// A control whose click handler fails, as a command would.
class FailingButton : public QPushButton {
public:
    int clicks = 0;
    void mousePressEvent(QMouseEvent *) override
    {
        ++clicks;
        throw zarv::FileOpenError("/tmp/missing.log");
    }
};
// A frame whose Open dialog fails when told to, as a command of ours would.
struct FailingOpenMain : MainWindow {
    int opens = 0;
    bool fail = false;
    FailingOpenMain()
    {
        files()->setChooser([this](QFileDialog *) -> std::optional<QString> {
            ++opens;
            if (std::exchange(fail, false))
                throw zarv::FileOpenError("/tmp/first.log");
            return std::nullopt;
        });
    }
};
} // namespace

class TestFrameShell : public QObject {
    Q_OBJECT

    QStringList shown;

private slots:
    void init()
    {
        shown.clear();
        ErrorBox::setShow([this](const QString &caption, const QString &text) {
            shown << caption + "|" + text;
        });
    }
    void cleanup() { ErrorBox::setShow({}); }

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
        const std::runtime_error error(message.toStdString());
        QCOMPARE(ErrorBox::text(error), text);
    }

    void outOfMemoryUsesThePlatformText()
    {
        QCOMPARE(ErrorBox::text(std::bad_alloc()), QStringLiteral("Zu wenig Arbeitsspeicher."));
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
        QTRY_VERIFY(ran);
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(button.clicks, 2);
        QCOMPARE(shown.size(), 2);
    }

    void aboutDialog()
    {
        MainWindow main;
        AboutDialog info(&main);
        QCOMPARE(info.logo()->pixmap().size(), QSize(284, 143));
        QVERIFY(info.okButton()->isDefault());

        // Escape leaves it open, Enter closes it with OK.
        int result = -1;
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

    // An error raised where Qt called the program shows the box and returns to Qt normally:
    // nothing reaches the application's last net, and the next command works.
    void errorsEndInTheBoxNotInQt_data()
    {
        QTest::addColumn<QString>("where");
        QTest::newRow("menu command") << "menu";
        QTest::newRow("tab menu") << "tab menu";
        QTest::newRow("key") << "key";
        QTest::newRow("file list double-click") << "file list";
    }
    void errorsEndInTheBoxNotInQt()
    {
        QFETCH(QString, where);
        QTemporaryDir dir;
        QFile log(dir.filePath("server.log"));
        QVERIFY(log.open(QIODevice::WriteOnly) && log.write("a\r\nb\r\n") == 6);
        log.close();

        FailingOpenMain main;
        main.show();
        QApplication::setActiveWindow(&main);
        QVERIFY(QTest::qWaitForWindowActive(&main));
        const int lastNet = ZarvApplication::lastNetCatches();
        QString expected;

        if (where == "menu") {
            main.files()->openFile(log.fileName());
            QTRY_VERIFY(main.saveAction()->isEnabled());
            auto *viewer = qobject_cast<LogViewer *>(main.childWindows()->active());
            viewer->setFilePath(dir.filePath("missing/server.log"));
            expected = dir.filePath("missing/server.log");
            main.fileMenu()->popup(main.mapToGlobal(QPoint(0, 0)));
            main.saveAction()->trigger();
            main.fileMenu()->hide();
        } else if (where == "tab menu") {
            FileTabStrip *tabs = main.fileTabs();
            const QPoint beside(tabs->width() - 3, tabs->height() / 2);
            QContextMenuEvent event(QContextMenuEvent::Mouse, beside, tabs->mapToGlobal(beside));
            QApplication::sendEvent(tabs, &event);
            tabs->tabMenu()->hide();
            tabs->closeAction()->trigger();
            expected = "Objekt mit Index -1 konnte nicht gelesen werden.";
        } else if (where == "key") {
            main.fail = true;
            QTest::keyClick(main.windowHandle(), Qt::Key_O, Qt::ControlModifier);
            expected = "/tmp/first.log";
        } else {
            auto *list = qobject_cast<FileList *>(main.fileList());
            list->changeDirectory(dir.path());
            QCOMPARE(list->items(), QStringList{"server.log"});
            QVERIFY(QFile::remove(log.fileName()));
            const QPoint row = list->visualRect(list->model()->index(0, 0)).center();
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row);
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, row);
            expected = log.fileName();
        }
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown.first().contains(expected), qPrintable(shown.first()));
        QVERIFY(shown.first().startsWith("ZARV Logfile Viewer|"));
        QCOMPARE(ZarvApplication::lastNetCatches(), lastNet);

        // The program goes on.
        const int opens = main.opens;
        QTest::keyClick(main.windowHandle(), Qt::Key_O, Qt::ControlModifier);
        QCOMPARE(main.opens, opens + 1);
        QCOMPARE(shown.size(), 1);
    }

    // Qt sizes a message box by its text; a short text must not cut the caption.
    void messageBoxIsWideEnoughForItsCaption()
    {
        QMessageBox box(QMessageBox::Critical, ErrorBox::title(), QStringLiteral("Stream-Lesefehler."),
                        QMessageBox::Ok);
        ErrorBox::fitCaption(box);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        QFont caption = box.font();
        caption.setBold(true);
        QVERIFY(box.width() >= QFontMetrics(caption).horizontalAdvance(box.windowTitle()) + 100);
    }

    void startLayout()
    {
        MainWindow main;
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        QCOMPARE(main.windowTitle(), QStringLiteral("ZARV Logfile Viewer"));
        QCOMPARE(main.statusLine()->height(), 19);
        QCOMPARE(main.fileTabs()->height(), 20);
        QCOMPARE(main.folderTree()->width(), 185);
        QVERIFY(main.mdiArea()->width() > 400);
        QVERIFY(main.mdiArea()->height() > 200);
        QCOMPARE(main.childWindows()->count(), 0);
    }
};

int main(int argc, char **argv)
{
    ZarvApplication app(argc, argv);
    TestFrameShell test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_frame_shell.moc"
