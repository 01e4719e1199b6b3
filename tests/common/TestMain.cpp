#include "resources/GemelResources.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    // Lookups without a processor at hand (image helpers, RawData) find the product's table.
    installCompiledInResources (TonewickGemel::compiledInResourceTable());
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    return RUN_ALL_TESTS();
}
