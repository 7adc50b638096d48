#pragma once
// Log bytes in memory and the file they came from: the buffers, which file in which state,
// and the 16-bit sniff. Big buffers come from one huge-page-advised anonymous mapping: on these
// machines touching fresh malloc memory costs seconds per GiB, a THP mapping a fraction of that.

#include <cstddef>
#include <cstdint>
#include <string>

namespace zarv {

// Which file was read and which state of it: another device or inode is another file at
// that path, another size or modification time means it changed since.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modifiedSeconds = 0;
    std::int64_t modifiedNanoseconds = 0;
    bool operator==(const FileIdentity &) const = default;
};

// The identity of an open file, or of the file a path names (links followed); false when
// there is none to examine.
bool identityOfDescriptor(int fd, FileIdentity &identity);
bool identityOfPath(const std::string &path, FileIdentity &identity);

// One anonymous mapping, sized once; moves, never copies.
class ByteBuffer {
public:
    ByteBuffer() = default;
    // size bytes, with address space for reserve bytes so that resize() up to reserve
    // never moves the data. Throws MemoryStreamError when the memory cannot be had.
    explicit ByteBuffer(std::size_t size, std::size_t reserve = 0);
    ~ByteBuffer();
    ByteBuffer(ByteBuffer &&other) noexcept;
    ByteBuffer &operator=(ByteBuffer &&other) noexcept;
    ByteBuffer(const ByteBuffer &) = delete;
    ByteBuffer &operator=(const ByteBuffer &) = delete;

    char *data() { return data_; }
    const char *data() const { return data_; }
    std::size_t size() const { return size_; }
    // Shrinks the logical size (never reallocates).
    void truncate(std::size_t size);
    // Gives the memory past size() back, keeping the address space for a later resize.
    void discardTail();
    // Grows or shrinks; moves the data (mremap) only past the reservation. Throws MemoryStreamError.
    void resize(std::size_t size);

private:
    void release();

    char *data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t mapped_ = 0;
    bool heap_ = false;  // small: from malloc, not a mapping of its own
};

// An array in one huge-page-advised mapping that grows in place or by mremap, never by copy.
template <class T>
class GrowArray {
public:
    std::size_t size() const { return size_; }
    T *data() { return reinterpret_cast<T *>(bytes_.data()); }
    const T *data() const { return reinterpret_cast<const T *>(bytes_.data()); }
    T &operator[](std::size_t i) { return data()[i]; }
    const T &operator[](std::size_t i) const { return data()[i]; }
    T &back() { return data()[size_ - 1]; }
    // Room for n more elements; throws MemoryStreamError.
    void reserveMore(std::size_t n)
    {
        if (size_ + n <= capacity_)
            return;
        std::size_t want = capacity_ ? capacity_ * 2 : 64;  // short texts are common too
        while (want < size_ + n)
            want *= 2;
        bytes_.resize(want * sizeof(T));
        capacity_ = want;
    }
    void push(const T &v)
    {
        reserveMore(1);
        data()[size_++] = v;
    }
    // Takes elements up to n as written in place (n within the room reserveMore made).
    void extendTo(std::size_t n) { size_ = n > size_ && n <= capacity_ ? n : size_; }
    // Drops the elements from n on (the memory stays held).
    void shrink(std::size_t n) { size_ = n < size_ ? n : size_; }

private:
    ByteBuffer bytes_;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

// The low bytes of n 16-bit units: dst[k] = src[2k]; dst may be src.
void narrowBytes(char *dst, const char *src, std::size_t n);

// The 16-bit sniff, the one rule for every loader: a zero fourth byte means 16-bit
// little-endian text. head holds the file's first n bytes; a file shorter than SniffBytes is 8-bit.
inline constexpr std::size_t SniffBytes = 4;
bool isSixteenBit(const char *head, std::size_t n);
// Where the text of a file starts: after the byte-order mark FF FE of a 16-bit log (it is no
// text), else at 0. head as for isSixteenBit.
std::size_t textStart(const char *head, std::size_t n);

} // namespace zarv
