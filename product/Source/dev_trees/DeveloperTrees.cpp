/*
 * Keeps ten developer ValueTrees in step with the atomics that the modules read, and saves and
 * restores them. The constructor seeds the trees that have key tables, attaches itself as listener
 * and copies the values out. From then on a property change arrives through
 * valueTreePropertyChanged and a host parameter change through handleParameterValueChanged. The
 * reverb mix also runs backwards: it is computed from a knob and written into its tree, later if
 * the caller is not on the message thread. A state load checks each tree's text, fills gaps with
 * defaults and copies the values again.
 */
#include "dev_trees/DeveloperTrees.h"

#include "amp/GemelConfig.h"
#include "bounded_xml/BoundedXml.h"
#include "dev_trees/DevTreeKeys.h"
#include "outside_values/NumberText.h"
#include "parameters/ProductParameters.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

namespace TonewickGemel
{
using namespace DevTrees;

namespace
{
// Must equal the literal in tunerKeys, because pushTunerDevTreeToAtomics dereferences the row it
// finds for this key without a null test.
const juce::Identifier confirmationsId { "confirmations" };

/** A tree value as a number of its key's kind, or NaN when it is none ("abc", "", "1e400": JUCE
    would read them as 0 or as infinity): such a value is refused and the live one kept. A flag is
    also true or false, and a number is on when its whole part is not 0 ("0.5" is off, as var
    reads it). */
double numberFrom (const juce::var& value, ValueKind kind)
{
    constexpr auto notANumber = std::numeric_limits<double>::quiet_NaN();
    const auto number = kx::outside::readNumber (value);

    if (kind != ValueKind::flag)
        return number.value_or (notANumber);

    // Truncating before the test makes 0.5 and -0.5 off, and 1.7 and -1 on.
    if (number.has_value())
        return std::trunc (*number) != 0.0 ? 1.0 : 0.0;

    // Only a string is tried as a word. A value that is neither a number nor a string ends as NaN.
    const auto word = value.isString() ? kx::outside::readFlag (value.toString()) : std::nullopt;
    return word.has_value() ? (*word ? 1.0 : 0.0) : notANumber;
}

// Clamps first and truncates second. The integer rows have whole limits, so truncation cannot
// leave the range: for a range of 0 to 2000, 2500.5 gives 2000 and 799.9 gives 799. The number
// must be finite, which the callers test beforehand.
double clampToSpec (const KeySpec& spec, double number)
{
    const auto clamped = juce::jlimit (spec.minimum, spec.maximum, number);
    return spec.kind == ValueKind::integer ? std::trunc (clamped) : clamped;
}

// Mirrors KeySpec::defaultVar, so that a clamped value is stored in the same type as a seeded one.
juce::var asVar (const KeySpec& spec, double number)
{
    switch (spec.kind)
    {
        case ValueKind::integer: return (int) number;
        case ValueKind::flag: return number != 0.0;
        case ValueKind::real: break;
    }
    return number;
}

/** The value a copy step stores: clamped, or nothing when it is not finite. A missing key reads
    as 0 (or false), or as its default where missingTakesDefault. */
std::optional<double> readValue (const juce::ValueTree& tree, const KeySpec& spec, bool missingTakesDefault = false)
{
    const auto* value = tree.getPropertyPointer (spec.key);
    // Missing and unreadable differ: a missing key becomes 0 or its default, is clamped and does
    // replace the live value, while an unreadable one becomes NaN and leaves the live value alone.
    const auto number = value != nullptr ? numberFrom (*value, spec.kind) : (missingTakesDefault ? spec.defaultValue : 0.0);

    if (! std::isfinite (number))
        return std::nullopt;

    return clampToSpec (spec, number);
}

// Fills gaps only, so it can run again after a load without touching restored values. Once a
// listener is attached, each key added here calls valueTreePropertyChanged at once.
void seed (juce::ValueTree& tree, const KeySpecs& specs)
{
    for (const auto& spec : specs)
        if (! tree.hasProperty (spec.key))
            tree.setProperty (spec.key, spec.defaultVar(), nullptr);
}

/** Refuses what a restored tree must not bring: children, non-finite numbers (the live value
    stays, or the default when there is none) and numbers out of range (clamped). Unknown keys
    are kept: they ride along with the state. */
void sanitise (juce::ValueTree& loaded, const juce::ValueTree& live, const KeySpecs& specs)
{
    loaded.removeAllChildren (nullptr);

    // Runs from the last property down because removeProperty shifts the ones behind it, and those
    // have already been checked.
    for (int i = loaded.getNumProperties(); --i >= 0;)
    {
        const auto key = loaded.getPropertyName (i);
        const auto* spec = findKey (specs, key);
        if (spec == nullptr)
            continue;

        // Values restored from XML are text, and one in range stays as it was written: "800.6" for
        // an integer key is kept in the tree, while the copy step stores 800.
        const auto number = numberFrom (loaded[key], spec->kind);

        if (! std::isfinite (number))
        {
            // live still holds its old values here, since its properties are replaced only after
            // this check. A key removed below leaves a gap that the seeding after the load fills.
            if (live.hasProperty (key))
                loaded.setProperty (key, live[key], nullptr);
            else
                loaded.removeProperty (key, nullptr);
        }
        else if (number < spec->minimum || number > spec->maximum)
        {
            // Replaces the text with a typed value in the same place: a kSubbandReverbCountId of
            // "2500" becomes the int 2000.
            loaded.setProperty (key, asVar (*spec, clampToSpec (*spec, number)), nullptr);
        }
    }
}

/** Makes live hold loaded's properties, in loaded's order, and no children. JUCE's copy keeps a
    key the live tree already has where it is and appends the others: a key that an earlier,
    damaged state removed (and that came back with its default at the end) would stay out of
    place, and every later save would differ from the state that was loaded. */
void takePropertiesInOrder (juce::ValueTree& live, const juce::ValueTree& loaded)
{
    // Copies into the tree that live already refers to, so its identity stays the same. The
    // listener and specsFor recognise trees by that identity.
    live.copyPropertiesAndChildrenFrom (loaded, nullptr);

    // Both trees hold the same set of keys after the copy, so index i exists in each. With live as
    // a, c, b and loaded as a, b, c, the first difference is at index 1, and the whole list is
    // then cleared and refilled.
    for (int i = 0; i < loaded.getNumProperties(); ++i)
    {
        if (live.getPropertyName (i) == loaded.getPropertyName (i))
            continue;

        live.removeAllProperties (nullptr);
        for (int j = 0; j < loaded.getNumProperties(); ++j)
            live.setProperty (loaded.getPropertyName (j), loaded.getProperty (loaded.getPropertyName (j)), nullptr);
        return;
    }
}

// These eight keys are absent from roomBindings because two of them share each target atomic. A
// change to one goes through pushActiveRoomReverbCurvesToState, which picks the one in force.
bool isRoomCurveKey (const juce::Identifier& key)
{
    for (const auto* id : { &kRoomReverbWetEndpointDBId, &kRoomReverbWetSkewId, &kRoomReverbDryEndpointDBId, &kRoomReverbDrySkewId,
                            &kRoomReverbWetEndpointDBMonoId, &kRoomReverbWetSkewMonoId, &kRoomReverbDryEndpointDBMonoId,
                            &kRoomReverbDrySkewMonoId })
        if (key == *id)
            return true;
    return false;
}

// A parameter that was not found gets -1. handleParameterValueChanged turns negative indices away,
// so such a parameter never matches and its null pointer is never followed.
int indexOf (const juce::AudioProcessorParameter* parameter)
{
    return parameter != nullptr ? parameter->getParameterIndex() : -1;
}
} // namespace

//==============================================================================
DeveloperTrees::DeveloperTrees (Environment environmentToUse)
    : environment (std::move (environmentToUse))
{
    // Reads the member, because the constructor argument has already been moved from.
    auto& parameters = environment.parameters;
    // A parameter under this ID that is not an AudioParameterBool counts as absent, so its atomic
    // is never driven by something other than a switch.
    const auto switchNamed = [&parameters] (const juce::ParameterID& id) -> juce::RangedAudioParameter* {
        auto* parameter = parameters.getParameter (id.getParamID());
        return dynamic_cast<juce::AudioParameterBool*> (parameter) != nullptr ? parameter : nullptr;
    };
    pedalParameter = switchNamed (PEDAL_ID);
    reverbLevelParameter = parameters.getParameter (REVERB_LEVEL_ID.getParamID());
    reverbSizeParameter = parameters.getParameter (REVERB_SIZE_ID.getParamID());
    reverbOnParameter = switchNamed (REVERB_ON_ID);
    pedalIndex = indexOf (pedalParameter);
    reverbLevelIndex = indexOf (reverbLevelParameter);
    reverbSizeIndex = indexOf (reverbSizeParameter);
    reverbOnIndex = indexOf (reverbOnParameter);

    {
        // The clipper's trims default to the edition amplifier's.
        const GemelConfig amplifier;
        clipperSpecs = clipperKeys (amplifier.clipperInDb.load(), amplifier.clipperOutDb.load());
    }
    // Both modes share one tree, so the check on loading needs all fourteen rows in one table;
    // with only one mode's rows, the other's keys would pass as unknown and unchecked.
    gateSpecs = gateKeys (GateMode::Soft);
    for (auto& spec : gateKeys (GateMode::Hard))
        gateSpecs.push_back (spec);

    auto& v = vibratoState;
    // After the key come the targets in the order real, integer, flag, and copyBinding writes to
    // the first that is not null. They are addresses of atomics in this object's states, so the
    // object has to stay where it is while the bindings are used.
    vibratoBindings = { { kVibratoShapeId, nullptr, &v.shape },
                        { kVibratoAsymId, &v.asym },
                        { kVibratoDepthCurveId, &v.depthCurve },
                        { kVibratoSpeedSkewId, &v.speedSkew },
                        { kVibratoMinKnobPreId, &v.minKnobPre },
                        { kVibratoMaxKnobPreId, &v.maxKnobPre },
                        { kVibratoMinKnobPostId, &v.minKnobPost },
                        { kVibratoMaxKnobPostId, &v.maxKnobPost },
                        { kVibratoMinKnobSaturationId, &v.minKnobSaturation },
                        { kVibratoMaxKnobSaturationId, &v.maxKnobSaturation } };

    auto& c = compressorState;
    compressorBindings = { { kCompressorAttackMsId, &c.attackMs },       { kCompressorReleaseMsId, &c.releaseMs },
                           { kCompressorThresholdDBId, &c.thresholdDB }, { kCompressorKneeDBId, &c.kneeDB },
                           { kCompressorRatioId, &c.ratio },             { kCompressorScHpFreqHzId, &c.scHpFreqHz },
                           { kCompressorScHpQId, &c.scHpQ },             { kCompressorScBellFreqHzId, &c.scBellFreqHz },
                           { kCompressorScBellQId, &c.scBellQ },         { kCompressorScBellGainDBId, &c.scBellGainDB },
                           { kCompressorMixId, &c.mix },                 { kCompressorMinKnobMixId, &c.minKnobMix },
                           { kCompressorMaxKnobMixId, &c.maxKnobMix },   { kCompressorMakeUpDBId, &c.makeUpDB } };

    auto& s = subbandReverbState;
    // The enabled, shared size and maximum mix keys have no binding. The first two atomics follow
    // host parameters, and the maximum mix goes through refreshSubbandMaxMix because it also
    // changes the computed mix.
    subbandBindings = { { kSubbandReverbMixId, &s.mix },
                        { kSubbandReverbSpringId, &s.spring },
                        { kSubbandReverbRt20Id, &s.rt20 },
                        { kSubbandReverbPeriodMsId, &s.periodMs },
                        { kSubbandReverbDiffusionId, &s.diffusion },
                        { kSubbandReverbCountId, nullptr, &s.count },
                        { kSubbandReverbEqHpFreqHzId, &s.eqHpFreqHz },
                        { kSubbandReverbEqHpQId, &s.eqHpQ },
                        { kSubbandReverbEqPeakFreqHzId, &s.eqPeakFreqHz },
                        { kSubbandReverbEqPeakQId, &s.eqPeakQ },
                        { kSubbandReverbEqPeakGainDBId, &s.eqPeakGainDB },
                        { kSubbandReverbEqLpFreqHzId, &s.eqLpFreqHz },
                        { kSubbandReverbEqLpQId, &s.eqLpQ },
                        { kSubbandReverbRt20MinSecId, &s.rt20MinSec },
                        { kSubbandReverbRt20MaxSecId, &s.rt20MaxSec },
                        { kSubbandReverbGainDbId, &s.gainDb },
                        { kSubbandReverbPredelayMsId, &s.predelayMs },
                        { kSubbandReverbDrySkewId, &s.drySkew } };

    odPedalBindings = { { kOdPedalInputDBId, &odPedalState.inputDb }, { kOdPedalOutputDBId, &odPedalState.outputDb } };

    clipperBindings = { { kClipperEnabledId, nullptr, nullptr, &clipperState.enabled },
                        { kClipperInDbId, &clipperState.inDb },
                        { kClipperOutDbId, &clipperState.outDb } };

    auto& r = roomReverbState;
    roomBindings = { { kRoomReverbPreDelayMsId, &r.preDelayMs },
                     { kRoomReverbPolarityInvertId, nullptr, nullptr, &r.polarityInvert },
                     { kRoomReverbCrossfeedPercentId, &r.crossfeedPercent },
                     { kRoomReverbWetTrimDBId, &r.wetTrimDb } };

    // Seed, listen, copy: the processor's order.
    seedVibratoDevTreeDefaults();
    // Attached after seeding, so the defaults do not trigger a callback for each key; the bind
    // step that follows copies them in one pass.
    vibratoDev.addListener (this);
    bindVibratoStatePointersAndDevDefaults();

    seedCompressorDevTreeDefaults();
    compressorDev.addListener (this);
    bindCompressorStateAndDevDefaults();

    seedSubbandReverbDevTreeDefaults();
    subbandReverbDev.addListener (this);
    bindSubbandReverbStateAndDevDefaults();

    seedOdPedalDevTreeDefaults();
    odPedalDev.addListener (this);
    bindOdPedalStateAndDevDefaults();

    seedClipperDevTreeDefaults();
    clipperDev.addListener (this);
    bindClipperStateAndDevDefaults();

    seedGainDevTreeDefaults();
    gainDev.addListener (this);

    seedGateDevTreeDefaults();
    // The values go straight to the atomics before the listener is attached, so construction does
    // not call environment.onGateModesChanged.
    pushGateDevTreeToAtomics();
    gateDev.addListener (this);

    seedTunerDevTreeDefaults();
    pushTunerDevTreeToAtomics();
    tunerDev.addListener (this);

    seedRoomReverbDevTreeDefaults();
    roomReverbDev.addListener (this);
    bindRoomReverbStateAndDevDefaults();

    eqDev.addListener (this);

    // Must come after the subband step: the mix needs subbandMaxMix, and the computed result
    // replaces the one just copied from the tree.
    syncDspAtomicsFromApvts();
    // Started last, so that the first callback, 50 ms later at the earliest, finds the trees
    // seeded and bound.
    startTimer (50);
}

DeveloperTrees::~DeveloperTrees()
{
    // A "mix" still waiting for the message thread is dropped with the trees.
    stopTimer();
    for (auto* tree : treesInBlockOrder())
        tree->removeListener (this);
}

// This order is the layout of the saved block, and it differs from the order of construction. A
// reader with another order would meet a tree of the wrong type at the moved positions and refuse
// it, leaving the live values there.
std::array<juce::ValueTree*, 10> DeveloperTrees::treesInBlockOrder() noexcept
{
    return { &vibratoDev, &compressorDev, &subbandReverbDev, &odPedalDev, &roomReverbDev,
             &eqDev, &gainDev, &clipperDev, &gateDev, &tunerDev };
}

// Used for saving, while the overload above is used for loading, so the two lists must stay
// identical.
std::array<const juce::ValueTree*, 10> DeveloperTrees::treesInBlockOrder() const noexcept
{
    return { &vibratoDev, &compressorDev, &subbandReverbDev, &odPedalDev, &roomReverbDev,
             &eqDev, &gainDev, &clipperDev, &gateDev, &tunerDev };
}

//==============================================================================
void DeveloperTrees::seedVibratoDevTreeDefaults() { seed (vibratoDev, vibratoKeys()); }
void DeveloperTrees::seedCompressorDevTreeDefaults() { seed (compressorDev, compressorKeys()); }
void DeveloperTrees::seedSubbandReverbDevTreeDefaults() { seed (subbandReverbDev, subbandReverbKeys()); }
void DeveloperTrees::seedOdPedalDevTreeDefaults() { seed (odPedalDev, odPedalKeys()); }
void DeveloperTrees::seedClipperDevTreeDefaults() { seed (clipperDev, clipperSpecs); }
void DeveloperTrees::seedRoomReverbDevTreeDefaults() { seed (roomReverbDev, roomReverbKeys()); }
void DeveloperTrees::seedGainDevTreeDefaults() { seed (gainDev, gainKeys()); }
void DeveloperTrees::seedTunerDevTreeDefaults() { seed (tunerDev, tunerKeys()); }

// Two passes place the Soft keys ahead of the Hard ones in a fresh tree, the same order as in
// gateSpecs.
void DeveloperTrees::seedGateDevTreeDefaults()
{
    seed (gateDev, gateKeys (GateMode::Soft));
    seed (gateDev, gateKeys (GateMode::Hard));
}

//==============================================================================
bool DeveloperTrees::copyBinding (const juce::ValueTree& tree, const KeySpecs& specs, const Bindings& bindings,
                                  const juce::Identifier& key)
{
    // The result says whether the key has a binding, not whether a value was stored: an unreadable
    // value leaves the atomic as it is and still returns true.
    for (const auto& binding : bindings)
    {
        if (binding.key != key)
            continue;

        const auto* spec = findKey (specs, key);
        // Every bound key needs a row in the matching table, since the row supplies the kind and
        // limits.
        jassert (spec != nullptr);
        if (spec == nullptr)
            return false;

        if (const auto value = readValue (tree, *spec))
        {
            if (binding.real != nullptr)
                binding.real->exchange ((float) *value);
            else if (binding.integer != nullptr)
                binding.integer->exchange ((int) *value);
            else if (binding.flag != nullptr)
                binding.flag->exchange (*value != 0.0);
        }
        return true;
    }
    return false;
}

// The tree should be seeded before this runs. A missing key is read as 0 and clamped, so without
// its seed kCompressorRatioId would arrive as 1 and not as 4.44.
void DeveloperTrees::copyBindings (const juce::ValueTree& tree, const KeySpecs& specs, const Bindings& bindings)
{
    for (const auto& binding : bindings)
        copyBinding (tree, specs, bindings, binding.key);
}

// getRawParameterValue gives a pointer to the atomic the parameter tree owns, so the vibrato reads
// host changes without a copy step here. The parameter tree therefore has to outlive this state.
void DeveloperTrees::bindVibratoStatePointersAndDevDefaults()
{
    auto& parameters = environment.parameters;
    vibratoState.intensity = parameters.getRawParameterValue (INTENSITY_ID.getParamID());
    vibratoState.speed = parameters.getRawParameterValue (SPEED_ID.getParamID());
    vibratoState.ampGain = parameters.getRawParameterValue (MAIN_GAIN_ID.getParamID());
    vibratoState.vibratoOn = parameters.getRawParameterValue (VIBRATO_ID.getParamID());
    copyBindings (vibratoDev, vibratoKeys(), vibratoBindings);
}

void DeveloperTrees::bindCompressorStateAndDevDefaults()
{
    copyBindings (compressorDev, compressorKeys(), compressorBindings);
    compressorState.ampGain = environment.parameters.getRawParameterValue (MAIN_GAIN_ID.getParamID());
    // Shares the pedal's own atomic, so a pedal switch reaches the compressor without a second
    // store.
    compressorState.pedalOn = &odPedalState.on;
}

void DeveloperTrees::bindSubbandReverbStateAndDevDefaults()
{
    copyBindings (subbandReverbDev, subbandReverbKeys(), subbandBindings);
    // Points at the shared size, so one store to sharedReverbSize is enough when the knob moves.
    subbandReverbState.size = &sharedReverbSize;
    refreshSubbandMaxMix();
}

// A missing maximum counts as 1, which leaves the knob its full travel; reading it as 0 would
// silence the reverb at every knob position. An unreadable value keeps the previous maximum.
void DeveloperTrees::refreshSubbandMaxMix()
{
    if (! subbandReverbDev.hasProperty (kSubbandReverbMaxMixId))
        subbandMaxMix.exchange (1.0f);
    else if (const auto value = readValue (subbandReverbDev, *findKey (subbandReverbKeys(), kSubbandReverbMaxMixId)))
        subbandMaxMix.exchange ((float) *value);
}

void DeveloperTrees::bindOdPedalStateAndDevDefaults() { copyBindings (odPedalDev, odPedalKeys(), odPedalBindings); }
void DeveloperTrees::bindClipperStateAndDevDefaults() { copyBindings (clipperDev, clipperSpecs, clipperBindings); }

void DeveloperTrees::bindRoomReverbStateAndDevDefaults()
{
    copyBindings (roomReverbDev, roomReverbKeys(), roomBindings);
    refreshChannelLayout();
}

// The mono flag has to be stored before the curves are pushed, because the push chooses its keys
// by it. Call this again whenever the channel layout changes.
void DeveloperTrees::refreshChannelLayout()
{
    roomReverbState.monoInput.exchange (environment.isMonoInput());
    outputIsMono.exchange (environment.numOutputChannels() == 1);
    pushActiveRoomReverbCurvesToState();
}

// Each of the four atomics is fed from one of two keys. With the defaults, a mono output gets a
// dry endpoint of -4.5 dB and a dry skew of 1.5, any other output -6 dB and 1.72. Each key listed
// here must have a row in roomReverbKeys, since the lookup is dereferenced directly.
void DeveloperTrees::pushActiveRoomReverbCurvesToState()
{
    const auto mono = outputIsMono.load();
    const std::pair<const juce::Identifier*, std::atomic<float>*> curves[] {
        { mono ? &kRoomReverbWetEndpointDBMonoId : &kRoomReverbWetEndpointDBId, &roomReverbState.wetEndpointDb },
        { mono ? &kRoomReverbWetSkewMonoId : &kRoomReverbWetSkewId, &roomReverbState.wetSkew },
        { mono ? &kRoomReverbDryEndpointDBMonoId : &kRoomReverbDryEndpointDBId, &roomReverbState.dryEndpointDb },
        { mono ? &kRoomReverbDrySkewMonoId : &kRoomReverbDrySkewId, &roomReverbState.drySkew },
    };

    for (const auto& [key, field] : curves)
        if (const auto value = readValue (roomReverbDev, *findKey (roomReverbKeys(), *key)))
            field->exchange ((float) *value);
}

// Matches rows to atomics by index, so gateKeys and ModeAtomics::field must keep the same order. A
// missing key takes its default: a lost Hard ratio gives 45, where a plain 0 would be clamped to
// 1.
void DeveloperTrees::pushGateMode (GateMode mode, GateDevState::ModeAtomics& atomics)
{
    const auto specs = gateKeys (mode);
    for (size_t i = 0; i < specs.size(); ++i)
        if (const auto value = readValue (gateDev, specs[i], true))
            atomics.field ((int) i).exchange ((float) *value);
}

void DeveloperTrees::pushGateDevTreeToAtomics()
{
    pushGateMode (GateMode::Soft, gateDevState.soft);
    pushGateMode (GateMode::Hard, gateDevState.hard);
}

// Only the confirmation count leaves this tree; the three times stay in it. A count of 2.9 becomes
// 2, and the lower limit of 1 holds even if the row's minimum is lowered.
void DeveloperTrees::pushTunerDevTreeToAtomics()
{
    if (const auto value = readValue (tunerDev, *findKey (tunerKeys(), confirmationsId), true))
        environment.tuner.confirmationsNeeded = juce::jmax (1, (int) *value);
}

// Reads the atomics and not the tree, and treats any mode other than Soft as Hard, as
// makeGateDevIds does.
GateModeParameters DeveloperTrees::getGateModeParameters (GateMode mode) const noexcept
{
    return mode == GateMode::Soft ? gateDevState.soft.load() : gateDevState.hard.load();
}

//==============================================================================
void DeveloperTrees::syncDspAtomicsFromApvts()
{
    // getValue returns the normalised 0 to 1 position, so 0.5 is the dividing line for a switch.
    // An absent parameter leaves its atomic unchanged.
    if (pedalParameter != nullptr)
        odPedalState.on.exchange (pedalParameter->getValue() >= 0.5f);

    if (reverbSizeParameter != nullptr)
        sharedReverbSize.exchange (juce::jlimit (0.0f, 1.0f, reverbSizeParameter->getValue()));

    if (reverbOnParameter != nullptr)
        subbandReverbState.enabled.exchange (reverbOnParameter->getValue() >= 0.5f);

    recomputeReverbMixesFromKnob();
}

// Multiplies the knob position by the maximum mix: a knob at 0.25 with a maximum of 0.484 gives
// 0.121. The atomic is stored at once on whatever thread calls, while the tree is written only on
// the message thread or under its lock.
void DeveloperTrees::recomputeReverbMixesFromKnob()
{
    if (reverbLevelParameter == nullptr)
        return;

    const auto mix = reverbLevelParameter->getValue() * subbandMaxMix.load();
    // Needed before the clamp, since NaN fails both comparisons in jlimit and would pass through.
    if (! std::isfinite (mix))
        return;

    const auto clamped = juce::jlimit (0.0f, 1.0f, mix);
    subbandReverbState.mix.exchange (clamped);

    // Host automation calls this on the audio thread. JUCE 7's existsAndIsCurrentThread() locks a
    // mutex; this test does not, and is true on the message thread or under its lock.
    if (juce::MessageManager::existsAndIsLockedByCurrentThread())
    {
        // Drops an older queued mix, which would otherwise overwrite this newer one at the next
        // applyPendingTreeWrites.
        mixWritePending.exchange (false);
        writeMixToTree (clamped);
    }
    else
    {
        // The value is stored before the flag is raised, so whoever sees the flag reads this mix
        // or a later one.
        pendingMix.exchange (clamped);
        mixWritePending.exchange (true);
    }
}

// The write calls valueTreePropertyChanged, which copies the same number back into the mix atomic.
// It ends there, because the mix key does not trigger another recomputation.
void DeveloperTrees::writeMixToTree (float mix)
{
    subbandReverbDev.setProperty (kSubbandReverbMixId, (double) mix, nullptr);
}

void DeveloperTrees::applyPendingTreeWrites()
{
    // The thread test comes first, so a call from elsewhere leaves the flag raised. On the message
    // thread the flag is lowered before the value is read: a mix queued in between raises it again
    // and is written next time.
    if (juce::MessageManager::existsAndIsCurrentThread() && mixWritePending.exchange (false))
        writeMixToTree (pendingMix.load());
}

// A match with a stored index implies that the parameter was found, since absent ones hold -1, so
// the pointers below can be used without a test.
void DeveloperTrees::handleParameterValueChanged (int parameterIndex, float newValue)
{
    if (parameterIndex < 0)
        return;

    if (parameterIndex == pedalIndex)
        odPedalState.on.exchange (pedalParameter->getValue() >= 0.5f);
    else if (parameterIndex == reverbLevelIndex)
        recomputeReverbMixesFromKnob();
    else if (parameterIndex == reverbSizeIndex)
    {
        if (std::isfinite (newValue))
            sharedReverbSize.exchange (juce::jlimit (0.0f, 1.0f, newValue));
    }
    else if (parameterIndex == reverbOnIndex)
        subbandReverbState.enabled.exchange (reverbOnParameter->getValue() >= 0.5f);
}

//==============================================================================
void DeveloperTrees::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    // ValueTree's == asks whether both refer to the same underlying tree, not whether their
    // contents are equal, so two trees with the same properties are not confused.
    if (tree == vibratoDev)
        copyBinding (tree, vibratoKeys(), vibratoBindings, property);
    else if (tree == compressorDev)
        copyBinding (tree, compressorKeys(), compressorBindings, property);
    else if (tree == subbandReverbDev)
    {
        // Either key leads to a fresh mix, and the maximum must be refreshed first because the
        // product uses it. Raising the maximum from 0.484 to 1 with the knob at 0.5 moves the mix
        // from 0.242 to 0.5.
        if (property == kSubbandReverbReverbKnobNormId || property == kSubbandReverbMaxMixId)
        {
            refreshSubbandMaxMix();
            recomputeReverbMixesFromKnob();
        }
        else
        {
            copyBinding (tree, subbandReverbKeys(), subbandBindings, property);
        }
    }
    else if (tree == gateDev)
    {
        // One changed key pushes the values of both modes again, and the callback runs after the
        // atomics are up to date, so it can already read the new settings.
        pushGateDevTreeToAtomics();
        environment.onGateModesChanged();
    }
    else if (tree == tunerDev)
        pushTunerDevTreeToAtomics();
    else if (tree == odPedalDev)
        copyBinding (tree, odPedalKeys(), odPedalBindings, property);
    else if (tree == clipperDev)
        copyBinding (tree, clipperSpecs, clipperBindings, property);
    else if (tree == roomReverbDev)
    {
        if (isRoomCurveKey (property))
            pushActiveRoomReverbCurvesToState();
        else
            copyBinding (tree, roomReverbKeys(), roomBindings, property);
    }
}

