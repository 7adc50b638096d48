/*
 * Opens queued logs one at a time from a single-shot timer, so control returns to the event loop
 * between two opens. add() queues requests and starts a run; step() takes the front one, openOne()
 * checks for room and calls the opener, and the opener's callback goes through opened() to next(),
 * which arms the timer again or ends the run. busy_ stays set from step() to next(), so no second
 * open starts while one is under way, even if the opener answers much later.
 */
#include "ui/frame/OpenQueue.h"

#include "ui/common/ErrorBox.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QStatusBar>

#include <algorithm>
#include <climits>
#include <exception>

namespace {

int quietMs = 300;                 // shorter runs show no progress
constexpr qint64 RefreshMs = 100;  // the progress at most this often: the opens are the work
constexpr int ModalPollMs = 100;   // how often a queue held by a modal window looks again
constexpr qsizetype NamedFailures = 3;

// The count covers all failures, the quoted messages only the last three: with 5 failures, mid(2)
// takes the last three and " (and 2 more)" follows.
QString noteText(const QStringList &failures)
{
    QString text = failures.size() == 1 ? QStringLiteral("A log could not be opened: ")
                                        : QStringLiteral("%1 logs could not be opened: ").arg(failures.size());
    text += failures.mid(std::max<qsizetype>(0, failures.size() - NamedFailures)).join(QLatin1Char(' '));
    if (failures.size() > NamedFailures)
        text += QStringLiteral(" (and %1 more)").arg(failures.size() - NamedFailures);
    return text;
}

} // namespace

OpenQueue::OpenQueue(Opener open, RoomCheck needRoom, QStatusBar *status, QObject *parent)
    : QObject(parent), open_(std::move(open)), needRoom_(std::move(needRoom)), status_(status)
{
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, guarded([this] { step(); }));
    if (status) {
        // Beside the hints, not under them: the hints of the pointer would hide it.
        label_ = new QLabel;
        label_->setObjectName(QStringLiteral("openQueueProgress"));
        bar_ = new QProgressBar;
        bar_->setObjectName(QStringLiteral("openQueueBar"));
        bar_->setTextVisible(false);
        bar_->setMaximumWidth(120);
        bar_->setMaximumHeight(status->sizeHint().height());
        // The status bar becomes the parent and owner of both widgets; the QPointers to them turn
        // null if it is destroyed first.
        status->addPermanentWidget(label_);
        status->addPermanentWidget(bar_);
        label_->hide();
        bar_->hide();
    }
}

OpenQueue::~OpenQueue()
{
    if (filtering_)
        qApp->removeEventFilter(this);
}

void OpenQueue::setQuietTime(int ms) { quietMs = ms; }

// isHidden() tells whether the label itself was hidden, so the text is also reported while the
// frame is not on screen.
QString OpenQueue::progressText() const { return label_ && !label_->isHidden() ? label_->text() : QString(); }

void OpenQueue::add(const QStringList &paths, Failure failure)
{
    // Must be read before the requests are pushed, because isRunning() looks at the queue.
    const bool idle = !isRunning();
    for (const QString &path : paths)
        requests_.push_back({path, failure, {}});
    total_ += paths.size();
    // An empty list added to an idle queue still arms the timer: step() then finds nothing to do
    // and end() emits finished().
    if (idle && !paths.isEmpty())
        start();
    else if (!busy_ && !timer_.isActive())
        timer_.start(0);
}

void OpenQueue::add(const QString &path, Then then)
{
    const bool idle = !isRunning();
    requests_.push_back({path, Failure::Box, std::move(then)});
    ++total_;
    if (idle)
        start();
}

void OpenQueue::start()
{
    clock_.start();
    lastShown_ = 0;
    if (!filtering_) {
        qApp->installEventFilter(this);
        filtering_ = true;
    }
    timer_.start(0);
}

void OpenQueue::stop()
{
    if (!isRunning())
        return;
    requests_.clear();
    // An open under way ends its step first.
    if (!busy_)
        end();
}

