#pragma once
// Readers on other threads that need a text to stay as it is while they read it (a search)
// hold a lease on it. Whoever would change the text waits until no lease is held; whoever
// would end it asks the holders to stop first, then waits.

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace zarv {

class ReadLeases {
public:
    class Lease {
    public:
        Lease() = default;
        Lease(Lease &&other) noexcept;
        Lease &operator=(Lease &&other) noexcept;
        ~Lease() { release(); }
        // Ends the lease (once); the holder reads the text no more after it.
        void release();

    private:
        friend class ReadLeases;
        Lease(ReadLeases *owner, std::atomic<bool> *stop) : owner_(owner), stop_(stop) {}
        ReadLeases *owner_ = nullptr;
        std::atomic<bool> *stop_ = nullptr;
    };

    // stop is set when the text is about to end; the holder then releases the lease soon.
    Lease take(std::atomic<bool> &stop);
    bool held() const;
    // Blocks until no lease is held.
    void waitForReaders() const;
    // Asks every holder to stop, then waits for their leases to end.
    void stopReaders();

private:
    void end(std::atomic<bool> *stop);

    mutable std::mutex lock_;
    mutable std::condition_variable free_;
    std::vector<std::atomic<bool> *> holders_;
};

} // namespace zarv
