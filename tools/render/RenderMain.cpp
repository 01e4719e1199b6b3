// tonewick-render: renders an audio file through a VST3 plug-in bundle, hosting it through JUCE's
// VST3 hosting as a digital audio workstation would, and writes the result as a WAV file.

#include "InputFile.h"
#include "ParameterSetting.h"
#include "PluginLoader.h"
#include "RenderOptions.h"
#include "atomic_file/AtomicFileWriter.h"
#include "atomic_file/StopSignals.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdlib>
#include <iostream>
#include <optional>
#include <variant>

namespace
{
using RenderTool::RenderOptions;

constexpr double maximumTailSeconds = 10.0;
constexpr double progressAfterSeconds = 30.0;

struct RenderFailure
{
    juce::String message;
};

/** A message of the checked writer ("could not write ...") as the tool's own sentence. */
juce::String asSentence (const juce::String& message)
{
    return message.substring (0, 1).toUpperCase() + message.substring (1);
}

juce::String decibels (double gain)
{
    return gain > 0.0 ? juce::String (juce::Decibels::gainToDecibels (gain, -200.0), 2) + " dBFS" : juce::String ("-inf dBFS");
}

/** Opens the input and, when the processing rate differs from the file's, resamples it. */
struct InputStream
{
    InputStream (const juce::File& file, std::optional<double> requestedRate)
    {
        auto opened = RenderTool::openInput (file, requestedRate);

        if (const auto* failure = std::get_if<juce::String> (&opened))
            throw RenderFailure { *failure };

        auto& input = std::get<RenderTool::InputAudio> (opened);

        if (input.warning.isNotEmpty())
            std::cerr << input.warning << std::endl;

        reader = std::move (input.reader);
        reader->lengthInSamples = input.lengthInSamples;

        numChannels = (int) reader->numChannels;
        fileRate = reader->sampleRate;
        rate = requestedRate.value_or (fileRate);
        numSamples = (juce::int64) std::ceil ((double) reader->lengthInSamples * rate / fileRate);

        readerSource = std::make_unique<juce::AudioFormatReaderSource> (reader.get(), false);

        if (rate != fileRate)
        {
            resampler = std::make_unique<juce::ResamplingAudioSource> (readerSource.get(), false, numChannels);
            resampler->setResamplingRatio (fileRate / rate);
        }
    }

    void prepare (int blockSize)
    {
        source().prepareToPlay (blockSize, rate);
    }

    void read (juce::AudioBuffer<float>& destination, int numToRead)
    {
        juce::AudioSourceChannelInfo info (&destination, 0, numToRead);
        source().getNextAudioBlock (info);
    }

    juce::AudioSource& source() { return resampler != nullptr ? (juce::AudioSource&) *resampler : *readerSource; }

    std::unique_ptr<juce::AudioFormatReader> reader;
    std::unique_ptr<juce::AudioFormatReaderSource> readerSource;
    std::unique_ptr<juce::ResamplingAudioSource> resampler;
    int numChannels = 0;
    double fileRate = 0.0, rate = 0.0;
    juce::int64 numSamples = 0;
};

void applySettings (juce::AudioPluginInstance& plugin, const RenderOptions& options)
{
    for (const auto& [identifier, text] : options.settings)
    {
        auto* parameter = RenderTool::findParameter (plugin, identifier);

        if (parameter == nullptr)
        {
            juce::StringArray known;
            for (auto* p : plugin.getParameters())
                known.add (p->getName (1024).replaceCharacter (' ', '-'));

            throw RenderFailure { "Unknown parameter \"" + identifier + "\"; the plug-in has: " + known.joinIntoString (", ") };
        }

        juce::String error;
        const auto value = RenderTool::resolveParameterValue (*parameter, text, error);

        if (! value.has_value())
            throw RenderFailure { error };

        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (*value);
        parameter->endChangeGesture();
    }
}

/** Asks for the input's channel count on the input and two output channels; keeps the plug-in's
    own layout when it refuses. */
void chooseBusLayout (juce::AudioPluginInstance& plugin, int inputChannels)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::canonicalChannelSet (inputChannels));
    layout.outputBuses.add (juce::AudioChannelSet::stereo());

    if (! plugin.setBusesLayout (layout))
    {
        layout.inputBuses.getReference (0) = juce::AudioChannelSet::stereo();
        plugin.setBusesLayout (layout);
    }
}

