#pragma once

// One block as a host hands it to a VST3 plug-in: a stereo input bus and a stereo output bus.
// Needs the VST3 SDK's pluginterfaces on the include path.

#include <pluginterfaces/vst/ivstaudioprocessor.h>

#include <vector>

namespace test_support
{
/** The buffers of one stereo input bus and one stereo output bus of blockSize samples, and the
    ProcessData that points at them: fill left and right, call process (data), read outLeft and
    outRight. */
struct StereoProcessBlock
{
    explicit StereoProcessBlock (int blockSize, Steinberg::int32 processMode = Steinberg::Vst::kRealtime)
        : left ((size_t) blockSize), right ((size_t) blockSize), outLeft ((size_t) blockSize), outRight ((size_t) blockSize)
    {
        inBus.numChannels = outBus.numChannels = 2;
        inBus.channelBuffers32 = inputs;
        outBus.channelBuffers32 = outputs;
        data.processMode = processMode;
        data.symbolicSampleSize = Steinberg::Vst::kSample32;
        data.numSamples = blockSize;
        data.numInputs = data.numOutputs = 1;
        data.inputs = &inBus;
        data.outputs = &outBus;
    }

    StereoProcessBlock (const StereoProcessBlock&) = delete;
    StereoProcessBlock& operator= (const StereoProcessBlock&) = delete;

    std::vector<float> left, right, outLeft, outRight;
    float* inputs[2] { left.data(), right.data() };
    float* outputs[2] { outLeft.data(), outRight.data() };
    Steinberg::Vst::AudioBusBuffers inBus {}, outBus {};
    Steinberg::Vst::ProcessData data {};
};
} // namespace test_support
