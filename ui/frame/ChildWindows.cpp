#include "ui/frame/ChildWindows.h"

#include "ui/common/ErrorBox.h"
#include "ui/frame/WindowMenu.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStyle>

#include <algorithm>

ChildWindows::ChildWindows(QMdiArea *area, QObject *parent) : QObject(parent), area_(area)
{
    connect(area_, &QMdiArea::subWindowActivated, this,
            [this](QMdiSubWindow *window) { guard([&] { subWindowActivated(window); }); });
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget *old, QWidget *now) { guard([&] { focusChanged(old, now); }); });
}

ChildWindows::~ChildWindows() { shutdown(); }

void ChildWindows::shutdown()
{
    if (shutDown_)
        return;
    shutDown_ = true;
    disconnect(area_, nullptr, this, nullptr);
    disconnect(qApp, nullptr, this, nullptr);
}

int ChildWindows::count() const
{
    return static_cast<int>(std::count_if(order_.begin(), order_.end(),
                                          [](const QPointer<MdiChild> &f) { return !f.isNull(); }));
}

MdiChild *ChildWindows::child(int i) const
{
    if (i < 0)
        return nullptr;
    for (const auto &form : order_) {
        if (form.isNull())
            continue;
        if (i-- == 0)
            return form;
    }
    return nullptr;
}

MdiChild *ChildWindows::active() const { return active_; }

QMdiSubWindow *ChildWindows::add(MdiChild *form, QSize size)
{
    form->setOwner(this, this);
    QMdiSubWindow *window = area_->addSubWindow(form);
    // The subwindow owns the form: deleting it (after its close) deletes both.
    window->setAttribute(Qt::WA_DeleteOnClose);
    form->setAttribute(Qt::WA_DeleteOnClose, false);
    CaptionTip::install(window);
    order_.insert(order_.begin(), form);

    // Each new window one title bar further down and right, as a cascading frame places them.
    if (!size.isValid())
        size = window->sizeHint();
    const QSize room = area_->viewport()->size();
    // Never larger than the area: a window whose bottom lies outside it hides its status bar
    // and scroll bars.
    if (room.width() > 0 && room.height() > 0)
        size = size.boundedTo(room);
    const int step = cascadeStep();
    QPoint at(placed_ * step, placed_ * step);
    if (placed_ > 0 && (at.x() + size.width() > room.width() || at.y() + size.height() > room.height())) {
        // Further down the cascade the window gives up what sticks out, down to two thirds of
        // the area; then the cascade starts again at the top left.
        const QSize rest(room.width() - at.x(), room.height() - at.y());
        if (rest.width() >= room.width() * 2 / 3 && rest.height() >= room.height() * 2 / 3) {
            size = size.boundedTo(rest);
        } else {
            placed_ = 0;
            at = QPoint(0, 0);
        }
    }
    ++placed_;
    window->setGeometry(QRect(at, size));
    window->show();
    show(form);
    // A minimized window hands the activation on, as a minimized child does on the platform
    // the program comes from; otherwise the commands and keys would go to a window out of sight.
    connect(window, &QMdiSubWindow::windowStateChanged, this,
            [this, form = QPointer<MdiChild>(form)](Qt::WindowStates before, Qt::WindowStates now) {
                if (!(before & Qt::WindowMinimized) && (now & Qt::WindowMinimized) && form)
                    guard([&] { minimized(form); });
            });
    return window;
}

void ChildWindows::show(MdiChild *form)
{
    if (!form || form->isClosed() || !form->subWindow())
        return;
    QMdiSubWindow *window = form->subWindow();
    if (window->isMinimized())
        window->showNormal();
    window->show();
    window->raise();
    area_->setActiveSubWindow(window);
    // The area may hold the activation back while the frame is not the active window.
    if (!suspended_ && !shutDown_ && active_ != form)
        deliverActivation(form);
}

void ChildWindows::close(MdiChild *form)
{
    if (!form || form->isClosed())
        return;
    if (QMdiSubWindow *window = form->subWindow())
        window->close();
    else
        form->close();
}

void ChildWindows::maximize(MdiChild *form)
{
    if (!form || form->isClosed() || !form->subWindow())
        return;
    form->subWindow()->showMaximized();
    show(form);
}

void ChildWindows::minimize(MdiChild *form)
{
    if (!form || form->isClosed() || !form->subWindow())
        return;
    // Qt's area maximizes a window that becomes active while another one is maximized, and
    // minimizing activates the window: it would end up maximized instead.
    // The window that was active stays so.
    const bool keep = area_->testOption(QMdiArea::DontMaximizeSubWindowOnActivation);
    area_->setOption(QMdiArea::DontMaximizeSubWindowOnActivation, true);
    const QPointer<MdiChild> wasActive = active_;
    if (wasActive && wasActive != form)
        quiet_ = true;
    form->subWindow()->showMinimized();
    if (quiet_ && wasActive && !wasActive->isClosed())
        area_->setActiveSubWindow(wasActive->subWindow());
    quiet_ = false;
    area_->setOption(QMdiArea::DontMaximizeSubWindowOnActivation, keep);
}

