#include "kx_ui_loader/loader/UILoader.h"

#include "kx_ui_loader/components/BuiltInFactories.h"
#include "kx_ui_loader/components/SkinDrawing.h"

#include <cmath>

namespace KorvaneDigital::UILoading
{
const juce::String UILoader::rasterImageType { "raster" };

namespace
{
void log (const juce::String& message)
{
    juce::Logger::writeToLog ("UILoader: " + message);
}
} // namespace

/** Keeps the parent at the design's aspect ratio (its width leads) and lays the skin out again
    once the parent's size is settled. */
class UILoader::AspectRatioKeeper : public juce::ComponentListener
{
public:
    AspectRatioKeeper (UILoader& loaderToNotify, double widthOverHeight) : loader (loaderToNotify), ratio (widthOverHeight) {}

    void componentMovedOrResized (juce::Component& component, bool, bool wasResized) override
    {
        if (! wasResized)
            return;

        const int height = (int) ((double) component.getWidth() / ratio);

        if (height != component.getHeight())
            component.setSize (component.getWidth(), height); // comes back here with the ratio kept
        else
            loader.applyLayout();
    }

private:
    UILoader& loader;
    const double ratio;
};

UILoader::UILoader (juce::Component& parentComponent, ImageLoader& loader)
    : parent (parentComponent), parentWatch (&parentComponent), imageLoader (loader), registry (loader)
{
    registerComponentFactories();
}

UILoader::~UILoader()
{
    if (aspectRatioKeeper != nullptr && parentWatch != nullptr)
        parent.removeComponentListener (aspectRatioKeeper.get());

    clearComponents();
}

void UILoader::registerComponentFactories()
{
    registry.registerFactory<ImageComponentFactory> ("IMAGE", rasterImageType);
    registry.registerFactory<TweenableComponentFactory> ("TWEENABLE", {}, this);
    registry.registerFactory<ComboBoxFactory> ("DROPDOWN", {});
    registry.registerFactory<KnobComponentFactory> ("KNOB", rasterImageType);
    registry.registerFactory<KnobComponentFactory> ("DIAL", rasterImageType);
    registry.registerFactory<RadioButtonGroupFactory> ("BUTTONS", rasterImageType);
    registry.registerFactory<SwitchFactory> ("SWITCH", rasterImageType);
    registry.registerFactory<HooverableFactory> ("HOOVERABLE", rasterImageType);
    registry.registerFactory<HooverableFactory> ("LED", rasterImageType);
    registry.registerFactory<PlaceholderComponentFactory> ("PLACEHOLDER", {});
}

juce::Component* UILoader::getComponent (const juce::String& name) const
{
    const auto found = namedComponents.find (name);
    return found != namedComponents.end() ? found->second : nullptr;
}

void UILoader::clearComponents()
{
    namedComponents.clear();

    // Last made first: each leaves the parent as it goes.
    while (! components.empty())
        components.pop_back();
}

bool UILoader::loadUI (const juce::String& layoutName)
{
    if (! loadLayoutText (imageLoader.getStringFromAsset (layoutName)))
    {
        log ("could not read the layout \"" + layoutName + "\"");
        return false;
    }

    return true;
}

bool UILoader::loadLayoutText (const juce::String& layoutText)
{
    // JUCE's parser returns what it could read of a broken document: a truncated layout must
    // not replace a good skin with part of itself. JUCE reports an unclosed element; text cut
    // inside the root's opening tag it takes quietly, so the text must also end a tag.
    if (! layoutText.trimEnd().endsWithChar ('>'))
        return false;

    juce::XmlDocument document (layoutText);
    const auto root = document.getDocumentElement();

    if (root == nullptr || document.getLastParseError().isNotEmpty())
        return false;

    clearComponents();

    if (aspectRatioKeeper != nullptr)
    {
        parent.removeComponentListener (aspectRatioKeeper.get());
        aspectRatioKeeper.reset();
    }

    designWidth = root->getIntAttribute ("width");
    designHeight = root->getIntAttribute ("height");

    for (const auto* element : root->getChildIterator())
        if (! element->isTextElement())
            buildElement (*element);

    if (designWidth > 0 && designHeight > 0)
    {
        parent.setSize (designWidth, designHeight);
        aspectRatioKeeper = std::make_unique<AspectRatioKeeper> (*this, (double) designWidth / (double) designHeight);
        parent.addComponentListener (aspectRatioKeeper.get());
        applyLayout();
    }

    return true;
}

UILoader::ComponentMetadata UILoader::parseElement (const juce::XmlElement& element)
{
    ComponentMetadata metadata;
    metadata.type = element.getTagName();
    metadata.name = element.getStringAttribute ("name");
    metadata.file = element.getStringAttribute ("file");
    metadata.fileNamePrefix = element.getStringAttribute ("fileNamePrefix");
    metadata.fileNameSuffix = element.getStringAttribute ("fileNameSuffix");
    metadata.imageType = element.getStringAttribute ("imageType");
    metadata.x = element.getIntAttribute ("x");
    metadata.y = element.getIntAttribute ("y");
    metadata.width = element.getIntAttribute ("width");
    metadata.height = element.getIntAttribute ("height");
    metadata.numberOfFrames = element.getIntAttribute ("numberOfFrames");
    metadata.minX = element.getIntAttribute ("minX");
    metadata.minY = element.getIntAttribute ("minY");
    metadata.maxX = element.getIntAttribute ("maxX");
    metadata.maxY = element.getIntAttribute ("maxY");

    if (metadata.type == "TWEENABLE")
    {
        metadata.x = metadata.minX;
        metadata.y = metadata.minY;
    }

    return metadata;
}

void UILoader::buildElement (const juce::XmlElement& element)
{
    const auto metadata = parseElement (element);
    const auto key = ComponentFactoryRegistry::getKey (metadata.type, metadata.imageType);

    if (metadata.name.isEmpty())
        return log ("skipping a " + key + " element without a name");

    if (namedComponents.count (metadata.name) > 0)
        return log ("skipping \"" + metadata.name + "\": the name is already used");

    if (metadata.width < 0 || metadata.height < 0)
        return log ("skipping \"" + metadata.name + "\": negative size");

    auto* factory = registry.getFactory (metadata.type, metadata.imageType);

    if (factory == nullptr)
        return log ("skipping \"" + metadata.name + "\": no factory for " + key);

    auto component = factory->createComponent (metadata);

    if (component == nullptr)
        return log ("skipping \"" + metadata.name + "\": " + key + " could not be built (missing images?)");

    component->setName (metadata.name);
    applyMetadataToProperties (*component, metadata);
    parent.addAndMakeVisible (*component);
    namedComponents[metadata.name] = component.get();
    components.push_back (std::move (component));
}

void UILoader::applyMetadataToProperties (juce::Component& component, const ComponentMetadata& metadata)
{
    auto& properties = component.getProperties();
    properties.set ("type", metadata.type);
    properties.set ("name", metadata.name);
    properties.set ("file", metadata.file);
    properties.set ("fileNamePrefix", metadata.fileNamePrefix);
    properties.set ("fileNameSuffix", metadata.fileNameSuffix);
    properties.set ("imageType", metadata.imageType);
    properties.set (SkinProperties::x, metadata.x);
    properties.set (SkinProperties::y, metadata.y);
    properties.set (SkinProperties::width, metadata.width);
    properties.set (SkinProperties::height, metadata.height);
    properties.set ("numberOfFrames", metadata.numberOfFrames);
    properties.set ("minX", metadata.minX);
    properties.set ("minY", metadata.minY);
    properties.set ("maxX", metadata.maxX);
    properties.set ("maxY", metadata.maxY);
}

void UILoader::applyLayout()
{
    if (designWidth <= 0 || designHeight <= 0)
        return;

    for (auto& component : components)
        applyLayoutToComponent (*component);
}

void UILoader::applyLayoutToComponent (juce::Component& component)
{
    if (designWidth <= 0 || designHeight <= 0)
        return;

    const auto& properties = component.getProperties();
    const auto scaleX = (double) parent.getWidth() / (double) designWidth;
    const auto scaleY = (double) parent.getHeight() / (double) designHeight;

    const auto left = (int) properties[SkinProperties::x] * scaleX;
    const auto top = (int) properties[SkinProperties::y] * scaleY;
    const auto right = left + (int) properties[SkinProperties::width] * scaleX;
    const auto bottom = top + (int) properties[SkinProperties::height] * scaleY;

    const auto bounds = juce::Rectangle<int>::leftTopRightBottom ((int) std::floor (left), (int) std::floor (top),
                                                                  (int) std::ceil (right), (int) std::ceil (bottom));

    // Written before the bounds change, so the component's resized() sees them.
    auto& writable = component.getProperties();
    writable.set (SkinProperties::floatX, juce::jlimit (-1.0, 1.0, left - bounds.getX()));
    writable.set (SkinProperties::floatY, juce::jlimit (-1.0, 1.0, top - bounds.getY()));
    writable.set (SkinProperties::floatW, right - left);
    writable.set (SkinProperties::floatH, bottom - top);

    if (component.getBounds() == bounds)
        component.resized();
    else
        component.setBounds (bounds);

    component.repaint();
}
} // namespace KorvaneDigital::UILoading
