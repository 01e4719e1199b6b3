#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

namespace KorvaneDigital
{
/** The host and plug-in wrapper the processor runs in, as far as its defaults depend on them.
    Detected once per process through juce::PluginHostType; tests substitute their own. */
struct HostEnvironment
{
    enum class Host
    {
        Other,
        AbletonLive,
        Logic,
        ProTools,
        Cubase,
        StudioOne
    };

    Host host = Host::Other;
    juce::AudioProcessor::WrapperType wrapper = juce::AudioProcessor::wrapperType_Undefined;

    bool isAax() const noexcept { return wrapper == juce::AudioProcessor::wrapperType_AAX; }
    bool isStandalone() const noexcept { return wrapper == juce::AudioProcessor::wrapperType_Standalone; }
    bool isProTools() const noexcept { return host == Host::ProTools; }

    /** Hosts that route a stereo track into a stereo plug-in and expect two independent channels. */
    bool prefersStereoInput() const noexcept
    {
        return host == Host::Logic || host == Host::ProTools || host == Host::Cubase || host == Host::StudioOne || isAax();
    }

    /** The substituted environment if there is one, else the detected host with the wrapper the
        plug-in was loaded as. */
    static HostEnvironment current();
};

/** Replaces host detection for its lifetime (tests). Not thread-safe: set it up before creating
    processors. */
class ScopedHostEnvironment
{
public:
    explicit ScopedHostEnvironment (HostEnvironment environment);
    ~ScopedHostEnvironment();

private:
    std::optional<HostEnvironment> previous;

    JUCE_DECLARE_NON_COPYABLE (ScopedHostEnvironment)
};
} // namespace KorvaneDigital
