#include "ui/common/MdiChild.h"

#include "ui/common/ErrorBox.h"

#include <QCloseEvent>
#include <QMdiSubWindow>

ChildForm::ChildForm(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
}

ChildForm::~ChildForm()
{
    // Here the object is still a ChildForm and the list's guards still point to it; by the
    // time destroyed() is emitted neither holds.
    if (ownerObject_)
        owner_->forget(this);
}

void ChildForm::FormActivate() { emit activated(this); }

void ChildForm::FormClose() { emit closing(this); }

QMdiSubWindow *ChildForm::subWindow() const
{
    return qobject_cast<QMdiSubWindow *>(parentWidget());
}

void ChildForm::setOwner(QObject *list, ChildFormOwner *owner)
{
    ownerObject_ = list;
    owner_ = owner;
}

void ChildForm::closeEvent(QCloseEvent *event)
{
    event->accept();
    Guard([this] {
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
