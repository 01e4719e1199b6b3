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

juce::StringArray ModuleFactory::getNames() const
{
    juce::StringArray names;

    for (const auto& [key, creator] : creators)
        if (creator)
            if (auto module = creator())
                names.add (module->getName());

    return names;
}

std::unique_ptr<juce::AudioProcessor> ModuleFactory::createProcessor (int key) const
{
    const auto it = creators.find (key);

    if (it == creators.end() || ! it->second)
        return {};

    return it->second();
}

int ModuleFactory::getNumModules() const
{
    return (int) creators.size();
}
} // namespace Nimbleworks
