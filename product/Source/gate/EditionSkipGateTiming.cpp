#include "gate/EditionSkipGateTiming.h"

#include <cmath>

namespace TonewickGemel
{
void applyEditionSkipGateTiming (SkipGate<float>& skipGate)
{
    auto& envelope = skipGate.envelope;
    envelope.holdMs = 10000.0f;
    envelope.holdSamples = (int) (envelope.sampleRate * 10.0);

    const auto rate = (float) skipGate.sampleRate;
    skipGate.releaseMs = 3000.0f;
    skipGate.holdMs = 14000.0f;
    // 3 s / ln(100): the coefficient that falls by 40 dB in 3 s.
    skipGate.releaseCoefficient = std::exp (-1.0f / (rate * 0.6514418f));
    skipGate.holdSamples = (int) (skipGate.sampleRate * 14.000000953674316);
}
} // namespace TonewickGemel
