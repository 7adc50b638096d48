// Copy: the selection goes to the clipboard once, as the UTF-8 bytes of the characters the view
// shows (Windows-1252), never as a UTF-16 string of twice the size. A long copy shows how far it
// got, and Esc cancels it. A selection the user makes is offered to the primary selection, its
// text made only when it is pasted.
#include "ui/viewer/LogTextViewImpl.h"

#include "ui/common/LogText.h"
#include "text/Errors.h"
#include "ui/common/ErrorBox.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLocale>
#include <QMimeData>
#include <QPointer>
#include <QProgressDialog>

#include <cstdlib>
#include <functional>
#include <limits>
#include <cstring>
#include <new>

#include <sys/mman.h>
#include <unistd.h>

namespace {

int quietMs = 500;                                      // shorter copies show nothing
constexpr qint64 RefreshMs = 50;                        // the copy is the work, not the dialog
constexpr std::uint64_t Slice = std::uint64_t(4) << 20; // text read between two looks at the input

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

// After the quiet time a dialog shows how far the copy got; Esc (or its button) cancels.
// The dialog is modal: no command runs in the middle of a copy.
class CopyProgress {
public:
    CopyProgress(QWidget *view, std::uint64_t total) : view_(view), total_(std::max<std::uint64_t>(total, 1))
    {
        clock_.start();
    }
    ~CopyProgress() { delete dialog_; }

    // False when the copy is to stop.
    bool step(std::uint64_t done)
    {
        const qint64 now = clock_.elapsed();
        if (now < quietMs || now - lastShown_ < RefreshMs)
            return true;
        lastShown_ = now;
        if (!dialog_) {
            dialog_ = new QProgressDialog(QStringLiteral("Copying %1 MB to the clipboard (Esc cancels)")
                                              .arg(QLocale().toString(double(total_) / 1e6, 'f', 0)),
                                          QStringLiteral("Cancel"), 0, 1000, view_ ? view_->window() : nullptr);
            dialog_->setObjectName(QStringLiteral("copyProgress"));
            dialog_->setWindowTitle(QStringLiteral("Copy"));
            dialog_->setWindowModality(Qt::ApplicationModal);
            dialog_->setMinimumDuration(0);
            dialog_->setAutoClose(false);
            dialog_->setAutoReset(false);
            QObject::connect(dialog_, &QDialog::rejected, dialog_, [this] { cancelled_ = true; });
            dialog_->show();
        }
        dialog_->setValue(int(done * 1000 / total_));
        QCoreApplication::processEvents();
        return !cancelled_ && dialog_ && !dialog_->wasCanceled();
    }

private:
    QPointer<QWidget> view_;
    std::uint64_t total_;
    QElapsedTimer clock_;
    qint64 lastShown_ = -1000000;
    QPointer<QProgressDialog> dialog_;
    bool cancelled_ = false;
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

void LogTextView::setCopyQuietTime(int ms) { quietMs = ms; }

void LogTextView::copy()
{
    if (!hasSelectedText())
        return;
    const std::uint64_t from = selStart(), to = selEnd();
    const std::uint64_t text = d->textCount;
    QPointer<LogTextView> alive(this);
    CopyProgress progress(this, to - from);
    QByteArray out;
    // Input was seen meanwhile: the view may be gone, or hold another text.
    if (!utf8Text(d->lines, from, to, [&](std::uint64_t done) { return progress.step(done) && alive && d->textCount == text; }, out))
        return;
    d->noticeFileChange();
    auto *data = new QMimeData;
    data->setData(TextFormat, out);
    QGuiApplication::clipboard()->setMimeData(data);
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
