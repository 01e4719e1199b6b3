#pragma once

// Helpers for tests that load the built VST3 bundle through JUCE's VST3 hosting, as a host does.
// Their executables link tonewick_render_support and get the bundle's path as TONEWICK_VST3_BUNDLE.

#include "PluginLoader.h"
#include "common/ProcessorTestSupport.h"

#include <gtest/gtest.h>

namespace test_support
{
inline juce::File builtBundle()
{
    return juce::File { TONEWICK_VST3_BUNDLE };
}

/** A fresh instance of the bundle's plug-in, made for that rate and block size; null (and a test
    failure) when it does not load. The host's description of it goes to `description`. */
inline std::unique_ptr<juce::AudioPluginInstance> loadBundle (double sampleRate = 48000.0, int blockSize = 512,
                                                              juce::PluginDescription* description = nullptr)
{
    juce::String error;
    auto plugin = RenderTool::loadVst3Plugin (builtBundle(), sampleRate, blockSize, error, description);
    EXPECT_NE (plugin, nullptr) << error;
    return plugin;
}

/** The host's parameter of that name; null (and a test failure) when there is none. */
inline juce::AudioProcessorParameter* parameterNamed (juce::AudioProcessor& plugin, const juce::String& name)
{
    for (auto* parameter : plugin.getParameters())
        if (parameter->getName (1024) == name)
            return parameter;

    ADD_FAILURE() << "no parameter " << name;
    return nullptr;
}

/** The plug-in's own parameters: without the bypass switch that JUCE's wrapper adds. */
inline juce::Array<juce::AudioProcessorParameter*> ownParameters (juce::AudioPluginInstance& plugin)
{
    juce::Array<juce::AudioProcessorParameter*> own;
    for (auto* parameter : plugin.getParameters())
        if (parameter != plugin.getBypassParameter())
            own.add (parameter);
    return own;
}

/** Lets work that the host or the plug-in posted to a message thread run. */
inline void pumpMessages (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}
} // namespace test_support
