// The program block: the application, its title, the main frame, the hidden About box,
// and the event loop until the frame closes. Files named on the command line go to the frame
// already running for this user and display, if there is one; else they open once the frame
// is up, beside the logs of the last session, as if chosen in the Open dialog; with
// --new-window they open alone in a frame of its own, which leaves the session as it was.

#include "ui/frame/Application.h"
#include "ui/frame/AboutDialog.h"
#include "ui/frame/FileCommands.h"
#include "ui/frame/MainWindow.h"
#include "ui/frame/SingleInstance.h"
#include "ui/common/ErrorBox.h"

int main(int argc, char *argv[])
{
    ZarvApplication::raiseFileLimit();
    ZarvApplication app(argc, argv);
    // Where the settings live: ~/.config/zarv/zarv-viewer.conf.
    QCoreApplication::setOrganizationName(QStringLiteral("zarv"));
    QCoreApplication::setApplicationName(QStringLiteral("zarv-viewer"));
    ErrorBox::setTitle(QStringLiteral("ZARV Logfile Viewer"));
    // The window titles are the program's own; no application name appended to them.
    QGuiApplication::setApplicationDisplayName(QString());
    QGuiApplication::setDesktopFileName(QStringLiteral("zarv-viewer"));

    // Every argument Qt did not take (it took them out of argv) is a file, but for --new-window.
    QStringList arguments = FileCommands::commandLineArguments(argc, argv);
    const bool newWindow = SingleInstance::takeNewWindowOption(arguments);
    const QStringList files = FileCommands::commandLineFiles(arguments);

    SingleInstance instance(SingleInstance::socketName());
    if (instance.start(newWindow, files) == SingleInstance::Start::HandedOver)
        return 0;

    auto *frame = new MainWindow;
    frame->setAttribute(Qt::WA_DeleteOnClose);  // closing the frame frees it and ends the program
    QObject::connect(frame, &QObject::destroyed, &app, &QCoreApplication::quit);
    frame->setAboutDialog(new AboutDialog(frame));
    // A frame of its own shows only its files; the session stays the first frame's.
    frame->restoreSession(!newWindow);

    frame->connectInstance(&instance);

    frame->show();
    FileCommands *opener = frame->files();
    QMetaObject::invokeMethod(opener, [frame, opener, files] {
        guard([frame] { frame->reopenSession(); });
        opener->openFiles(files);
    }, Qt::QueuedConnection);
    return app.exec();
}
