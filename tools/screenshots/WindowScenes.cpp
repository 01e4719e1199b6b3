// The editor's menu and windows as a user meets them: each over the dimmed editor, placed by the
// editor's own placement rules at the half design size (1215 x 866).
#include "ScreenshotScenes.h"

#include "KX_core/about/KXAboutWindow.h"
#include "KX_core/editor/EditorPlacement.h"
#include "KX_core/gate_window/KXGateSettingsComponent.h"
#include "KX_core/menus/KXBurgerDropDownMenu.h"
#include "KX_core/settings/SettingsManager.h"
#include "KX_core/settings_windows/KXSettingsComponent.h"
#include "KX_core/settings_windows/KXTabbedSettingsWindow.h"
#include "Tonewick_core/processor/FamilyParameters.h"
#include "common/TestProcessorBase.h"

#include <cstdlib>

namespace
{
using screenshots::SceneRegistration;

constexpr int editorWidth = 1215, editorHeight = 866;

using screenshots::useScratchHome;

/** Stands in for the editor: a dark amplifier panel under the veil the editor shows behind pop-ups. */
class DimmedEditor : public juce::Component
{
public:
    DimmedEditor() { setSize (editorWidth, editorHeight); }

    void paint (juce::Graphics& g) override
    {
        const auto b = getLocalBounds().toFloat();
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xFF3A2E25), b.getCentreX(), b.getY(), juce::Colour (0xFF0E0B09),
                                                 b.getCentreX(), b.getBottom(), false));
        g.fillAll();

        // Hints of the panel: the control strip and a row of knobs.
        g.setColour (juce::Colour (0xFF1A1512));
        g.fillRoundedRectangle (b.getWidth() * 0.05f, b.getHeight() * 0.08f, b.getWidth() * 0.9f, b.getHeight() * 0.55f, 18.0f);

        for (int i = 0; i < 6; ++i)
        {
            const float cx = b.getWidth() * (0.18f + 0.128f * (float) i), cy = b.getHeight() * 0.36f, r = b.getHeight() * 0.06f;
            g.setColour (juce::Colour (0xFF2B2623));
            g.fillEllipse (cx - r, cy - r, 2.0f * r, 2.0f * r);
            g.setColour (juce::Colour (0xFFFFAA28).withAlpha (0.7f));
            g.drawLine (cx, cy, cx + 0.6f * r * std::sin (0.4f * (float) i), cy - 0.6f * r * std::cos (0.4f * (float) i), 2.0f);
        }

        if (dimmed)
        {
            g.setColour (juce::Colours::black.withAlpha (0.8f));
            g.fillAll();
        }
    }

    bool dimmed = true;
};

/** The part of a processor that the gate window needs: the family's host parameters. */
class GateParameters : public test_support::TestProcessorBase
{
public:
    GateParameters() : TestProcessorBase ("gate"), state (*this, nullptr, "state", layout()) {}

    static juce::AudioProcessorValueTreeState::ParameterLayout layout()
    {
        auto list = TonewickFamily::createFamilyParameters();
        return { std::make_move_iterator (list.begin()), std::make_move_iterator (list.end()) };
    }

    juce::AudioProcessorValueTreeState state;
};

/** A dimmed editor holding one pop-up, placed as the editor places it. */
template <typename Window>
class WindowScene : public DimmedEditor
{
public:
    template <typename... Args>
    explicit WindowScene (Args&&... args) : window (std::forward<Args> (args)...)
    {
        addAndMakeVisible (window);
    }

    /** Centres the window with content size w x h and room for its quit button. */
    void place (float w, float h)
    {
        const float W = (float) getWidth(), H = (float) getHeight();
        const float s = EditorPlacement::quitButtonInset (H, window.quitButtonOverhang, window.quitButtonOffset);
        window.quitButtonInset = { s, s };
        window.setBoundsFloat (EditorPlacement::centredWithInset (W, H, w, h, s));
    }

    float popupWidth (float fraction) const { return EditorPlacement::popupWidth ((float) getWidth(), fraction, 0.1f, 800.0f); }

    Window window;
};

