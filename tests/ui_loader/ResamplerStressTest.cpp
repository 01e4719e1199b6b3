#include <gtest/gtest.h>

#include "kx_ui_loader/components/ImageComponent.h"
#include "kx_ui_loader/components/KnobComponent.h"

#include <random>

using namespace KorvaneDigital::UILoading;

// Components come and go while the shared thread resamples their frames: resized mid-job,
// destroyed mid-job, repainted while a job builds. Run under ThreadSanitizer and
// AddressSanitizer as well as in the ordinary build.
TEST (ResamplerStress, ComponentsDieAndResizeWhileJobsRun)
{
    std::mt19937 random (7);
    std::vector<juce::Image> strip;
    for (int i = 0; i < 8; ++i)
    {
        juce::Image frame (juce::Image::ARGB, 300, 300, true);
        frame.clear (frame.getBounds(), juce::Colour::fromHSV ((float) i / 8.0f, 1.0f, 1.0f, 1.0f));
        strip.push_back (frame);
    }

    std::vector<std::unique_ptr<juce::Component>> alive;
    juce::Image canvas (juce::Image::ARGB, 200, 200, true);

    for (int round = 0; round < 60; ++round)
    {
        if (random() % 2 == 0)
            alive.push_back (std::make_unique<KnobComponent> ("Knob", strip));
        else
            alive.push_back (std::make_unique<ImageComponent> ("Image", strip.front()));

        for (auto& component : alive)
            component->setSize (50 + (int) (random() % 150), 50 + (int) (random() % 150));

        // Lets some timers fire and some jobs start or finish.
        juce::MessageManager::getInstance()->runDispatchLoopUntil ((int) (random() % 30));

        for (auto& component : alive)
        {
            juce::Graphics g (canvas);
            component->paintEntireComponent (g, false);
        }

        if (alive.size() > 4 || random() % 3 == 0)
            alive.erase (alive.begin() + (long) (random() % alive.size()));
    }

    // Let the last jobs finish and deliver to components that are gone.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (700);
    alive.clear();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
    SUCCEED();
}
