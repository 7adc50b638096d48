// Copy: the selection goes to the clipboard once, as the UTF-8 bytes of the characters the view
// shows (Windows-1252), never as a UTF-16 string of twice the size. A big selection is made on a
// worker while the window goes on painting; a long copy shows how far it got, and Esc cancels it.
// A selection the user makes is offered to the primary selection, its text made only when it is
// pasted.
#include "ui/viewer/LogTextViewImpl.h"

#include "ui/common/LogText.h"
#include "text/Errors.h"
#include "ui/common/ErrorBox.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLocale>
#include <QMimeData>
#include <QPointer>
#include <QProgressBar>
#include <QProgressDialog>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <cstdlib>
#include <exception>
#include <functional>
#include <limits>
#include <cstring>
#include <new>

#include <sys/mman.h>
#include <unistd.h>

namespace {

int quietMs = 500;                                      // shorter copies show nothing
constexpr qint64 RefreshMs = 50;                        // the copy is the work, not the dialog
constexpr std::uint64_t Slice = std::uint64_t(4) << 20;  // text read between two looks at the token
// Made at once on the window thread: it costs about what a paint reads.
constexpr std::uint64_t InlineBytes = std::uint64_t(1) << 20;

// Eight bytes at once: whether none of them needs the table (no high bit, no NUL).
bool plainAscii(std::uint64_t v)
{
    constexpr std::uint64_t Ones = 0x0101010101010101ull, Highs = 0x8080808080808080ull;
    return ((v | ((v - Ones) & ~v)) & Highs) == 0;
}

// Bytes beyond one per character that the piece takes as UTF-8: only high bytes take more.
std::uint64_t widerBytes(std::string_view piece)
{
    const zarv::Utf8Char *table = logUtf8Table(LogChars::Clipboard);
    std::uint64_t wider = 0;
    std::size_t i = 0;
    for (std::uint64_t eight; i + 8 <= piece.size(); i += 8) {
        std::memcpy(&eight, piece.data() + i, 8);
        if ((eight & 0x8080808080808080ull) == 0)
            continue;
        for (std::size_t k = i; k < i + 8; ++k)
            wider += table[static_cast<unsigned char>(piece[k])].length - 1u;
    }
    for (; i < piece.size(); ++i)
        wider += table[static_cast<unsigned char>(piece[i])].length - 1u;
    return wider;
}

// The selection's text as UTF-8, in one buffer that grows as the pieces come.
class Utf8Text {
public:
    explicit Utf8Text(std::uint64_t bytes) { grow(bytes); }

    void append(std::string_view piece)
    {
        const std::uint64_t wider = widerBytes(piece);
        const std::uint64_t needed = std::uint64_t(used_) + piece.size() + wider;
        if (needed > std::uint64_t(text_.size()))
            grow(std::max(needed, std::uint64_t(text_.size()) + std::uint64_t(text_.size()) / 4));
        char *to = text_.data() + used_;
        const char *from = piece.data(), *end = from + piece.size();
        while (from < end) {
            std::uint64_t eight;
            if (end - from >= 8 && (std::memcpy(&eight, from, 8), plainAscii(eight))) {
                std::memcpy(to, from, 8);
                to += 8;
                from += 8;
                continue;
            }
            const zarv::Utf8Char &u = logUtf8Table(LogChars::Clipboard)[static_cast<unsigned char>(*from++)];
            std::memcpy(to, u.bytes, u.length);
            to += u.length;
        }
        used_ = to - text_.data();
    }

    QByteArray take()
    {
        text_.resize(used_);
        text_.squeeze();
        return std::move(text_);
    }

private:
    void grow(std::uint64_t bytes)
    {
        // Qt's own allocation cannot report a failure here: it is asked only for what there is.
        void *probe = bytes > std::uint64_t(std::numeric_limits<qsizetype>::max() / 2)
                          ? nullptr
                          : std::malloc(std::size_t(bytes) + 1);
        if (!probe)
            throw zarv::OutOfMemoryError();
        std::free(probe);
        text_.resize(qsizetype(bytes));
        // Fresh memory is touched many times faster in huge pages.
        const auto page = std::uintptr_t(::sysconf(_SC_PAGESIZE));
        const auto first = (reinterpret_cast<std::uintptr_t>(text_.data()) + page - 1) & ~(page - 1);
        const auto last = (reinterpret_cast<std::uintptr_t>(text_.data()) + std::uintptr_t(bytes)) & ~(page - 1);
        if (last > first)
            ::madvise(reinterpret_cast<void *>(first), last - first, MADV_HUGEPAGE);
    }

