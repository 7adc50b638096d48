#include "text/FileImage.h"

#include "text/Errors.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zarv {

namespace {

constexpr std::size_t HugePage = std::size_t(2) << 20;
// Smaller buffers come from the heap: a mapping of their own costs a page fault per page and a
// TLB flush on every core when it goes, far more than the bytes are worth.
constexpr std::size_t HeapBuffer = std::size_t(64) << 10;

std::size_t pageSize()
{
    static const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    return page;
}

std::size_t roundUp(std::size_t size, std::size_t unit)
{
    const std::size_t r = (size + unit - 1) / unit * unit;
    if (r < size)
        throw MemoryStreamError();
    return r;
}

// Maps bytes (a page multiple), 2 MiB aligned when that large so that transparent huge
// pages can back all of it. Pages are only touched by their first use.
char *mapAnonymous(std::size_t bytes)
{
    const bool huge = bytes >= HugePage;
    const std::size_t len = huge ? roundUp(bytes + HugePage, pageSize()) : bytes;
    // MAP_NORESERVE: a reservation for the worst case costs nothing until it is used.
    void *p = ::mmap(nullptr, len, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED)
        throw MemoryStreamError();
    char *base = static_cast<char *>(p);
    if (huge) {
        char *aligned = reinterpret_cast<char *>(roundUp(reinterpret_cast<std::uintptr_t>(base), HugePage));
        if (aligned > base)
            ::munmap(base, static_cast<std::size_t>(aligned - base));
        const std::size_t tail = static_cast<std::size_t>(base + len - (aligned + bytes));
        if (tail)
            ::munmap(aligned + bytes, tail);
        base = aligned;
    }
    // Fresh small pages cost seconds per GiB to touch on virtual machines, huge pages a
    // fraction of that; when the kernel refuses, the mapping still works with small pages.
    ::madvise(base, bytes, MADV_HUGEPAGE);
    return base;
}

} // namespace

ByteBuffer::ByteBuffer(std::size_t size, std::size_t reserve)
{
    const std::size_t want = std::max(size, reserve);
    if (want == 0)
        return;
    if (want <= HeapBuffer) {
        data_ = static_cast<char *>(std::calloc(want, 1));  // zeroed, as a fresh mapping is
        if (!data_)
            throw MemoryStreamError();
        heap_ = true;
        mapped_ = want;
    } else {
        mapped_ = roundUp(want, pageSize());
        data_ = mapAnonymous(mapped_);
    }
    size_ = size;
}

void ByteBuffer::release()
{
    if (heap_)
        std::free(data_);
    else if (data_)
        ::munmap(data_, mapped_);
}

ByteBuffer::~ByteBuffer()
{
    release();
}

ByteBuffer::ByteBuffer(ByteBuffer &&other) noexcept
    : data_(other.data_), size_(other.size_), mapped_(other.mapped_), heap_(other.heap_)
{
    other.data_ = nullptr;
    other.size_ = other.mapped_ = 0;
    other.heap_ = false;
}

ByteBuffer &ByteBuffer::operator=(ByteBuffer &&other) noexcept
{
    if (this != &other) {
        release();
        data_ = other.data_;
        size_ = other.size_;
        mapped_ = other.mapped_;
        heap_ = other.heap_;
        other.data_ = nullptr;
        other.size_ = other.mapped_ = 0;
        other.heap_ = false;
    }
    return *this;
}

void ByteBuffer::truncate(std::size_t size)
{
    if (size < size_)
        size_ = size;
}

void ByteBuffer::resize(std::size_t size)
{
    if (size == 0) {
        *this = ByteBuffer();
        return;
    }
    if (!data_) {
        *this = ByteBuffer(size);
        return;
    }
    if (heap_) {
        if (size > mapped_) {
            // Past a small buffer's room it moves, into a mapping once it is no longer small.
            ByteBuffer bigger(size, std::max(size, 2 * mapped_));
            std::memcpy(bigger.data_, data_, size_);
            *this = std::move(bigger);
        }
        size_ = size;
        return;
    }
    if (size <= mapped_) {
        // Within the reservation: nothing moves. A shrink gives back what lies past the new
        // end, reservation included, keeping whole huge pages whole.
        if (size < size_) {
            const std::size_t keep = roundUp(size, size >= HugePage ? HugePage : pageSize());
            if (keep < mapped_) {
                ::munmap(data_ + keep, mapped_ - keep);
                mapped_ = keep;
            }
        }
        size_ = size;
        return;
    }
    // Past the reservation: moving keeps the bytes but may split huge pages, which makes
    // every later pass over them slower. Reserve enough up front to stay out of here.
    const std::size_t wanted = roundUp(size, pageSize());
    void *p = ::mremap(data_, mapped_, wanted, MREMAP_MAYMOVE);
    if (p == MAP_FAILED)
        throw MemoryStreamError();
    data_ = static_cast<char *>(p);
    ::madvise(data_, wanted, MADV_HUGEPAGE);
    mapped_ = wanted;
    size_ = size;
}

