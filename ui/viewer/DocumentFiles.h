#pragma once
// Writing a document's text to disk, and telling whether two names mean one file.

#include "text/Errors.h"
#include "text/FileImage.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <string_view>

namespace zarv {
class LogLines;
}

// "The file %s changed on disk since it was opened and was not saved"
class FileChangedError : public zarv::ZarvError {
public:
    explicit FileChangedError(const QString &path);
};

// "The file %s was not saved and is as it was: %s" (the system's reason, such as no space left
// on the device): a save in place could not make room for the new text before it began.
class FileRoomError : public zarv::ZarvError {
public:
    FileRoomError(const QString &path, int error);
};

// "Stream-Schreibfehler" from a file written in place after its old bytes began to be
// overwritten: it may now hold part of the new text and part of the old.
class InPlaceWriteError : public zarv::WriteError {
public:
    InPlaceWriteError() = default;
};

// One key for every name of one file: '.', '..' and symbolic links resolved. A file that
// does not exist keys by its absolute cleaned path.
QString fileKey(const QString &path);

// The text to write, handed on in order: a source calls sink with each piece of it (valid
// only during the call) and stops when sink returns false.
using DocumentSink = std::function<bool(std::string_view bytes)>;
using DocumentSource = std::function<void(const DocumentSink &sink)>;

// Writes the text to the path, replacing any file of that name without asking, and gives
// the identity of the file written. The write is atomic (QSaveFile): when it fails, an
// existing file keeps its old bytes. Two kinds of file are written in place instead: one with
// more than one name (hard links), which a new file would part from its other names, and a
// writable one in a folder that takes no new file. The text is then read whole before the
// first byte is written, since it may be read from that very file; room for all of it is
// taken before an old byte is overwritten (FileRoomError when there is none, the file as it
// was), and a failure after that throws InPlaceWriteError.
//
// opened: what was read from this path when the document was opened. The file there must
// still be exactly that (same file, size and modification time), or the write throws
// FileChangedError and leaves it untouched: a log that grew must not lose its new lines.
// A file that is gone is written anew.
//
// The source must hand on exactly size bytes; fewer (the log the text is read from shrank
// under us) throw FileChangedError and leave the file untouched.
//
// Throws FileCreateError(path) when the file cannot be created or put in place (no access,
// read-only, missing folder) and WriteError when the bytes cannot all be written.
zarv::FileIdentity writeDocumentFile(const QString &path, std::uint64_t size, const DocumentSource &source,
                                     const zarv::FileIdentity *opened = nullptr);
// The same for bytes in memory, and for a log's text, read in pieces.
zarv::FileIdentity writeDocumentFile(const QString &path, std::string_view bytes,
                                     const zarv::FileIdentity *opened = nullptr);
zarv::FileIdentity writeDocumentFile(const QString &path, const zarv::LogLines &lines,
                                     const zarv::FileIdentity *opened = nullptr);
