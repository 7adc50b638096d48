#pragma once
// Finds a fixed marker in a large text at memory speed: a SIMD filter on two rare bytes of
// the marker, then a compare. Much faster than memmem on log text, where the marker's
// first byte is common but its rare capitals hardly ever stand at the right distance.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zarv {

class MarkerSearch {
public:
    explicit MarkerSearch(std::string_view marker);

    // The first occurrence starting in [from, to) and ending by to, or nullptr.
    const char *find(const char *from, const char *to) const;
    std::size_t size() const { return marker_.size(); }

    // One pass for two searches: every start of the marker (into markers) and every byte
    // equal to also (into alsos) in [from, to), each list in order. Stops early once alsos
    // holds limit entries (markers are bounded by the span); returns where it stopped: both
    // lists are complete for positions before it (a marker counts by its start, and must
    // end by to).
    const char *findAll(const char *from, const char *to, char also, std::vector<const char *> &markers,
                        std::vector<const char *> &alsos, std::size_t limit) const;

    // 32-byte steps where the processor has them (the default), else 16; the tests cover
    // both. Returns whether wide steps are now in use.
    static bool setWideVectors(bool on);

private:
    std::string marker_;
    std::size_t first_ = 0;   // offsets of the two filter bytes, first_ < second_
    std::size_t second_ = 0;
};

} // namespace zarv