void OpenQueue::step()
{
    // The open under way goes on with the next one when it is done.
    if (busy_)
        return;
    if (requests_.empty()) {
        end();
        return;
    }
    if (QApplication::activeModalWidget()) {
        timer_.start(ModalPollMs);
        return;
    }
    // Taken out of the queue before the open starts, since stop() or a failed room check may clear
    // the queue while this request is still in use.
    const Request request = std::move(requests_.front());
    requests_.pop_front();
    busy_ = true;
    openOne(request);
}

// In Note mode each new failure sends the whole text again, and failures_ is kept from one run to
// the next, so the count goes on growing. Something thrown that is not a std::exception has no
// message to quote and gets a box in either mode.
bool OpenQueue::run(Failure failure, const std::function<void()> &work)
{
    if (failure == Failure::Box)
        return guard(work);
    try {
        work();
        return true;
    } catch (const std::exception &error) {
        failures_.append(ErrorBox::text(error));
        emit note(noteText(failures_));
    } catch (...) {
        ErrorBox::showCurrent();
    }
    return false;
}

void OpenQueue::openOne(const Request &request)
{
    // Past the limit every further open would fail too: one message for all of them.
    const qsizetype logs = qsizetype(requests_.size()) + 1;
    if (!run(request.failure, [&] { needRoom_(logs); })) {
        requests_.clear();
        next();
        return;
    }
    // The request is captured by value: the callback may come after step() has returned and its
    // local copy is gone.
    open_(request.path, [this, request](LogViewer *viewer, std::exception_ptr failure) {
        opened(request, viewer, failure);
    });
}

// busy_ is still set while the follow-up runs, so an add() made from it only queues its log, and
// next() below picks it up.
void OpenQueue::opened(const Request &request, LogViewer *viewer, const std::exception_ptr &failure)
{
    if (failure)
        run(request.failure, [&] { std::rethrow_exception(failure); });
    else if (!viewer)
        requests_.clear();  // Esc during a long open stops the rest too
    else if (request.then)
        guard([&] { request.then(viewer); });
    next();
}

void OpenQueue::next()
{
    busy_ = false;
    ++done_;
    if (requests_.empty()) {
        end();
        return;
    }
    showProgress();
    timer_.start(0);
}

void OpenQueue::showProgress()
{
    // With the quiet time at 300 ms, a call at 250 shows nothing, one at 310 shows the label, one
    // at 380 is dropped (70 ms since the last) and one at 420 updates it.
    const qint64 now = clock_.elapsed();
    if (!label_ || now < quietMs || (!label_->isHidden() && now - lastShown_ < RefreshMs))
        return;
    lastShown_ = now;
    label_->setText(QStringLiteral("Opening logs: %1 of %2 (Esc stops)").arg(done_).arg(total_));
    bar_->setRange(0, int(std::min<qsizetype>(total_, INT_MAX)));
    bar_->setValue(int(std::min<qsizetype>(done_, INT_MAX)));
    label_->show();
    bar_->show();
}

void OpenQueue::end()
{
    timer_.stop();
    if (filtering_) {
        qApp->removeEventFilter(this);
        filtering_ = false;
    }
    if (label_) {
        label_->hide();
        bar_->hide();
    }
    // The counts are reset before finished() is emitted, so that a slot which adds logs starts a
    // new run from zero.
    done_ = 0;
    total_ = 0;
    emit finished();
}

bool OpenQueue::eventFilter(QObject *watched, QEvent *event)
{
    const auto type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride)
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() != Qt::Key_Escape || key->modifiers() != Qt::NoModifier)
        return false;
    // Esc in a dialog is the dialog's; in the frame it stops the opens.
    auto *widget = qobject_cast<QWidget *>(watched);
    // Key events also pass this filter on their way to the QWindow; the cast gives null there and
    // the event goes on to its widget.
    if (!widget || !status_ || widget->window() != status_->window() || QApplication::activeModalWidget()
        || QApplication::activePopupWidget())
        return false;
    if (type == QEvent::ShortcutOverride) {
        event->accept();  // the key comes as a key press, not as a shortcut
        return true;
    }
    guard([this] { stop(); });
    return true;
}
