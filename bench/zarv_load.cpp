// Loads one log the way the viewer does (sniff, index where it lies) and prints its line
// count: the whole-process figure that compare.sh sets against wc -l.
#include "text/Errors.h"
#include "text/FileImage.h"
#include "text/LogLines.h"

#include <cstdio>
#include <exception>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: zarv-load FILE\n");
        return 2;
    }
    try {
        zarv::LogLines lines;
        lines.loadFromFile(argv[1]);
        std::printf("%lld\n", static_cast<long long>(lines.count()));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", zarv::errorBoxText(e.what()).c_str());
        return 1;
    }
    return 0;
}
