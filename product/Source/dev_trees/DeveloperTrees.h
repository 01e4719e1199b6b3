#pragma once

#include "KX_core/processor/CoreParams.h"
#include "KX_core/tuner/Tuner.h"
#include "KX_dsp_modules/clipper/ClipperState.h"
#include "KX_dsp_modules/od_pedal/OdPedalState.h"
#include "KX_dsp_modules/room_reverb/RoomReverbState.h"
#include "KX_dsp_modules/subband_reverb/SubbandReverbState.h"
#include "dev_trees/DevTreeSchema.h"
#include "dev_trees/GateDevState.h"
#include "effects/CompressorState.h"
#include "effects/VibratoState.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>

namespace TonewickGemel
{
/**
    The edition's ten developer-tuning trees and the module state blocks they fill.

    Each tree holds named numbers; the modules never read a tree. Every value is copied into an
    atomic of a state block (or the tuner's confirmation count) when the trees are prepared, when
    a property changes and when a saved block is restored. On the way every value is clamped to
    the range its module can use, and a non-finite one is refused: the field keeps what it held.

    The trees and the copy steps run on the message thread (or a host thread, also while the host
    plays: a state load); the audio thread reads only the blocks' atomics and the parameter values
    behind their pointers, which are bound once, at construction. The reactions to the four
    watched parameters may run on the audio thread: they store atomics only and leave the one tree
    write ("mix") to the message thread.
*/
class DeveloperTrees : private juce::ValueTree::Listener,
                       private juce::Timer
{
public:
    using GateMode = KorvaneDigital::Core::Params::GateMode;

    /** What the trees read of their processor. */
    struct Environment
    {
        juce::AudioProcessorValueTreeState& parameters;
        Tuner& tuner;
        /** The core's mono input mode. */
        std::function<bool()> isMonoInput = [] { return true; };
        /** The processor's total number of output channels. */
        std::function<int()> numOutputChannels = [] { return 2; };
        /** A "GateDev" change: the gate reloads its current mode between blocks. */
        std::function<void()> onGateModesChanged = [] {};
    };

    /** Creates, seeds and copies the trees in the processor's order and starts listening. The
        parameter tree must hold the edition's parameters already. */
    explicit DeveloperTrees (Environment environment);
    ~DeveloperTrees() override;

    //==============================================================================
    // Seed steps: give every absent key its default; existing values stay.
    void seedVibratoDevTreeDefaults();
    void seedCompressorDevTreeDefaults();
    void seedSubbandReverbDevTreeDefaults();
    void seedOdPedalDevTreeDefaults();
    void seedClipperDevTreeDefaults();
    void seedRoomReverbDevTreeDefaults();
    void seedEqDevTreeDefaults() {}
    void seedGainDevTreeDefaults();
    void seedGateDevTreeDefaults();
    void seedTunerDevTreeDefaults();

    // Copy steps: tree values into the state blocks.
    void bindVibratoStatePointersAndDevDefaults();
    void bindCompressorStateAndDevDefaults();
    void bindSubbandReverbStateAndDevDefaults();
    void bindOdPedalStateAndDevDefaults();
    void bindClipperStateAndDevDefaults();
    void bindRoomReverbStateAndDevDefaults();
    void bindEqDevTreeToBindings() {}
    void pushGainDevToBinding() {}
    void pushGateDevTreeToAtomics();
    void pushTunerDevTreeToAtomics();
    /** The room reverb's wet/dry curves: the mono set when the output is mono, else the stereo set. */
    void pushActiveRoomReverbCurvesToState();

    /** At each rewiring: the mono input mode, the output width and the curves that follow it. */
    void refreshChannelLayout();

    //==============================================================================
    /** "Pedal", "Reverb Size", "Reverb On" and the mix into the blocks, from the parameters. */
    void syncDspAtomicsFromApvts();

    /** The sub-band reverb mix := normalised "Reverb Level" x "maxMix". Any thread; the tree's
        "mix" is written on the message thread only (posted from any other). */
    void recomputeReverbMixesFromKnob();

    /** The reactions to "Pedal", "Reverb Level", "Reverb Size" and "Reverb On" by parameter
        index; other indices are ignored. Any thread; no lock, no allocation. */
    void handleParameterValueChanged (int parameterIndex, float newValue);

    /** Message thread: writes a "mix" posted from another thread. Runs on a timer as well. */
    void applyPendingTreeWrites();

    //==============================================================================
    /** The ten trees as ten zero-terminated XML strings, replacing block's contents. */
    void getChildClassStateInformation (juce::MemoryBlock& block) const;

    /** Restores the trees from such a block. A string that is empty, not the expected tree, not
        plain one-element XML or too long leaves its tree as it is. Keys come back with their
        defaults when missing; non-finite values are refused, others clamped to their range.
        Only the blocks' values are copied; their pointers stay bound. */
    void setChildClassStateInformation (const void* data, int size);

    //==============================================================================
    GateModeParameters getGateModeParameters (GateMode mode) const noexcept;
    static GateModeParameters gemelGateModeDefaults (GateMode mode) { return DevTrees::gemelGateModeDefaults (mode); }

    /** The trees in the order the child state writes them. */
    std::array<juce::ValueTree*, 10> treesInBlockOrder() noexcept;
    std::array<const juce::ValueTree*, 10> treesInBlockOrder() const noexcept;

    //==============================================================================
    juce::ValueTree vibratoDev { DevTrees::vibratoDevType };
    juce::ValueTree compressorDev { DevTrees::compressorDevType };
    juce::ValueTree subbandReverbDev { DevTrees::subbandReverbDevType };
    juce::ValueTree odPedalDev { DevTrees::odPedalDevType };
    juce::ValueTree clipperDev { DevTrees::clipperDevType };
    juce::ValueTree roomReverbDev { DevTrees::roomReverbDevType };
    juce::ValueTree eqDev { DevTrees::eqDevType };
    juce::ValueTree gainDev { DevTrees::gainDevType };
    juce::ValueTree gateDev { DevTrees::gateDevType };
    juce::ValueTree tunerDev { DevTrees::tunerDevType };

    VibratoState vibratoState;
    CompressorState compressorState;
    kx::SubbandReverbState subbandReverbState;
    kx::OdPedalState odPedalState;
    kx::ClipperState clipperState;
    kx::RoomReverbState roomReverbState;
    GateDevState gateDevState;

    /** Normalised "Reverb Size" (0..1); the sub-band state's size points here. */
    std::atomic<float> sharedReverbSize { 0.52f };
    /** True when the processor has exactly one output channel: selects the room curves. */
    std::atomic<bool> outputIsMono { false };
    /** "maxMix" of "SubbandReverbDev", 1 until the tree is first copied. */
    std::atomic<float> subbandMaxMix { 1.0f };

    /** Longest tree string a restored block may carry; ours are about a kilobyte. */
    static constexpr int maximumTreeTextLength = 65536;

private:
    /** A tree key and the atomic it is copied into. */
    struct Binding
    {
        juce::Identifier key;
        std::atomic<float>* real = nullptr;
        std::atomic<int>* integer = nullptr;
        std::atomic<bool>* flag = nullptr;
    };
    using Bindings = std::vector<Binding>;

    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void timerCallback() override { applyPendingTreeWrites(); }

    void copyBindings (const juce::ValueTree& tree, const DevTrees::KeySpecs& specs, const Bindings& bindings);
    bool copyBinding (const juce::ValueTree& tree, const DevTrees::KeySpecs& specs, const Bindings& bindings,
                      const juce::Identifier& key);
    void refreshSubbandMaxMix();
    void pushGateMode (GateMode mode, GateDevState::ModeAtomics& atomics);
    void writeMixToTree (float mix);

    const DevTrees::KeySpecs* specsFor (const juce::ValueTree& tree) const noexcept;
    bool readTreeFrom (juce::MemoryInputStream& stream, juce::ValueTree& live);

    Environment environment;

    // The switches are AudioParameterBools; held by their base, whose value reads are public.
    juce::RangedAudioParameter* pedalParameter = nullptr;
    juce::RangedAudioParameter* reverbLevelParameter = nullptr;
    juce::RangedAudioParameter* reverbSizeParameter = nullptr;
    juce::RangedAudioParameter* reverbOnParameter = nullptr;
    int pedalIndex = -1, reverbLevelIndex = -1, reverbSizeIndex = -1, reverbOnIndex = -1;

    DevTrees::KeySpecs clipperSpecs, gateSpecs;
    const DevTrees::KeySpecs noSpecs;
    Bindings vibratoBindings, compressorBindings, subbandBindings, odPedalBindings, clipperBindings, roomBindings;

    std::atomic<float> pendingMix { 0.0f };
    std::atomic<bool> mixWritePending { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DeveloperTrees)
};
} // namespace TonewickGemel
