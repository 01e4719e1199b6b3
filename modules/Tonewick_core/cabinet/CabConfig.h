#pragma once

#include <vector>

/** One compiled-in impulse response: a WAV image that lives as long as the process. */
struct ImpulseResponseData
{
    const char* data = nullptr;
    int size = 0;
    double sampleRate = 0.0; // read from the WAV header when the entry is added
};

/** The cabinet module's configuration: its compiled-in responses, filled by the product. */
struct CabConfig
{
    static constexpr int maxImpulseResponses = 3;

    /** Appends a WAV image as the next embedded cabinet. Images that are not WAV, and any beyond
        the third, are dropped. Returns this configuration, so calls chain. */
    CabConfig& addIR (const char* data, int size);

    std::vector<ImpulseResponseData> impulseResponses;

    /** When set, the module's own normaliser scales the embedded responses and the convolution
        neither trims nor normalises them. */
    bool normaliseEmbeddedIRsManually = false;
    /** The same for the user's response. */
    bool normaliseCustomIRManually = false;
};
