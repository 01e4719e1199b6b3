/*
 * Loads the speaker network in two stages, parsing the text to JSON and then filling the layers,
 * and returns the first failure.
 */
#include "Tonewick_core/vorlex/SpeakerDynamicsSTN.h"

juce::Result loadSpeakerDynamicsSTN (const char* text, size_t numBytes, SpeakerDynamicsSTN& network)
{
    if (text == nullptr || numBytes == 0)
        return juce::Result::fail ("the network file is empty");

    nlohmann::json root;
    const auto parsed = neural::parseJson (text, numBytes, root);
    if (parsed.failed())
        return parsed;

    return neural::loadLayeredModel (root, network);
}
