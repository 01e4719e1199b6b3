#pragma once

/** The seven settings of one noise-gate mode ("Soft" or "Hard"), in their stored order. */
struct GateModeParameters
{
    float releaseMinMs = 50.0f;      // fastest release, used when the input drops sharply
    float releaseMaxMs = 1000.0f;    // slowest release, used while the input fades slowly
    float releaseMinDiffDb = 5.0f;   // fast/slow envelope difference at which the release is slowest
    float releaseMaxDiffDb = 20.0f;  // difference at which it is fastest
    float holdTimeMs = 0.0f;         // gain held this long after closing
    float maxDepthDb = -200.0f;      // deepest attenuation (the gain floor)
    float ratio = 1.0f;              // expansion ratio below the reference threshold
};
