/*
 * Hands the plug-in wrapper a new processor, which the caller then owns.
 */
#include "TonewickProcessor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new TonewickProcessor();
}
