#pragma once

#include <juce_core/juce_core.h>

namespace kx
{
/** Makes SIGINT, SIGTERM and SIGHUP end the program without leaving a file of an unfinished save
    behind, whatever moment they come at: every AtomicFileOutput names each file here before it
    makes it, the handler removes the named files, and a step that must not be cut short (a
    rename, a file rewritten in place) ends before the signal takes effect. The signal then ends
    the program as it would have. For a program without a quit of its own (a command-line tool);
    call it before anything is saved. */
void removeUnfinishedSavesOnStopSignals();

namespace stop_signals
{
/** A step of a save that a stop signal waits for: the signal takes effect when the last step
    ends. Every file is named, made, renamed and removed inside one. Costs nothing while the
    handler is not installed. */
class Step
{
public:
    Step();
    ~Step();

    Step (const Step&) = delete;
    Step& operator= (const Step&) = delete;

private:
    bool counted = false;
};

/** Names a file the handler removes until it is forgotten; inside a Step, before the file is
    made. Returns the name's slot, or -1 when the handler is not installed (or all are taken). */
int remember (const juce::File& file);
/** The slot's file is gone or is the user's now; inside a Step. Nothing for -1. */
void forget (int slot);
} // namespace stop_signals
} // namespace kx
