#include "text/FileImage.h"

#include "text/Errors.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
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

} // namespace zarv
