#pragma once

#include "kx_ui_loader/loader/ComponentFactoryRegistry.h"
#include "kx_ui_loader/loader/ComponentMetadata.h"
#include "kx_ui_loader/loader/ImageLoader.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <memory>
#include <vector>

namespace KorvaneDigital::UILoading
{
/**
    Builds a skin: reads a layout through an image loader, makes one component per layout element
    through its factory registry, adds them to the parent and places them by mapping their design
    rectangles onto the parent's size.

    Layout format (XML; all sizes are whole design pixels):

        <SKIN width="900" height="600">
          <IMAGE name="Background" imageType="raster" x="0" y="0" width="900" height="600"
                 file="background.png"/>
          <SWITCH name="Power Switch" imageType="raster" x="60" y="420" width="80" height="74"
                  fileNamePrefix="power_switch_" numberOfFrames="2" fileNameSuffix=".png"/>
          <TWEENABLE name="Needle" file="needle.png" width="8" height="40"
                     minX="100" minY="50" maxX="300" maxY="50"/>
        </SKIN>

    - The root's tag is free. Its "width" and "height" are the design size, the space every
      rectangle is given in. When both are above 0, loading sizes the parent to them, keeps the
      parent's aspect ratio from then on and lays the components out again on every resize;
      otherwise the components are made but not placed.
    - Each child element is one component, in document order (the first lies lowest). Its tag is
      its type; "imageType" completes the factory key ("KNOB" + "raster" gives KNOB:raster).
      "name" is required and unique: owners find components by it. "x", "y", "width", "height"
      give the rectangle. Single images name their "file"; film strips are the files
      fileNamePrefix + i + fileNameSuffix for i = 0 ... numberOfFrames - 1. A TWEENABLE element
      starts at ("minX", "minY") and slides to ("maxX", "maxY").
    - An element without a name, with a name already used, with a negative size, of a type no
      factory serves, or whose factory cannot build it (its images are missing) is written to the
      JUCE log and skipped. Text that is not XML changes nothing and is logged.

    Built-in types: IMAGE, KNOB, DIAL, BUTTONS, SWITCH, HOOVERABLE, LED (image type "raster"),
    TWEENABLE, DROPDOWN, PLACEHOLDER (any image type). An owner registers its own factories
    through getFactoryRegistry() before loadUI(); a registration replaces a built-in one of the
    same key.

    Message thread only. The parent and the image loader must outlive the loader; destroying the
    loader destroys the components it made.
*/
class UILoader
{
public:
    using ComponentMetadata = UILoading::ComponentMetadata;

    static const juce::String rasterImageType;

    UILoader (juce::Component& parent, ImageLoader& imageLoader);
    ~UILoader();

    ComponentFactoryRegistry& getFactoryRegistry() noexcept { return registry; }
    ImageLoader& getImageLoader() noexcept { return imageLoader; }
    juce::Component& getParent() noexcept { return parent; }

    /** Reads the layout of this asset name through the image loader and builds it, replacing any
        earlier skin. False, with nothing changed, when the text is missing or is not XML. */
    bool loadUI (const juce::String& layoutName);
    /** The same from layout text. */
    bool loadLayoutText (const juce::String& layoutText);

    const std::map<juce::String, juce::Component*>& getNamedComponents() const noexcept { return namedComponents; }
    /** The component of this layout name, or null. */
    juce::Component* getComponent (const juce::String& name) const;
    int getNumComponents() const noexcept { return (int) components.size(); }

    int getDesignWidth() const noexcept { return designWidth; }
    int getDesignHeight() const noexcept { return designHeight; }

    /** Places every component for the parent's current size; nothing without a design size. */
    void applyLayout();
    /** Places one component from its design rectangle (its properties "x", "y", "width", "height"). */
    void applyLayoutToComponent (juce::Component& component);

    /** Reads one layout element. */
    static ComponentMetadata parseElement (const juce::XmlElement& element);

private:
    class AspectRatioKeeper;

    void registerComponentFactories();
    void clearComponents();
    void buildElement (const juce::XmlElement& element);
    static void applyMetadataToProperties (juce::Component& component, const ComponentMetadata& metadata);

    juce::Component& parent;
    juce::Component::SafePointer<juce::Component> parentWatch;
    ImageLoader& imageLoader;
    ComponentFactoryRegistry registry;
    std::unique_ptr<AspectRatioKeeper> aspectRatioKeeper;
    std::vector<std::unique_ptr<juce::Component>> components;
    std::map<juce::String, juce::Component*> namedComponents;
    int designWidth = 0, designHeight = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UILoader)
};
} // namespace KorvaneDigital::UILoading
