#pragma once

#include "KX_core/processor/CoreParams.h"
#include "Tonewick_core/gate/GateModeParameters.h"

#include <juce_core/juce_core.h>

#include <array>
#include <vector>

namespace TonewickGemel::DevTrees
{
// Tree types, in the order the processor creates them.
inline const juce::Identifier vibratoDevType { "VibratoDev" };
inline const juce::Identifier compressorDevType { "CompressorDev" };
inline const juce::Identifier subbandReverbDevType { "SubbandReverbDev" };
inline const juce::Identifier odPedalDevType { "OdPedalDev" };
inline const juce::Identifier clipperDevType { "ClipperDev" };
inline const juce::Identifier roomReverbDevType { "RoomReverbDev" };
inline const juce::Identifier eqDevType { "EqDev" };
inline const juce::Identifier gainDevType { "GainDev" };
inline const juce::Identifier gateDevType { "GateDev" };
inline const juce::Identifier tunerDevType { "TunerDev" };

enum class ValueKind
{
    integer,
    real,
    flag
};

/**
    One key of a developer tree: its type, its default (a single-precision default is stored
    widened to double, as the tree has always held it) and the range a value is clamped to before
    it reaches a module. The ranges are what the modules can use: the reverbs' pre-delay lines,
    for one, hold 50 and 210 ms.
*/
struct KeySpec
{
    juce::Identifier key;
    ValueKind kind;
    double defaultValue;
    double minimum;
    double maximum;

    /** The default as the tree stores it: int, double or bool. */
    juce::var defaultVar() const;
};

using KeySpecs = std::vector<KeySpec>;

// Keys of each tree in seeding order. The clipper's trims default to the edition amplifier's.
const KeySpecs& vibratoKeys();
const KeySpecs& compressorKeys();
const KeySpecs& subbandReverbKeys();
const KeySpecs& odPedalKeys();
KeySpecs clipperKeys (double inDbDefault, double outDbDefault);
const KeySpecs& roomReverbKeys();
const KeySpecs& gainKeys();
const KeySpecs& tunerKeys();

/** The seven keys of one gate mode ("gSoft_" for Soft, "gHard_" for any other mode) in the
    field order of GateModeParameters, with that mode's defaults. */
using GateMode = KorvaneDigital::Core::Params::GateMode;
KeySpecs gateKeys (GateMode mode);
std::array<juce::Identifier, 7> makeGateDevIds (GateMode mode);

/** The edition's gate settings of a mode, the defaults of its "GateDev" keys. */
GateModeParameters gemelGateModeDefaults (GateMode mode);

/** The spec of key in specs, or null. */
const KeySpec* findKey (const KeySpecs& specs, const juce::Identifier& key);
} // namespace TonewickGemel::DevTrees
