#include "analysis/LiveReport.h"

namespace zarv {

std::int64_t completeLines(const LogLines &lines)
{
    const std::int64_t count = lines.count();
    if (count == 0)
        return 0;
    // The last line has its break when the text goes on past its characters.
    const std::int64_t last = count - 1;
    return lines.lineStart(last) + lines.lineLength(last) < lines.size() ? count : last;
}

} // namespace zarv
