#include "ui/common/MdiChild.h"

#include "ui/common/ErrorBox.h"

#include <QCloseEvent>
#include <QMdiSubWindow>

MdiChild::MdiChild(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
}

MdiChild::~MdiChild()
{
    // Here the object is still a MdiChild and the list's guards still point to it; by the
    // time destroyed() is emitted neither holds.
    if (ownerObject_)
        owner_->forget(this);
}

void MdiChild::notifyActivated() { emit activated(this); }

void MdiChild::notifyClosing() { emit closing(this); }

QMdiSubWindow *MdiChild::subWindow() const
{
    return qobject_cast<QMdiSubWindow *>(parentWidget());
}

void MdiChild::setOwner(QObject *list, MdiChildOwner *owner)
{
    ownerObject_ = list;
    owner_ = owner;
}

void MdiChild::closeEvent(QCloseEvent *event)
{
    event->accept();
    guard([this] {
        if (!closed_) {
            if (ownerObject_)
                owner_->formClosing(this);
            else
                closed_ = true;
        }
    });
    // Closing the form alone must take its subwindow along (re-entry is a no-op in Qt).
    if (QMdiSubWindow *window = subWindow())
        window->close();
}
