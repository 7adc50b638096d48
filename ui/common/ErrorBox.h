#pragma once
// ErrorBox: the application error box and the guard.
// Errors are exceptions, but they never unwind through Qt's frames: Debian's Qt is built
// without exception support, so its clean-up in those frames would be skipped. Every place
// where Qt calls the program's code (a slot, an event handler, a queued call) runs it through
// Guard, which shows the application error box and returns normally.

#include <QString>

class QMessageBox;

#include <exception>
#include <functional>
#include <utility>

namespace ErrorBox {

// The caption of the error box and of the program's other message boxes.
QString title();
void setTitle(const QString &title);

// Tests replace the box so that they can read its text without a box blocking them. An
// empty function restores the real box.
using Show = std::function<void(const QString &caption, const QString &text)>;
void setShow(Show show);

// The text the box shows for this failure (with the full-stop rule applied).
QString text(const std::exception &error);
// Shows the modal box: the title as caption, a stop icon, one OK.
void showText(const QString &text);
// Shows the box for the exception being handled; call inside a catch block only.
void showCurrent() noexcept;

// Makes a message box wide enough that the window manager shows its whole caption: Qt sizes
// the box by its text alone, so a short text cut "ZARV Logfile Viewer" to "ZARV L... Viewer".
void fitCaption(QMessageBox &box);

} // namespace ErrorBox

// Runs the code; an error ends it in the error box. Returns whether it ran through.
template <class F>
bool guard(F &&code) noexcept
{
    try {
        std::forward<F>(code)();
        return true;
    } catch (...) {
        ErrorBox::showCurrent();
        return false;
    }
}

// A slot without arguments that runs the code through the guard.
template <class F>
auto guarded(F code)
{
    return [code = std::move(code)]() { guard(code); };
}
