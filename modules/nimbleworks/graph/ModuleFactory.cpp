/*
 * Maps integer keys to functions that build modules. The two list constructors number their
 * creators from 0 through createMapFromCollection(), while the map constructor keeps the caller's
 * keys.
 */
#include "ModuleFactory.h"

namespace Nimbleworks
{
ModuleFactory::ModuleFactory (std::initializer_list<Creator> list)
    : creators (createMapFromCollection (list))
{
}

ModuleFactory::ModuleFactory (const std::vector<Creator>& list)
    : creators (createMapFromCollection (list))
{
}

ModuleFactory::ModuleFactory (CreatorMap creatorMap)
    : creators (std::move (creatorMap))
{
}

std::vector<ModuleFactory::NamedKey> ModuleFactory::getNamedKeys() const
{
    std::vector<NamedKey> namedKeys;

    // The map is unordered, so the result need not follow the key order; use the key in each
    // entry, not its position.
    for (const auto& [key, creator] : creators)
        if (creator)
            if (auto module = creator())
                namedKeys.push_back ({ key, module->getName() });

    return namedKeys;
}

juce::StringArray ModuleFactory::getNames() const
{
    juce::StringArray names;

    for (const auto& entry : getNamedKeys())
        names.add (entry.name);

    return names;
}

std::unique_ptr<juce::AudioProcessor> ModuleFactory::createProcessor (int key) const
{
    const auto it = creators.find (key);

    // An empty std::function counts as no creator, since calling it would throw.
    if (it == creators.end() || ! it->second)
        return {};

    return it->second();
}

int ModuleFactory::getNumModules() const
{
    // Counts creators without calling them, so an empty one, or one that returns null, is included
    // and getNamedKeys() may be shorter.
    return (int) creators.size();
}
} // namespace Nimbleworks
