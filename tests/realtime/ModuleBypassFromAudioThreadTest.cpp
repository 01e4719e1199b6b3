// A module's bypass switch changed on the audio thread (the cabinet choice "none" handed over by
// the block path, the drive following the cabinet) takes effect without JUCE's listener calls,
// which lock: the switch and the bypass cross-fade still follow.
#include <gtest/gtest.h>

#include "Tonewick_core/cabinet/CabProcessor.h"
#include "Tonewick_core/vorlex/Vorlex1Processor.h"
#include "cabinet/GemelCabConfig.h"
#include "common/AllocationCounter.h"
#include "common/TestSignals.h"

#include <thread>

using test_support::AllocationCounter;

TEST (ModuleBypassFromAudioThread, CabinetNoneBypassesCabinetAndDriveWithoutLocking)
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 256;
    constexpr int blocksPastFade = 20; // the bypass cross-fade lasts 50 ms, under 10 blocks

    CabProcessor cab { GemelCabConfig() };
    Vorlex1Processor drive;
    drive.linkedBypassParameter = cab.getSharedBypassParameter();
    cab.setSelectedImpulseResponse (CabProcessor::firstCabinet, true);
    cab.prepareToPlay (rate, blockSize);
    drive.prepareToPlay (rate, blockSize);

    const auto bypassed = [] (juce::AudioProcessor& module) { return module.getBypassParameter()->getValue() >= 0.5f; };

    AllocationCounter::Tally counted;
    float deviationWhileBypassed = 1.0f, deviationWhilePlaying = 0.0f;
    bool bothBypassed = false, bothBackOn = false;

    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, blockSize), input (2, blockSize);
        juce::MidiBuffer midi;
        int block = 0;

        const auto play = [&] (int blocks) {
            float deviation = 0.0f;
            for (int b = 0; b < blocks; ++b, ++block)
            {
                test_support::fillSineBlock (input, block, 0.3f, 0.031);
                buffer.makeCopyOf (input, true);
                cab.processBlock (buffer, midi);
                drive.processBlock (buffer, midi);

                deviation = 0.0f;
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < blockSize; ++i)
                        deviation = juce::jmax (deviation, std::abs (buffer.getSample (c, i) - input.getSample (c, i)));
            }
            return deviation; // of the last block
        };

        play (blocksPastFade); // the engines settle on their response

        AllocationCounter counter;
        cab.setSelectedImpulseResponse (CabProcessor::noCabinet, false);
        deviationWhileBypassed = play (blocksPastFade);
        bothBypassed = bypassed (cab) && bypassed (drive);

        cab.setSelectedImpulseResponse (CabProcessor::firstCabinet, false);
        deviationWhilePlaying = play (blocksPastFade);
        bothBackOn = ! bypassed (cab) && ! bypassed (drive);

        counted = counter.stop();
    });
    audio.join();

    EXPECT_EQ (counted.locks, 0) << counted.firstOffence;
    EXPECT_EQ (counted.allocations, 0) << counted.firstOffence;
    EXPECT_TRUE (bothBypassed);
    EXPECT_LT (deviationWhileBypassed, 1.0e-6f) << "the cross-fade did not reach the dry signal";
    EXPECT_TRUE (bothBackOn);
    EXPECT_GT (deviationWhilePlaying, 0.01f) << "the cabinet did not come back";
}
