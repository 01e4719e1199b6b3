// Cost of handing one block to the recorder on the audio thread (the writer thread writes the file
// meanwhile), and of saving a take: the copy as WAV and the encoding as Ogg Vorbis.

#include "KX_core/recorder/RecordingManager.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
void RecorderAddSamples (benchmark::State& state)
{
    const int blockSize = (int) state.range (0);
    juce::TemporaryFile take (".wav");
    Recorder recorder;
    recorder.setSampleRate (48000.0);
    recorder.setNumChannels (2);
    recorder.startRecording (take.getFile());

    juce::AudioBuffer<float> block (2, blockSize);
    for (int i = 0; i < blockSize; ++i)
        block.setSample (0, i, 0.3f * std::sin (0.05f * (float) i)), block.setSample (1, i, block.getSample (0, i));

    for (auto _ : state)
    {
        recorder.addSamples (block.getArrayOfReadPointers(), 2, blockSize);
        // The iterations below fit in the queue, so the writer's speed does not matter here.
        if (recorder.getDroppedSamples() > 0)
            state.SkipWithError ("the queue overran");
    }

    state.counters["dropped"] = (double) recorder.getDroppedSamples();
    recorder.stopRecording();
}
BENCHMARK (RecorderAddSamples)->Arg (64)->Arg (512)->Iterations (250);

/** Saves a take of the given seconds (stereo, 48 kHz) as WAV (0) or Ogg Vorbis (1). */
void RecorderSaveTake (benchmark::State& state)
{
    const auto seconds = (int) state.range (0);
    const bool ogg = state.range (1) != 0;
    const auto root = juce::File::createTempFile ("recorder-bench");
    root.createDirectory();
    const auto folder = root.getChildFile ("recordings");
    folder.createDirectory();

    Recorder recorder;
    recorder.setSampleRate (48000.0);
    recorder.setNumChannels (2);
    RecordingManager manager (root);
    manager.setRecorder (&recorder);
    manager.readRecordingFolderSetting = [folder] { return folder.getFullPathName(); };
    manager.readOggFormatSetting = [ogg] { return ogg; };

    juce::AudioBuffer<float> block (2, 4800);
    for (int i = 0; i < 4800; ++i)
        block.setSample (0, i, 0.3f * std::sin (0.05f * (float) i)), block.setSample (1, i, block.getSample (0, i));

    for (auto _ : state)
    {
        state.PauseTiming();
        manager.startRecording();
        for (int b = 0; b < seconds * 10; ++b)
        {
            recorder.addSamples (block.getArrayOfReadPointers(), 2, 4800);
            juce::Thread::sleep (1);
        }
        manager.stopRecording();
        state.ResumeTiming();

        if (manager.saveToFile ("take").failed())
            state.SkipWithError ("saving failed");
    }

    root.deleteRecursively();
}
BENCHMARK (RecorderSaveTake)->Args ({ 60, 0 })->Args ({ 60, 1 })->Unit (benchmark::kMillisecond)->Iterations (3);
} // namespace
