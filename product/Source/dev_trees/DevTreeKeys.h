/*
 * Names the properties under which the developer trees keep their tuning values. The text in
 * quotes is the real key and the constant only a handle to it, so changing a text means values
 * saved under the old one are no longer found. Identifiers with equal text compare equal whatever
 * their constants are called, so a key is unique only within its own tree. Each constant is
 * inline, so all sources that include it share one object.
 */
#pragma once

#include <juce_core/juce_core.h>

// Keys of the developer-tuning trees, one constant per key. The gate and tuner keys are built
// from text where they are used (see DeveloperTrees).

// "VibratoDev"
inline const juce::Identifier kVibratoShapeId { "shape" };
inline const juce::Identifier kVibratoAsymId { "asym" };
inline const juce::Identifier kVibratoDepthCurveId { "depthCurve" };
inline const juce::Identifier kVibratoSpeedSkewId { "speedSkew" };
// The stages before and after the amplifier share one tree, so the stage is part of the key's text
// to keep their limits apart.
inline const juce::Identifier kVibratoMinKnobPreId { "minKnobPre" };
inline const juce::Identifier kVibratoMaxKnobPreId { "maxKnobPre" };
inline const juce::Identifier kVibratoMinKnobPostId { "minKnobPost" };
inline const juce::Identifier kVibratoMaxKnobPostId { "maxKnobPost" };
inline const juce::Identifier kVibratoMinKnobSaturationId { "minKnobSaturation" };
inline const juce::Identifier kVibratoMaxKnobSaturationId { "maxKnobSaturation" };

// "CompressorDev"
inline const juce::Identifier kCompressorAttackMsId { "attackMs" };
inline const juce::Identifier kCompressorReleaseMsId { "releaseMs" };
inline const juce::Identifier kCompressorThresholdDBId { "thresholdDB" };
inline const juce::Identifier kCompressorKneeDBId { "kneeDB" };
inline const juce::Identifier kCompressorRatioId { "ratio" };
inline const juce::Identifier kCompressorScHpFreqHzId { "scHpFreqHz" };
inline const juce::Identifier kCompressorScHpQId { "scHpQ" };
inline const juce::Identifier kCompressorScBellFreqHzId { "scBellFreqHz" };
inline const juce::Identifier kCompressorScBellQId { "scBellQ" };
inline const juce::Identifier kCompressorScBellGainDBId { "scBellGainDB" };
// Same text as the sub-band reverb's mix key: the two are equal identifiers, and only the tree
// they are looked up in tells them apart.
inline const juce::Identifier kCompressorMixId { "mix" };
inline const juce::Identifier kCompressorMinKnobMixId { "minKnobMix" };
inline const juce::Identifier kCompressorMaxKnobMixId { "maxKnobMix" };
inline const juce::Identifier kCompressorMakeUpDBId { "makeUpDB" };

// "SubbandReverbDev"
inline const juce::Identifier kSubbandReverbEnabledId { "enabled" };
inline const juce::Identifier kSubbandReverbMixId { "mix" };
inline const juce::Identifier kSubbandReverbSpringId { "spring" };
inline const juce::Identifier kSubbandReverbRt20Id { "rt20" };
inline const juce::Identifier kSubbandReverbPeriodMsId { "periodMs" };
inline const juce::Identifier kSubbandReverbDiffusionId { "diffusion" };
inline const juce::Identifier kSubbandReverbCountId { "count" };
// Three filters: high-pass, peak and low-pass. Each has a frequency and a Q, but only the peak has
// a gain key.
inline const juce::Identifier kSubbandReverbEqHpFreqHzId { "eqHpFreqHz" };
inline const juce::Identifier kSubbandReverbEqHpQId { "eqHpQ" };
inline const juce::Identifier kSubbandReverbEqPeakFreqHzId { "eqPeakFreqHz" };
inline const juce::Identifier kSubbandReverbEqPeakQId { "eqPeakQ" };
inline const juce::Identifier kSubbandReverbEqPeakGainDBId { "eqPeakGainDB" };
inline const juce::Identifier kSubbandReverbEqLpFreqHzId { "eqLpFreqHz" };
inline const juce::Identifier kSubbandReverbEqLpQId { "eqLpQ" };
inline const juce::Identifier kSubbandReverbSharedSizeId { "sharedSize" };
// The two limits name seconds in their text, while the rt20 key above names no unit.
inline const juce::Identifier kSubbandReverbRt20MinSecId { "rt20MinSec" };
inline const juce::Identifier kSubbandReverbRt20MaxSecId { "rt20MaxSec" };
// Written with a small b, unlike eqPeakGainDB. Identifiers are case-sensitive, so gainDB would be
// a different, empty property.
inline const juce::Identifier kSubbandReverbGainDbId { "gainDb" };
inline const juce::Identifier kSubbandReverbPredelayMsId { "predelayMs" };
// Equal in text to the room reverb's dry skew, which lives in another tree.
inline const juce::Identifier kSubbandReverbDrySkewId { "drySkew" };
inline const juce::Identifier kSubbandReverbReverbKnobNormId { "reverbKnobNorm" };
inline const juce::Identifier kSubbandReverbMaxMixId { "maxMix" };

