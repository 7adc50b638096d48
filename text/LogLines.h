#pragma once
// The log document lines: the text of one viewer, every break CR LF, lines numbered from 0.
// The bytes stay where they are, in the file; only an index of the lines is held, and bytes are
// read when asked for. The text never changes once loaded.

#include "text/FileImage.h"
#include "text/ReadLease.h"

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <string_view>

namespace zarv {

class LogLines {
public:
    static constexpr std::size_t LineCut = 4096;
    static constexpr std::uint64_t Unlimited = std::numeric_limits<std::uint64_t>::max();

    LogLines();
    ~LogLines();
    LogLines(const LogLines &) = delete;
    LogLines &operator=(const LogLines &) = delete;

    // How this text is loaded, extended and scanned. The program keeps the defaults; tests cap
    // the text, and cut loads into tiny pieces so that short texts take the paths of large logs.
    struct LoadOptions {
        // Longer text is refused with CapacityError (nothing changes then).
        std::uint64_t capacity = Unlimited;
        // Pieces of a few MiB: the scan follows the reading closely, and each read stays long.
        std::size_t loadPiece = std::size_t(4) << 20;
        // The pieces read and marked on two threads at once: they stay in the second-level cache.
        std::size_t markPiece = std::size_t(512) << 10;
        // Whether loads and long scans of a file use their second thread.
        bool threads = true;
    };
    // Pieces are rounded down to whole 64-byte blocks (one at least).
    void setLoadOptions(const LoadOptions &options);
    const LoadOptions &loadOptions() const;

    // Progress of a long open: bytes indexed and the bytes there are; false cancels the open.
    using Progress = std::function<bool(std::uint64_t done, std::uint64_t total)>;
    // Loads the file's text: 16-bit text (by the sniff) narrowed to its low bytes from where its
    // text starts, every break made CR LF. The file stays open and on disk: one streaming pass
    // builds the index. Throws FileOpenError, ReadError, OutOfMemoryError, CapacityError when
    // the text is longer than the capacity, OpenCancelled when progress says so (nothing changes
    // then). Calls the change handler once when the text changed.
    // indexed, when given, is called as the index grows with the text so far: whole lines, each
    // time the text of the call before with more at its end. Reading that text there costs no
    // second read of the file: the bytes just indexed are still at hand. What it throws ends
    // the load.
    using Indexed = std::function<void(const LogLines &sofar)>;
    void loadFromFile(const std::string &path, const Progress &progress = {}, const Indexed &indexed = {});
    // Follows the file the text was loaded from, through the descriptor it holds. A look where
    // that file's size and modification time are as before costs a stat of it and of the path.
    // Where they changed, the first and the last bytes indexed (up to 4 KiB each; for 16-bit
    // logs the even file bytes, and the zero byte that made it one) are read again: a file that
    // no longer holds them, or is shorter, is not the one indexed, and none of its bytes are
    // taken. Results:
    // Grew: the held file gained bytes, now indexed; the text is the old text with more at its
    //   end (a last line without its break may go on). Also when the path names another file
    //   or nothing: what the old file gained comes first.
    // Same: nothing new (also a file touched with its bytes as they were).
    // Replaced: the held file was cut short or rewritten, or it has nothing more and the path
    //   names another file. The caller loads the path anew; the text is the old file to its end
    //   (its last line, with or without a break, is finished).
    // Gone: the path names nothing and the held file has nothing more, or was rewritten (the
    //   text stays). A deleted log that is still written to gives Grew again.
    // A text never loaded is always Same. Throws what loading throws, CapacityError when the text
    // would grow past the capacity; the text is then as it was. Calls no change handler. progress is
    // told of a long catch-up as a load's is; false cancels it (OpenCancelled, the text as it was).
    enum class Growth { Same, Grew, Replaced, Gone };
    Growth extend(const Progress &progress = {});
    // Takes other's text (the change handler and the load options stay this one's); other is
    // empty afterwards. Throws CapacityError when it is longer than this one's capacity (nothing
    // changes then).
    // sameText: the caller knows it is this one's text again (read anew), so no change.
    void take(LogLines &other, bool sameText = false);

    // A reader on another thread holds a lease while it reads: extend and take wait for every
    // lease to end, and the destructor sets each holder's stop and waits for it.
    ReadLeases::Lease lease(std::atomic<bool> &stop) const;
    bool leased() const;
    // Blocks until no lease is held: before the file the text is read from is written.
    void waitForReaders() const;

    std::int64_t count() const;
    // Line i cut to LineCut bytes; empty at or past count().
    std::string line(std::int64_t i) const;
    // Bytes in the text, breaks included.
    std::uint64_t size() const;

    // Length of line i without its break; 0 at or past count().
    std::uint64_t lineLength(std::int64_t i) const;
    // Bytes [from, from + n) of line i (cut at its end), read into buffer; the view is into buffer.
    std::string_view readLine(std::int64_t i, std::uint64_t from, std::size_t n, std::string &buffer) const;
    // Text bytes [offset, offset + n) into dst; returns how many there were (fewer at the end
    // of the text, or where the file shrank under us).
    std::size_t read(std::uint64_t offset, char *dst, std::size_t n) const;

    struct ScanOptions {
        std::size_t chunk = std::size_t(4) << 20;
        // Each piece after the first repeats the last overlap bytes of the one before it (the
        // first bytes of the one after it, scanning backward), so that anything up to
        // overlap + 1 bytes long lies wholly inside some piece.
        std::size_t overlap = 0;
        // A piece ends right after the last CR LF it holds past the overlap, if it holds one,
        // so that pieces start at line starts except inside a line longer than a chunk.
        bool wholeLines = false;
        bool backward = false;  // pieces from the end of the range towards its start
    };
    using ScanPiece = std::function<bool(std::uint64_t offset, std::string_view bytes)>;
    // Hands the text [from, to) to piece in pieces, each valid only during its call, in order
    // (or in reverse order); piece returns false to stop. Returns false when stopped. A piece
    // is shorter than asked only where the file shrank under us (truncated() says so).
    bool scan(std::uint64_t from, std::uint64_t to, const ScanPiece &piece, const ScanOptions &options) const;
    bool scan(std::uint64_t from, std::uint64_t to, const ScanPiece &piece) const { return scan(from, to, piece, ScanOptions()); }

    // Byte offset of the first character of line i; size() for i >= count().
    std::uint64_t lineStart(std::int64_t i) const;
    // The line that holds byte offset pos (a position on a break belongs to the line before it;
    // a position at the very end after a final CR LF belongs to line count()).
    std::int64_t lineOfOffset(std::uint64_t pos) const;
    // The same for a pos at or after the start of line from: quick when it lies a few lines on.
    std::int64_t lineOfOffset(std::uint64_t pos, std::int64_t from) const;
    // Length in bytes of the longest line (without its break).
    std::uint64_t longestLine() const;
    // The first line of that length.
    std::int64_t longestLineIndex() const;

    // A read found the file shorter than when it was indexed: it changed on disk.
    bool truncated() const;
    // The file as it was when loaded (empty before a load).
    const FileIdentity &identity() const;
    // A 16-bit log's text: each character is the low byte of a 16-bit unit of the file.
    bool sixteenBit() const;

    void setChangeHandler(std::function<void()> handler);

    struct Impl;

private:
    Impl *d;
};

} // namespace zarv
