#pragma once
// The fuzz input read as a log that grows: for the live reports.

#include "FuzzSupport.h"

#include <algorithm>
#include <cstdint>
#include <string>

// Prefixes of the input up to a few cut points taken from the input itself, each loaded anew
// and handed to check(lines, rotated) in order, the whole input last. rotated: the text is not
// the text before with more at its end (the longer bytes decode otherwise), so a follower
// starts over.
template <typename Check>
void forEachGrowth(const std::uint8_t *data, std::size_t size, Check &&check)
{
    std::uint32_t state = 2166136261u ^ std::uint32_t(size);
    for (std::size_t i = 0; i < size && i < 16; ++i)
        state = (state ^ data[i]) * 16777619u;
    std::size_t cut = 0;
    std::string before;
    for (int step = 0; step < 8 && (step == 0 || cut < size); ++step) {
        state = state * 1664525u + 1013904223u;
        cut = step == 7 ? size : std::min(size, cut + 1 + (state >> 8) % (size / 4 + 2));
        zarv::LogLines lines;
        loadBytes(lines, data, cut);
        std::string text(lines.size(), '\0');
        text.resize(lines.read(0, text.data(), text.size()));
        const bool rotated = text.size() < before.size() || text.compare(0, before.size(), before) != 0;
        check(lines, rotated);
        before = std::move(text);
    }
}