void ChildWindows::place(MdiChild *form, const QRect &normal, Qt::WindowState state)
{
    if (!form || form->isClosed() || !form->subWindow())
        return;
    QMdiSubWindow *window = form->subWindow();
    // Qt's area maximizes a window shown while another is maximized.
    const bool keep = area_->testOption(QMdiArea::DontMaximizeSubWindowOnActivation);
    area_->setOption(QMdiArea::DontMaximizeSubWindowOnActivation, true);
    if (state == Qt::WindowMaximized) {
        window->showMaximized();
    } else if (state == Qt::WindowMinimized) {
        minimize(form);
    } else {
        if (window->isMinimized() || window->isMaximized())
            window->showNormal();
        // Settings from elsewhere may hold any place: the window stays within the area.
        const QSize room = area_->viewport()->size();
        if (normal.isValid() && room.width() > 0 && room.height() > 0) {
            const QSize size = normal.size().boundedTo(room).expandedTo(window->minimumSizeHint());
            const int x = std::clamp(normal.x(), 0, std::max(0, room.width() - size.width()));
            const int y = std::clamp(normal.y(), 0, std::max(0, room.height() - size.height()));
            window->setGeometry(QRect(QPoint(x, y), size));
        }
    }
    area_->setOption(QMdiArea::DontMaximizeSubWindowOnActivation, keep);
}

QList<MdiChild *> ChildWindows::stackingOrder() const
{
    QList<MdiChild *> forms;
    for (QMdiSubWindow *window : area_->subWindowList(QMdiArea::StackingOrder))
        if (MdiChild *form = formOf(window); form && !form->isClosed())
            forms.append(form);
    return forms;
}

void ChildWindows::restack(const QList<MdiChild *> &backToFront)
{
    const auto open = [](MdiChild *form) { return form && !form->isClosed() && form->subWindow(); };
    MdiChild *front = nullptr;
    for (MdiChild *form : backToFront)
        if (open(form) && !form->subWindow()->isMinimized())
            front = form;
    if (front) {
        const bool keep = area_->testOption(QMdiArea::DontMaximizeSubWindowOnActivation);
        area_->setOption(QMdiArea::DontMaximizeSubWindowOnActivation, true);
        show(front);
        area_->setOption(QMdiArea::DontMaximizeSubWindowOnActivation, keep);
    }
    // After the activation, which restacks windows of its own accord.
    for (MdiChild *form : backToFront)
        if (open(form))
            form->subWindow()->raise();
}

QList<MdiChild *> ChildWindows::liveTiled() const
{
    QList<MdiChild *> forms;
    for (const auto &form : order_) {
        if (form.isNull() || form->isClosed() || !form->subWindow())
            continue;
        QMdiSubWindow *window = form->subWindow();
        if (window->isHidden() || window->isMinimized())
            continue;
        forms.append(form);
    }
    return forms;
}

int ChildWindows::cascadeStep() const
{
    return std::max(1, area_->style()->pixelMetric(QStyle::PM_TitleBarHeight));
}

void ChildWindows::cascade()
{
    // The active window ends on top and lowest, so that every caption above it stays in view.
    QList<MdiChild *> forms = liveTiled();
    if (forms.isEmpty())
        return;
    std::reverse(forms.begin(), forms.end());
    const QSize room = area_->viewport()->size();
    const int step = cascadeStep();
    // The windows share what the offsets leave of the area, down to half of it; more windows
    // than that start the cascade again at the top left. None reaches outside the area.
    const int stepsRoom = std::min(room.width() / 2, room.height() / 2) / step;
    const int perRun = std::clamp(stepsRoom + 1, 1, int(forms.size()));
    const QSize size(std::max(1, room.width() - (perRun - 1) * step),
                     std::max(1, room.height() - (perRun - 1) * step));
    for (int i = 0; i < forms.size(); ++i) {
        QMdiSubWindow *window = forms[i]->subWindow();
        if (window->isMaximized())
            window->showNormal();
        const int k = i % perRun;
        window->setGeometry(QRect(QPoint(k * step, k * step), size));
        window->raise();
    }
}

void ChildWindows::tileHorizontally()
{
    const QList<MdiChild *> forms = liveTiled();
    if (forms.isEmpty())
        return;
    const QSize room = area_->viewport()->size();
    const int n = static_cast<int>(forms.size());
    const int height = std::max(1, room.height() / n);
    for (int i = 0; i < n; ++i) {
        QMdiSubWindow *window = forms[i]->subWindow();
        if (window->isMaximized())
            window->showNormal();
        const int h = i == n - 1 ? std::max(1, room.height() - i * height) : height;
        window->setGeometry(0, i * height, room.width(), h);
    }
}

void ChildWindows::tileVertically()
{
    const QList<MdiChild *> forms = liveTiled();
    if (forms.isEmpty())
        return;
    const QSize room = area_->viewport()->size();
    const int n = static_cast<int>(forms.size());
    const int width = std::max(1, room.width() / n);
    for (int i = 0; i < n; ++i) {
        QMdiSubWindow *window = forms[i]->subWindow();
        if (window->isMaximized())
            window->showNormal();
        const int w = i == n - 1 ? std::max(1, room.width() - i * width) : width;
        window->setGeometry(i * width, 0, w, room.height());
    }
}

