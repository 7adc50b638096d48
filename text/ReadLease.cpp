/*
 * Keeps a list of readers' stop flags, so that a caller can wait until no reader is left. take()
 * lists a flag and hands back a lease; releasing the lease strikes the flag off, and emptying the
 * list wakes the waiters. One mutex guards the list.
 */
#include "text/ReadLease.h"

#include <algorithm>

namespace zarv {

ReadLeases::Lease::Lease(Lease &&other) noexcept : owner_(other.owner_), stop_(other.stop_)
{
    other.owner_ = nullptr;
}

ReadLeases::Lease &ReadLeases::Lease::operator=(Lease &&other) noexcept
{
    if (this != &other) {
        release();
        owner_ = other.owner_;
        stop_ = other.stop_;
        other.owner_ = nullptr;
    }
    return *this;
}

void ReadLeases::Lease::release()
{
    if (!owner_)
        return;
    ReadLeases *owner = owner_;
    // Cleared first, so that a second release() does nothing.
    owner_ = nullptr;
    owner->end(stop_);
}

ReadLeases::Lease ReadLeases::take(std::atomic<bool> &stop)
{
    std::lock_guard<std::mutex> guard(lock_);
    holders_.push_back(&stop);
    return Lease(this, &stop);
}

void ReadLeases::end(std::atomic<bool> *stop)
{
    std::lock_guard<std::mutex> guard(lock_);
    const auto at = std::find(holders_.begin(), holders_.end(), stop);
    // Erases one entry only: leases that share a flag each count.
    if (at != holders_.end())
        holders_.erase(at);
    if (holders_.empty())
        free_.notify_all();
}

bool ReadLeases::held() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return !holders_.empty();
}

void ReadLeases::waitForReaders() const
{
    std::unique_lock<std::mutex> guard(lock_);
    free_.wait(guard, [this] { return holders_.empty(); });
}

void ReadLeases::stopReaders()
{
    std::unique_lock<std::mutex> guard(lock_);
    for (std::atomic<bool> *stop : holders_)
        stop->store(true);
    // Waiting gives up the mutex, which end() needs to empty the list.
    free_.wait(guard, [this] { return holders_.empty(); });
}

} // namespace zarv
