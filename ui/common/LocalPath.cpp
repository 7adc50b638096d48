/*
 * Turns file name bytes into QStrings and back without losing a byte, and lists and checks files
 * by such paths. pathFromLocal() decodes UTF-8 and stores each byte that does not decode as one
 * lone surrogate; localPath() reverses this before a path goes to the system. The settings
 * functions use the same pair, with the QVariant's type telling the two stored forms apart.
 */
#include "ui/common/LocalPath.h"

#include <QByteArray>
#include <QDir>

#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char16_t EscapeBase = 0xDC00;

// Only 0x80 to 0xFF can be escaped, since lower bytes are ASCII and decode as they are: 0xE4
// becomes U+DCE4.
bool isEscape(char16_t unit) { return unit >= EscapeBase + 0x80 && unit <= EscapeBase + 0xFF; }

bool hasEscapes(const QString &path)
{
    for (const QChar c : path)
        if (isEscape(c.unicode()))
            return true;
    return false;
}

// The length of the well-formed UTF-8 sequence at s (overlong forms, surrogates and code
// points past U+10FFFF are not), or 0.
std::size_t utf8Length(std::string_view s, char32_t &code)
{
    // s must not be empty, and ASCII gets 0 here, so the caller deals with it first. code holds a
    // usable value only when the result is not 0.
    const auto b0 = static_cast<unsigned char>(s[0]);
    std::size_t length = 0;
    char32_t min = 0;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        length = 2, code = b0 & 0x1F, min = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        length = 3, code = b0 & 0x0F, min = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        length = 4, code = b0 & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    if (s.size() < length)
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        const auto b = static_cast<unsigned char>(s[i]);
        if ((b & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (b & 0x3F);
    }
    // min catches overlong forms: E0 80 80 gives code 0, below 0x800. Refusing encoded surrogates
    // keeps U+DC80 to U+DCFF free for escapes.
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

void appendUtf8(std::string &out, char32_t code)
{
    if (code < 0x80) {
        out += char(code);
    } else if (code < 0x800) {
        out += char(0xC0 | (code >> 6));
        out += char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += char(0xE0 | (code >> 12));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    } else {
        out += char(0xF0 | (code >> 18));
        out += char(0x80 | ((code >> 12) & 0x3F));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    }
}

} // namespace

QString pathFromLocal(std::string_view bytes)
{
    QString path;
    path.reserve(qsizetype(bytes.size()));
    for (std::size_t i = 0; i < bytes.size();) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b < 0x80) {
            path += QChar(char16_t(b));
            ++i;
            continue;
        }
        char32_t code = 0;
        if (const std::size_t length = utf8Length(bytes.substr(i), code)) {
            if (code >= 0x10000) {
                path += QChar(QChar::highSurrogate(code));
                path += QChar(QChar::lowSurrogate(code));
            } else {
                path += QChar(char16_t(code));
            }
            i += length;
        } else {
            // Takes a single byte and tries again at the next, so a cut-off E2 82 before "a"
            // becomes U+DCE2, U+DC82 and "a".
            path += QChar(char16_t(EscapeBase + b));
            ++i;
        }
    }
    return path;
}

std::string localPath(const QString &path)
{
    if (!hasEscapes(path))
        return path.toUtf8().toStdString();
    std::string bytes;
    // One UTF-16 unit needs at most three bytes; a surrogate pair needs four for its two units.
    bytes.reserve(std::size_t(path.size()) * 3);
    for (qsizetype i = 0; i < path.size(); ++i) {
        const char16_t unit = path[i].unicode();
        if (isEscape(unit)) {
            bytes += char(unit - EscapeBase);
        } else if (QChar::isHighSurrogate(unit) && i + 1 < path.size() && path[i + 1].isLowSurrogate()) {
            appendUtf8(bytes, QChar::surrogateToUcs4(unit, path[i + 1].unicode()));
            // The low half is skipped because it can lie in the escape range and would otherwise
            // be written as a single byte.
            ++i;
        } else if (QChar::isSurrogate(unit)) {
            appendUtf8(bytes, 0xFFFD);
        } else {
            appendUtf8(bytes, unit);
        }
    }
    return bytes;
}

QString shownPath(const QString &path)
{
    if (!hasEscapes(path))
        return path;
    QString shown = path;
    for (QChar &c : shown)
        if (isEscape(c.unicode()))
            c = QChar(QChar::ReplacementCharacter);
    return shown;
}

QString currentLocalFolder()
{
    char buffer[PATH_MAX];
    // getcwd() fails when, for example, the path does not fit the buffer; Qt's answer is used
    // then.
    return ::getcwd(buffer, sizeof buffer) ? pathFromLocal(buffer) : QDir::currentPath();
}

bool isLocalFile(const QString &path)
{
    struct stat st {};
    return ::stat(localPath(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

QVariant pathSetting(const QString &path)
{
    if (!hasEscapes(path))
        return path;
    const std::string bytes = localPath(path);
    return QByteArray(bytes.data(), qsizetype(bytes.size()));
}

QString pathFromSetting(const QVariant &value)
{
    if (value.typeId() == QMetaType::QByteArray) {
        const QByteArray bytes = value.toByteArray();
        return pathFromLocal(std::string_view(bytes.constData(), std::size_t(bytes.size())));
    }
    return value.toString();
}

QStringList localEntries(const QString &dir, bool folders, const std::function<bool(const char *)> &keep,
                         QString *error)
{
    QStringList names;
    DIR *d = ::opendir(localPath(dir).c_str());
    if (!d) {
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(errno));
        return names;
    }
    const int fd = ::dirfd(d);
    const unsigned char wanted = folders ? DT_DIR : DT_REG;
    while (const dirent *entry = ::readdir(d)) {
        const char *name = entry->d_name;
        if (name[0] == '.' || !keep(name))
            continue;
        if (entry->d_type != wanted) {
            // The type is the entry's own, so a link may still lead to what is wanted, and an
            // unknown type has to be asked for. fstatat() with flag 0 follows the link; a broken
            // one fails and is left out.
            if (entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN)
                continue;
            struct stat st {};
            if (::fstatat(fd, name, &st, 0) != 0 || (folders ? !S_ISDIR(st.st_mode) : !S_ISREG(st.st_mode)))
                continue;
        }
        names.append(pathFromLocal(name));
    }
    ::closedir(d);
    // The names are in the order readdir() gave them, unsorted.
    return names;
}