//==============================================================================
const KeySpecs* DeveloperTrees::specsFor (const juce::ValueTree& tree) const noexcept
{
    // Pass the live tree and not a loaded copy: the comparison is by identity, and a copy would
    // fall through to the empty table.
    if (tree == vibratoDev) return &vibratoKeys();
    if (tree == compressorDev) return &compressorKeys();
    if (tree == subbandReverbDev) return &subbandReverbKeys();
    if (tree == odPedalDev) return &odPedalKeys();
    if (tree == clipperDev) return &clipperSpecs;
    if (tree == roomReverbDev) return &roomReverbKeys();
    if (tree == gainDev) return &gainKeys();
    if (tree == gateDev) return &gateSpecs;
    if (tree == tunerDev) return &tunerKeys();
    // A tree without a table, such as eqDev, gets an empty one and never null. Its properties then
    // all count as unknown and are kept as they are.
    return &noSpecs;
}

void DeveloperTrees::getChildClassStateInformation (juce::MemoryBlock& block) const
{
    block.reset();
    juce::MemoryOutputStream stream (block, false);

    for (const auto* tree : treesInBlockOrder())
    {
        // A "mix" still waiting for the message thread is the one in force: saved as such, a
        // state taken before the write lands is the same as one taken after it.
        auto saved = *tree;
        if (*tree == subbandReverbDev && mixWritePending.load())
        {
            // saved is so far only another handle to the live tree. Without this copy, setting the
            // mix would change that tree and call its listeners in the middle of a save.
            saved = tree->createCopy();
            saved.setProperty (kSubbandReverbMixId, (double) pendingMix.load(), nullptr);
        }

        const auto xml = saved.createXml();
        // Writes the text with a terminating zero. A tree without XML still writes an empty
        // string, which keeps the following trees at their places in the block.
        stream.writeString (xml != nullptr ? xml->toString() : juce::String());
    }
}

