#pragma once

#include "KX_core/image_assets/KXImageAssetComponent.h"
#include "KX_core/widgets/FloatPrecisionComponents.h"

/** One bitmap placed by a float rectangle, re-sampled with the window like every image widget. */
class FloatPrecisionImage : public FloatPrecisionComponent,
                            public KXImageAssetComponent
{
public:
    explicit FloatPrecisionImage (const juce::Image& image) { normalImages.add (new juce::Image (image)); }

    void paint (juce::Graphics& g) override { drawFrame (g, 0, localFloatBounds); }

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FloatPrecisionImage)
};
