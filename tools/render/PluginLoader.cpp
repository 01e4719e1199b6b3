/*
 * Turns a bundle path into a running VST3 instance and later asks that instance for its latency.
 * Loading scans the bundle and instantiates the first type found, and the latency query goes past
 * JUCE's stored figure to the plug-in's own processor interface.
 */
#include "PluginLoader.h"

// Limits the header to the SDK's declarations. Without it, the SDK sources it can also include
// would be compiled a second time beside the JUCE module.
#define JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY 1
#include <juce_audio_processors/format_types/juce_VST3Headers.h>
#undef JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY

namespace RenderTool
{
std::unique_ptr<juce::AudioPluginInstance> loadVst3Plugin (const juce::File& bundle, double sampleRate, int blockSize,
                                                           juce::String& error, juce::PluginDescription* description)
{
    if (! bundle.exists())
    {
        error = "No plug-in bundle at " + bundle.getFullPathName();
        return {};
    }

    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, bundle.getFullPathName());

    if (types.isEmpty())
    {
        error = "Not a loadable VST3 bundle: " + bundle.getFullPathName();
        return {};
    }

    auto instance = format.createInstanceFromDescription (*types[0], sampleRate, blockSize, error);

    // Keeps the promise that null comes with a message, even when JUCE gives no reason.
    if (instance == nullptr && error.isEmpty())
        error = "The plug-in in " + bundle.getFullPathName() + " could not be created";

    // Written on success only, so a failed load leaves the caller's description untouched.
    if (instance != nullptr && description != nullptr)
        *description = *types[0];

    return instance;
}

int currentLatencySamples (juce::AudioPluginInstance& plugin)
{
    struct LatencyQuery : juce::ExtensionsVisitor
    {
        void visitVST3Client (const VST3Client& client) override
        {
            auto* component = client.getIComponentPtr();

            if (component == nullptr)
                return;

            Steinberg::Vst::IAudioProcessor* processor = nullptr;

            // A successful query adds a reference, which the release() below gives back.
            if (component->queryInterface (Steinberg::Vst::IAudioProcessor_iid, (void**) &processor) != Steinberg::kResultOk
                || processor == nullptr)
                return;

            latency = (int) processor->getLatencySamples();
            processor->release();
        }

        // Stays at -1 when no VST3 component answers, which keeps "no answer" apart from a true
        // latency of 0.
        int latency = -1;
    };

    LatencyQuery query;
    plugin.getExtensions (query);
    return query.latency >= 0 ? query.latency : juce::jmax (0, plugin.getLatencySamples());
}
} // namespace RenderTool