int render (const RenderOptions& options)
{
    InputStream input (options.input, options.sampleRate);

    juce::String targetError;
    const auto target = RenderTool::classifyOutputTarget (options.output, targetError);

    if (! target.has_value())
        throw RenderFailure { targetError };

    // What a render that was killed left beside the output goes before anything else is done.
    if (*target == RenderTool::OutputTarget::regularFile)
        kx::AtomicFileOutput::removeStaleTemporaries (options.output);

    const auto outputFolder = options.output.getParentDirectory();

    if (! outputFolder.isDirectory() && ! outputFolder.createDirectory())
        throw RenderFailure { "Cannot create the output folder " + outputFolder.getFullPathName() };

    juce::String error;
    auto plugin = RenderTool::loadVst3Plugin (options.plugin, input.rate, options.blockSize, error);

    if (plugin == nullptr)
        throw RenderFailure { error };

    chooseBusLayout (*plugin, input.numChannels);
    applySettings (*plugin, options);

    const auto pluginInputs = plugin->getTotalNumInputChannels();
    const auto pluginOutputs = plugin->getTotalNumOutputChannels();

    if (pluginOutputs < 1)
        throw RenderFailure { "The plug-in has no output channels" };

    // Offline: the plug-in may take its time and must not drop the first blocks.
    plugin->setNonRealtime (true);
    plugin->prepareToPlay (input.rate, options.blockSize);
    input.prepare (options.blockSize);

    // Asked of the plug-in itself: the host's own figure arrives only through the message loop.
    const auto latency = (juce::int64) RenderTool::currentLatencySamples (*plugin);
    const auto tail = (juce::int64) (juce::jlimit (0.0, maximumTailSeconds, plugin->getTailLengthSeconds()) * input.rate);
    const auto outputLength = input.numSamples + tail;
    const auto totalToProcess = outputLength + latency;

    // A file gets the output through a temporary file beside it, only on success; a device such
    // as /dev/null is written to directly and never replaced.
    const auto toDevice = *target == RenderTool::OutputTarget::device;
    std::optional<kx::AtomicFileOutput> replacement;

    if (! toDevice)
    {
        replacement.emplace (options.output);

        if (replacement->failed())
            throw RenderFailure { asSentence (replacement->getStatus().getErrorMessage()) };
    }

    std::unique_ptr<juce::AudioFormatWriter> writer;
    {
        std::unique_ptr<juce::OutputStream> stream;

        if (toDevice)
        {
            auto device = std::make_unique<juce::FileOutputStream> (options.output);

            if (device->failedToOpen())
                throw RenderFailure { "Cannot write " + options.output.getFullPathName() + ": " + device->getStatus().getErrorMessage() };

            stream = std::move (device);
        }
        else
        {
            stream = replacement->createStream();
        }

        juce::WavAudioFormat wav;
        writer.reset (wav.createWriterFor (stream.get(), input.rate, (unsigned int) pluginOutputs, 24, {}, 0));

        if (writer == nullptr)
            throw RenderFailure { "Cannot write a WAV file at " + juce::String (input.rate) + " Hz" };

        stream.release(); // the writer owns it now
    }

    juce::AudioBuffer<float> block (juce::jmax (pluginInputs, pluginOutputs, input.numChannels), options.blockSize);
    juce::AudioBuffer<float> inputBlock (input.numChannels, options.blockSize);
    juce::MidiBuffer midi;

    double peak = 0.0, sumOfSquares = 0.0;
    juce::int64 written = 0, processed = 0, nonFinite = 0;
    juce::int64 processingTicks = 0;
    const auto showProgress = (double) outputLength / input.rate > progressAfterSeconds;
    int lastPercent = -1;

    while (processed < totalToProcess)
    {
        const auto n = (int) juce::jmin ((juce::int64) options.blockSize, totalToProcess - processed);
        block.setSize (block.getNumChannels(), n, false, false, true);
        block.clear();

        const auto fromInput = (int) juce::jlimit ((juce::int64) 0, (juce::int64) n, input.numSamples - processed);

        if (fromInput > 0)
        {
            inputBlock.setSize (input.numChannels, fromInput, false, false, true);
            input.read (inputBlock, fromInput);

            // A mono file feeds every input channel the plug-in asked for.
            for (int channel = 0; channel < pluginInputs; ++channel)
                block.copyFrom (channel, 0, inputBlock, juce::jmin (channel, input.numChannels - 1), 0, fromInput);
        }

        const auto start = juce::Time::getHighResolutionTicks();
        plugin->processBlock (block, midi);
        processingTicks += juce::Time::getHighResolutionTicks() - start;
        midi.clear();

        // Drop the plug-in's latency from the start so the output lines up with the input.
        const auto skip = (int) juce::jlimit ((juce::int64) 0, (juce::int64) n, latency - processed);
        const auto toWrite = (int) juce::jmin ((juce::int64) (n - skip), outputLength - written);

        if (toWrite > 0)
        {
            for (int channel = 0; channel < pluginOutputs; ++channel)
            {
                auto* samples = block.getWritePointer (channel, skip);

                for (int i = 0; i < toWrite; ++i)
                {
                    if (! std::isfinite (samples[i]))
                    {
                        ++nonFinite;
                        samples[i] = 0.0f;
                    }

                    peak = juce::jmax (peak, (double) std::abs (samples[i]));
                    sumOfSquares += (double) samples[i] * samples[i];
                }
            }

            if (! writer->writeFromAudioSampleBuffer (block, skip, toWrite) || (replacement.has_value() && replacement->failed()))
                throw RenderFailure { "Writing " + options.output.getFullPathName() + " failed ("
                                      + (replacement.has_value() && replacement->failed() ? replacement->getStatus().getErrorMessage()
                                                                                           : juce::String ("disk full?"))
                                      + ")" };

            written += toWrite;
        }

        processed += n;

        if (showProgress)
        {
            const auto percent = (int) (100 * processed / totalToProcess);

            if (percent != lastPercent)
            {
                std::cerr << "\rRendering: " << percent << "%" << std::flush;
                lastPercent = percent;
            }
        }
    }

    if (showProgress)
        std::cerr << std::endl;

    plugin->releaseResources();
    plugin.reset();
    writer.reset();

    if (replacement.has_value())
        if (const auto committed = replacement->commit(); committed.failed())
            throw RenderFailure { asSentence (committed.getErrorMessage()) };

    const auto seconds = (double) written / input.rate;
    const auto processingSeconds = juce::Time::highResolutionTicksToSeconds (processingTicks);
    const auto rms = std::sqrt (sumOfSquares / (double) juce::jmax ((juce::int64) 1, written * pluginOutputs));

    std::cout << "Output: " << options.output.getFullPathName() << "\n"
              << "Length: " << juce::String (seconds, 2) << " s, " << pluginOutputs << " channels at " << input.rate << " Hz\n"
              << "Peak: " << decibels (peak) << "\n"
              << "RMS: " << decibels (rms) << "\n"
              << "Real-time factor: " << juce::String (processingSeconds > 0.0 ? seconds / processingSeconds : 0.0, 1) << "x ("
              << juce::String (processingSeconds * 1000.0, 1) << " ms of processing)" << std::endl;

    if (nonFinite > 0)
        std::cerr << "Warning: the plug-in produced " << nonFinite << " samples that were not finite; they were written as 0" << std::endl;

    return 0;
}
} // namespace

