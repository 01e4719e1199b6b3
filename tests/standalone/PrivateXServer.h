#pragma once

// An X server of the test's own (Xvfb on a display number it picks itself), for tests that take
// over what only one client of a display may do, such as the window manager's part.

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

private:
    pid_t pid = -1;
    std::string displayName;

    PrivateXServer (const PrivateXServer&) = delete;
    PrivateXServer& operator= (const PrivateXServer&) = delete;
};
