#pragma once
// Loading a log from bytes in memory, for tests, fuzz targets and benchmarks: a file read whole
// into an image, the image decoded as the 16-bit sniff says, and the decoded bytes taken as the
// text of log document lines. The program itself always loads from the file.

#include "text/FileImage.h"
#include "text/LogLines.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace zarv {

// The whole content of one file in memory, with a read position.
class FileImage {
public:
    FileImage() = default;
    explicit FileImage(ByteBuffer bytes) : bytes_(std::move(bytes)) {}

    const char *data() const { return bytes_.data(); }
    char *data() { return bytes_.data(); }
    std::size_t size() const { return bytes_.size(); }
    std::size_t position() const { return position_; }
    void setPosition(std::size_t position) { position_ = position; }

    ByteBuffer &bytes() { return bytes_; }
    // Hands the bytes on; the image is then empty.
    ByteBuffer takeBytes();

private:
    ByteBuffer bytes_;
    std::size_t position_ = 0;
};

// Reads the whole file (regular files only, never blocking on a FIFO or a device), exactly the
// size it had when opened. Throws FileOpenError, ReadError, MemoryStreamError.
std::unique_ptr<FileImage> readFileImage(const std::string &path);

// The image as text: 16-bit text (by the sniff) narrowed to its low bytes, in place, from
// where its text starts. An image shorter than the sniff is handed back as it is.
std::unique_ptr<FileImage> decodeLogStream(std::unique_ptr<FileImage> image);

// Takes the image's bytes from its read position as the text of lines, as they are (no sniff),
// every break made CR LF; the image is then empty. Read in one piece on one thread: the
// reference that loads in pieces on two threads are compared with. Throws what
// LogLines::loadFromFile and LogLines::take throw (CapacityError past the capacity of lines,
// nothing changed then). lines then scans on one thread, and follows no file a caller knows of.
void loadFromImage(LogLines &lines, FileImage &image);
// The text, which has to be all CR LF to be the text of lines as it is, loaded as an image.
void loadText(LogLines &lines, std::string_view text);

} // namespace zarv
