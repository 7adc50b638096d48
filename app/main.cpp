// The program block: the application, its title, the main frame, the hidden About box,
// and the event loop until the frame closes. Files named on the command line open once the
// frame is up, as if chosen in the Open dialog.

#include "ui/frame/Application.h"
#include "ui/frame/AboutDialog.h"
#include "ui/frame/FileCommands.h"
#include "ui/frame/MainWindow.h"
#include "ui/common/ErrorBox.h"

int main(int argc, char *argv[])
{
    ZarvApplication::raiseFileLimit();
    ZarvApplication app(argc, argv);
    ErrorBox::setTitle(QStringLiteral("ZARV Logfile Viewer"));
    // The window titles are the program's own; no application name appended to them.
    QGuiApplication::setApplicationDisplayName(QString());
    QGuiApplication::setDesktopFileName(QStringLiteral("zarv-viewer"));

    // Every argument Qt did not take is a file.
    const QStringList files = FileCommands::commandLineFiles(QCoreApplication::arguments());

    auto *frame = new MainWindow;
    frame->setAttribute(Qt::WA_DeleteOnClose);  // closing the frame frees it and ends the program
    QObject::connect(frame, &QObject::destroyed, &app, &QCoreApplication::quit);
    frame->setAboutDialog(new AboutDialog(frame));

    frame->show();
    FileCommands *opener = frame->files();
    QMetaObject::invokeMethod(opener, [opener, files] { opener->openFiles(files); }, Qt::QueuedConnection);
    return app.exec();
}