int main (int argc, char* argv[])
{
    // First of all: a Ctrl+C, a SIGTERM or a closed terminal leaves no file of the output behind,
    // at whatever moment it comes.
    kx::removeUnfinishedSavesOnStopSignals();

    juce::StringArray arguments;
    for (int i = 1; i < argc; ++i)
        arguments.add (juce::String::fromUTF8 (argv[i]));

    const auto parsed = RenderTool::parseRenderOptions (arguments);

    if (const auto* message = std::get_if<juce::String> (&parsed))
    {
        std::cerr << "tonewick-render: " << *message << "\n\n" << RenderTool::getUsage();
        return 2;
    }

    const auto& options = std::get<RenderOptions> (parsed);

    if (options.showHelp)
    {
        std::cout << RenderTool::getUsage();
        return 0;
    }

    // A render needs no display, and neither does the plug-in it hosts: with DISPLAY gone from
    // the environment, nothing in this process connects to one (over ssh, on a build machine),
    // and a display that goes away cannot end the render.
    ::unsetenv ("DISPLAY");
    const juce::ScopedJuceInitialiser_GUI juce;

    try
    {
        return render (options);
    }
    catch (const RenderFailure& failure)
    {
        std::cerr << "tonewick-render: " << failure.message << std::endl;
        return 1;
    }
}
