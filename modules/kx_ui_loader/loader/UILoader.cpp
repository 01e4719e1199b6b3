/*
 * Turns a layout text into child components of a parent and keeps them mapped to that parent's
 * size. Text flows from loadUI() through loadLayoutText() to parseXML(), which replaces the old
 * skin and hands each child element to buildElement(). Each component carries its design rectangle
 * in its own properties, and applyLayoutToComponent() reads it back from there at every placement,
 * so the parsed XML is not kept. The vector owns the components, while the name map only borrows
 * them. A design size of 0 or less in either direction switches all placement off.
 */
#include "kx_ui_loader/loader/UILoader.h"

#include "kx_ui_loader/components/BuiltInFactories.h"
#include "kx_ui_loader/components/SkinDrawing.h"
#include "kx_ui_loader/loader/FileAssetImageLoader.h"
#include "bounded_xml/BoundedXml.h"

#include <cmath>

namespace KorvaneDigital::UILoading
{
// Initialised at program start, so static initialisers in other source files cannot rely on it
// having a value yet.
const juce::String UILoader::rasterImageType { "raster" };

namespace
{
void log (const juce::String& message)
{
    juce::Logger::writeToLog ("UILoader: " + message);
}
} // namespace

/** Lays the skin out again when its owner resizes the parent. It never changes the parent's
    size: the owner decides it (with getHeightForWidth() to keep the design's ratio). */
class UILoader::ResizeListener : public juce::ComponentListener
{
public:
    explicit ResizeListener (UILoader& loaderToNotify) : loader (loaderToNotify) {}

