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
} // namespace RenderTool
