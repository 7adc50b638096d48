#pragma once
// Failures are exceptions carrying the platform's (German) message text, UTF-8.
// The application error box shows what(), after errorBoxText().

#include <stdexcept>
#include <string>
#include <string_view>

namespace zarv {

class ZarvError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// "Datei %s kann nicht geöffnet werden"
class FileOpenError : public ZarvError {
public:
    explicit FileOpenError(const std::string &path);
};

// "Datei %s kann nicht erstellt werden"
class FileCreateError : public ZarvError {
public:
    explicit FileCreateError(const std::string &path);
};

// "Stream-Lesefehler"
class ReadError : public ZarvError {
public:
    ReadError();
};

// "Stream-Schreibfehler"
class WriteError : public ZarvError {
public:
    WriteError();
};

// "Expandieren des Speicher-Stream wegen Speichermangel nicht möglich"
class MemoryStreamError : public ZarvError {
public:
    MemoryStreamError();
};

// "Zu wenig Arbeitsspeicher"
class OutOfMemoryError : public ZarvError {
public:
    OutOfMemoryError();
};

// "Text überschreitet Memo-Kapazität"
class CapacityError : public ZarvError {
public:
    CapacityError();
};

// The user cancelled a long open: nothing went wrong and nothing is shown.
class OpenCancelled : public std::exception {
public:
    const char *what() const noexcept override { return "open cancelled"; }
};

// The text of the application error box: a full stop is added when the message's
// last character has a code above that of '.'.
std::string errorBoxText(std::string_view message);

} // namespace zarv
