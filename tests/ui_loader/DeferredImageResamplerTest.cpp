#include <gtest/gtest.h>

#include "kx_ui_loader/components/ImageComponent.h"
#include "kx_ui_loader/resampler/DeferredImageResampler.h"
#include "ui_loader/SkinTestSupport.h"

using namespace KorvaneDigital::UILoading;
using KorvaneDigital::ImageResampler::DeferredImageResampler;

namespace
{
void runMessagesFor (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

/** Runs the message loop until the condition holds or the time is up. */
bool runMessagesUntil (const std::function<bool()>& condition, int timeoutMs = 5000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! condition() && juce::Time::getMillisecondCounter() < end)
        runMessagesFor (10);
    return condition();
}

juce::Image gradientImage (int width, int height)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    g.setGradientFill (juce::ColourGradient (juce::Colours::red, 0, 0, juce::Colours::blue, (float) width, (float) height, false));
    g.fillAll();
    return image;
}
} // namespace

// Resizing restarts a 500 ms wait; the copies are made only once the size has settled, at
// exactly the component's size.
TEST (DeferredImageResampler, ResamplesOnce500msAfterTheLastResize)
{
    ImageComponent image ("Panel", gradientImage (200, 100));
    image.setSize (50, 25);
    ASSERT_TRUE (runMessagesUntil ([&] { return image.isResampledReady(); }));
    ASSERT_EQ (image.getResampledFrames().size(), 1u);
    EXPECT_EQ (image.getResampledFrames()[0].getBounds(), juce::Rectangle<int> (0, 0, 50, 25));

    // Keep resizing for a second: nothing is made meanwhile.
    juce::uint32 settled = 0;
    for (int i = 0; i < 10; ++i)
    {
        image.setSize (60 + i, 30);
        settled = juce::Time::getMillisecondCounter();
        runMessagesFor (100);
        EXPECT_FALSE (image.isResampledReady()) << i;
    }

    ASSERT_TRUE (runMessagesUntil ([&] { return image.isResampledReady(); }));
    EXPECT_GE (juce::Time::getMillisecondCounter() - settled, 490u);
    EXPECT_EQ (image.getResampledFrames()[0].getBounds(), juce::Rectangle<int> (0, 0, 69, 30));
}

TEST (DeferredImageResampler, EmptyComponentNeverResamplesAndDrawsTheStretchedFrame)
{
    ImageComponent image ("Empty", SkinTest::solidImage (juce::Colours::green));
    image.setSize (0, 10);
    runMessagesFor (700);
    EXPECT_FALSE (image.isResampledReady());

    image.setSize (10, 10); // not ready yet: stretched source frame
    EXPECT_EQ (SkinTest::centreColour (image), juce::Colours::green);
}

TEST (DeferredImageResampler, InvalidIndexIsMarked)
{
    ImageComponent image ("Panel", SkinTest::solidImage (juce::Colours::green));
    image.setSize (20, 20);

    for (int index : { -1, 1 })
    {
        juce::Image canvas (juce::Image::ARGB, 20, 20, true);
        juce::Graphics g (canvas);
        image.drawImage (g, index);
        const auto centre = canvas.getPixelAt (1, 1);
        EXPECT_NE (centre, juce::Colours::green) << index;
        EXPECT_GT (centre.getAlpha(), 0) << index;
    }
}

TEST (DeferredImageResampler, MaskCutsTheResampledFrame)
{
    juce::Image mask (juce::Image::ARGB, 10, 10, true);
    mask.clear ({ 0, 0, 5, 10 }, juce::Colours::white); // left half opaque, right half transparent

    const auto cut = DeferredImageResampler::resampleFrame (SkinTest::solidImage (juce::Colours::red, 40, 40), 20, 20, mask);
    ASSERT_EQ (cut.getBounds(), juce::Rectangle<int> (0, 0, 20, 20));
    EXPECT_EQ (cut.getPixelAt (3, 10), juce::Colours::red);
    EXPECT_EQ (cut.getPixelAt (15, 10).getAlpha(), 0);

    const auto whole = DeferredImageResampler::resampleFrame (SkinTest::solidImage (juce::Colours::red, 40, 40), 20, 20, {});
    EXPECT_EQ (whole.getPixelAt (15, 10), juce::Colours::red);
}