/** The gate window with a guitar playing into it: the level under the threshold, a clip lamp lit. */
struct GateParametersHolder
{
    GateParameters parameters;
};

class GateScene : private GateParametersHolder, public WindowScene<KXGateSettingsWindow>
{
public:
    explicit GateScene (bool enabled) : WindowScene<KXGateSettingsWindow> (parameters.state)
    {
        if (! enabled)
            parameters.state.getParameter ("Gate-Enable")->setValueNotifyingHost (0.0f);

        auto& gate = *window.gateComponent;
        gate.enableSwitch.setValue (enabled ? 1.0 : 0.0, juce::dontSendNotification);
        gate.applyEnableState();
        gate.meter.level = juce::Decibels::decibelsToGain (-24.0f);
        gate.checkAndTriggerGateClipping (enabled);
        const float w = popupWidth (0.84f);
        window.contentHeightRatio = 0.28f;
        place (w, 0.28f * w);
    }
};

/** The menu open under the burger button, the mouse over "About" and the news dot lit. */
class MenuScene : public DimmedEditor
{
public:
    MenuScene()
    {
        dimmed = false;
        addAndMakeVisible (menu);
        const auto n = (int) menu.getButtons().size();
        menu.setBoundsFloat (EditorPlacement::burgerMenu ((float) getWidth(), (float) getHeight(), n, 0.34336f, 1.0f, 0.05f));
        menu.productsButton.showDot = true;
        menu.aboutButton.setState (juce::Button::buttonOver);
    }

    KXBurgerDropDownMenu menu { false, true };
};

const SceneRegistration mainMenu { "windows/main-menu.png", [] { return std::unique_ptr<juce::Component> (new MenuScene()); } };

const SceneRegistration about { "windows/about.png", [] {
    auto scene = std::make_unique<WindowScene<KXAboutWindow>>();
    scene->window.productLabel.setText ("Tonewick - Gemel", juce::dontSendNotification);
    scene->place (scene->popupWidth (0.69f), 0.67f * (float) scene->getHeight());
    return std::unique_ptr<juce::Component> (std::move (scene));
} };

const SceneRegistration gateOn { "windows/gate-settings.png", [] { return std::unique_ptr<juce::Component> (new GateScene (true)); } };
const SceneRegistration gateOff { "windows/gate-settings-off.png", [] { return std::unique_ptr<juce::Component> (new GateScene (false)); } };

const SceneRegistration preferences { "windows/preferences.png", [] {
    useScratchHome();
    auto scene = std::make_unique<WindowScene<KXPreferencesWindow>> (false, true);
    auto& page = scene->window.preferences->settingsPage;
    page.addShowValuePopupsSettingsOption();
    page.setIsStereoAvailable (true);
    page.refreshMonoStereoButtons (true);
    page.setLastQualityState (true);
    const float w = scene->popupWidth (0.6f);
    const float ch = EditorPlacement::preferencesContentHeight (w, { 2, 1 });
    scene->window.contentHeightRatio = ch / w;
    scene->place (w, ch);
    return std::unique_ptr<juce::Component> (std::move (scene));
} };

/** The standalone application's settings page (its tab in the settings window), the Ogg note shown. */
const SceneRegistration standalonePage { "windows/settings-page-standalone.png", [] {
    useScratchHome();
    auto scene = std::make_unique<WindowScene<KXPreferencesWindow>> (true, true);
    auto& page = scene->window.preferences->settingsPage;
    page.addShowValuePopupsSettingsOption();
    page.setIsStereoAvailable (true);
    page.refreshMonoStereoButtons (false);
    page.setLastQualityState (false);
    const float w = scene->popupWidth (0.6f);
    const float ch = EditorPlacement::preferencesContentHeight (w, { 2, 1, 2 });
    scene->window.contentHeightRatio = ch / w;
    scene->place (w, ch);

    if (auto* format = dynamic_cast<KXFormatToggleSettingsComponent*> (page.getRecordingSection()->findRow ("Format:")))
    {
        format->resized();
        format->infoIcon.onMouseEnter();
    }

    return std::unique_ptr<juce::Component> (std::move (scene));
} };

