#pragma once
// The application object: the program's title and the application error box. Every failure
// is an exception; none is caught by a command. The guard (documents/Guard.h) shows it where
// Qt called the program; notify() is the last net for anything that still gets through.

#include <QApplication>

#include <exception>
#include <functional>

class ZarvApplication : public QApplication {
    Q_OBJECT
public:
    ZarvApplication(int &argc, char **argv);

    // Every open log holds its file open: the program may have as many files open as the
    // system lets it (the soft limit raised to the hard one). Called at start.
    static void raiseFileLimit();

    // The title is the caption of the error box and of the find command's message box.
    static QString title();
    static void setTitle(const QString &title);

    // Catches what an event handler lets escape and shows it in the error box; the
    // program then goes on with the next event.
    bool notify(QObject *receiver, QEvent *event) override;
    // How many errors reached notify() instead of a guard (tests expect none).
    static int lastNetCatches();

    // The box itself: modal, critical icon, one OK. Tests replace it so that they can
    // read the text without a box blocking them. An empty function restores the real box.
    using ErrorBox = std::function<void(const QString &caption, const QString &text)>;
    static void setErrorBox(ErrorBox box);

    // The text the box shows for this failure (with the full-stop rule applied).
    static QString errorText(const std::exception &error);
    static void showError(const QString &message);
};