// "OdPedalDev"
inline const juce::Identifier kOdPedalInputDBId { "inputDB" };
inline const juce::Identifier kOdPedalOutputDBId { "outputDB" };
inline const juce::Identifier kOdPedalSubsonicHpfFreqHzId { "subsonicHpfFreqHz" };
// Separate from the frequency, so the filter can be switched off without losing its setting.
inline const juce::Identifier kOdPedalSubsonicHpfEnabledId { "subsonicHpfEnabled" };

// "ClipperDev"
inline const juce::Identifier kClipperEnabledId { "enabled" };
// The clipper's keys end in Db and the pedal's in DB; keep each as it is when adding code that
// reads them.
inline const juce::Identifier kClipperInDbId { "inDb" };
inline const juce::Identifier kClipperOutDbId { "outDb" };

// "RoomReverbDev"
inline const juce::Identifier kRoomReverbPreDelayMsId { "preDelayMs" };
inline const juce::Identifier kRoomReverbPolarityInvertId { "polarityInvert" };
// Wet and dry each have an endpoint and a skew of their own, so either curve can be tuned alone.
inline const juce::Identifier kRoomReverbWetEndpointDBId { "wetEndpointDB" };
inline const juce::Identifier kRoomReverbWetSkewId { "wetSkew" };
inline const juce::Identifier kRoomReverbDryEndpointDBId { "dryEndpointDB" };
inline const juce::Identifier kRoomReverbDrySkewId { "drySkew" };
// The same four keys again for mono. Both sets stay in the tree side by side, so tuning one does
// not overwrite the other.
inline const juce::Identifier kRoomReverbWetEndpointDBMonoId { "wetEndpointDBMono" };
inline const juce::Identifier kRoomReverbWetSkewMonoId { "wetSkewMono" };
inline const juce::Identifier kRoomReverbDryEndpointDBMonoId { "dryEndpointDBMono" };
inline const juce::Identifier kRoomReverbDrySkewMonoId { "drySkewMono" };
inline const juce::Identifier kRoomReverbCrossfeedPercentId { "crossfeedPercent" };
inline const juce::Identifier kRoomReverbWetTrimDBId { "wetTrimDB" };

// "GainDev"
inline const juce::Identifier kGainDriveMinDBId { "driveMinDB" };
// The texts in this group match the gain fields of AmpModelState::Params letter for letter. That
// struct's EQ settings have no key here.
inline const juce::Identifier kGainDriveMaxDBId { "driveMaxDB" };
inline const juce::Identifier kGainMakeUpMinDBId { "makeUpMinDB" };
inline const juce::Identifier kGainMakeUpMaxDBId { "makeUpMaxDB" };
// Belongs with makeUpCenterPos: one gives the level of the centre point, the other its position.
// This edition's models set -2.63 dB at 0.44.
inline const juce::Identifier kGainMakeUpCenterDBId { "makeUpCenterDB" };
inline const juce::Identifier kGainStaticInTrimDBId { "staticInTrimDB" };
inline const juce::Identifier kGainStaticOutTrimDBId { "staticOutTrimDB" };
inline const juce::Identifier kGainParamMinId { "paramMin" };
inline const juce::Identifier kGainParamMaxId { "paramMax" };
inline const juce::Identifier kGainDriveMidId { "driveMid" };
inline const juce::Identifier kGainMakeUpCenterPosId { "makeUpCenterPos" };
inline const juce::Identifier kGainMakeUpLowMidId { "makeUpLowMid" };
inline const juce::Identifier kGainMakeUpHighMidId { "makeUpHighMid" };
