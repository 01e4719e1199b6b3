#include "StandaloneTestSupport.h"

// The holder creates its processor through the plug-in entry; these tests give it a small stereo
// processor with a resizable editor instead of the product's whole graph.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new StandaloneTestSupport::StereoTestProcessor();
}