void ByteBuffer::discardTail()
{
    const std::size_t from = roundUp(size_, pageSize());
    if (data_ && !heap_ && from < mapped_)
        ::madvise(data_ + from, mapped_ - from, MADV_DONTNEED);
}

namespace {

FileIdentity identityOf(const struct stat &st)
{
    return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino), st.st_size,
            st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
}

} // namespace

bool identityOfDescriptor(int fd, FileIdentity &identity)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return false;
    identity = identityOf(st);
    return true;
}

bool identityOfPath(const std::string &path, FileIdentity &identity)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return false;
    identity = identityOf(st);
    return true;
}

ByteBuffer FileImage::takeBytes()
{
    position_ = 0;
    return std::move(bytes_);
}

FileReading::FileReading(const std::string &path)
{
    // O_NONBLOCK so that a FIFO or a device cannot hang the open; only regular files pass.
    fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd_ < 0)
        throw FileOpenError(path);
    try {
        struct stat st {};
        if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode))
            throw FileOpenError(path);
        identity_ = identityOf(st);
        if (st.st_size < 0 || static_cast<unsigned long long>(st.st_size) > static_cast<unsigned long long>(PTRDIFF_MAX))
            throw MemoryStreamError();
        size_ = static_cast<std::size_t>(st.st_size);
        // Clear O_NONBLOCK again: it has no effect on regular files, but say what we mean.
        ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
        ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);

        // Room for the text to grow in place when lone CR / LF become CR LF (at most twice the
        // size). A system that commits all address space may refuse that; then read without it.
        try {
            bytes_ = ByteBuffer(size_, size_ <= PTRDIFF_MAX / 2 ? 2 * size_ : size_);
        } catch (const MemoryStreamError &) {
            bytes_ = ByteBuffer(size_);
        }
    } catch (...) {
        ::close(fd_);
        throw;
    }
}

FileReading::~FileReading()
{
    if (fd_ >= 0)
        ::close(fd_);
}

std::size_t FileReading::readMore(std::size_t n)
{
    const std::size_t goal = done_ + std::min(n, size_ - done_);
    while (done_ < goal) {
        // Bytes beyond the size that fstat gave (a growing file) are not taken.
        const ssize_t got = ::read(fd_, bytes_.data() + done_, goal - done_);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throw ReadError();
        }
        if (got == 0) // the file shrank under us: fewer bytes than its size
            throw ReadError();
        done_ += static_cast<std::size_t>(got);
    }
    return done_;
}

std::unique_ptr<FileImage> FileReading::finish()
{
    auto image = std::make_unique<FileImage>(std::move(bytes_));
    image->setIdentity(identity_);
    return image;
}

std::unique_ptr<FileImage> readFileImage(const std::string &path)
{
    FileReading reading(path);
    reading.readMore(reading.size());
    return reading.finish();
}

// byte k = byte 2k; in place too: the write position never passes the read position.
void narrowBytes(char *dst, const char *src, std::size_t n)
{
    std::size_t k = 0;
#if defined(__SSE2__)
    const __m128i low = _mm_set1_epi16(0x00FF);
    for (; k + 16 <= n; k += 16) {
        const __m128i a = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i *>(src + 2 * k)), low);
        const __m128i b = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i *>(src + 2 * k + 16)), low);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + k), _mm_packus_epi16(a, b));
    }
#endif
    for (; k < n; ++k)
        dst[k] = src[2 * k];
}

bool isSixteenBit(const char *head, std::size_t n)
{
    return n >= SniffBytes && head[3] == 0;
}

std::size_t textStart(const char *head, std::size_t n)
{
    const bool mark = isSixteenBit(head, n) && static_cast<unsigned char>(head[0]) == 0xFF &&
                      static_cast<unsigned char>(head[1]) == 0xFE;
    return mark ? 2 : 0;
}

std::unique_ptr<FileImage> decodeLogStream(std::unique_ptr<FileImage> image)
{
    if (!image || image->size() < SniffBytes)
        return image;  // handed back as it is, read position included
    image->setPosition(0);
    if (!isSixteenBit(image->data(), image->size()))
        return image; // 8-bit: the same bytes, handed on without a copy
    const std::size_t from = textStart(image->data(), image->size());
    const std::size_t n = (image->size() - from) / 2;
    narrowBytes(image->data(), image->data() + from, n);
    image->bytes().truncate(n);
    image->bytes().discardTail(); // the upper half goes back; its address space stays for loadFromImage
    image->setPosition(0);
    return image;
}

} // namespace zarv
