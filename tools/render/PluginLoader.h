#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace RenderTool
{
/** Loads a VST3 bundle through JUCE's VST3 hosting, exactly as a host does, and creates an
    instance of its first plug-in. Call on the message thread. Null with a message on failure. */
std::unique_ptr<juce::AudioPluginInstance> loadVst3Plugin (const juce::File& bundle, double sampleRate, int blockSize,
                                                           juce::String& error,
                                                           juce::PluginDescription* description = nullptr);

/** The latency the plug-in reports now, asked of the plug-in itself. JUCE's VST3 hosting reads a
    plug-in's latency before it activates (prepares) it and hears of the prepared value only
    later, through its message loop; a host that reads the latency once after prepareToPlay must
    ask here. Falls back to the instance's own figure for a plug-in that is not a VST3. */
int currentLatencySamples (juce::AudioPluginInstance& plugin);
} // namespace RenderTool
