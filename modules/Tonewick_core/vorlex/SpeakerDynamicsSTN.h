#pragma once

#include "neural_net/NeuralNet.h"

#include <cstddef>

/**
    The speaker-dynamics state network of the Vorlex drive: from the driven sample and the
    speaker's state (in this order) it predicts how far the state moves in one 96 kHz sample.
    Dense 2 -> 16, tanh, dense 16 -> 16, tanh, dense 16 -> 1; stateless, so one forward() per
    sample is all it needs, and it allocates nothing once loaded.
*/
using SpeakerDynamicsSTN = neural::ModelT<float, 2, 1,
                                          neural::DenseT<float, 2, 16>, neural::TanhActivationT<float, 16>,
                                          neural::DenseT<float, 16, 16>, neural::TanhActivationT<float, 16>,
                                          neural::DenseT<float, 16, 1>>;

/** Loads the network's weights from its file text (the layered JSON format). Never throws; on
    failure the result carries the reason and the network keeps the weights it had. */
juce::Result loadSpeakerDynamicsSTN (const char* text, size_t numBytes, SpeakerDynamicsSTN& network);
