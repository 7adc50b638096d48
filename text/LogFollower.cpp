/*
 * Turns what extending the text finds into the owner's next step; two flags remember between looks
 * that a deletion or rotation was already reported.
 */
#include "text/LogFollower.h"

#include <utility>

namespace zarv {

LogFollower::LogFollower(std::string path, Options options) : path_(std::move(path)), options_(std::move(options)) {}

LogFollower::Step LogFollower::look(LogLines &text)
{
    if (rotated_)
        return Step::StartOver;
    // extend() waits for readers to finish, so a held lease would block this look.
    if (text.leased())
        return Step::Busy;
    switch (text.extend(options_.progress)) {
    case LogLines::Growth::Same:
        return Step::Same;
    case LogLines::Growth::Grew:
        gone_ = false;  // a deleted log that is still written to
        return Step::Grew;
    case LogLines::Growth::Gone:
        if (gone_)
            return Step::Same;
        gone_ = true;
        return Step::Gone;
    case LogLines::Growth::Replaced:
        rotated_ = true;
        return Step::Replaced;
    }
    return Step::Same;
}

void LogFollower::startOver(LogLines &text, const LogLines::Indexed &indexed)
{
    // The flags clear only after the load: if it throws, rotated_ stays set and the next look()
    // returns StartOver.
    text.loadFromFile(path_, options_.progress, indexed);
    rotated_ = false;
    gone_ = false;
}

} // namespace zarv
