#pragma once

#include "Tonewick_core/gate/SkipGate.h"

namespace TonewickGemel
{
/**
    This edition's silence-detector timing, applied after the family has prepared the gate: the
    heavy modules keep running through 14 s of silence (the envelope holds for 10 s) and the
    gate then falls by 40 dB in 3 s. Uses the rate the gate was prepared with.
*/
void applyEditionSkipGateTiming (SkipGate<float>& skipGate);
} // namespace TonewickGemel