bool DeveloperTrees::readTreeFrom (juce::MemoryInputStream& stream, juce::ValueTree& live)
{
    // The next zero-terminated string, taken as raw bytes and checked before it becomes text:
    // JUCE walks invalid UTF-8 past the end of its buffer.
    const auto position = stream.getPosition();
    const auto* start = static_cast<const char*> (stream.getData()) + position;
    const auto remaining = (size_t) (stream.getDataSize() - (size_t) position);
    const auto* zero = static_cast<const char*> (std::memchr (start, 0, remaining));
    const auto length = zero != nullptr ? (size_t) (zero - start) : remaining;
    // Moves past the text and its zero before any check can fail, so that a refused tree does not
    // shift the ones after it. Text without a closing zero runs to the end of the block.
    stream.setPosition (position + (juce::int64) length + (zero != nullptr ? 1 : 0));

    // An empty string means there is nothing to restore, and the live tree is kept.
    if (length == 0 || length > (size_t) maximumTreeTextLength)
        return false;

    // What the writer produces: an XML declaration and one element. Anything with more markup
    // (a DTD with its entities, comments, nested elements) is refused before the parser sees it.
    if (std::count (start, start + length, '<') > 2)
        return false;

    if (! juce::CharPointer_UTF8::isValidString (start, (int) length))
        return false;

    // The same check as every text from outside: its references are those JUCE reads as one
    // character, and not so many that the parse takes long.
    const juce::String text (juce::CharPointer_UTF8 (start), juce::CharPointer_UTF8 (start + length));
    kx::xml::Verdict verdict;
    const auto xml = kx::xml::parse (text, kx::xml::Limits {}, verdict);
    if (xml == nullptr)
        return false;

    auto loaded = juce::ValueTree::fromXml (*xml);
    // The position in the block decides which tree a text is meant for, and its element name must
    // agree. A mismatch leaves the live tree untouched.
    if (! loaded.isValid() || ! loaded.hasType (live.getType()))
        return false;

    // Cleans the loaded copy before anything reaches the live tree, because writing to that one
    // calls the listener, which copies to the atomics straight away.
    sanitise (loaded, live, *specsFor (live));
    takePropertiesInOrder (live, loaded);
    return true;
}

