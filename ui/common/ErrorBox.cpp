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

QString title() { return titleStore(); }

void setTitle(const QString &title) { titleStore() = title; }

void setShow(Show show) { showStore() = std::move(show); }

QString text(const std::exception &error)
{
    // Running out of memory is reported with the platform's own message, not "std::bad_alloc".
    if (dynamic_cast<const std::bad_alloc *>(&error))
        return QString::fromStdString(zarv::errorBoxText(zarv::OutOfMemoryError().what()));
    return QString::fromStdString(zarv::errorBoxText(error.what()));
}

void showText(const QString &text)
{
    if (showStore()) {
        showStore()(title(), text);
        return;
    }
    QMessageBox box(QMessageBox::Critical, title(), text, QMessageBox::Ok);
    fitCaption(box);
    box.exec();
}

void showCurrent() noexcept
{
    // Showing the box must not throw in its turn: whatever it raises is dropped.
    try {
        try {
            throw;
        } catch (const std::exception &error) {
            showText(text(error));
        } catch (...) {
            showText(QString::fromStdString(zarv::errorBoxText("Unbekannter Fehler")));
        }
    } catch (...) {
    }
}

void fitCaption(QMessageBox &box)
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