    // A move alone needs no work, because the components' bounds are relative to the parent.
    void componentMovedOrResized (juce::Component&, bool, bool wasResized) override
    {
        if (wasResized)
            loader.applyLayout();
    }

private:
    UILoader& loader;
};

UILoader::UILoader (juce::Component& parentComponent, ImageLoader& loader)
    : parent (parentComponent), parentWatch (&parentComponent), imageLoader (loader), registry (loader)
{
    registerComponentFactories();
}

// Members initialise in the order the class declares them: the owned loader has to stay declared
// before the reference and the registry, which are both bound to it here.
UILoader::UILoader (juce::Component& parentComponent, const juce::File& folder)
    : parent (parentComponent),
      parentWatch (&parentComponent),
      ownedImageLoader (std::make_unique<FileAssetImageLoader> (folder)),
      imageLoader (*ownedImageLoader),
      registry (*ownedImageLoader)
{
    registerComponentFactories();
}

// The parent is reached through a plain reference, so parentWatch, which turns null when the
// parent is deleted, is asked first. The components are deleted here in the body, while the
// registry and image loader members still exist.
UILoader::~UILoader()
{
    if (resizeListener != nullptr && parentWatch != nullptr)
        parent.removeComponentListener (resizeListener.get());

    clearComponents();
}

// Runs inside the constructors, before an owner can reach the registry, so an owner's registration
// of the same key comes later and takes the place of the one made here.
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

// The pointer stays owned by the loader and dangles after the next successful load, which deletes
// every component; look it up again then.
juce::Component* UILoader::getComponent (const juce::String& name) const
{
    const auto found = namedComponents.find (name);
    return found != namedComponents.end() ? found->second : nullptr;
}

void UILoader::clearComponents()
{
    // The map goes first, so a lookup made while a component is being destroyed cannot return a
    // deleted one.
    namedComponents.clear();

    // Last made first: each leaves the parent as it goes.
    while (! components.empty())
        components.pop_back();
}

bool UILoader::loadUI (const juce::String& layoutName)
{
    return loadLayoutText (imageLoader.getStringFromAsset (layoutName));
}

bool UILoader::loadLayoutText (const juce::String& layoutText)
{
    if (! parseXML (layoutText))
        return false;

    applyProportionalResize();
    return true;
}

bool UILoader::parseXML (const juce::String& layoutText)
{
    // A damaged archive may hold anything: the layout is read by the program's own XML reader,
    // which takes a document whole or not at all (a truncated layout must not replace a good
    // skin with part of itself).
    kx::xml::Verdict verdict;
    const auto root = kx::xml::parse (layoutText, kx::xml::Limits {}, verdict);

    if (root == nullptr)
        return false;

    // Only reached with a complete document. The old names must be gone before building, or
    // buildElement() would take equal names in the new layout for duplicates.
    clearComponents();

    // Set before the children are built, since buildElement() places each component at once for
    // the parent's current size. A missing attribute reads as 0.
    designWidth = root->getIntAttribute ("width");
    designHeight = root->getIntAttribute ("height");

    for (const auto* element : root->getChildIterator())
        if (! element->isTextElement())
            buildElement (*element);

    return true;
}

void UILoader::installResizeListener()
{
    // The parent keeps a bare pointer to its listener, so the old one is taken off before the
    // assignment below deletes it.
    if (resizeListener != nullptr)
        parent.removeComponentListener (resizeListener.get());

    resizeListener = std::make_unique<ResizeListener> (*this);
    parent.addComponentListener (resizeListener.get());
}

void UILoader::applyProportionalResize()
{
    if (designWidth <= 0 || designHeight <= 0)
    {
        // A skin without a design size has nothing to map, so a listener left by an earlier skin
        // is removed, and only then deleted.
        if (resizeListener != nullptr)
            parent.removeComponentListener (resizeListener.get());
        resizeListener.reset();
        return;
    }

    // Sized before the listener goes on, so the layout below is the only one.
    parent.setSize (designWidth, designHeight);
    installResizeListener();
    // Called directly because setSize() notifies nobody when the parent already has the design
    // size.
    applyLayout();
}

UILoader::ComponentMetadata UILoader::parseElement (const juce::XmlElement& element)
{
    ComponentMetadata metadata;
    metadata.type = element.getTagName();
    metadata.name = element.getStringAttribute ("name");
    metadata.file = element.getStringAttribute ("file");
    metadata.file2x = element.getStringAttribute ("file2x");
    metadata.fileNamePrefix = element.getStringAttribute ("fileNamePrefix");
    metadata.fileNameSuffix = element.getStringAttribute ("fileNameSuffix");
    metadata.fileNameSuffix2x = element.getStringAttribute ("fileNameSuffix2x");
    metadata.imageType = element.getStringAttribute ("imageType");
    metadata.hitboxMask = element.getStringAttribute ("hitboxMask");
    metadata.x = element.getIntAttribute ("x");
    metadata.y = element.getIntAttribute ("y");
    metadata.width = element.getIntAttribute ("width");
    metadata.height = element.getIntAttribute ("height");
    metadata.numberOfFrames = element.getIntAttribute ("numberOfFrames");
    metadata.minX = element.getIntAttribute ("minX");
    metadata.minY = element.getIntAttribute ("minY");
    metadata.maxX = element.getIntAttribute ("maxX");
    metadata.maxY = element.getIntAttribute ("maxY");

    // A tweenable starts at its minimum: minX="100" minY="50" gives x = 100, y = 50, overriding
    // any "x" and "y" in the element.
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

    // The first element of a name wins. An empty name is a name too, so a second unnamed element
    // is skipped.
    if (namedComponents.count (metadata.name) > 0)
        return juce::Logger::writeToLog ("Duplicate component name detected: " + metadata.name + " - skipping component");

    if (metadata.width < 0 || metadata.height < 0)
        return log ("skipping \"" + metadata.name + "\": negative size");

    auto* factory = registry.getFactory (metadata);

    if (factory == nullptr)
        return juce::Logger::writeToLog ("No factory found for component type: " + metadata.type);

    auto component = factory->createComponent (metadata);

    if (component == nullptr)
        return;

    component->setName (metadata.name);
    // Has to precede the placement below, which takes the design rectangle from these properties.
    applyMetadataToProperties (*component, metadata);
    parent.addAndMakeVisible (*component);
    // The raw pointer is taken before the move empties the unique_ptr; the component itself stays
    // at the same address.
    namedComponents[metadata.name] = component.get();
    components.push_back (std::move (component));
    applyLayoutToComponent (*components.back());
}

void UILoader::applyMetadataToProperties (juce::Component& component, const ComponentMetadata& metadata)
{
    auto& properties = component.getProperties();
    properties.set ("type", metadata.type);
    properties.set ("name", metadata.name);
    properties.set ("file", metadata.file);
    properties.set ("file2x", metadata.file2x);
    properties.set ("fileNamePrefix", metadata.fileNamePrefix);
    properties.set ("fileNameSuffix", metadata.fileNameSuffix);
    properties.set ("fileNameSuffix2x", metadata.fileNameSuffix2x);
    properties.set ("imageType", metadata.imageType);
    properties.set ("hitboxMask", metadata.hitboxMask);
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

// Moves the source's corner to the origin, scales, then moves to the target's corner. With source
// (10, 20, 100, 50) and target (0, 0, 200, 100), the rect (60, 45, 20, 10) becomes (50, 25, 20,
// 10), then (100, 50, 40, 20). An empty source gives an empty result instead of a division by
// zero.
juce::Rectangle<float> UILoader::calculateTransformedBounds (const juce::Rectangle<float>& rect, const juce::Rectangle<float>& source,
                                                             const juce::Rectangle<float>& target)
{
    if (source.getWidth() <= 0.0f || source.getHeight() <= 0.0f)
        return {};

    const auto transform = juce::AffineTransform::translation (-source.getX(), -source.getY())
                               .scaled (target.getWidth() / source.getWidth(), target.getHeight() / source.getHeight())
                               .translated (target.getX(), target.getY());
    return rect.transformedBy (transform);
}

void UILoader::applyLayoutToComponent (juce::Component& component)
{
    if (designWidth <= 0 || designHeight <= 0)
        return;

    const auto& properties = component.getProperties();
    const auto scaleX = (double) parent.getWidth() / (double) designWidth;
    const auto scaleY = (double) parent.getHeight() / (double) designHeight;

    // Fractional design positions (a tweenable's) truncate, as whole design pixels.
    const auto left = (int) (double) properties[SkinProperties::x] * scaleX;
    // The casts bind before the multiplication, so the cut happens in design pixels: 100.7 at
    // scale 1.5 gives 150, not 151.
    const auto top = (int) (double) properties[SkinProperties::y] * scaleY;
    const auto right = left + (int) (double) properties[SkinProperties::width] * scaleX;
    const auto bottom = top + (int) (double) properties[SkinProperties::height] * scaleY;

    // Rounds outwards so the whole pixels cover the exact rectangle. For x = 60, width = 80 in a
    // 900 wide design on a 1000 wide parent, left is 66.67 and right 155.56, giving pixels 66 to
    // 156. The properties below then keep floatX = 0.67 and floatW = 88.89 for exact drawing.
    const auto bounds = juce::Rectangle<int>::leftTopRightBottom ((int) std::floor (left), (int) std::floor (top),
                                                                  (int) std::ceil (right), (int) std::ceil (bottom));

    // Written before the bounds change, so the component's resized() sees them.
    auto& writable = component.getProperties();
    writable.set (SkinProperties::floatX, juce::jlimit (-1.0, 1.0, left - bounds.getX()));
    writable.set (SkinProperties::floatY, juce::jlimit (-1.0, 1.0, top - bounds.getY()));
    writable.set (SkinProperties::floatW, right - left);
    writable.set (SkinProperties::floatH, bottom - top);

    // Compared before setBounds(), which makes the sizes equal. JUCE calls resized() itself only
    // on a size change, so the call below covers the other case without doubling it.
    const bool sizeChanges = component.getWidth() != bounds.getWidth() || component.getHeight() != bounds.getHeight();
    component.setBounds (bounds);

    if (! sizeChanges)
        component.resized(); // the exact edges may have moved within the same pixels

    // Needed even with unchanged bounds, since setBounds() then repaints nothing although the
    // fractional edges may differ.
    component.repaint();
}
} // namespace KorvaneDigital::UILoading
