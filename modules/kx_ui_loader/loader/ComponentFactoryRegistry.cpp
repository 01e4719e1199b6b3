#include "kx_ui_loader/loader/ComponentFactoryRegistry.h"

#include "kx_ui_loader/components/BuiltInFactories.h"

namespace KorvaneDigital::UILoading
{
juce::String ComponentFactoryRegistry::getKey (const juce::String& type, const juce::String& imageType)
{
    return imageType.isEmpty() ? type : type + ":" + imageType;
}

void ComponentFactoryRegistry::setCreator (const juce::String& key, Creator creator)
{
    creators[key] = std::move (creator);
    // No factory made from a replaced creator may keep serving its key (or, for a bare type,
    // the image types it stood in for): the next lookup makes them afresh.
    made.clear();
}

bool ComponentFactoryRegistry::isRegistered (const juce::String& type, const juce::String& imageType) const
{
    return creators.count (getKey (type, imageType)) > 0;
}

juce::StringArray ComponentFactoryRegistry::getRegisteredKeys() const
{
    juce::StringArray keys;
    for (const auto& [key, creator] : creators)
        keys.add (key);
    return keys;
}

ComponentFactory* ComponentFactoryRegistry::getFactory (const juce::String& type, const juce::String& imageType)
{
    const auto key = getKey (type, imageType);

    if (auto found = made.find (key); found != made.end())
        return found->second.get();

    // A factory made for the bare type serves any image type not resolved yet.
    if (auto found = made.find (type); found != made.end())
        return found->second.get();

    auto creator = creators.find (key);

    if (creator == creators.end())
        creator = creators.find (type);

    auto factory = creator != creators.end() ? creator->second (imageLoader)
                                             : std::make_unique<PlaceholderComponentFactory> (imageLoader);
    auto* result = factory.get();
    made[key] = std::move (factory);
    return result;
}
} // namespace KorvaneDigital::UILoading
