/*
 * Exceptions thrown while an event is being handled end here as an error box, and the event loop
 * goes on. notify catches them, errorText words them and showError hands the text to the installed
 * handler, or to a message box when none is set. Title and handler live in function-level statics,
 * so they can be set before the application object exists.
 */
#include "app/Application.h"

#include "text/Errors.h"

#include <QMessageBox>

#include <new>

namespace {

QString &titleStore()
{
    static QString title = QStringLiteral("ZARV Logfile Viewer");
    return title;
}

ZarvApplication::ErrorBox &boxStore()
{
    static ZarvApplication::ErrorBox box;
    return box;
}

void showRealBox(const QString &caption, const QString &text)
{
    QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Ok);
    box.exec();
}

} // namespace

ZarvApplication::ZarvApplication(int &argc, char **argv) : QApplication(argc, argv) {}

QString ZarvApplication::title() { return titleStore(); }

void ZarvApplication::setTitle(const QString &title) { titleStore() = title; }

void ZarvApplication::setErrorBox(ErrorBox box) { boxStore() = std::move(box); }

QString ZarvApplication::errorText(const std::exception &error)
{
    // Running out of memory is reported with the platform's own message, not "std::bad_alloc".
    if (dynamic_cast<const std::bad_alloc *>(&error))
        return QString::fromStdString(zarv::ErrorBoxText(zarv::OutOfMemoryError().what()));
    return QString::fromStdString(zarv::ErrorBoxText(error.what()));
}

void ZarvApplication::showError(const QString &text)
{
    if (boxStore())
        boxStore()(title(), text);
    else
        showRealBox(title(), text);
}

bool ZarvApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &error) {
        showError(errorText(error));
    } catch (...) {
        showError(QString::fromStdString(zarv::ErrorBoxText("Unbekannter Fehler")));
    }
    // Reached only after an exception: the event counts as not handled, whatever the receiver had
    // done before it threw.
    return false;
}