void ChildWindows::minimizeAll()
{
    // Minimizing may activate another window and so reorder the list: walk a copy.
    const std::vector<QPointer<MdiChild>> windows = order_;
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        MdiChild *form = *it;
        if (form && !form->isClosed() && form->subWindow())
            form->subWindow()->showMinimized();
    }
}

void ChildWindows::arrangeIcons()
{
    const QSize room = area_->viewport()->size();
    int x = 0;
    int bottom = room.height();
    int rowHeight = 0;
    for (int i = 0; i < count(); ++i) {
        MdiChild *form = child(i);
        if (!form || form->isClosed() || !form->subWindow() || !form->subWindow()->isMinimized())
            continue;
        QMdiSubWindow *window = form->subWindow();
        const QSize size = window->size();
        if (x > 0 && x + size.width() > room.width()) {
            x = 0;
            bottom -= rowHeight;
            rowHeight = 0;
        }
        window->move(x, bottom - size.height());
        x += size.width();
        rowHeight = std::max(rowHeight, size.height());
    }
}

MdiChild *ChildWindows::formOf(QWidget *widget) const
{
    for (QWidget *w = widget; w && w != area_; w = w->parentWidget()) {
        if (auto *form = qobject_cast<MdiChild *>(w))
            return form->ownedBy(this) ? form : nullptr;
        if (auto *window = qobject_cast<QMdiSubWindow *>(w)) {
            auto *form = qobject_cast<MdiChild *>(window->widget());
            return form && form->ownedBy(this) ? form : nullptr;
        }
    }
    return nullptr;
}

MdiChild *ChildWindows::frontmostLive(bool skipMinimized) const
{
    const QList<QMdiSubWindow *> stack = area_->subWindowList(QMdiArea::StackingOrder);
    for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
        MdiChild *candidate = formOf((*it)->widget());
        if (candidate && !candidate->isClosed() && !(*it)->isHidden()
            && !(skipMinimized && (*it)->isMinimized()))
            return candidate;
    }
    return nullptr;
}

void ChildWindows::minimized(MdiChild *form)
{
    if (suspended_ || shutDown_ || quiet_ || form != active_)
        return;
    if (MdiChild *next = frontmostLive(true))
        show(next);
}

void ChildWindows::formClosing(MdiChild *form)
{
    form->markClosed();
    if (shutDown_)
        return;
    // The area activates a successor of its own choosing while the window is still being
    // closed; hold every activation back until this event is done, so that a loop closing
    // one window after another sees a stable list and activates nothing on the way. The
    // successor is the window that lies frontmost now, before the area restacks anything.
    if (form == active_ || form == successor_)
        successor_ = frontmostLive();
    if (!suspended_) {
        suspended_ = true;
        QMetaObject::invokeMethod(this, guarded([this] { resumeActivation(); }), Qt::QueuedConnection);
    }
    form->notifyClosing();
    emit closed(form);
}

void ChildWindows::resumeActivation()
{
    if (!suspended_)
        return;
    suspended_ = false;
    MdiChild *target = active_;
    if (!target || target->isClosed())
        target = successor_ && !successor_->isClosed() ? successor_.data() : frontmostLive();
    successor_ = nullptr;
    if (shutDown_ || !target)
        return;
    if (formOf(area_->currentSubWindow()) != target) {
        target->subWindow()->raise();
        area_->setActiveSubWindow(target->subWindow());
    }
    if (target != active_)
        deliverActivation(target);
    else
        emit activeAfterClose(target);
}

void ChildWindows::subWindowActivated(QMdiSubWindow *window)
{
    if (suspended_ || shutDown_ || quiet_ || !window)
        return;
    MdiChild *form = formOf(window->widget());
    if (!form || form->isClosed() || form == active_)
        return;
    deliverActivation(form);
}

void ChildWindows::focusChanged(QWidget *old, QWidget *now)
{
    // Focus coming back into the active child from another control of the frame (the
    // folder tree, the file list) is an activation too; the area does not report it.
    if (suspended_ || shutDown_ || !old || !now)
        return;
    MdiChild *form = formOf(now);
    if (!form || form->isClosed() || form != active_ || form == justActivated_)
        return;
    if (formOf(old) == form || old->window() != area_->window())
        return;
    deliverActivation(form);
}

void ChildWindows::deliverActivation(MdiChild *form)
{
    auto it = std::find(order_.begin(), order_.end(), form);
    if (it != order_.end())
        order_.erase(it);
    order_.insert(order_.begin(), form);
    active_ = form;
    if (justActivated_.isNull())
        QMetaObject::invokeMethod(this, [this] { justActivated_ = nullptr; }, Qt::QueuedConnection);
    justActivated_ = form;
    form->notifyActivated();
    emit activated(form);
}

void ChildWindows::forget(MdiChild *gone)
{
    order_.erase(std::remove_if(order_.begin(), order_.end(),
                                [gone](const QPointer<MdiChild> &f) {
                                    return f.isNull() || f.data() == gone;
                                }),
                 order_.end());
}
