/*
 * Shifts a backward search's index up by one, freeing 0 for "absent".
 */
#include "text/MyFunctions.h"

namespace zarv {

std::int64_t lastCharPos(char ch, std::string_view s)
{
    const std::size_t at = s.rfind(ch);
    return at == std::string_view::npos ? 0 : static_cast<std::int64_t>(at) + 1;
}

} // namespace zarv
