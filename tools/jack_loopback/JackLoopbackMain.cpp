// tonewick-jack-loopback: plays a mono signal (raw 32-bit floats) into a JACK port and records
// one or more ports (raw interleaved 32-bit floats) over the same process cycles, so the recording
// lines up with what was played. Reports the server's rate, buffer size and xruns on stdout.
//
// Usage: tonewick-jack-loopback --play-to <port> --capture-from <port> [--capture-from <port>...]
//                               --input <signal.f32> --output <capture.f32> [--tail <seconds>]
//                               [--timeout <seconds>] [--settle <seconds>]

#include <jack/jack.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Shared between main and the JACK callbacks. main fills in the ports, signal and buffer sizes
// before activating the client; from then on process advances position and writes capture, while
// main watches the atomics.
struct Loopback
{
    jack_port_t* playPort = nullptr;
    std::vector<jack_port_t*> capturePorts;
    std::vector<float> signal;
    // Frame f of port c sits at f * ports + c: with two ports, frame 3 of the second port is
    // element 7.
    std::vector<float> capture; // interleaved
    // Signal plus tail: 48000 samples at 48 kHz with the default half-second tail make 72000
    // frames.
    size_t totalFrames = 0;
    std::atomic<bool> armed { false };
    std::atomic<bool> finished { false };
    std::atomic<int> xruns { 0 };
    size_t position = 0;
};

// Runs on JACK's realtime thread, so it only copies between JACK's buffers and memory that main
// has already allocated; nothing here may allocate, lock or wait.
int process (jack_nframes_t numFrames, void* arg)
{
    auto& l = *static_cast<Loopback*> (arg);
    auto* out = static_cast<float*> (jack_port_get_buffer (l.playPort, numFrames));
    const auto numCapture = l.capturePorts.size();
    const float* inPointers[16] = {};

    // Sixteen matches the limit main puts on --capture-from. The recording loop below has no bound
    // of its own and relies on that limit.
    for (size_t c = 0; c < numCapture && c < 16; ++c)
        inPointers[c] = static_cast<const float*> (jack_port_get_buffer (l.capturePorts[c], numFrames));

    // JACK does not clear output buffers. Zeroing first gives silence before arming, after the end
    // and in the unused rest of the last cycle.
    std::memset (out, 0, sizeof (float) * numFrames);

    if (! l.armed.load() || l.finished.load())
        return 0;

    // The take may end inside a cycle: 1000 frames with a buffer of 256 fill three cycles and 232
    // frames of the fourth, whose last 24 stay silent.
    for (jack_nframes_t i = 0; i < numFrames && l.position < l.totalFrames; ++i, ++l.position)
    {
        // Past the signal's end silence is played while recording goes on, so the tail catches
        // what arrives late.
        out[i] = l.position < l.signal.size() ? l.signal[l.position] : 0.0f;

        for (size_t c = 0; c < numCapture; ++c)
            l.capture[l.position * numCapture + c] = inPointers[c][i];
    }

    // Set after the last write to capture, so once main sees the flag the whole recording is
    // visible to it. With zero total frames the first armed cycle already ends the take.
    if (l.position >= l.totalFrames)
        l.finished.store (true);

    return 0;
}

// Asked to stop (SIGTERM, SIGINT): the client leaves the server the regular way, deactivated and
// closed, instead of dying in the middle of a cycle.
volatile std::sig_atomic_t stopRequested = 0;

// Only sets a flag, which is about all a signal handler may do; main polls it while waiting for
// the take to finish.
extern "C" void onStopSignal (int) { stopRequested = 1; }

// JACK calls this outside main's thread, hence the atomic increment.
int onXrun (void* arg)
{
    static_cast<Loopback*> (arg)->xruns.fetch_add (1);
    return 0;
}

// Returns the exit code, so a caller can either return it at once or keep it in result and still
// go through the shutdown of the client.
int fail (const std::string& message)
{
    std::cerr << "tonewick-jack-loopback: " << message << "\n";
    return 1;
}
} // namespace

