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

// One key for every name of one file: '.', '..' and symbolic links resolved. A file that
// does not exist keys by its absolute cleaned path.
QString FileKey(const QString &path);

// The text to write, handed on in order: a source calls sink with each piece of it (valid
// only during the call) and stops when sink returns false.
using DocumentSink = std::function<bool(std::string_view bytes)>;
using DocumentSource = std::function<void(const DocumentSink &sink)>;

// Writes the text to the path, replacing any file of that name without asking, and gives
// the identity of the file written. The write is atomic (QSaveFile): when it fails, an
// existing file keeps its old bytes. Only where the folder takes no new file is a writable
// file written in place; the text is then read whole before the file is cut, since the
// text may be read from that very file.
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
zarv::FileIdentity WriteDocumentFile(const QString &path, std::uint64_t size, const DocumentSource &source,
                                     const zarv::FileIdentity *opened = nullptr);
// The same for bytes in memory, and for a log's text, read in pieces.
zarv::FileIdentity WriteDocumentFile(const QString &path, std::string_view bytes,
                                     const zarv::FileIdentity *opened = nullptr);
zarv::FileIdentity WriteDocumentFile(const QString &path, const zarv::LogLines &lines,
                                     const zarv::FileIdentity *opened = nullptr);
