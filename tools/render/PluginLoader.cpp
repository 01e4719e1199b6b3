#include "PluginLoader.h"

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

    if (instance == nullptr && error.isEmpty())
        error = "The plug-in in " + bundle.getFullPathName() + " could not be created";

    if (instance != nullptr && description != nullptr)
        *description = *types[0];

    return instance;
}
} // namespace RenderTool
