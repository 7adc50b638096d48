#include "tests/support/ImageLoad.h"

#include "text/Errors.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zarv {

ByteBuffer FileImage::takeBytes()
{
    position_ = 0;
    return std::move(bytes_);
}

namespace {

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

void writeAll(int fd, const char *p, std::size_t n)
{
    while (n > 0) {
        const ssize_t done = ::write(fd, p, n);
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            throw ReadError();
        p += done;
        n -= static_cast<std::size_t>(done);
    }
}

} // namespace

std::unique_ptr<FileImage> readFileImage(const std::string &path)
{
    // O_NONBLOCK so that a FIFO or a device cannot hang the open; only regular files pass.
    const Descriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat st {};
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        throw FileOpenError(path);
    ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
    ByteBuffer bytes(static_cast<std::size_t>(std::max<off_t>(st.st_size, 0)));
    for (std::size_t done = 0; done < bytes.size();) {
        // Bytes beyond the size that fstat gave (a growing file) are not taken.
        const ssize_t got = ::read(fd.get(), bytes.data() + done, bytes.size() - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)  // an error, or the file shrank under us
            throw ReadError();
        done += static_cast<std::size_t>(got);
    }
    return std::make_unique<FileImage>(std::move(bytes));
}

std::unique_ptr<FileImage> decodeLogStream(std::unique_ptr<FileImage> image)
{
    if (!image || image->size() < SniffBytes)
        return image;  // handed back as it is, read position included
    image->setPosition(0);
    if (!isSixteenBit(image->data(), image->size()))
        return image;  // 8-bit: the same bytes, handed on without a copy
    const std::size_t from = textStart(image->data(), image->size());
    const std::size_t n = (image->size() - from) / 2;
    narrowBytes(image->data(), image->data() + from, n);
    image->bytes().truncate(n);
    return image;
}

void loadFromImage(LogLines &lines, FileImage &image)
{
    const std::size_t from = std::min(image.position(), image.size());
    const char *text = image.data() + from;
    const std::size_t n = image.size() - from;
    // The loader sniffs what it reads: a text that would pass for 16-bit is written as 16-bit
    // units, each byte with a zero after it, which narrow back to the text as it is.
    const bool wide = isSixteenBit(text, n);
    const Descriptor fd(::memfd_create("image", MFD_CLOEXEC));
    if (fd.get() < 0)
        throw MemoryStreamError();
    if (wide) {
        ByteBuffer units(2 * n);
        for (std::size_t k = 0; k < n; ++k)
            units.data()[2 * k] = text[k];
        writeAll(fd.get(), units.data(), units.size());
    } else {
        writeAll(fd.get(), text, n);
    }
    LogLines loaded;
    LogLines::LoadOptions oneThread;
    oneThread.threads = false;
    loaded.setLoadOptions(oneThread);
    loaded.loadFromFile("/proc/self/fd/" + std::to_string(fd.get()));
    lines.take(loaded);
    image.takeBytes();
    // A reader thread ahead of the scans gains a text in memory nothing.
    LogLines::LoadOptions options = lines.loadOptions();
    options.threads = false;
    lines.setLoadOptions(options);
}

void loadText(LogLines &lines, std::string_view text)
{
    ByteBuffer bytes(text.size());
    if (!text.empty())
        std::memcpy(bytes.data(), text.data(), text.size());
    FileImage image(std::move(bytes));
    loadFromImage(lines, image);
}

} // namespace zarv
