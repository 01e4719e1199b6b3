#pragma once

#include "kx_ui_loader/loader/ComponentFactory.h"

#include <functional>
#include <map>
#include <memory>

namespace KorvaneDigital::UILoading
{
/** Which factory builds which layout element. Factories are registered under a key made of the
    element type and its image type ("KNOB:raster"; the type alone when the image type is empty);
    a later registration under the same key replaces the earlier one, which is how a product puts
    its own widgets in place of the built-in ones. A type registered without an image type serves
    elements of that type with any image type. Factories are made on first use and kept. */
class ComponentFactoryRegistry
{
public:
    using Creator = std::function<std::unique_ptr<ComponentFactory> (ImageLoader&)>;

    explicit ComponentFactoryRegistry (ImageLoader& loader) : imageLoader (loader) {}

    /** Registers Factory, constructed from the image loader followed by copies of args. */
    template <typename Factory, typename... Args>
    void registerFactory (const juce::String& type, const juce::String& imageType, Args... args)
    {
        static_assert (std::is_base_of_v<ComponentFactory, Factory>);
        setCreator (getKey (type, imageType),
                    [args...] (ImageLoader& loader) -> std::unique_ptr<ComponentFactory> { return std::make_unique<Factory> (loader, args...); });
    }

    static juce::String getKey (const juce::String& type, const juce::String& imageType);

    bool isRegistered (const juce::String& type, const juce::String& imageType) const;
    int getNumRegistered() const noexcept { return (int) creators.size(); }
    juce::StringArray getRegisteredKeys() const;

    /** The factory for an element of this type and image type. Looked up in this order: a factory
        made before for the full key, then one made before for the bare type, then the creator of
        the full key or of the bare type (its factory is kept under the full key); failing all,
        a placeholder factory, kept under the full key. Null only when a creator made nothing. */
    ComponentFactory* getFactory (const juce::String& type, const juce::String& imageType);
    ComponentFactory* getFactory (const ComponentMetadata& metadata) { return getFactory (metadata.type, metadata.imageType); }

private:
    void setCreator (const juce::String& key, Creator creator);

    ImageLoader& imageLoader;
    std::map<juce::String, Creator> creators;
    std::map<juce::String, std::unique_ptr<ComponentFactory>> made;

    JUCE_DECLARE_NON_COPYABLE (ComponentFactoryRegistry)
};
} // namespace KorvaneDigital::UILoading