void DeveloperTrees::setChildClassStateInformation (const void* data, int size)
{
    // Gives the stream and memchr a valid address when data is null. With a size of 0 every tree
    // then reads as empty, so the live values remain.
    static const char nothing = 0;
    juce::MemoryInputStream stream (data != nullptr ? data : &nothing, data != nullptr ? (size_t) juce::jmax (0, size) : 0, false);

    // Results are ignored on purpose of the format: each text stands alone, so one refused tree
    // keeps its live values while the others still load.
    for (auto* tree : treesInBlockOrder())
        readTreeFrom (stream, *tree);

    // Keys a saved tree lacks come back with their defaults.
    seedVibratoDevTreeDefaults();
    seedCompressorDevTreeDefaults();
    seedSubbandReverbDevTreeDefaults();
    seedOdPedalDevTreeDefaults();
    seedClipperDevTreeDefaults();
    seedRoomReverbDevTreeDefaults();
    seedGainDevTreeDefaults();
    seed (gateDev, gateKeys (GateMode::Soft));
    seed (gateDev, gateKeys (GateMode::Hard));
    seedTunerDevTreeDefaults();

    // Values only: the blocks' pointers were bound at construction, and the audio thread may be
    // reading them now (a state loads while the host plays).
    copyBindings (vibratoDev, vibratoKeys(), vibratoBindings);
    // The listener has already copied the properties that changed during the load; this pass
    // stores the bound values again whether they changed or not.
    copyBindings (compressorDev, compressorKeys(), compressorBindings);
    copyBindings (subbandReverbDev, subbandReverbKeys(), subbandBindings);
    // Has to run before the final recomputation, which multiplies the knob by this maximum and
    // replaces the mix copied one step earlier.
    refreshSubbandMaxMix();
    copyBindings (odPedalDev, odPedalKeys(), odPedalBindings);
    copyBindings (clipperDev, clipperSpecs, clipperBindings);
    copyBindings (roomReverbDev, roomReverbKeys(), roomBindings);
    // Asks the environment for the layout again, so that the restored curves are taken from the
    // set that fits the present output.
    refreshChannelLayout();
    pushGateDevTreeToAtomics();
    pushTunerDevTreeToAtomics();

    // "mix" always follows the current "Reverb Level" knob, whatever the block said.
    recomputeReverbMixesFromKnob();
}
} // namespace TonewickGemel
