#pragma once

// The ways an audio file from outside comes into the product, each as the product really takes
// it: embedded in a host's project state (the processor's setStateInformation), chosen with
// Load IR (the processor's setCustomIRPath, what the standalone's and the plug-in's editor call)
// and as the render tool's input (the tool's own opening of its input file).

#include "InputFile.h"
#include "TonewickProcessor.h"
#include "Tonewick_core/cabinet/CabProcessor.h"
#include "common/LogCapture.h"
#include "common/ProcessorTestSupport.h"
#include "common/RawAudioFiles.h"

#include <cmath>
#include <functional>
#include <vector>

namespace audio_file_entry
{
struct Outcome
{
    bool read = false;
    bool holdsTheTone = false; // the first samples read are the raw tone the test files hold
    bool finite = true;        // every sample read is a number
    juce::String reason;       // why it was refused: the sentence the user is given, or the log's line
};

struct EntryPoint
{
    const char* name;
    bool wavOnly; // a state embeds its response as a WAV: nothing else is read from there
    std::function<Outcome (const juce::MemoryBlock&)> read;
};

/** What the first samples of a read are: the tone (within a 16-bit step), and all finite. */
inline void describeSamples (Outcome& outcome, const float* samples, int count)
{
    outcome.holdsTheTone = count >= 100;

    for (int i = 0; i < count; ++i)
    {
        outcome.finite = outcome.finite && std::isfinite (samples[i]);

        if (i < 100 && std::abs (samples[i] - (float) test_support::rawToneSample (i)) > 1.0e-4f)
            outcome.holdsTheTone = false;
    }
}

class EntryPoints
{
public:
    EntryPoints()
    {
        points = {
            { "a host's project state", true, [this] (const juce::MemoryBlock& bytes) { return throughState (bytes); } },
            { "Load IR", false, [this] (const juce::MemoryBlock& bytes) { return throughLoadIr (bytes); } },
            { "the render tool's input", false, [this] (const juce::MemoryBlock& bytes) { return throughRenderInput (bytes); } },
        };
    }

    const std::vector<EntryPoint>& all() const noexcept { return points; }

private:
    Outcome throughState (const juce::MemoryBlock& bytes)
    {
        // A state of this version with the user's cabinet alone: what else a project holds takes
        // its time to restore whatever the response is.
        juce::XmlElement xml ("TonewickState");
        xml.setAttribute ("versionNumber", stateVersion);
        xml.setAttribute ("cabIrValue", (int) CabProcessor::customCabinet);
        xml.setAttribute ("customIrWavData", bytes.toBase64Encoding());
        xml.setAttribute ("customIrSampleRate", 48000.0);

        test_support::LogCapture log;
        const auto state = test_support::binaryOf (xml);
        processor.setStateInformation (state.getData(), (int) state.getSize());

        // A refused response keeps the one before, and says so in the log.
        Outcome outcome;
        for (const auto& line : log.messages)
            if (line.contains ("embedded IR"))
                outcome.reason << line << "\n";

        const auto& samples = processor.getCustomImpulseResponse().getSamples();
        outcome.read = outcome.reason.isEmpty() && samples.getNumSamples() > 0;

        if (outcome.read)
            describeSamples (outcome, samples.getReadPointer (0), samples.getNumSamples());

        return outcome;
    }

    Outcome throughLoadIr (const juce::MemoryBlock& bytes)
    {
        file.getFile().replaceWithData (bytes.getData(), bytes.getSize());
        processor.resetNeedsToDisplayCustomIrError();

        Outcome outcome;
        outcome.read = processor.setCustomIRPath (file.getFile().getFullPathName());

        if (outcome.read)
        {
            const auto& samples = processor.getCustomImpulseResponse().getSamples();
            describeSamples (outcome, samples.getReadPointer (0), samples.getNumSamples());
        }
        else
        {
            outcome.reason = processor.getCustomIrErrorReason();
        }

        return outcome;
    }

    Outcome throughRenderInput (const juce::MemoryBlock& bytes)
    {
        file.getFile().replaceWithData (bytes.getData(), bytes.getSize());
        auto opened = RenderTool::openInput (file.getFile(), 48000.0);
        Outcome outcome;

        if (const auto* failure = std::get_if<juce::String> (&opened))
        {
            outcome.reason = *failure;
            return outcome;
        }

        // The first second, as the render reads it: the rest costs the plug-in's time, not the file's.
        auto& input = std::get<RenderTool::InputAudio> (opened);
        const auto frames = (int) juce::jmin (input.lengthInSamples, (juce::int64) 48000);
        juce::AudioBuffer<float> samples ((int) input.reader->numChannels, frames);
        outcome.read = input.reader->read (&samples, 0, frames, 0, true, true);
        describeSamples (outcome, samples.getReadPointer (0), frames);
        return outcome;
    }

    TonewickProcessor processor;
    const juce::String stateVersion = test_support::stateXmlOf (processor)->getStringAttribute ("versionNumber");
    juce::TemporaryFile file { ".wav" }; // named .wav whatever it holds, as users' files are
    std::vector<EntryPoint> points;
};
} // namespace audio_file_entry