/** A settings file that cannot be read, put in place before the page reads the store and taken
    away after it, so the other scenes see a healthy store. */
struct UnreadableSettingsFile
{
    UnreadableSettingsFile()
    {
        useScratchHome();
        SettingsManager::deleteInstance();
        file = SettingsManager::getDefaultSettingsFile(); // in the scratch home
        file.deleteFile();
        file.createDirectory(); // a folder where the file should be
    }

    ~UnreadableSettingsFile()
    {
        SettingsManager::deleteInstance();
        file.deleteRecursively();
    }

    juce::File file;
};

/** The standalone's settings page over a store that cannot save: real values and the reason. */
class CannotSaveScene : private UnreadableSettingsFile, public WindowScene<KXPreferencesWindow>
{
public:
    CannotSaveScene() : WindowScene<KXPreferencesWindow> (true, true)
    {
        auto& page = window.preferences->settingsPage;
        page.addShowValuePopupsSettingsOption();
        page.setIsStereoAvailable (true);
        page.refreshMonoStereoButtons (false);
        page.setLastQualityState (true);
        const float w = popupWidth (0.6f);
        const float ch = EditorPlacement::preferencesContentHeight (w, { 2, 1, 2 }) + page.getSaveProblemHeight (w);
        window.contentHeightRatio = ch / w;
        place (w, ch);
    }
};

const SceneRegistration cannotSavePage { "windows/settings-page-cannot-save.png", [] {
    return std::unique_ptr<juce::Component> (new CannotSaveScene());
} };
} // namespace

namespace
{
/** The standalone application's settings window on one of its tabs; the device list is whatever
    this machine offers. */
class TabbedScene : public WindowScene<KXTabbedSettingsWindow>
{
public:
    explicit TabbedScene (bool settingsTab) : WindowScene<KXTabbedSettingsWindow> (true, true)
    {
        devices.initialiseWithDefaultDevices (2, 2);
        window.inOutPage->setup (devices, 2, 2, muted);
        auto& page = window.settingsPage;
        page.addShowValuePopupsSettingsOption();
        page.setIsStereoAvailable (true);
        page.refreshMonoStereoButtons (true);
        page.setLastQualityState (true);

        if (settingsTab)
        {
            window.tabs.settingsTab.setToggleState (true, juce::dontSendNotification);
            window.tabs.showChosenPage();
        }

        const float w = popupWidth (0.75f);
        place (w, KXTabbedSettingsWindow::usualHeightOverWidth * w);
        place (w, window.heightOverWidthFor (w) * w); // with the quit button's inset known
    }

    ~TabbedScene() override { window.inOutPage->deviceSelector.reset(); }

    juce::AudioDeviceManager devices;
    juce::Value muted { true };
};

const SceneRegistration tabbedInOut { "windows/standalone-settings-input-output.png", [] {
    useScratchHome();
    return std::unique_ptr<juce::Component> (new TabbedScene (false));
} };

const SceneRegistration tabbedSettings { "windows/standalone-settings-settings.png", [] {
    useScratchHome();
    return std::unique_ptr<juce::Component> (new TabbedScene (true));
} };

/** The application's own settings file in a folder that cannot be written, as its start finds it. */
struct ApplicationsFileReported
{
    ApplicationsFileReported()
    {
        const auto file = SettingsManager::getDefaultSettingsFile().getSiblingFile ("Tonewick - Gemel.settings");
        SettingsManager::getInstance()->reportUnwritableFile (file, "its folder " + file.getParentDirectory().getFullPathName()
                                                                        + " is not writable, and a save writes the new file beside the old one first");
    }
};

/** The Settings tab when neither settings file can be written: a folder where the plug-in's file
    should be, and the application's own file in a folder that cannot be written. */
class TabbedCannotSaveScene : private UnreadableSettingsFile, private ApplicationsFileReported, public TabbedScene
{
public:
    TabbedCannotSaveScene() : TabbedScene (true) {}
};

const SceneRegistration tabbedCannotSave { "windows/standalone-settings-cannot-save.png", [] {
    return std::unique_ptr<juce::Component> (new TabbedCannotSaveScene());
} };
} // namespace