int main (int argc, char** argv)
{
    std::string playTo, inputPath, outputPath;
    std::vector<std::string> captureFrom;
    double tailSeconds = 0.5, timeoutSeconds = 30.0, settleSeconds = 0.2;

    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        // Steps i past the value, so it is not parsed as an option itself. With nothing left it
        // gives an empty string, which the check below rejects for --play-to, --input and
        // --output.
        const auto next = [&] () -> std::string { return i + 1 < argc ? argv[++i] : std::string(); };

        if (arg == "--play-to") playTo = next();
        else if (arg == "--capture-from") captureFrom.push_back (next());
        else if (arg == "--input") inputPath = next();
        else if (arg == "--output") outputPath = next();
        else if (arg == "--tail") tailSeconds = std::stod (next());
        else if (arg == "--timeout") timeoutSeconds = std::stod (next());
        else if (arg == "--settle") settleSeconds = std::stod (next());
        else return fail ("unknown option " + arg);
    }

    if (playTo.empty() || captureFrom.empty() || captureFrom.size() > 16 || inputPath.empty() || outputPath.empty())
        return fail ("expected --play-to, one to sixteen --capture-from, --input and --output");

    Loopback l;
    {
        // Opened at the end, so that tellg gives the size in bytes.
        std::ifstream in (inputPath, std::ios::binary | std::ios::ate);
        if (! in)
            return fail ("cannot read " + inputPath);
        const auto bytes = (size_t) in.tellg();
        in.seekg (0);
        // The division drops an incomplete last sample: 10 bytes give 2 floats.
        l.signal.resize (bytes / sizeof (float));
        in.read (reinterpret_cast<char*> (l.signal.data()), (std::streamsize) (l.signal.size() * sizeof (float)));
    }

    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset (&action.sa_mask);
    sigaction (SIGTERM, &action, nullptr);
    sigaction (SIGINT, &action, nullptr);

    jack_status_t status {};
    // JackNoStartServer keeps libjack from launching a server of its own; without a running one
    // the tool fails here.
    auto* client = jack_client_open ("tonewick-loopback", JackNoStartServer, &status);
    if (client == nullptr)
        return fail ("cannot connect to the JACK server");

    const auto rate = jack_get_sample_rate (client);
    // The tail is given in seconds, so the length can only be worked out once the server's rate is
    // known.
    l.totalFrames = l.signal.size() + (size_t) (tailSeconds * rate);
    l.capturePorts.resize (captureFrom.size());
    l.capture.assign (l.totalFrames * captureFrom.size(), 0.0f);
    l.playPort = jack_port_register (client, "play", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);

    for (size_t c = 0; c < captureFrom.size(); ++c)
        l.capturePorts[c] = jack_port_register (client, ("capture_" + std::to_string (c + 1)).c_str(), JACK_DEFAULT_AUDIO_TYPE,
                                                JackPortIsInput, 0);

    // Callbacks have to be in place before the client is activated, as process may run from that
    // moment on.
    jack_set_process_callback (client, process, &l);
    jack_set_xrun_callback (client, onXrun, &l);

    if (jack_activate (client) != 0)
        return fail ("cannot activate the client");

    int result = 0;

    // Connecting needs an active client, so this follows jack_activate. The source comes first:
    // here our output port, below the outside port that feeds our input.
    if (jack_connect (client, jack_port_name (l.playPort), playTo.c_str()) != 0)
        result = fail ("cannot connect to " + playTo);

    for (size_t c = 0; c < captureFrom.size() && result == 0; ++c)
        if (jack_connect (client, captureFrom[c].c_str(), jack_port_name (l.capturePorts[c])) != 0)
            result = fail ("cannot connect from " + captureFrom[c]);

    if (result == 0)
    {
        // Let the connections settle for a few cycles, then play and record together.
        std::this_thread::sleep_for (std::chrono::duration<double> (settleSeconds));
        // Xruns during connecting and settling are not counted against the take: 3 before and 5 at
        // the end are reported as 2.
        const auto xrunsBefore = l.xruns.load();
        l.armed.store (true);

        // The timeout starts after the settling time and must cover signal and tail: a 40 second
        // signal cannot finish within the default 30 seconds.
        const auto start = std::chrono::steady_clock::now();
        while (! l.finished.load())
        {
            if (stopRequested != 0)
            {
                result = fail ("stopped while playing");
                break;
            }

            if (std::chrono::steady_clock::now() - start > std::chrono::duration<double> (timeoutSeconds))
            {
                result = fail ("timed out while playing");
                break;
            }
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        }

        std::cout << "rate " << rate << "\nbuffer " << jack_get_buffer_size (client) << "\nframes " << l.position
                  << "\nxruns " << (l.xruns.load() - xrunsBefore) << "\n";
    }

    // Once deactivated, process is no longer called, so capture can be written out below without
    // the realtime thread touching it.
    jack_deactivate (client);
    jack_client_close (client);

    // The output file is opened only after a complete take; a failed connection, a stop or a
    // timeout leaves any earlier file as it was.
    if (result == 0)
    {
        std::ofstream out (outputPath, std::ios::binary);
        out.write (reinterpret_cast<const char*> (l.capture.data()), (std::streamsize) (l.capture.size() * sizeof (float)));
        if (! out)
            return fail ("cannot write " + outputPath);
    }

    return result;
}
