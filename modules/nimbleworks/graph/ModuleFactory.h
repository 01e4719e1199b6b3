#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

namespace Nimbleworks
{
/** Creates the sound modules of a processor graph from small integer keys. */
class ModuleFactory
{
public:
    /** Each call returns a new, independent module. */
    using Creator = std::function<std::unique_ptr<juce::AudioProcessor>()>;
    using CreatorMap = std::unordered_map<int, Creator>;

    /** Keys are the positions of the creators: 0, 1, 2, ... */
    ModuleFactory (std::initializer_list<Creator> creators);
    explicit ModuleFactory (const std::vector<Creator>& creators);
    explicit ModuleFactory (CreatorMap creatorMap);

    template <typename Collection>
    static CreatorMap createMapFromCollection (const Collection& creators)
    {
        CreatorMap map;
        int key = 0;
        for (const auto& creator : creators)
            map.emplace (key++, creator);
        return map;
    }

    struct NamedKey
    {
        int key;
        juce::String name;
    };

    /** Every key whose creator makes a module, with that module's name, in the factory's
        iteration order. Creates (and destroys) each module once: expensive, since modules may
        load models when they are built. */
    std::vector<NamedKey> getNamedKeys() const;

    /** The names of getNamedKeys(), in the same order. */
    juce::StringArray getNames() const;

    /** A new module for the key, or null when the key has no creator. */
    std::unique_ptr<juce::AudioProcessor> createProcessor (int key) const;

    int getNumModules() const;

private:
    CreatorMap creators;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModuleFactory)
};
} // namespace Nimbleworks
