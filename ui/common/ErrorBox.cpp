#include "ui/common/ErrorBox.h"

#include "text/Errors.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>

#include <algorithm>

#include <new>

namespace {

QString &titleStore()
{
    static QString title = QStringLiteral("ZARV Logfile Viewer");
    return title;
}

ErrorBox::Show &showStore()
{
    static ErrorBox::Show show;
    return show;
}

} // namespace

namespace ErrorBox {

QString Title() { return titleStore(); }

void SetTitle(const QString &title) { titleStore() = title; }

void SetShow(Show show) { showStore() = std::move(show); }

QString Text(const std::exception &error)
{
    // Running out of memory is reported with the platform's own message, not "std::bad_alloc".
    if (dynamic_cast<const std::bad_alloc *>(&error))
        return QString::fromStdString(zarv::ErrorBoxText(zarv::OutOfMemoryError().what()));
    return QString::fromStdString(zarv::ErrorBoxText(error.what()));
}

void ShowText(const QString &text)
{
    if (showStore()) {
        showStore()(Title(), text);
        return;
    }
    QMessageBox box(QMessageBox::Critical, Title(), text, QMessageBox::Ok);
    FitCaption(box);
    box.exec();
}

void ShowCurrent() noexcept
{
    // Showing the box must not throw in its turn: whatever it raises is dropped.
    try {
        try {
            throw;
        } catch (const std::exception &error) {
            ShowText(Text(error));
        } catch (...) {
            ShowText(QString::fromStdString(zarv::ErrorBoxText("Unbekannter Fehler")));
        }
    } catch (...) {
    }
}

void FitCaption(QMessageBox &box)
{
    // The title bar's font is the window manager's; allow for a larger, bold one and for the
    // icon and the buttons beside the caption.
    QFont font = box.font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.25);
    const int width = QFontMetrics(font).horizontalAdvance(box.windowTitle()) + 140;
    if (auto *grid = qobject_cast<QGridLayout *>(box.layout()))
        grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Expanding),
                      grid->rowCount(), 0, 1, grid->columnCount());
}

} // namespace ErrorBox
