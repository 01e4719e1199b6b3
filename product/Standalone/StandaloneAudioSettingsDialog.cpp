/*
 * Builds a fixed-size dialog whose mute toggle and device selector work directly on the plug-in
 * holder's mute value and device manager, so there is no separate apply step. The content
 * component lays itself out from its size; the launch function hands it to the dialog and returns
 * at once.
 */
#include "StandaloneAudioSettingsDialog.h"

#include "KX_core/look_and_feel/KXSettingsLookAndFeel.h"
#include "KX_core/device_selector/KXAudioDeviceSelectorComponent.h"

namespace juce
{
namespace
{
class StandaloneAudioSettingsContent : public Component
{
public:
    explicit StandaloneAudioSettingsContent (KorvaneStandalonePluginHolder& holder)
        : selector (holder.deviceManager, 0, holder.getNumInputChannels(), 0, holder.getNumOutputChannels(),
                    false, false, false, false)
    {
        setLookAndFeel (&lookAndFeel);
        caption.setText ("Feedback protection:", dontSendNotification);
        caption.setJustificationType (Justification::centredRight);
        muteToggle.setClickingTogglesState (true);
        // Both sides now share one value source: a click writes the holder's mute setting, and a
        // change made elsewhere flips the toggle.
        muteToggle.getToggleStateValue().referTo (holder.getMuteInputValue());
        muteToggle.onStateChange = [this] { muteToggle.setButtonText (muteToggle.getToggleState() ? "Mute on" : "Mute off"); };
        // The callback runs on later changes alone, so the first caption is set by hand.
        muteToggle.setButtonText (muteToggle.getToggleState() ? "Mute on" : "Mute off");
        addAndMakeVisible (caption);
        addAndMakeVisible (muteToggle);
        addAndMakeVisible (selector);
        setSize (640, 480);
    }

    // Detaches the look-and-feel before the member it points to is destroyed.
    ~StandaloneAudioSettingsContent() override { setLookAndFeel (nullptr); }

    void paint (Graphics& g) override { g.fillAll (Colour (39, 40, 43)); }

    void resized() override
    {
        // At 640 by 480, p is 19.2, q 14.4 and b 32.64, so the selector starts at 61.44 and is
        // 404.16 high, ending 14.4 above the bottom edge.
        const auto W = (float) getWidth();
        const auto H = (float) getHeight();
        const auto p = 0.03f * W;
        const auto q = 0.03f * H;
        const auto b = 1.7f * p;
        const auto c = q + b / 2.0f;

        muteToggle.setBounds (Rectangle<float> (0.32f * W, c - b / 2.0f, 3.4f * b, b).toNearestInt());
        caption.setBounds (Rectangle<float> (0.015f * W, c - p / 2.0f, 0.29f * W, p).toNearestInt());
        caption.setFont (Font (p));
        selector.setRowMetrics ({ 1.5f * p, p, 0.29f * W, 0.32f * W, 0.015f * W, q });
        selector.setBoundsFloat (0.0f, b + 2.0f * q, W, H - b - 3.0f * q);
    }

private:
    KXSettingsLookAndFeel lookAndFeel;
    Label caption;
    TextButton muteToggle;
    KXAudioDeviceSelectorComponent selector;
};
} // namespace

void showStandaloneAudioSettingsDialog (KorvaneStandalonePluginHolder& holder)
{
    DialogWindow::LaunchOptions options;
    // The dialog deletes the content, but the content refers to the holder, which must outlive it.
    options.content.setOwned (new StandaloneAudioSettingsContent (holder));
    options.dialogTitle = TRANS ("Audio Settings");
    options.dialogBackgroundColour = Colour (39, 40, 43);
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = true;
    options.resizable = false;
    options.launchAsync();
}
} // namespace juce