// Once ready on a display of scale 1 the copy is drawn as it is; before, the source frame
// stretched into the exact rectangle.
TEST (DeferredImageResampler, PaintsTheCopyOnceReady)
{
    ImageComponent image ("Panel", SkinTest::solidImage (juce::Colours::green, 64, 64));
    image.setSize (16, 16);
    ASSERT_TRUE (runMessagesUntil ([&] { return image.isResampledReady(); }));
    EXPECT_EQ (SkinTest::centreColour (image), juce::Colours::green);
}

// While a new size waits for its copy, the previous size's copy is stretched over the whole
// component: no strip of a larger component is left unpainted.
TEST (DeferredImageResampler, WhileANewSizeWaitsTheEarlierCopyCoversTheComponent)
{
    ImageComponent image ("Panel", SkinTest::solidImage (juce::Colours::green, 64, 64));
    image.setSize (16, 16);
    ASSERT_TRUE (runMessagesUntil ([&] { return image.isResampledReady(); }));

    for (int size : { 24, 10 })
    {
        image.setSize (size, size);
        ASSERT_FALSE (image.isResampledReady());
        const auto snapshot = image.createComponentSnapshot (image.getLocalBounds(), false);
        // The copy's own edge pixels are a shade short of opaque (the filter's reach ends there).
        for (auto corner : { juce::Point<int> (0, 0), juce::Point<int> (size - 1, size - 1), juce::Point<int> (size - 1, 0) })
        {
            const auto pixel = snapshot.getPixelAt (corner.x, corner.y);
            EXPECT_GE (pixel.getAlpha(), 240) << size;
            EXPECT_EQ (pixel.withAlpha ((juce::uint8) 255), juce::Colours::green) << size;
        }
    }
}

// A drag that starts before any copy exists (the first moments after opening): each step
// stretches the source nearest-neighbour, which keeps up with the drag; a size that was only laid
// out, and the size the drag settles on, are drawn filtered.
TEST (DeferredImageResampler, ADragBeforeAnyCopyStretchesTheSourceCheaplyUntilItSettles)
{
    // Single-pixel checks: filtering mixes them into greys, nearest-neighbour keeps black or white.
    juce::Image checks (juce::Image::ARGB, 64, 64, false);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            checks.setPixelAt (x, y, (x + y) % 2 == 0 ? juce::Colours::black : juce::Colours::white);

    ImageComponent image ("Panel", checks);
    const auto greyShare = [&image]
    {
        const auto snapshot = image.createComponentSnapshot (image.getLocalBounds(), false);
        int grey = 0, all = 0;
        for (int y = 2; y < snapshot.getHeight() - 2; ++y)
            for (int x = 2; x < snapshot.getWidth() - 2; ++x, ++all)
                grey += juce::isPositiveAndBelow (snapshot.getPixelAt (x, y).getBrightness() - 0.15f, 0.7f) ? 1 : 0;
        return (float) grey / (float) all;
    };

    image.setSize (21, 21);
    EXPECT_GT (greyShare(), 0.2f) << "laid out, not dragged: filtered";

    for (int size : { 23, 26, 29 })
    {
        image.setSize (size, size);
        ASSERT_FALSE (image.isResampledReady());
        EXPECT_LT (greyShare(), 0.01f) << "drag step " << size;
    }

    ASSERT_TRUE (runMessagesUntil ([&] { return image.isResampledReady(); }));
    EXPECT_GT (greyShare(), 0.2f) << "settled: the crisp copy";
}