    QByteArray text_;
    qsizetype used_ = 0;
};

const QString TextFormat = QStringLiteral("text/plain");

// The text [from, to) as UTF-8 into out, a slice at a time; between two slices goOn (when
// given) says whether to go on. False when it stopped: out is then not to be used.
bool utf8Text(const zarv::LogLines &lines, std::uint64_t from, std::uint64_t to,
              const std::function<bool(std::uint64_t done)> &goOn, QByteArray &out)
{
    try {
        Utf8Text text(to - from);
        for (std::uint64_t at = from; at < to;) {
            const std::uint64_t end = std::min(to, at + Slice);
            // Bytes the file no longer has are not copied.
            lines.scan(at, end, [&](std::uint64_t, std::string_view piece) {
                text.append(piece);
                return true;
            });
            at = end;
            if (at < to && goOn && !goOn(at - from))
                return false;
        }
        out = text.take();
        return true;
    } catch (const std::bad_alloc &) {
        throw zarv::OutOfMemoryError();
    }
}

void toClipboard(const QByteArray &utf8)
{
    auto *data = new QMimeData;
    data->setData(TextFormat, utf8);
    QGuiApplication::clipboard()->setMimeData(data);
}

} // namespace

// Made when the user selects, asked for whenever another program pastes: a Select All of a
// big log costs nothing until then. It keeps the range and which text it is of, never the bytes.
class LogTextView::SelectionOffer : public QMimeData {
public:
    SelectionOffer(const LogTextView *view, std::uint64_t from, std::uint64_t to)
        : view_(view), text_(view->d->textCount), from_(from), to_(to)
    {
    }

    bool offers(const LogTextView *view, std::uint64_t from, std::uint64_t to) const
    {
        return view_ == view && from_ == from && to_ == to && holdsItsText();
    }

    QStringList formats() const override { return holdsItsText() ? QStringList{TextFormat} : QStringList(); }

protected:
    QVariant retrieveData(const QString &format, QMetaType) const override
    {
        QVariant result;
        if (format != TextFormat)
            return result;
        // Called by Qt for a paste anywhere: an error ends in the box, not in Qt's frames.
        guard([&] {
            if (!holdsItsText())
                return;
            QByteArray out;
            utf8Text(view_->d->lines, from_, to_, {}, out);
            view_->d->noticeFileChange();
            result = std::move(out);
        });
        return result;
    }

private:
    // The view is gone, or holds another text: the range means nothing any more.
    bool holdsItsText() const { return view_ && view_->d->textCount == text_; }

    QPointer<const LogTextView> view_;
    std::uint64_t text_;
    std::uint64_t from_, to_;
};

// A big copy: the text is made on a worker that holds a read lease on it (a follower's extend or
// a save waits meanwhile), and goes to the clipboard on the window thread when it is whole. After
// the quiet time a modal dialog shows how far it got; Esc or its button cancels. Until the dialog
// shows, input waits as it does for an open: no command runs in the middle of a copy.
class LogTextView::CopyJob : public QObject {
public:
    CopyJob(LogTextView *view, std::uint64_t from, std::uint64_t to)
        : QObject(view), view_(view), text_(view->d->textCount), total_(std::max<std::uint64_t>(to - from, 1))
    {
        clock_.start();
        QCoreApplication::instance()->installEventFilter(this);
        filtering_ = true;
        lease_ = view->d->lines.lease(stop_);
        thread_ = QThread::create([this, &lines = view->d->lines, from, to] {
            sinceNotice_.start();
            try {
                complete_ = utf8Text(
                    lines, from, to, [this](std::uint64_t done) { return reached(done); }, out_);
            } catch (...) {
                failure_ = std::current_exception();
            }
            lease_.release();
        });
        connect(thread_, &QThread::finished, this, guarded([this] { finish(); }));
        thread_->start();
        if (quietMs <= 0)
            show();
        else
            QTimer::singleShot(quietMs, this, guarded([this] { show(); }));
    }

    // Cancels the copy and ends its thread.
    ~CopyJob() override
    {
        stop_ = true;
        if (thread_) {
            thread_->wait();
            delete thread_;
        }
        end();
    }

private:
    // On the worker, between two slices: false when the copy is to stop.
    bool reached(std::uint64_t done)
    {
        done_ = done;
        // One notice at a time: the window thread takes the latest figure when it comes.
        if (sinceNotice_.elapsed() >= RefreshMs && !noticed_.exchange(true)) {
            sinceNotice_.restart();
            QMetaObject::invokeMethod(this, guarded([this] { progressed(); }), Qt::QueuedConnection);
        }
        return !stop_;
    }

