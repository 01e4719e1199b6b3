#pragma once

// A display number taken as an X server takes it (its lock file, its socket in the file system
// and in the abstract namespace) by something that only counts who connects. A process given
// this display, or falling back to it, that opens an X connection is seen here; the connection
// is closed at once, so the client's Xlib gives up without a server.

#include <atomic>
#include <memory>
#include <string>
#include <thread>

class FakeXDisplay
{
public:
    /** Takes the display number, or nothing when something else has it (its lock file or a
        socket exists). */
    static std::unique_ptr<FakeXDisplay> take (int number);
    /** The number's sockets alone, without the lock file: in a socket folder and a network
        namespace of the caller's own, where no X server is, while /tmp is shared. */
    static std::unique_ptr<FakeXDisplay> takeWithoutLock (int number);
    /** The number, as soon as it is free within the time given (another test's X server may hold
        it for a while); nothing when it stays taken. */
    static std::unique_ptr<FakeXDisplay> takeWhenFree (int number, double seconds);
    /** The first free number from this one on. */
    static std::unique_ptr<FakeXDisplay> takeFirstFreeFrom (int number);

    ~FakeXDisplay();

    std::string name() const { return ":" + std::to_string (number); }
    int connections() const noexcept { return accepted.load(); }

private:
    explicit FakeXDisplay (int displayNumber) : number (displayNumber) {}
    bool listen (bool withLock);
    void acceptUntilStopped();

    const int number;
    int pathSocket = -1, abstractSocket = -1;
    bool ownsLock = false, ownsPath = false;
    std::atomic<int> accepted { 0 };
    std::atomic<bool> stopping { false };
    std::thread acceptor;
};
