#pragma once

#include <cstdint>
#include <string_view>

namespace zarv {

// 1-based position of the last byte ch in s; 0 when there is none or s is empty.
std::int64_t lastCharPos(char ch, std::string_view s);

} // namespace zarv
