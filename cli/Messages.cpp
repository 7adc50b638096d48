/*
 * Writes single-line messages to stderr, escaped only when stderr is a terminal, with the locale's
 * character set passed along to the escaping.
 */
#include "cli/Messages.h"

#include "analysis/ReportFormat.h"

#include <clocale>
#include <cstdio>
#include <cstring>
#include <langinfo.h>
#include <locale.h>
#include <string>
#include <unistd.h>

namespace cli {

bool localeIsUtf8()
{
    // A locale object of its own leaves the process's global locale alone; one that cannot be made
    // counts as not UTF-8.
    const locale_t locale = ::newlocale(LC_CTYPE_MASK, "", locale_t(0));
    if (locale == locale_t(0))
        return false;
    const bool utf8 = std::strcmp(::nl_langinfo_l(CODESET, locale), "UTF-8") == 0;
    ::freelocale(locale);
    return utf8;
}

void writeMessage(std::string_view line)
{
    static const bool terminal = ::isatty(STDERR_FILENO) == 1;
    static const bool utf8 = terminal && localeIsUtf8();
    std::string out;
    if (terminal)
        zarv::appendVisibleText(out, line, utf8);
    else
        out = line;
    out += '\n';
    std::fwrite(out.data(), 1, out.size(), stderr);
    std::fflush(stderr);
}

} // namespace cli
