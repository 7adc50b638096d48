#pragma once
// The application object: the file limit and the last net under the guard. Every failure is
// an exception; none is caught by a command. The guard (ui/common/ErrorBox.h) shows it where
// Qt called the program; notify() is the last net for anything that still gets through.

#include <QApplication>


class ZarvApplication : public QApplication {
    Q_OBJECT
public:
    ZarvApplication(int &argc, char **argv);

    // Every open log holds its file open: the program may have as many files open as the
    // system lets it (the soft limit raised to the hard one). Called at start.
    static void raiseFileLimit();

    // Lets the pointer and the keyboard rest on a disabled menu item, so that its hint shows
    // in the status line as an enabled one's does: the style in use, with that one hint
    // changed. Called by the constructor.
    static void useStyleWithMenuHints();

    // Catches what an event handler lets escape and shows it in the error box; the
    // program then goes on with the next event.
    bool notify(QObject *receiver, QEvent *event) override;
    // How many errors reached notify() instead of a guard (tests expect none).
    static int lastNetCatches();
};
