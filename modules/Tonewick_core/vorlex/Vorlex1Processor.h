#pragma once

#include "KX_dsp_modules/module_base/KorvaneProcessorModuleBase.h"
#include "Tonewick_core/vorlex/Vorlex1DSP.h"
#include "dsp_utils/ChannelLockstep.h"

#include <array>
#include <atomic>

/**
    The Vorlex speaker-dynamics drive, the graph module right after the cabinet (factory key 3).

    The input is raised by the drive, each of the first two channels runs through its own
    Vorlex1DSP core, and the output gain takes the drive back off and adds the out boost: a
    signal the cores leave unchanged leaves the module at the out boost relative to its input.

    Its three settings live in the module tree ("vorlexDrive" and "vorlexOutBoost" in dB,
    "vorlexAmount" 0..1), written by the setters or by anyone writing the tree, and saved as the
    module's state. The setters run on the message thread; the block function reads the gains
    once per block and moves to new ones over that block, so a change never clicks.
*/
class Vorlex1Processor : public KorvaneProcessorModuleBase,
                         public juce::ReferenceCountedObject
{
public:
    static const juce::Identifier vorlexDriveId;
    static const juce::Identifier vorlexAmountId;
    static const juce::Identifier vorlexOutBoostId;

    static constexpr float defaultDriveDb = 20.0f;
    static constexpr float defaultAmount = 0.4f;
    static constexpr float defaultOutBoostDb = 3.0f;

    /** A gain at or below this many dB is silence. */
    static constexpr float silenceDb = -100.0f;

    Vorlex1Processor();
    ~Vorlex1Processor() override;

    /** Writes the default drive, amount and out boost into the module tree, which applies them. */
    void setDefaultDevValues();

    /** Drive and out boost in dB: input gain 10^(drive / 20), output gain
        10^((outBoost - drive) / 20), each 0 at or below -100 dB (and the output 0 whenever the
        input is); then writes both into the module tree. Values that are not finite, or that
        give a gain too large for a float, are refused and change nothing. */
    void setTrimDB (float driveDb, float outBoostDb);

    /** Writes the amount into the module tree and hands it to both cores. */
    void setAmount (float amount);

    float getInputGain() const noexcept { return trim.load().inputGain; }
    float getOutputGain() const noexcept { return trim.load().outputGain; }
    const Vorlex1DSP& getCore (int channel) const noexcept { return cores[(size_t) juce::jlimit (0, 1, channel)]; }

    /** Whether two equal channels may run through the first core alone and be copied (on by
        default); exact while both cores' states are equal, that is from a reset until the first
        block whose channels differ, when the second core takes over the first one's state. */
    void setChannelSharingAllowed (bool allowed) noexcept { lockstep.setAllowed (allowed); }
    bool areChannelsInStep() const noexcept { return lockstep.isInStep(); }

    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void reset() override;

    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;

    bool hasEditor() const override { return true; }
    juce::AudioProcessorEditor* createEditor() override;

private:
    struct Trim
    {
        float inputGain = 1.0f;
        float outputGain = 1.0f;
    };

    void processDrive (juce::AudioBuffer<float>& buffer) noexcept;
    float readSetting (const juce::Identifier& property, float fallback) const;

    std::array<Vorlex1DSP, 2> cores;
    dsputils::ChannelLockstep lockstep;

    // Both gains in one atomic, so a block never pairs a new input gain with an old output gain.
    std::atomic<Trim> trim;
    static_assert (std::atomic<Trim>::is_always_lock_free);

    Trim appliedTrim;             // audio thread: the gains the last block ended on
    bool writingTrimToTree = false; // message thread: setTrimDB's own tree writes
    ProcessFunction driveFunction;

    JUCE_DECLARE_WEAK_REFERENCEABLE (Vorlex1Processor)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Vorlex1Processor)
};
