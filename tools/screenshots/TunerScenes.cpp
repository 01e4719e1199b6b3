// The tuner pop-up over the dimmed editor while the processor hears a plucked string: in tune,
// flat and sharp, and idle before a note.
#include "ScreenshotScenes.h"

#include "KX_core/popups/OpalineBackgroundVeil.h"
#include "KX_core/tuner_display/TunerComponent.h"
#include "TonewickProcessor.h"
#include "Tonewick_core/processor/TonewickProcessorBase.h"
#include "tuner_display/PluckedString.h"

#include <cmath>

namespace
{
/** An editor-sized stage with the veil and the tuner pop-up placed as the editor places them. */
struct TunerStage : juce::Component
{
    TunerStage (juce::AudioProcessorValueTreeState& state) : popup (state)
    {
        setSize (1200, 856);
        veil.setBoundsFloat (0.0f, 0.0f, 1200.0f, 856.0f);
        addAndMakeVisible (veil);
        addAndMakeVisible (popup);

        const float W = 1200.0f, H = 856.0f;
        const float w = 0.957f * W, h = 0.317f * w;
        const float s = std::ceil (0.031f * H * popup.quitButtonOverhang + popup.quitButtonOffset) + 1.0f;
        popup.quitButtonInset = { s, s };
        popup.setBoundsFloat ((W - w) / 2.0f, (H - h) / 2.0f - s, w + s, h + s);
    }

    void paint (juce::Graphics& g) override
    {
        // The amplifier panel behind the veil: a dark grille with a warm strip.
        g.fillAll (juce::Colour (0xff13100f));
        g.setColour (juce::Colour (0xff2a2420));
        for (int y = 0; y < getHeight(); y += 6)
            g.fillRect (0, y, getWidth(), 2);
        g.setColour (juce::Colour (0xff5a4634));
        g.fillRect (0, juce::roundToInt (0.92f * (float) getHeight()), getWidth(), juce::roundToInt (0.08f * (float) getHeight()));
    }

    OpalineBackgroundVeil veil;
    TunerPopupWindow popup;
};

/** Plays an A string detuned by cents (none: stays silent) and returns the stage with what the
    tuner shows after the pluck has settled. */
std::unique_ptr<juce::Component> tunerPlaying (double cents, bool pluck, bool muted, float reference = 440.0f)
{
    auto processor = std::make_unique<TonewickProcessor>();
    auto& core = dynamic_cast<TonewickProcessorBase&> (*processor);
    auto stage = std::make_unique<TunerStage> (core.parameters);
    auto& display = *stage->popup.tunerComponent;
    display.glideTimes = { 0.24f, 0.692f, 0.217f };
    display.fineTuneSlider.setValue (reference, juce::sendNotificationSync);
    display.muteButton.setToggleState (muted, juce::dontSendNotification);

    tuner_test::TunerRig rig (*processor, core, display);
    tuner_test::PluckedString string;
    string.frequency = 110.0 * (reference / 440.0) * std::pow (2.0, cents / 1200.0);
    rig.play (pluck ? &string : nullptr, 1.2, [] { return false; });
    return stage;
}

screenshots::SceneRegistration idle { "tuner/idle.png", [] { return tunerPlaying (0.0, false, false); } };
screenshots::SceneRegistration inTune { "tuner/in-tune.png", [] { return tunerPlaying (0.3, true, false); } };
screenshots::SceneRegistration flat { "tuner/flat.png", [] { return tunerPlaying (-17.0, true, false); } };
screenshots::SceneRegistration sharp { "tuner/sharp.png", [] { return tunerPlaying (8.0, true, true, 442.0f); } };
} // namespace