    void cancel()
    {
        cancelled_ = true;
        stop_ = true;
        if (dialog_)
            dialog_->cancel();  // it would show itself again when its own timer ends
    }

    void progressed()
    {
        noticed_ = false;
        if (dialog_ && clock_.elapsed() - lastShown_ >= RefreshMs)
            show();
    }

    void show()
    {
        if (over_)
            return;
        lastShown_ = clock_.elapsed();
        if (!dialog_) {
            dialog_ = new QProgressDialog(QStringLiteral("Copying %1 MB to the clipboard (Esc cancels)")
                                              .arg(QLocale().toString(double(total_) / 1e6, 'f', 0)),
                                          QStringLiteral("Cancel"), 0, 1000, view_->window());
            dialog_->setObjectName(QStringLiteral("copyProgress"));
            dialog_->setWindowTitle(QStringLiteral("Copy"));
            dialog_->setWindowModality(Qt::ApplicationModal);
            dialog_->setAutoClose(false);
            dialog_->setAutoReset(false);
            // The dialog's own setValue pumps events when it is modal: its bar is set directly.
            bar_ = new QProgressBar;
            dialog_->setBar(bar_);
            bar_->setRange(0, 1000);
            connect(dialog_, &QProgressDialog::canceled, this, [this] { cancel(); });
            connect(dialog_, &QDialog::rejected, this, [this] { cancel(); });
            dialog_->show();
        }
        bar_->setValue(int(done_.load() * 1000 / total_));
    }

    // The worker is done: the clipboard gets the text if it is whole and still wanted.
    void finish()
    {
        end();
        if (view_->d->copying == this)
            view_->d->copying = nullptr;
        deleteLater();  // its thread is still sending the signal that brought us here
        if (failure_)
            std::rethrow_exception(failure_);
        if (cancelled_ || !complete_ || view_->d->textCount != text_)
            return;
        view_->d->noticeFileChange();
        toClipboard(out_);
    }

    void end()
    {
        over_ = true;
        if (filtering_)
            QCoreApplication::instance()->removeEventFilter(this);
        filtering_ = false;
        delete dialog_;
        bar_ = nullptr;
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::Shortcut:
            return true;
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::Drop:
        case QEvent::ContextMenu:
            break;
        default:
            return false;
        }
        // A window hands its input on to one of its widgets, which is seen then; the dialog
        // takes its own input.
        if (!watched->isWidgetType()
            || (dialog_ && (watched == dialog_ || dialog_->isAncestorOf(static_cast<QWidget *>(watched)))))
            return false;
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape)
            cancel();
        return true;
    }

    LogTextView *view_;  // the parent: ends this before its text
    std::uint64_t text_;
    std::uint64_t total_;
    QElapsedTimer clock_;
    qint64 lastShown_ = -1000000;
    QPointer<QProgressDialog> dialog_;
    QProgressBar *bar_ = nullptr;  // the dialog's
    bool filtering_ = false;
    bool cancelled_ = false;
    bool over_ = false;

    // Shared with the worker.
    zarv::ReadLeases::Lease lease_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> noticed_{false};
    std::atomic<std::uint64_t> done_{0};
    QElapsedTimer sinceNotice_;  // the worker's own
    QByteArray out_;
    bool complete_ = false;
    std::exception_ptr failure_;
    QThread *thread_ = nullptr;
};

void LogTextView::setCopyQuietTime(int ms) { quietMs = ms; }

bool LogTextView::copying() const
{
    return d->copying;
}

void LogTextView::copy()
{
    if (!hasSelectedText() || d->copying)
        return;
    const std::uint64_t from = selStart(), to = selEnd();
    if (to - from > InlineBytes) {
        d->copying = new CopyJob(this, from, to);
        return;
    }
    QByteArray out;
    utf8Text(d->lines, from, to, {}, out);
    d->noticeFileChange();
    toClipboard(out);
}

void LogTextView::Impl::endCopy()
{
    delete std::exchange(copying, nullptr);
}

QMimeData *LogTextView::selectionOffer() const { return new SelectionOffer(this, selStart(), selEnd()); }

void LogTextView::offerSelection()
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!hasSelectedText() || !clipboard->supportsSelection())
        return;
    // Keys that repeat, and a release after a double click, offer the same again.
    if (const auto *held = static_cast<const SelectionOffer *>(d->offered.data());
        held && held->offers(this, selStart(), selEnd()))
        return;
    d->offered = selectionOffer();
    clipboard->setMimeData(d->offered, QClipboard::Selection);
}

void LogTextView::Impl::withdrawOffer()
{
    if (offered)
        QGuiApplication::clipboard()->clear(QClipboard::Selection);
    offered.clear();
}
