#pragma once
// Writing a document's text to disk.

#include <QString>

#include <string_view>

// Writes the bytes to the path, replacing any file of that name without asking. The write
// is atomic (QSaveFile): when it fails, an existing file keeps its old bytes.
// Throws FileCreateError(path) when the file cannot be created or put in place (no access,
// read-only, missing folder) and WriteError when the bytes cannot all be written.
void WriteDocumentFile(const QString &path, std::string_view bytes);
