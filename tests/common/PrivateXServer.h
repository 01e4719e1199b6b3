#pragma once

// An X server of the test's own (Xvfb on a display number it picks itself), for tests that take
// over what only one client of a display may do, such as the window manager's part, or that read
// the screen and click it through the server's test extension, which another test's window
// mapped or raised at that moment on a shared display would take.

#include <string>
#include <sys/types.h>

class PrivateXServer
{
public:
    /** Starts Xvfb and waits until it takes connections (ten seconds at most). */
    PrivateXServer();
    ~PrivateXServer();

    /** The display's name (":N"); empty when the server did not start. */
    const std::string& name() const { return displayName; }

    /** Starts one server for the whole program (the first call) and points DISPLAY at it, so the
        connections opened after this, the toolkit's included, go to it. The server stays until
        the program ends, as the toolkit's connection does. Returns the display's name, empty when
        the server did not start. */
    static const std::string& forThisProcess();

private:
    pid_t pid = -1;
    std::string displayName;

    PrivateXServer (const PrivateXServer&) = delete;
    PrivateXServer& operator= (const PrivateXServer&) = delete;
};
