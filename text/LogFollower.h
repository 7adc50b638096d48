#pragma once
// A followed log: what each look at its file means for the text. The viewer and zarv-report
// --follow both follow through it, each on its own clock.
#include "text/LogLines.h"

#include <cstdint>
#include <string>

namespace zarv {

class LogFollower {
public:
    struct Options {
        // Told of long catch-ups and loads; false cancels them (OpenCancelled).
        LogLines::Progress progress;
    };

    // What a look found, and so what the owner does next.
    enum class Step {
        Same,       // nothing new: look again later
        Busy,       // a reader holds a lease on the text, which may not change under it: look again soon
        Grew,       // lines were added at the text's end: look again soon, a rotation may be right behind
        Gone,       // the file was deleted and gives nothing more: the text stays. Once; Same after it
        Replaced,   // the log was rotated: the text is the old file to its end. startOver() reads the new one
        StartOver,  // still rotated: the new file could not be read at the last startOver()
    };

    LogFollower(std::string path, Options options);

    // Looks at the file the text was read from and at the path; a text that grew was extended.
    // Throws what LogLines::extend throws; the text is then as it was.
    Step look(LogLines &text);
    // The path read into text from its start: after Replaced (or StartOver), or as the first
    // text. Throws what LogLines::loadFromFile throws; the follower then still waits for it.
    void startOver(LogLines &text, const LogLines::Indexed &indexed = {});

    // Since a look found the file deleted, until it gives more or the log starts over.
    bool gone() const { return gone_; }
    // Where the next start over reads (a log saved under another name goes on there).
    void setPath(std::string path) { path_ = std::move(path); }

private:
    std::string path_;
    Options options_;
    bool gone_ = false;
    bool rotated_ = false;  // Replaced was said, and the new file not read yet
};

} // namespace zarv
