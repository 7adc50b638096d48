#include "text/Errors.h"

namespace zarv {

FileOpenError::FileOpenError(const std::string &path)
    : ZarvError("Datei " + path + " kann nicht geöffnet werden") {}

FileCreateError::FileCreateError(const std::string &path)
    : ZarvError("Datei " + path + " kann nicht erstellt werden") {}

ReadError::ReadError() : ZarvError("Stream-Lesefehler") {}

WriteError::WriteError() : ZarvError("Stream-Schreibfehler") {}

MemoryStreamError::MemoryStreamError()
    : ZarvError("Expandieren des Speicher-Stream wegen Speichermangel nicht möglich") {}

OutOfMemoryError::OutOfMemoryError() : ZarvError("Zu wenig Arbeitsspeicher") {}

CapacityError::CapacityError() : ZarvError("Text überschreitet Memo-Kapazität") {}

std::string errorBoxText(std::string_view message)
{
    std::string text(message);
    if (text.empty())
        return text;
    // Any byte of a multi-byte UTF-8 character is >= 0x80, so a non-ASCII last
    // character compares above '.' just as its code point would.
    const auto last = static_cast<unsigned char>(text.back());
    if (last > static_cast<unsigned char>('.'))
        text += '.';
    return text;
}

} // namespace zarv
