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
      rectangle is given in. When both are above 0, loading sizes the parent to them and lays the
      components out again whenever the parent is resized; otherwise the components are made but
      not placed. The parent's size belongs to its owner: the loader never changes it after
      loading; getHeightForWidth() gives the height that keeps the design's aspect ratio.
    - Each child element is one component, in document order (the first lies lowest). Its tag is
      its type; "imageType" completes the factory key ("KNOB" + "raster" gives KNOB:raster).
      "name" is unique: owners find components by it (an empty name counts as a name). "x", "y",
      "width", "height" give the rectangle. Single images name their "file" (and "file2x" for
      displays of scale above 1); film strips are the files fileNamePrefix + i + fileNameSuffix
      for i = 0 ... numberOfFrames - 1 (and the same with "fileNameSuffix2x"). "hitboxMask"
      names an image whose alpha decides where the component takes clicks. A TWEENABLE element
      starts at ("minX", "minY") and slides to ("maxX", "maxY").
    - Film strips of more than ten frames are decoded in parallel on the image loader's worker
      pool; a missing frame keeps its place (drawn as missing) and is logged.
    - An element with a name already used, with a negative size, or whose factory cannot be made
      is written to the JUCE log and skipped. A type no factory serves, or an element whose
      images are missing, becomes a PlaceholderComponent that shows its name. Text that is not
      XML changes nothing.

    Built-in types: IMAGE, KNOB, DIAL, BUTTONS, SWITCH, HOOVERABLE, LED (image type "raster"),
    TWEENABLE, DROPDOWN, PLACEHOLDER (any image type); LEDBTN and LABEL (LedButtonFactory,
    LabelSwitchFactory) are there for an owner to register. An owner registers its own factories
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
    /** Reads the skin from a folder through a loader of its own. */
    UILoader (juce::Component& parent, const juce::File& folder);
    ~UILoader();

    ComponentFactoryRegistry& getFactoryRegistry() noexcept { return registry; }
    ImageLoader& getImageLoader() noexcept { return imageLoader; }
    juce::Component& getParent() noexcept { return parent; }

    /** Reads the layout of this asset name through the image loader and builds it, replacing any
        earlier skin. False, with nothing changed, when the text is missing or is not XML. */
    bool loadUI (const juce::String& layoutName);
    /** The same from layout text. */
    bool loadLayoutText (const juce::String& layoutText);
    /** Builds the components of a layout text without sizing the parent or placing them. */
    bool parseXML (const juce::String& layoutText);
    /** Sizes the parent to the design size (when there is one) and places every component. */
    void applyProportionalResize();

    const std::map<juce::String, juce::Component*>& getNamedComponents() const noexcept { return namedComponents; }
    /** The component of this layout name, or null. */
    juce::Component* getComponent (const juce::String& name) const;
    int getNumComponents() const noexcept { return (int) components.size(); }

    int getDesignWidth() const noexcept { return designWidth; }
    int getDesignHeight() const noexcept { return designHeight; }
    /** The design's width / height; 1 without a design height. */
    double getAspectRatio() const noexcept { return designHeight >= 1 ? (double) designWidth / (double) designHeight : 1.0; }
    /** The parent height that keeps the design's aspect ratio at this width (whole pixels, cut). */
    int getHeightForWidth (int width) const noexcept { return (int) ((double) width / getAspectRatio()); }

    /** Places every component for the parent's current size; nothing without a design size. */
    void applyLayout();
    /** Places one component from its design rectangle (its properties "x", "y", "width", "height"). */
    void applyLayoutToComponent (juce::Component& component);

    /** Writes the element's eighteen fields into the component's properties. */
    static void applyMetadataToProperties (juce::Component& component, const ComponentMetadata& metadata);

    /** Reads one layout element. */
    static ComponentMetadata parseElement (const juce::XmlElement& element);

    /** The bounding box of rect mapped from source onto target, unrounded. */
    static juce::Rectangle<float> calculateTransformedBounds (const juce::Rectangle<float>& rect, const juce::Rectangle<float>& source,
                                                              const juce::Rectangle<float>& target);

private:
    class ResizeListener;

    void registerComponentFactories();
    void clearComponents();
    void buildElement (const juce::XmlElement& element);

    void installResizeListener();

    juce::Component& parent;
    juce::Component::SafePointer<juce::Component> parentWatch;
    std::unique_ptr<ImageLoader> ownedImageLoader;
    ImageLoader& imageLoader;
    ComponentFactoryRegistry registry;
    std::unique_ptr<ResizeListener> resizeListener;
    std::vector<std::unique_ptr<juce::Component>> components;
    std::map<juce::String, juce::Component*> namedComponents;
    int designWidth = 0, designHeight = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UILoader)
};
} // namespace KorvaneDigital::UILoading
