// Loads one log and finds a text in it, as Find does from the start of the text (or, with
// -u, upwards from its end). Prints the match offset (or -1); with -t the load and search
// times go to stderr. The whole-process figure that compare.sh sets against grep -F -m1.
//
// usage: zarv-find FILE TEXT [-i] [-w] [-u] [-t] [--lines]
//   -i  ignore case (grep -i)     -w  whole word (grep -w)     -u  search up from the end
//   --lines  search the line model as the viewer does (the index, then the text read in pieces)
#include "text/Errors.h"
#include "tests/support/ImageLoad.h"
#include "text/LogLines.h"
#include "text/LogSearch.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <string>

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: zarv-find FILE TEXT [-i] [-w] [-u] [-t] [--lines]\n");
        return 2;
    }
    zarv::SearchOptions options;
    options.matchCase = true;
    bool timing = false, viaLines = false;
    for (int i = 3; i < argc; ++i) {
        if (!std::strcmp(argv[i], "-i"))
            options.matchCase = false;
        else if (!std::strcmp(argv[i], "-w"))
            options.wholeWord = true;
        else if (!std::strcmp(argv[i], "-u"))
            options.down = false;
        else if (!std::strcmp(argv[i], "-t"))
            timing = true;
        else if (!std::strcmp(argv[i], "--lines"))
            viaLines = true;
    }
    try {
        using Clock = std::chrono::steady_clock;
        const auto t0 = Clock::now();
        std::unique_ptr<zarv::FileImage> image;
        zarv::LogLines lines;
        std::string_view text;
        if (viaLines) {
            lines.loadFromFile(argv[1]);
        } else {
            image = zarv::decodeLogStream(zarv::readFileImage(argv[1]));
            text = std::string_view(image->data() + image->position(), image->size() - image->position());
        }
        const auto t1 = Clock::now();
        const std::uint64_t size = viaLines ? lines.size() : text.size();
        const std::uint64_t caret = options.down ? 0 : size;
        const auto match = viaLines ? zarv::searchText(lines, caret, 0, argv[2], options)
                                    : zarv::searchText(text, caret, 0, argv[2], options);
        const auto t2 = Clock::now();
        std::printf("%lld\n", match ? static_cast<long long>(*match) : -1LL);
        if (timing)
            std::fprintf(stderr, "load %.3f s, search %.3f s\n",
                         std::chrono::duration<double>(t1 - t0).count(),
                         std::chrono::duration<double>(t2 - t1).count());
        return match ? 0 : 1;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", zarv::errorBoxText(e.what()).c_str());
        return 2;
    }
}
