#include "TonewickProcessor.h"

// The holder creates its processor through the plug-in entry: here the product itself, so the
// saved sound goes through the product's own state reader.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new TonewickProcessor();
}
