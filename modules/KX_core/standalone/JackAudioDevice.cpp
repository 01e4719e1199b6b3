#include "KX_core/standalone/JackAudioDevice.h"

#include <jack/jack.h>

#include <dlfcn.h>
#include <signal.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace kx
{
namespace
{
//==============================================================================
/** libjack's functions, loaded once at run time: a machine without JACK still runs the application. */
struct JackApi
{
    jack_client_t* (*client_open) (const char*, jack_options_t, jack_status_t*, ...) = nullptr;
    int (*client_close) (jack_client_t*) = nullptr;
    int (*activate) (jack_client_t*) = nullptr;
    int (*deactivate) (jack_client_t*) = nullptr;
    jack_nframes_t (*get_buffer_size) (jack_client_t*) = nullptr;
    jack_nframes_t (*get_sample_rate) (jack_client_t*) = nullptr;
    void (*on_info_shutdown) (jack_client_t*, JackInfoShutdownCallback, void*) = nullptr;
    void* (*port_get_buffer) (jack_port_t*, jack_nframes_t) = nullptr;
    jack_port_t* (*port_register) (jack_client_t*, const char*, const char*, unsigned long, unsigned long) = nullptr;
    int (*set_process_callback) (jack_client_t*, JackProcessCallback, void*) = nullptr;
    int (*set_port_connect_callback) (jack_client_t*, JackPortConnectCallback, void*) = nullptr;
    int (*set_xrun_callback) (jack_client_t*, JackXRunCallback, void*) = nullptr;
    int (*set_buffer_size_callback) (jack_client_t*, JackBufferSizeCallback, void*) = nullptr;
    int (*set_sample_rate_callback) (jack_client_t*, JackSampleRateCallback, void*) = nullptr;
    const char** (*get_ports) (jack_client_t*, const char*, const char*, unsigned long) = nullptr;
    int (*connect) (jack_client_t*, const char*, const char*) = nullptr;
    const char* (*port_name) (const jack_port_t*) = nullptr;
    int (*port_connected) (const jack_port_t*) = nullptr;
    void (*port_get_latency_range) (jack_port_t*, jack_latency_callback_mode_t, jack_latency_range_t*) = nullptr;
    void (*set_error_function) (void (*) (const char*)) = nullptr;
    void (*set_info_function) (void (*) (const char*)) = nullptr;
    void (*free) (void*) = nullptr;

    bool loaded = false;

    static const JackApi& get()
    {
        static const JackApi api = load();
        return api;
    }

private:
    static JackApi load()
    {
        JackApi api;
        void* handle = dlopen ("libjack.so.0", RTLD_LAZY);

        if (handle == nullptr)
            handle = dlopen ("libjack.so", RTLD_LAZY);

        if (handle == nullptr)
            return api;

        bool all = true;
        const auto bind = [&] (auto& fn, const char* name) {
            fn = reinterpret_cast<std::remove_reference_t<decltype (fn)>> (dlsym (handle, name));
            all = all && fn != nullptr;
        };

        bind (api.client_open, "jack_client_open");
        bind (api.client_close, "jack_client_close");
        bind (api.activate, "jack_activate");
        bind (api.deactivate, "jack_deactivate");
        bind (api.get_buffer_size, "jack_get_buffer_size");
        bind (api.get_sample_rate, "jack_get_sample_rate");
        bind (api.on_info_shutdown, "jack_on_info_shutdown");
        bind (api.port_get_buffer, "jack_port_get_buffer");
        bind (api.port_register, "jack_port_register");
        bind (api.set_process_callback, "jack_set_process_callback");
        bind (api.set_port_connect_callback, "jack_set_port_connect_callback");
        bind (api.set_xrun_callback, "jack_set_xrun_callback");
        bind (api.set_buffer_size_callback, "jack_set_buffer_size_callback");
        bind (api.set_sample_rate_callback, "jack_set_sample_rate_callback");
        bind (api.get_ports, "jack_get_ports");
        bind (api.connect, "jack_connect");
        bind (api.port_name, "jack_port_name");
        bind (api.port_connected, "jack_port_connected");
        bind (api.port_get_latency_range, "jack_port_get_latency_range");
        bind (api.set_error_function, "jack_set_error_function");
        bind (api.set_info_function, "jack_set_info_function");
        bind (api.free, "jack_free");
        api.loaded = all;

        // libjack prints every failed connection to a missing server; the application says it its own way.
        if (api.loaded)
            api.set_error_function ([] (const char*) {});

        // libjack sends its requests to the server with plain write()s: a request that meets the
        // socket of a server that has just gone would end the process with SIGPIPE. libjack
        // handles the failed write as the error it is, so the signal is ignored, unless someone
        // (a host) already handles it. Set before any client opens.
        if (api.loaded)
        {
            struct sigaction current {};

            if (sigaction (SIGPIPE, nullptr, &current) == 0 && (current.sa_flags & SA_SIGINFO) == 0 && current.sa_handler == SIG_DFL)
                signal (SIGPIPE, SIG_IGN);
        }

        return api;
    }
};

/** The ports of every client, as "client:port" names, for inputs or outputs. Called on workers only. */
juce::StringArray listPorts (const JackApi& api, jack_client_t* client, unsigned long flags)
{
    juce::StringArray names;

    if (const char** ports = api.get_ports (client, nullptr, JACK_DEFAULT_AUDIO_TYPE, flags))
    {
        for (auto** p = ports; *p != nullptr; ++p)
            names.add (juce::CharPointer_UTF8 (*p));

        api.free (ports);
    }

    return names;
}

juce::String clientOf (const juce::String& portName) { return portName.upToFirstOccurrenceOf (":", false, false); }
juce::String channelOf (const juce::String& portName) { return portName.fromFirstOccurrenceOf (":", false, false); }

juce::StringArray portsOfClient (const juce::StringArray& ports, const juce::String& client)
{
    juce::StringArray result;

    for (const auto& port : ports)
        if (clientOf (port) == client)
            result.add (port);

    return result;
}

class Session;

/** Holds what libjack may still reach for the life of the process. */
void keptForever (std::shared_ptr<Session> session)
{
    static std::mutex mutex;
    static std::vector<std::shared_ptr<Session>> kept;
    const std::lock_guard lock (mutex);
    kept.push_back (std::move (session));
}

//==============================================================================
/** The operations handed to workers that the message thread does not wait for (deactivations,
    closes, clients given up): a scan first waits, bounded, until the server has answered them,
    so a server that does not answer our own closes is not offered for a new client. */
class UnansweredOperations
{
public:
    void begin()
    {
        const std::lock_guard lock (mutex);
        ++count;
    }

    void end()
    {
        {
            const std::lock_guard lock (mutex);
            --count;
        }
        changed.notify_all();
    }

    bool waitUntilNone (std::chrono::steady_clock::time_point deadline)
    {
        std::unique_lock lock (mutex);
        return changed.wait_until (lock, deadline, [this] { return count == 0; });
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    int count = 0;
};

//==============================================================================
/** Everything libjack's threads may reach for one client, with the client's worker thread.
    Owned by that thread (and by the device while it lives): freed only after the client was
    closed, so libjack never calls back into freed memory. A client given up because its server
    hangs keeps its session for as long as the server does. */
class Session : public std::enable_shared_from_this<Session>
{
public:
    explicit Session (const JackApi& a) : api (a) {}

    static std::shared_ptr<Session> start (const JackApi& api)
    {
        auto session = std::make_shared<Session> (api);
        std::thread ([session] { session->runJobs(); }).detach();
        return session;
    }

    void post (std::function<void()> job)
    {
        {
            const std::lock_guard lock (jobMutex);
            jobs.push_back (std::move (job));
        }
        jobsChanged.notify_one();
    }

    /** Runs the job on the worker; an empty answer when it takes longer than the bound. */
    template <typename Result, typename Fn>
    std::optional<Result> runBounded (Fn&& fn, std::chrono::milliseconds bound)
    {
        auto promise = std::make_shared<std::promise<Result>>();
        auto answer = promise->get_future();
        post ([promise, job = std::forward<Fn> (fn)]() mutable { promise->set_value (job()); });

        if (answer.wait_for (bound) != std::future_status::ready)
            return std::nullopt;

        return answer.get();
    }

    /** The worker ends once the jobs posted so far (the client's close among them) are done. */
    void finish()
    {
        {
            const std::lock_guard lock (jobMutex);
            finishing = true;
        }
        jobsChanged.notify_one();
    }

    //==============================================================================
    // Worker thread only.
    const JackApi& api;
    jack_client_t* client = nullptr;
    bool active = false;

    void closeClient()
    {
        if (client == nullptr)
            return;

        if (serverGone.load())
        {
            // libjack 1.9.21 crashes, now and then, closing a client whose server is gone: such a
            // client is left as it is, with its session, for the life of the process.
            keptForever (shared_from_this());
        }
        else
        {
            if (active)
                api.deactivate (client);

            api.client_close (client);
        }

        client = nullptr;
        active = false;
    }

    //==============================================================================
    // Set on the worker before activation, read by the process callback afterwards.
    std::vector<jack_port_t*> inputPorts, outputPorts;
    std::vector<float*> inputBuffers, outputBuffers;
    std::unique_ptr<std::atomic<bool>[]> inputActive, outputActive;

    // Written by libjack's threads: flags and numbers only.
    std::atomic<bool> serverGone { false }, portsChanged { false }, listedNothing { false };

    // Set on the message thread when the device gives the client up: a job that the server
    // answers late then registers, activates or connects nothing, so no port of a device reported
    // as failed stands on the server looking usable.
    std::atomic<bool> givenUp { false };
    std::atomic<int> xruns { 0 }, bufferSize { 0 }, sampleRate { 0 };

    juce::CriticalSection callbackLock;
    juce::AudioIODeviceCallback* callback = nullptr;

    //==============================================================================
    static int processCallback (jack_nframes_t frames, void* arg)
    {
        static_cast<Session*> (arg)->process ((int) frames);
        return 0;
    }

    static void infoShutdownCallback (jack_status_t, const char*, void* arg)
    {
        static_cast<Session*> (arg)->serverGone.store (true);
    }

    static void portConnectCallback (jack_port_id_t, jack_port_id_t, int, void* arg)
    {
        static_cast<Session*> (arg)->portsChanged.store (true);
    }

    static int xrunCallback (void* arg)
    {
        static_cast<Session*> (arg)->xruns.fetch_add (1);
        return 0;
    }

    static int bufferSizeCallback (jack_nframes_t frames, void* arg)
    {
        static_cast<Session*> (arg)->bufferSize.store ((int) frames);
        return 0;
    }

    static int sampleRateCallback (jack_nframes_t rate, void* arg)
    {
        static_cast<Session*> (arg)->sampleRate.store ((int) rate);
        return 0;
    }

private:
    void runJobs()
    {
        for (;;)
        {
            std::function<void()> job;
            {
                std::unique_lock lock (jobMutex);
                jobsChanged.wait (lock, [this] { return finishing || ! jobs.empty(); });

                if (jobs.empty())
                    return;

                job = std::move (jobs.front());
                jobs.pop_front();
            }
            job();
        }
    }

    void process (int numSamples)
    {
        int numIns = 0, numOuts = 0;

        for (size_t i = 0; i < inputPorts.size(); ++i)
            if (inputActive[i].load (std::memory_order_relaxed))
                if (auto* in = static_cast<float*> (api.port_get_buffer (inputPorts[i], (jack_nframes_t) numSamples)))
                    inputBuffers[(size_t) numIns++] = in;

        for (size_t i = 0; i < outputPorts.size(); ++i)
            if (outputActive[i].load (std::memory_order_relaxed))
                if (auto* out = static_cast<float*> (api.port_get_buffer (outputPorts[i], (jack_nframes_t) numSamples)))
                    outputBuffers[(size_t) numOuts++] = out;

        // The message thread holds the lock only to swap the callback: this cycle is silent then.
        const juce::ScopedTryLock lock (callbackLock);

        if (lock.isLocked() && callback != nullptr && numIns + numOuts > 0)
        {
            callback->audioDeviceIOCallbackWithContext (inputBuffers.data(), numIns,
                                                        outputBuffers.data(), numOuts, numSamples, {});
            return;
        }

        for (int i = 0; i < numOuts; ++i)
            juce::FloatVectorOperations::clear (outputBuffers[(size_t) i], numSamples);
    }

    std::mutex jobMutex;
    std::condition_variable jobsChanged;
    std::deque<std::function<void()>> jobs;
    bool finishing = false;
};

//==============================================================================
class JackAudioIODevice : public juce::AudioIODevice,
                          private juce::Timer
{
public:
    JackAudioIODevice (const juce::String& inName, const juce::String& outName, const juce::String& clientName,
                       std::chrono::milliseconds openBound, std::shared_ptr<UnansweredOperations> unansweredOperations,
                       std::function<void()> notifyChannelsChanged)
        : juce::AudioIODevice (outName.isEmpty() ? inName : outName, "JACK"),
          inputName (inName),
          outputName (outName),
          bound (openBound),
          unanswered (std::move (unansweredOperations)),
          notify (std::move (notifyChannelsChanged)),
          session (Session::start (JackApi::get()))
    {
        struct Opened
        {
            bool ok = false;
            juce::StringArray inputChannels, outputChannels;
            int rate = 0, size = 0;
        };

        auto* s = session.get();
        const auto opened = session->runBounded<Opened> ([s, inName, outName, clientName] {
            Opened result;
            const auto& api = s->api;
            jack_status_t status {};
            s->client = api.client_open (clientName.toRawUTF8(), JackNoStartServer, &status);

            if (s->client == nullptr)
                return result;

            // Callbacks are set once for the client's whole life, all pointing at the session.
            api.set_process_callback (s->client, Session::processCallback, s);
            api.set_port_connect_callback (s->client, Session::portConnectCallback, s);
            api.on_info_shutdown (s->client, Session::infoShutdownCallback, s);
            api.set_xrun_callback (s->client, Session::xrunCallback, s);
            api.set_buffer_size_callback (s->client, Session::bufferSizeCallback, s);
            api.set_sample_rate_callback (s->client, Session::sampleRateCallback, s);

            // Given up while the server opened it: no ports; the close that follows closes it
            // (or keeps it, should its server go: its shutdown is heard).
            if (s->givenUp.load())
                return result;

            // The input device's sources feed our inputs; our outputs feed the output device's sinks.
            for (const auto& port : portsOfClient (listPorts (api, s->client, JackPortIsOutput), inName))
                result.inputChannels.add (channelOf (port));
            for (const auto& port : portsOfClient (listPorts (api, s->client, JackPortIsInput), outName))
                result.outputChannels.add (channelOf (port));

            for (int i = 0; i < result.inputChannels.size(); ++i)
                s->inputPorts.push_back (api.port_register (s->client, ("in_" + juce::String (i + 1)).toRawUTF8(),
                                                            JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0));
            for (int i = 0; i < result.outputChannels.size(); ++i)
                s->outputPorts.push_back (api.port_register (s->client, ("out_" + juce::String (i + 1)).toRawUTF8(),
                                                             JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0));

            s->inputBuffers.resize (s->inputPorts.size() + 2);
            s->outputBuffers.resize (s->outputPorts.size() + 2);
            s->inputActive = std::make_unique<std::atomic<bool>[]> (s->inputPorts.size() + 1);
            s->outputActive = std::make_unique<std::atomic<bool>[]> (s->outputPorts.size() + 1);

            result.rate = (int) api.get_sample_rate (s->client);
            result.size = (int) api.get_buffer_size (s->client);
            result.ok = true;
            return result;
        }, bound);

        if (! opened.has_value())
        {
            giveUp (TRANS ("The JACK server does not answer"));
        }
        else if (! opened->ok)
        {
            lastError = TRANS ("No JACK server is running");
        }
        else
        {
            hasClient = true;
            inputChannelNames = opened->inputChannels;
            outputChannelNames = opened->outputChannels;
            session->sampleRate.store (opened->rate);
            session->bufferSize.store (opened->size);
        }

        startTimer (20);
    }

    ~JackAudioIODevice() override
    {
        stopTimer();
        close();

        // Never waited for: the worker closes the client (if the server ever answers) and ends.
        postUnanswered ([s = session.get()] { s->closeClient(); });
        session->finish();
    }

    juce::StringArray getOutputChannelNames() override { return outputChannelNames; }
    juce::StringArray getInputChannelNames() override { return inputChannelNames; }

    juce::Array<double> getAvailableSampleRates() override
    {
        if (const auto rate = session->sampleRate.load(); rate > 0)
            return { (double) rate };
        return {};
    }

    juce::Array<int> getAvailableBufferSizes() override
    {
        if (const auto size = session->bufferSize.load(); size > 0)
            return { size };
        return {};
    }

    int getDefaultBufferSize() override { return getCurrentBufferSizeSamples(); }
    int getCurrentBufferSizeSamples() override { return session->bufferSize.load(); }
    double getCurrentSampleRate() override { return session->sampleRate.load(); }
    int getCurrentBitDepth() override { return 32; }

    juce::String open (const juce::BigInteger& inputChannels, const juce::BigInteger& outputChannels, double, int) override
    {
        if (! hasClient || gaveUp)
            return lastError.isNotEmpty() ? lastError : TRANS ("No JACK client running");

        close();

        if (session->serverGone.load())
            return lastError = TRANS ("The JACK server stopped");

        lastError.clear();
        session->xruns.store (0);

        struct Activated
        {
            bool ok = false;
            std::vector<bool> inputs, outputs;
            int inputLatency = 0, outputLatency = 0;
        };

        auto* s = session.get();
        const auto activated = session->runBounded<Activated> ([s, inputChannels, outputChannels, in = inputName, out = outputName] {
            Activated result;
            const auto& api = s->api;

            if (s->client == nullptr || s->serverGone.load() || s->givenUp.load() || api.activate (s->client) != 0)
                return result;

            s->active = true;

            // Given up while the server activated it: the close that follows deactivates it.
            if (s->givenUp.load())
                return result;

            const auto sources = portsOfClient (listPorts (api, s->client, JackPortIsOutput), in);
            const auto sinks = portsOfClient (listPorts (api, s->client, JackPortIsInput), out);

            for (int i = 0; i < juce::jmin (sources.size(), (int) s->inputPorts.size()); ++i)
                if (inputChannels[i])
                    api.connect (s->client, sources[i].toRawUTF8(), api.port_name (s->inputPorts[(size_t) i]));

            for (int i = 0; i < juce::jmin (sinks.size(), (int) s->outputPorts.size()); ++i)
                if (outputChannels[i])
                    api.connect (s->client, api.port_name (s->outputPorts[(size_t) i]), sinks[i].toRawUTF8());

            result.inputs = connectedPorts (*s, s->inputPorts);
            result.outputs = connectedPorts (*s, s->outputPorts);

            for (auto* port : s->inputPorts)
            {
                jack_latency_range_t range {};
                api.port_get_latency_range (port, JackCaptureLatency, &range);
                result.inputLatency = juce::jmax (result.inputLatency, (int) range.max);
            }

            for (auto* port : s->outputPorts)
            {
                jack_latency_range_t range {};
                api.port_get_latency_range (port, JackPlaybackLatency, &range);
                result.outputLatency = juce::jmax (result.outputLatency, (int) range.max);
            }

            result.ok = true;
            return result;
        }, bound);

        if (! activated.has_value())
            return giveUp (TRANS ("The JACK server does not answer"));

        if (! activated->ok)
            return lastError = TRANS ("The JACK client could not be activated");

        inputLatency = activated->inputLatency;
        outputLatency = activated->outputLatency;
        deviceIsOpen = true;
        setActivePorts (activated->inputs, activated->outputs);
        return {};
    }

    void close() override
    {
        stop();

        if (std::exchange (deviceIsOpen, false) && ! gaveUp)
            postUnanswered ([s = session.get()] {
                if (s->client != nullptr && s->active && ! s->serverGone.load())
                    s->api.deactivate (s->client);
                s->active = false;
            });
    }

    void start (juce::AudioIODeviceCallback* newCallback) override
    {
        if (! deviceIsOpen || newCallback == callback)
            return;

        if (newCallback != nullptr)
            newCallback->audioDeviceAboutToStart (this);

        auto* oldCallback = callback;
        {
            const juce::ScopedLock lock (session->callbackLock);
            session->callback = callback = newCallback;
        }

        // Always on the message thread: a processor's release never runs on libjack's threads.
        if (oldCallback != nullptr)
            oldCallback->audioDeviceStopped();
    }

    void stop() override { start (nullptr); }

    bool isOpen() override { return deviceIsOpen; }
    bool isPlaying() override { return callback != nullptr; }
    juce::String getLastError() override { return lastError; }
    int getXRunCount() const noexcept override { return session->xruns.load(); }

    juce::BigInteger getActiveOutputChannels() const override { return activeOutputs; }
    juce::BigInteger getActiveInputChannels() const override { return activeInputs; }
    int getOutputLatencyInSamples() override { return outputLatency; }
    int getInputLatencyInSamples() override { return inputLatency; }

    const juce::String inputName, outputName;

private:
    static std::vector<bool> connectedPorts (Session& s, const std::vector<jack_port_t*>& ports)
    {
        std::vector<bool> connected;

        for (auto* port : ports)
            connected.push_back (s.api.port_connected (port) > 0);

        return connected;
    }

    /** A job the message thread does not wait for, counted until the server has answered it. */
    void postUnanswered (std::function<void()> job)
    {
        unanswered->begin();
        session->post ([job = std::move (job), count = unanswered] {
            job();
            count->end();
        });
    }

    juce::String giveUp (const juce::String& error)
    {
        // The client stays with its worker, which closes it once (if ever) the server answers.
        session->givenUp.store (true);

        if (! gaveUp)
            postUnanswered ([] {});

        gaveUp = true;
        deviceIsOpen = false;
        lastError = error;
        return error;
    }

    void setActivePorts (const std::vector<bool>& inputs, const std::vector<bool>& outputs)
    {
        juce::BigInteger newInputs, newOutputs;

        for (size_t i = 0; i < inputs.size(); ++i)
            newInputs.setBit ((int) i, inputs[i]);
        for (size_t i = 0; i < outputs.size(); ++i)
            newOutputs.setBit ((int) i, outputs[i]);

        if (newInputs == activeInputs && newOutputs == activeOutputs)
            return;

        auto* oldCallback = callback;
        stop();

        activeInputs = newInputs;
        activeOutputs = newOutputs;

        for (size_t i = 0; i < session->inputPorts.size(); ++i)
            session->inputActive[i].store (activeInputs[(int) i]);
        for (size_t i = 0; i < session->outputPorts.size(); ++i)
            session->outputActive[i].store (activeOutputs[(int) i]);

        if (oldCallback != nullptr)
            start (oldCallback);

        if (notify != nullptr)
            notify();
    }

    void timerCallback() override
    {
        if (session->serverGone.load() && ! reportedGone)
        {
            // The device stops here, on the message thread; the watchdog finds it closed.
            reportedGone = true;
            lastError = TRANS ("The JACK server stopped");
            stop();
            deviceIsOpen = false;
            postUnanswered ([s = session.get()] { s->closeClient(); });
            return;
        }

        // A change heard while a reading is on its way waits for it: that reading may have been
        // taken before the change.
        if (deviceIsOpen && ! gaveUp && pendingPorts == nullptr && session->portsChanged.exchange (false))
        {
            // Someone connected or disconnected our ports: the worker reads which are connected.
            auto answer = std::make_shared<std::promise<std::pair<std::vector<bool>, std::vector<bool>>>>();
            pendingPorts = std::make_unique<std::future<std::pair<std::vector<bool>, std::vector<bool>>>> (answer->get_future());
            session->post ([s = session.get(), answer] {
                if (s->client == nullptr || ! s->active || s->serverGone.load())
                    answer->set_value ({});
                else
                    answer->set_value ({ connectedPorts (*s, s->inputPorts), connectedPorts (*s, s->outputPorts) });
            });
        }

        if (pendingPorts != nullptr && pendingPorts->wait_for (std::chrono::seconds (0)) == std::future_status::ready)
        {
            const auto ports = pendingPorts->get();
            pendingPorts.reset();

            // A client that died meanwhile answers nothing: its update is dropped.
            if (deviceIsOpen && ! session->serverGone.load() && ports.first.size() == session->inputPorts.size()
                && ports.second.size() == session->outputPorts.size())
                setActivePorts (ports.first, ports.second);
        }
    }

    const std::chrono::milliseconds bound;
    const std::shared_ptr<UnansweredOperations> unanswered;
    std::function<void()> notify;
    std::shared_ptr<Session> session;

    juce::StringArray inputChannelNames, outputChannelNames;
    juce::String lastError;
    juce::AudioIODeviceCallback* callback = nullptr;
    juce::BigInteger activeInputs, activeOutputs;
    int inputLatency = 0, outputLatency = 0;
    bool hasClient = false, deviceIsOpen = false, gaveUp = false, reportedGone = false;
    std::unique_ptr<std::future<std::pair<std::vector<bool>, std::vector<bool>>>> pendingPorts;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (JackAudioIODevice)
};
} // namespace

//==============================================================================
JackAudioIODeviceType::JackAudioIODeviceType (juce::String name, Timeouts t)
    : juce::AudioIODeviceType ("JACK"), clientName (std::move (name)), timeouts (t),
      unanswered (std::make_shared<UnansweredOperations>())
{
}

JackAudioIODeviceType::~JackAudioIODeviceType()
{
    auto& operations = *static_cast<UnansweredOperations*> (unanswered.get());

    if (scanSession != nullptr)
    {
        auto* s = static_cast<Session*> (scanSession.get());
        operations.begin();
        s->post ([s, count = unanswered] {
            s->closeClient();
            static_cast<UnansweredOperations*> (count.get())->end();
        });
        s->finish();
    }

    // The manager goes when the application quits: its clients' closes get a moment to finish,
    // so the process does not end inside libjack; a server that does not answer is not waited for.
    operations.waitUntilNone (std::chrono::steady_clock::now() + std::chrono::seconds (1));
}

bool JackAudioIODeviceType::isLibraryAvailable()
{
    return JackApi::get().loaded;
}

void JackAudioIODeviceType::scanForDevices()
{
    hasScanned = true;
    const auto& api = JackApi::get();
    const auto listNothing = [this] {
        inputNames.clear();
        outputNames.clear();
    };

    if (! api.loaded)
        return listNothing();

    if (! pendingScan.valid())
    {
        const auto deadline = std::chrono::steady_clock::now() + timeouts.scan;

        // Our own closes first: a server that has not answered them within the bound is not
        // answering, and lists nothing until it has (without waiting again meanwhile).
        auto& operations = *static_cast<UnansweredOperations*> (unanswered.get());
        if (auto* old = static_cast<Session*> (scanSession.get()); old != nullptr && (old->serverGone.load() || old->listedNothing.load()))
        {
            // Its server is gone: the next server gets a client (and session) of its own. The old
            // one is left as it is, with its session, for the life of the process: libjack crashed
            // closing a dead client once a client of the next server had opened, and this one has
            // no ports, no callbacks but the shutdown, and a name no device uses.
            old->post ([keep = std::static_pointer_cast<Session> (scanSession)]() mutable { keptForever (std::move (keep)); });
            old->finish();
            scanSession = nullptr;
        }

        if (! operations.waitUntilNone (unansweredBefore ? std::chrono::steady_clock::now() : deadline))
        {
            unansweredBefore = true;
            return listNothing();
        }

        unansweredBefore = false;

        // One client lists the ports for as long as its server runs: each client opened and
        // closed in this process is a chance for libjack to hang in its close.
        if (scanSession == nullptr)
            scanSession = Session::start (api);

        auto answer = std::make_shared<std::promise<ScanResult>>();
        pendingScan = answer->get_future().share();
        pendingScanDeadline = deadline;
        auto* s = static_cast<Session*> (scanSession.get());
        s->post ([s, answer, own = clientName] {
            ScanResult result;
            const auto& jack = s->api;

            if (s->client == nullptr)
            {
                jack_status_t status {};
                // Named after ours: libjack names a client's socket by client, not by server.
                s->client = jack.client_open ((own + " scan").toRawUTF8(), JackNoStartServer, &status);

                if (s->client != nullptr)
                    jack.on_info_shutdown (s->client, Session::infoShutdownCallback, s);
            }

            if (s->client != nullptr && ! s->serverGone.load())
            {
                for (const auto& port : listPorts (jack, s->client, JackPortIsOutput))
                    if (clientOf (port) != own)
                        result.inputs.addIfNotAlreadyThere (clientOf (port));

                for (const auto& port : listPorts (jack, s->client, JackPortIsInput))
                    if (clientOf (port) != own)
                        result.outputs.addIfNotAlreadyThere (clientOf (port));

                // A server killed while the client opened may never say it is gone; a listing
                // without any port is taken for that.
                if (result.inputs.isEmpty() && result.outputs.isEmpty())
                    s->listedNothing.store (true);
            }

            answer->set_value (std::move (result));
        });
    }

    // Waits what is left of the scan's bound: a scan still hanging from before costs nothing.
    if (pendingScan.wait_until (pendingScanDeadline) == std::future_status::ready)
    {
        const auto result = pendingScan.get();
        pendingScan = {};
        inputNames = result.inputs;
        outputNames = result.outputs;
        return;
    }

    listNothing();
}

juce::StringArray JackAudioIODeviceType::getDeviceNames (bool wantInputNames) const
{
    jassert (hasScanned);
    return wantInputNames ? inputNames : outputNames;
}

int JackAudioIODeviceType::getDefaultDeviceIndex (bool) const
{
    return 0;
}

int JackAudioIODeviceType::getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const
{
    if (auto* jack = dynamic_cast<JackAudioIODevice*> (device))
        return asInput ? inputNames.indexOf (jack->inputName) : outputNames.indexOf (jack->outputName);

    return -1;
}

juce::AudioIODevice* JackAudioIODeviceType::createDevice (const juce::String& outputDeviceName, const juce::String& inputDeviceName)
{
    if (! JackApi::get().loaded || (! inputNames.contains (inputDeviceName) && ! outputNames.contains (outputDeviceName)))
        return nullptr;

    // The client of the device this one replaces must be gone first, or the server would give
    // the new client another name (ours with "-01"), and its ports with it.
    auto& operations = *static_cast<UnansweredOperations*> (unanswered.get());
    const auto now = std::chrono::steady_clock::now();

    if (! operations.waitUntilNone (unansweredBefore ? now : now + timeouts.scan))
    {
        unansweredBefore = true;
        return nullptr;
    }

    return new JackAudioIODevice (inputDeviceName, outputDeviceName, clientName, timeouts.open,
                                  std::static_pointer_cast<UnansweredOperations> (unanswered),
                                  [this] { callDeviceChangeListeners(); });
}

//==============================================================================
StandaloneAudioDeviceManager::StandaloneAudioDeviceManager (juce::String name, JackAudioIODeviceType::Timeouts t)
    : jackClientName (std::move (name)), jackTimeouts (t)
{
}

void StandaloneAudioDeviceManager::createAudioDeviceTypes (juce::OwnedArray<juce::AudioIODeviceType>& types)
{
    juce::AudioDeviceManager::createAudioDeviceTypes (types);

    int index = types.size();

    for (int i = 0; i < types.size(); ++i)
        if (types[i]->getTypeName() == "ALSA")
            index = i + 1;

    for (int i = 0; i < types.size(); ++i)
    {
        if (types[i]->getTypeName() == "JACK")
        {
            types.remove (i);
            index = i;
            break;
        }
    }

    types.insert (index, new JackAudioIODeviceType (jackClientName, jackTimeouts));
}
} // namespace kx
