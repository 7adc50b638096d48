#pragma once
// zarv-report's messages on stderr. They name files and quote the command line, both of which
// may hold control bytes: on a terminal those are shown visibly, never obeyed.
#include <string_view>

namespace cli {

// Whether the locale says the terminal decodes UTF-8.
bool localeIsUtf8();

// Writes line (without its LF) and a LF to stderr, escaped as csv cells are when stderr is a terminal.
void writeMessage(std::string_view line);

} // namespace cli
