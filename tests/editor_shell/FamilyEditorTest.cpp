#include "AccessibilityFixture.h"
#include "EditorTestSupport.h"
#include "KX_core/editor/EditorPlacement.h"
#include "KX_core/settings/SettingsManager.h"
#include "Tonewick_core/popups/OrbdialInfoPopupWindow.h"
#include "common/RawAudioFiles.h"
#include "ui_loader/SkinTestSupport.h"
#include "widget_kit_controls/SyntheticMouse.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <thread>

using EditorTest::Editor;
using EditorTest::WavFolder;

namespace
{
struct FamilyEditorTest : ::testing::Test
{
    EditorTest::Processor processor;

    void setPower (bool on)
    {
        auto* power = processor.parameters.getParameter ("Bypass");
        power->setValueNotifyingHost (on ? 1.0f : 0.0f);
    }
};
} // namespace

TEST_F (FamilyEditorTest, OpensAtTheSavedWidthWithinTheDisplayAndWritesItBack)
{
    processor.uiWidth = 1000;
    Editor editor (processor);
    EXPECT_EQ (editor.getWidth(), 1000);
    EXPECT_EQ (editor.getHeight(), 713);

    editor.setSize (800, 570);
    EXPECT_EQ (processor.uiWidth, 800);
    EXPECT_EQ (editor.getHeight(), (int) (800 * FamilyEditorRules::aspectRatio));

    auto* constrainer = editor.getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    EXPECT_EQ (constrainer->getMinimumWidth(), 502);
    EXPECT_EQ (constrainer->getMaximumHeight(), 3580);
}

TEST_F (FamilyEditorTest, AnAreaOfAnotherShapeFromTheHostShowsTheWholeEditorCentredAndAsksForNothing)
{
    // The host's side of an editor: its wrapper gives the editor its whole area whenever the host
    // window is resized (maximised by a window manager, say), and hears of the editor's own size
    // changes. Asking the host for another size in answer to its own would start a resize fight
    // with a window manager that holds the window at its size.
    // Like JUCE's VST3 wrapper, it ignores what changes while it lays its editor out.
    struct HostArea : juce::Component
    {
        juce::Component* editor = nullptr;
        bool layingOut = false;
        int editorSizeReports = 0;
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }
        void resized() override
        {
            const juce::ScopedValueSetter<bool> setter (layingOut, true);
            if (editor != nullptr)
                editor->setBounds (getLocalBounds());
        }
        void childBoundsChanged (juce::Component*) override { editorSizeReports += layingOut ? 0 : 1; }
    };

    struct Case
    {
        const char* area;
        int width, height;
        bool letterboxed;
    };
    const Case cases[] {
        { "a maximised host window, wider than the editor's shape", 1920, 1025, true },
        { "taller than the editor's shape", 1000, 900, true },
        { "the editor's own shape", 1000, 713, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.area);
        HostArea host;
        Editor editor (processor);
        processor.uiWidth = 1000;
        host.addAndMakeVisible (editor);
        host.editor = &editor;
        host.setSize (c.width, c.height);
        EditorTest::pumpMessages();

        EXPECT_EQ (host.editorSizeReports, 0);
        EXPECT_EQ (editor.isLetterboxed(), c.letterboxed);
        EXPECT_TRUE (editor.getWidth() == c.width || editor.getHeight() >= c.height - 1) << "it fills the area one way";
        EXPECT_EQ (editor.getHeight(), (int) (FamilyEditorRules::aspectRatio * (float) editor.getWidth()));
        EXPECT_LE (std::abs (editor.getBounds().getCentreX() - c.width / 2), 1);
        EXPECT_LE (std::abs (editor.getBounds().getCentreY() - c.height / 2), 1);

        // The bands show the editor's own colour, not the host's black; and a maximised size is
        // not the one the next opening starts from.
        const auto image = host.createComponentSnapshot (host.getLocalBounds());
        const auto corner = image.getPixelAt (0, 0);
        EXPECT_NE (corner, juce::Colours::black) << "the host's own paint shows around the editor";
        EXPECT_EQ (processor.uiWidth, c.letterboxed ? 1000 : editor.getWidth());
    }

    // Whole pixels: the fitted height never exceeds the area.
    for (const auto& [w, h] : { std::pair { 1400, 713 }, { 1000, 900 }, { 503, 358 }, { 5000, 3000 }, { 10, 5 } })
    {
        const auto fitted = EditorPlacement::widthToFitInside (w, h, FamilyEditorRules::aspectRatio);
        EXPECT_LE (fitted, w);
        EXPECT_LE ((int) (FamilyEditorRules::aspectRatio * (float) fitted), h);
        EXPECT_TRUE (fitted == w || (int) (FamilyEditorRules::aspectRatio * (float) (fitted + 1)) > h) << w << " x " << h;
    }
}

TEST_F (FamilyEditorTest, MetersDecayJumpAndHoldTheirClipMarksPerChannel)
{
    Editor editor (processor);
    juce::int64 now = 10000;
    editor.clock = [&now] { return now; };
    auto& tree = processor.guiState;

    editor.inputMeterL.level = 0.8f;
    tree.setProperty (TonewickProcessorBase::inputPeakLId, 0.5f, nullptr);
    EXPECT_NEAR (editor.inputMeterL.level, 0.76f, 1.0e-6f);
    tree.setProperty (TonewickProcessorBase::inputPeakLId, 0.9f, nullptr);
    EXPECT_FLOAT_EQ (editor.inputMeterL.level, 0.9f);

    // Both channels clip in one block: each meter shows its own mark.
    processor.outputClipped[0] = true;
    processor.outputClipped[1] = true;
    tree.setProperty (TonewickProcessorBase::outputPeakLId, 1.0f, nullptr);
    tree.setProperty (TonewickProcessorBase::outputPeakRId, 1.0f, nullptr);
    EXPECT_TRUE (editor.outputMeterL.clipped);
    EXPECT_TRUE (editor.outputMeterR.clipped);

    now += 1999;
    tree.setProperty (TonewickProcessorBase::outputPeakRId, 0.1f, nullptr);
    EXPECT_TRUE (editor.outputMeterR.clipped);
    now += 1;
    tree.setProperty (TonewickProcessorBase::outputPeakRId, 0.2f, nullptr);
    EXPECT_FALSE (editor.outputMeterR.clipped);

    // A meter that is not lit keeps its level and gets no mark.
    editor.inputMeterR.showLevel = false;
    editor.inputMeterR.level = 0.3f;
    processor.inputClipped[1] = true;
    tree.setProperty (TonewickProcessorBase::inputPeakRId, 0.9f, nullptr);
    EXPECT_FLOAT_EQ (editor.inputMeterR.level, 0.3f);
    EXPECT_FALSE (editor.inputMeterR.clipped);
}

TEST_F (FamilyEditorTest, MetersNeverReadBelowTheLatestPeak)
{
    Editor editor (processor);
    auto& tree = processor.guiState;
    auto* gate = editor.getGateSettingsComponent();
    ASSERT_NE (gate, nullptr);
    processor.parameters.getParameter ("Gate-Enable")->setValueNotifyingHost (1.0f);
    gate->applyEnableState();
    ASSERT_TRUE (gate->meter.isLit);

    struct Case { const juce::Identifier& id; float& level; };
    for (auto c : { Case { TonewickProcessorBase::inputPeakLId, editor.inputMeterL.level },
                    Case { TonewickProcessorBase::outputPeakRId, editor.outputMeterR.level },
                    Case { TonewickProcessorBase::postGatePeakLId, gate->meter.level } })
    {
        c.level = 0.8f;
        tree.setProperty (c.id, 0.78f, nullptr); // between 0.95 x 0.8 and 0.8
        EXPECT_FLOAT_EQ (c.level, 0.78f) << c.id.toString();
        tree.setProperty (c.id, 0.1f, nullptr);
        EXPECT_NEAR (c.level, 0.741f, 1.0e-6f) << c.id.toString();
    }
}

TEST_F (FamilyEditorTest, LedBackgroundFadesOverFortySevenTicks)
{
    setPower (true);
    Editor editor (processor);
    juce::Component ledBackground;
    editor.ledBackgroundRef = &ledBackground;
    editor.initLEDImageState();
    EXPECT_FLOAT_EQ (ledBackground.getAlpha(), 1.0f);

    setPower (false);
    editor.onPowerButtonClick();
    for (int i = 0; i < 23; ++i)
        editor.timerCallback();
    EXPECT_GT (ledBackground.getAlpha(), 0.0f);
    editor.timerCallback();
    EXPECT_FLOAT_EQ (ledBackground.getAlpha(), 0.0f); // dark from the half-way point on
    EXPECT_EQ (editor.ledBackgroundStep, 23);

    setPower (true); // back on half-way: fades in from where it is
    editor.onPowerButtonClick();
    for (int i = 0; i < 23; ++i)
        editor.timerCallback();
    EXPECT_TRUE (editor.ledBackgroundFading);
    editor.timerCallback();
    EXPECT_FALSE (editor.ledBackgroundFading);
    EXPECT_FLOAT_EQ (ledBackground.getAlpha(), 1.0f);

    auto config = EditorTest::productLikeConfig();
    config.fadeLedsOnPowerOff = false;
    Editor abrupt (processor, config);
    abrupt.ledBackgroundRef = &ledBackground;
    abrupt.initLEDImageState();
    setPower (false);
    abrupt.onPowerButtonClick();
    EXPECT_FLOAT_EQ (ledBackground.getAlpha(), 0.0f);
    EXPECT_FALSE (abrupt.ledBackgroundFading);
}

TEST_F (FamilyEditorTest, ControlsReportTheirParameters)
{
    Editor editor (processor);
    for (auto [control, id] : { std::pair<juce::Component*, const char*> { &editor.mainKnob, "Amp-Gain" },
                                { &editor.inputFader, "Input-Volume" }, { &editor.outputFader, "Output-Volume" } })
    {
        // The family's own list has no "Amp-Gain" (the product adds it): an unknown id gives -1.
        auto* parameter = processor.parameters.getParameter (id);
        EXPECT_EQ (editor.getControlParameterIndex (*control), parameter != nullptr ? parameter->getParameterIndex() : -1) << id;
    }
    EXPECT_EQ (editor.getControlParameterIndex (editor.cabMenuButton), -1);

    // The gate window's controls: a host relates them to their parameters too.
    auto* gate = editor.getGateSettingsComponent();
    ASSERT_NE (gate, nullptr);
    for (auto [control, id] : { std::pair<juce::Component*, const char*> { &gate->thresholdSlider, "Gate-Threshold" },
                                { &gate->enableSwitch, "Gate-Enable" }, { &gate->modeSwitch, "Gate-Mode" } })
    {
        auto* parameter = processor.parameters.getParameter (id);
        ASSERT_NE (parameter, nullptr) << id;
        EXPECT_EQ (editor.getControlParameterIndex (*control), parameter->getParameterIndex()) << id;
    }
}

TEST_F (FamilyEditorTest, AccessibilityTextsReachTheEditorsControlsThenTheSkins)
{
    /** A skin with one switch, read from memory. */
    struct SkinnedProcessor : EditorTest::Processor
    {
        std::unique_ptr<KorvaneDigital::UILoading::ImageLoader> createUIImageLoader() override
        {
            auto loader = std::make_unique<SkinTest::MemoryImageLoader>();
            loader->addStrip ("sw_", { juce::Colours::red, juce::Colours::green });
            loader->texts["metadata.xml"] = R"(<SKIN width="300" height="200">
                <SWITCH name="Pedal Switch" imageType="raster" x="10" y="10" width="40" height="60" fileNamePrefix="sw_" numberOfFrames="2" fileNameSuffix=".png"/>
              </SKIN>)";
            return loader;
        }
    } skinned;
    Editor editor (skinned);
    EXPECT_TRUE (editor.cabMenuButton.getTitle().isEmpty()); // the product ships no texts

    editor.setAccessibilityProperties (AccessibilityFixture::table());

    EXPECT_EQ (editor.cabMenuButton.getTitle(), "Cabinet");
    EXPECT_EQ (editor.cabMenuButton.getDescription(), "Chooses the cabinet");
    EXPECT_EQ (editor.cabMenuButton.getHelpText(), "Click to open the cabinet list");
    EXPECT_EQ (editor.cabMenuButton.getExplicitFocusOrder(), 3);
    EXPECT_EQ (editor.irComboBox.getTitle(), "Impulse responses");
    ASSERT_NE (editor.tunerButton, nullptr);
    EXPECT_EQ (editor.tunerButton->getDescription(), "Shows the tuner over the amplifier");
    EXPECT_EQ (editor.inputFader.getHelpText(), "Drag to set the input level");
    EXPECT_TRUE (editor.outputFader.getHelpText().isEmpty());

    // A name none of the editor's controls has is looked up in the skin.
    auto* pedal = skinned.getUILoader().getComponent ("Pedal Switch");
    ASSERT_NE (pedal, nullptr);
    EXPECT_EQ (pedal->getDescription(), "Switches the pedal in");
    EXPECT_EQ (editor.findAccessibleComponent ("No Such Control"), nullptr);

    // A table without the file changes nothing.
    editor.setAccessibilityProperties (ResourceTable {});
    EXPECT_EQ (editor.cabMenuButton.getTitle(), "Cabinet");
}

TEST_F (FamilyEditorTest, PressingTheTunerButtonClosesTheMainMenu)
{
    Editor editor (processor);
    ASSERT_NE (editor.tunerButton, nullptr);
    editor.showBurgerDropDownMenu();
    ASSERT_TRUE (editor.burgerMenu->isVisible());

    // Straight to the button: the product's editor leaves desktop-wide clicks alone.
    editor.tunerButton->mouseDown (syntheticMouseEvent (*editor.tunerButton, leftButton));
    EXPECT_FALSE (editor.burgerMenu->isVisible());
}

TEST_F (FamilyEditorTest, ChannelLayoutShowsAndPlacesTheSecondInputMeter)
{
    Editor editor (processor);
    auto& tree = processor.guiState;
    tree.setProperty (KorvaneProcessorBase::numInputChannelsId, 2, nullptr);
    tree.setProperty (KorvaneProcessorBase::monoInputModeId, false, nullptr);
    EXPECT_TRUE (editor.inputMeterR.isVisible());
    const float cy = editor.getMeterCenterY(), mh = 0.0032f * (float) editor.getHeight();
    EXPECT_NEAR (editor.inputMeterL.getY(), std::floor (cy - 1.195f * mh), 1.0f);

    tree.setProperty (KorvaneProcessorBase::monoInputModeId, true, nullptr);
    EXPECT_FALSE (editor.inputMeterR.isVisible());
    EXPECT_NEAR (editor.inputMeterL.getY(), std::floor (cy - 0.365f * mh), 1.0f);
}

TEST_F (FamilyEditorTest, CabinetPanelChoicesAndFolderSteps)
{
    WavFolder irs { "b.wav", "A.wav", "c.wav" };
    Editor editor (processor);

    editor.cabDropDownMenu.noCabButton.triggerClick();
    EditorTest::pumpMessages();
    EXPECT_EQ (processor.cabIrValue.load(), 1);
    EXPECT_EQ (editor.cabMenuButton.cabState, CabMenuButton::cabOff);
    EXPECT_EQ (editor.irComboBox.getSelectedId(), 3);
    EXPECT_FALSE (editor.customIrItem.irButton.getToggleState());

    editor.loadExternalIR (irs.folder.getChildFile ("b.wav").getFullPathName(), false);
    EXPECT_EQ (processor.cabIrValue.load(), 2);
    EXPECT_EQ (editor.irNames, juce::StringArray ({ "A.wav", "b.wav", "c.wav" }));
    EXPECT_EQ (editor.getSubmenuIdForIR(), 5);
    EXPECT_TRUE (editor.irSubMenu.containsAnyActiveItems());
    bool marked = false;
    for (juce::PopupMenu::MenuItemIterator it (editor.irSubMenu); it.next();)
        marked |= it.getItem().text == "b.wav*";
    EXPECT_TRUE (marked);

    editor.stepThroughFolder (true);
    EXPECT_EQ (juce::File (juce::String (processor.getCustomIRPath())).getFileName(), "c.wav");
    editor.stepThroughFolder (true);
    EXPECT_EQ (juce::File (juce::String (processor.getCustomIRPath())).getFileName(), "A.wav");
    editor.stepThroughFolder (false);
    EXPECT_EQ (juce::File (juce::String (processor.getCustomIRPath())).getFileName(), "c.wav");

    // The file chooser's completion: cancelled keeps the custom response selected.
    editor.onFileChosen (juce::File());
    EXPECT_EQ (processor.cabIrValue.load(), 2);
    EXPECT_TRUE (editor.customIrItem.irButton.getToggleState());

    // A file that is not audio: the unsupported-file pop-up with the reason, nothing loaded.
    const auto text = irs.folder.getChildFile ("notes.txt");
    text.replaceWithText ("not audio");
    editor.onFileChosen (text);
    EXPECT_TRUE (editor.unsupportedFilePopup.isVisible());
    EXPECT_EQ (editor.unsupportedFilePopup.detailLabel.getText(),
               "It is not an audio file in a format the plug-in reads (WAV, AIFF, FLAC and Ogg Vorbis).");
    EXPECT_TRUE (editor.veil.isVisible());
    EXPECT_EQ (juce::File (juce::String (processor.getCustomIRPath())).getFileName(), "c.wav");

    // A refusal's reason is shown whole, however long.
    const auto wide = irs.folder.getChildFile ("wide.wav");
    const auto wideImage = test_support::RawWave { .bitsPerSample = 64 }.image();
    ASSERT_TRUE (wide.replaceWithData (wideImage.getData(), wideImage.getSize()));
    editor.onFileChosen (wide);
    const auto& detail = editor.unsupportedFilePopup.detailLabel;
    EXPECT_TRUE (detail.getText().endsWith ("Ogg Vorbis).")) << detail.getText();
    EXPECT_TRUE (OrbdialInfoPopupWindow::showsWholeText (detail, detail.getFont()));

    // Read by its content, as the loader reads it: an AIFF file named .wav loads.
    editor.unsupportedFilePopup.setVisible (false);
    const auto aiff = irs.folder.getChildFile ("aiff inside.wav");
    const auto aiffImage = test_support::RawAiff {}.image();
    ASSERT_TRUE (aiff.replaceWithData (aiffImage.getData(), aiffImage.getSize()));
    editor.onFileChosen (aiff);
    EXPECT_FALSE (editor.unsupportedFilePopup.isVisible()) << detail.getText();
    EXPECT_EQ (juce::File (juce::String (processor.getCustomIRPath())).getFileName(), "aiff inside.wav");
}

namespace
{
/** Counts the processor's reports that its state changed while no parameter did: what the
    plug-in's wrapper turns into the host's "modified" mark. */
struct StateChangeCounter : juce::AudioProcessorListener
{
    explicit StateChangeCounter (juce::AudioProcessor& p) : processor (p) { processor.addListener (this); }
    ~StateChangeCounter() override { processor.removeListener (this); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (details.nonParameterStateChanged)
            ++count;
    }

    juce::AudioProcessor& processor;
    int count = 0;
};
} // namespace

TEST_F (FamilyEditorTest, EveryChangeOfTheStateOutsideTheParametersTellsTheHost)
{
    WavFolder irs { "a.wav", "b.wav" };
    juce::MemoryBlock savedState;
    processor.getStateInformation (savedState);

    auto editor = std::make_unique<Editor> (processor);
    StateChangeCounter changes (processor);

    struct Step
    {
        const char* what;
        std::function<void()> act;
        int reports;
    };
    const auto irFile = [&] (const char* name) { return irs.folder.getChildFile (name).getFullPathName(); };
    const Step steps[] {
        { "a cabinet from the menu", [&] { editor->cabDropDownMenu.noCabButton.triggerClick(); }, 1 },
        { "the same cabinet again", [&] { editor->cabDropDownMenu.noCabButton.triggerClick(); }, 0 },
        { "an impulse response loaded", [&] { editor->loadExternalIR (irFile ("a.wav"), false); }, 1 },
        { "the next response of its folder", [&] { editor->stepThroughFolder (true); }, 1 },
        { "the input switched to stereo", [&] { editor->setMonoStatus (false); }, 1 },
        { "the input back to mono, chosen twice", [&] { editor->setMonoStatus (true); editor->setMonoStatus (true); }, 1 },
        // The host's own doings are not changes for it to hear of.
        { "a state restored by the host", [&] { processor.setStateInformation (savedState.getData(), (int) savedState.getSize()); }, 0 },
        { "the editor closed and opened again", [&] { editor.reset(); editor = std::make_unique<Editor> (processor); }, 0 },
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.what);
        const auto before = changes.count;
        step.act();
        EditorTest::pumpMessages();
        EXPECT_EQ (changes.count - before, step.reports);
    }
}

TEST_F (FamilyEditorTest, LoadErrorNamesTheFileThatFailedAndShowsOnce)
{
    WavFolder irs { "good.wav" };
    Editor editor (processor);
    editor.loadExternalIR (irs.folder.getChildFile ("good.wav").getFullPathName(), false);

    const auto broken = irs.folder.getChildFile ("broken.wav");
    broken.replaceWithText ("RIFF garbage");
    editor.loadExternalIR (broken.getFullPathName(), true);
    processor.customIrReadError = true;
    processor.customIrTooLongError = true;
    processor.customIrLoadError = true;

    editor.timerCallback();
    EXPECT_TRUE (editor.irErrorPopup.isVisible());
    EXPECT_EQ (editor.irErrorPopup.messageLabel.getText(), "Unable to load external IR: broken.wav");
    EXPECT_EQ (editor.irErrorPopup.detailLabel.getText(), "It is not an audio file in a format the plug-in reads (WAV, AIFF, FLAC and Ogg Vorbis).");
    EXPECT_TRUE (editor.irErrorPopup.detailLabel.isVisible());
    EXPECT_FALSE (processor.customIrReadError.load() || processor.customIrTooLongError.load() || processor.customIrLoadError.load());
    EXPECT_EQ (processor.cabIrValue.load(), 2); // the good response keeps playing
}

TEST_F (FamilyEditorTest, StateRestoreFromAnotherThreadIsPostedToTheMessageThread)
{
    WavFolder irs { "A.wav" };
    Editor editor (processor);
    processor.cabIrValue = 1;

    std::thread host ([this] { processor.onSetStateUpdate(); });
    host.join();
    EXPECT_EQ (editor.cabMenuButton.cabState, 0); // not touched from the host thread

    EditorTest::pumpMessages();
    EXPECT_EQ (editor.cabMenuButton.cabState, 1);
    EXPECT_EQ (editor.irComboBox.getSelectedId(), 3);
}

TEST_F (FamilyEditorTest, TwoEditorsKeepTheirOwnStyleAndMenus)
{
    auto& processWideDefault = juce::LookAndFeel::getDefaultLookAndFeel();
    EditorTest::Processor second;
    auto first = std::make_unique<Editor> (processor);
    Editor other (second);

    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &processWideDefault);
    EXPECT_NE (&first->getLookAndFeel(), &other.getLookAndFeel());

    other.burgerMenu = std::make_unique<juce::Component>();
    other.addChildComponent (*other.burgerMenu);
    other.showBurgerDropDownMenu();
    ASSERT_TRUE (other.burgerMenu->isVisible());

    // A click inside the first editor reaches the second through the desktop-wide listener.
    other.mouseDown (syntheticMouseEvent (first->inputFader, leftButton));
    EXPECT_TRUE (other.burgerMenu->isVisible());

    first.reset();
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &processWideDefault);
    EXPECT_EQ (&other.inputFader.getLookAndFeel(), &other.defaultLookAndFeel);

    other.mouseDown (syntheticMouseEvent (other.inputFader, leftButton));
    EXPECT_FALSE (other.burgerMenu->isVisible());
}

TEST_F (FamilyEditorTest, BackgroundIsResampledOffTheMessageThreadOncePerSize)
{
    Editor editor (processor);
    editor.isRetina = false;
    for (int i = 0; i < 10; ++i)
        editor.setSize (900 + i, (int) ((900 + i) * FamilyEditorRules::aspectRatio));
    for (int i = 0; i < 3; ++i)
        editor.placeComponents();

    EXPECT_EQ (editor.backgroundResampler->getNumberOfPasses(), 0); // nothing while the size moves
    editor.backgroundResampler->startPendingNow();
    ASSERT_TRUE (editor.backgroundResampler->waitUntilIdle (10000));
    EditorTest::pumpMessages (50);
    EXPECT_EQ (editor.backgroundResampler->getNumberOfPasses(), 1);
    EXPECT_NEAR (editor.backgroundResampler->getInstalledScale(), 909.0 / 2430.0, 1.0e-6);

    editor.placeComponents(); // same size again: no new pass
    editor.backgroundResampler->startPendingNow();
    EXPECT_EQ (editor.backgroundResampler->getNumberOfPasses(), 1);
}

TEST_F (FamilyEditorTest, ARefusedResponseIsNamedWithItsReasonBelowTheMessage)
{
    WavFolder irs { "good.wav" };
    Editor editor (processor);
    editor.loadExternalIR (irs.folder.getChildFile ("good.wav").getFullPathName(), false);

    const auto write = [&] (const char* name, const juce::AudioBuffer<float>& samples, double rate)
    {
        const auto file = irs.folder.getChildFile (name);
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), rate, 1, 32, {}, 0));
        writer->writeFromAudioSampleBuffer (samples, 0, samples.getNumSamples());
        return file;
    };

    juce::AudioBuffer<float> zeros (1, 64), withNaN (1, 64), long16s (1, 16 * 8000);
    zeros.clear();
    withNaN.clear();
    withNaN.setSample (0, 3, std::numeric_limits<float>::quiet_NaN());
    long16s.clear();
    long16s.setSample (0, 0, 0.5f);

    const struct
    {
        juce::File file;
        const char *message, *reasonMentions;
    } cases[] = {
        { write ("nan.wav", withNaN, 48000.0), "Unable to load external IR: nan.wav", "NaN" },
        { write ("zeros.wav", zeros, 48000.0), "Unable to load external IR: zeros.wav", "silent" },
        { write ("empty.wav", juce::AudioBuffer<float> (1, 0), 48000.0), "Unable to load external IR: empty.wav", "no samples" },
        { write ("slow.wav", zeros, 7999.0), "Unable to load external IR: slow.wav", "7,999 Hz" },
        { write ("long.wav", long16s, 8000.0), "File too long", "limit is 15 seconds" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.message);
        editor.irErrorPopup.setVisible (false);
        editor.loadExternalIR (c.file.getFullPathName(), true);
        editor.timerCallback();

        EXPECT_TRUE (editor.irErrorPopup.isVisible());
        EXPECT_EQ (editor.irErrorPopup.messageLabel.getText(), c.message);
        EXPECT_TRUE (editor.irErrorPopup.detailLabel.getText().contains (c.reasonMentions)) << editor.irErrorPopup.detailLabel.getText();
        EXPECT_TRUE (processor.getCustomIrErrorReason().isEmpty()); // shown once
        EXPECT_EQ (juce::File (juce::String (processor.getCustomIRPath())).getFileName(), "good.wav");
    }
}

TEST_F (FamilyEditorTest, DamagedFilesAreSaidOverTheWholeEditorWhileTheHostKeepsTheParameters)
{
    {
        Editor healthy (processor);
        EXPECT_EQ (healthy.damagedFilesNotice, nullptr);
    }

    struct DamagedProcessor : EditorTest::Processor
    {
        juce::String describeDamagedFiles() override { return "Its asset archive is empty or cannot be read: /opt/x/assets.pak"; }
    } damaged;

    Editor editor (damaged);
    ASSERT_NE (editor.damagedFilesNotice, nullptr);
    const auto& notice = *editor.damagedFilesNotice;
    EXPECT_TRUE (notice.isVisible());
    EXPECT_EQ (notice.getBounds(), editor.getLocalBounds());
    EXPECT_EQ (notice.getHeadline(), "The plug-in's files are damaged");
    EXPECT_TRUE (notice.getRequest().contains ("host")) << notice.getRequest();
    EXPECT_TRUE (notice.getDetails().contains ("/opt/x/assets.pak"));

    // It stays over everything, also after a resize and with a pop-up open.
    editor.setSize (800, (int) (800 * FamilyEditorRules::aspectRatio));
    editor.showCustomIrErrorPopup ("Unable to load external IR: x.wav");
    EXPECT_EQ (notice.getBounds(), editor.getLocalBounds());
    // Only the always-on-top resize corner may lie above it.
    for (auto index = editor.getIndexOfChildComponent (&notice) + 1; index < editor.getNumChildComponents(); ++index)
        EXPECT_TRUE (editor.getChildComponent (index)->isAlwaysOnTop()) << index;
    EXPECT_GE (editor.getIndexOfChildComponent (&editor.irErrorPopup), 0);
    EXPECT_LT (editor.getIndexOfChildComponent (&editor.irErrorPopup), editor.getIndexOfChildComponent (&notice));

    // The host still reaches every parameter and the plug-in follows it.
    auto* power = damaged.parameters.getParameter ("Bypass");
    ASSERT_NE (power, nullptr);
    power->setValueNotifyingHost (0.0f);
    EXPECT_EQ (power->getValue(), 0.0f);
}

// The application has no host: its notice speaks of the application and what still works in it.
TEST_F (FamilyEditorTest, DamagedFilesInTheApplicationAreSaidWithoutAHost)
{
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);

    struct DamagedProcessor : EditorTest::Processor
    {
        juce::String describeDamagedFiles() override { return "Its asset archive is empty or cannot be read: /opt/x/assets.pak"; }
    } damaged;

    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);

    Editor editor (damaged);
    ASSERT_NE (editor.damagedFilesNotice, nullptr);
    const auto& notice = *editor.damagedFilesNotice;
    EXPECT_EQ (notice.getHeadline(), "The application's files are damaged");
    EXPECT_FALSE (notice.getRequest().contains ("host")) << notice.getRequest();
    EXPECT_TRUE (notice.getRequest().contains ("Options menu")) << notice.getRequest();
}

namespace
{
/** A notice over the editor, over the veil, inside it: each text whole in its box, one under the
    other, above the button. */
void expectShownWhole (const Editor& editor, const WarningNotice& notice)
{
    EXPECT_TRUE (editor.veil.isVisible());
    EXPECT_TRUE (editor.getLocalBounds().contains (notice.getBounds()));

    for (auto* text : { &notice.headline, &notice.details, &notice.consequence })
        EXPECT_GE ((float) text->getHeight() + 1.0f, text->heightFor (text->localFloatBounds.getWidth())) << text->getText();
    EXPECT_LE (notice.headline.getBottom(), notice.details.getY() + 1);
    EXPECT_LE (notice.details.getBottom(), notice.consequence.getY() + 1);
    EXPECT_LE (notice.consequence.getBottom(), notice.okButton.getY());
    EXPECT_LE (notice.okButton.getBottom(), notice.getHeight());
}
} // namespace

// A project state the processor refuses is said once in the editor (a host's log line was all
// there was, and the editor showed the old sound as if nothing happened): when it opens after
// the load, or at its next tick when it is open; never again once seen, not after a state that
// was taken, and not for the application's own loads, which say it in their own message.
TEST_F (FamilyEditorTest, ARefusedProjectStateIsToldOnceInANoticeAlsoWhenTheEditorOpensAfterTheLoad)
{
    const juce::String notOurs ("<?xml version=\"1.0\"?><OtherPlugin gain=\"1\"/>");
    juce::MemoryBlock refused, taken;
    juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (notOurs), refused);
    const auto load = [] (juce::AudioProcessor& p, const juce::MemoryBlock& state) { p.setStateInformation (state.getData(), (int) state.getSize()); };

    // With the family's own state reader (the test processor keeps no state of its own).
    struct WithState : EditorTest::Processor
    {
        void getStateInformation (juce::MemoryBlock& block) override { TonewickProcessorBase::getStateInformation (block); }
        void setStateInformation (const void* data, int size) override { TonewickProcessorBase::setStateInformation (data, size); }
    };

    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_VST3);
    WithState hosted;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    hosted.getStateInformation (taken);

    // Refused before the editor opens: said as it opens.
    load (hosted, refused);
    {
        Editor editor (hosted);
        ASSERT_NE (editor.refusedStateNotice, nullptr);
        auto& notice = *editor.refusedStateNotice;
        editor.timerCallback();

        ASSERT_TRUE (notice.isVisible());
        expectShownWhole (editor, notice);
        EXPECT_EQ (notice.headline.getText(), "This project's saved sound could not be read");
        EXPECT_EQ (notice.details.getText(), "It is not a saved state of " + hosted.getName() + ".");
        EXPECT_TRUE (notice.consequence.getText().contains ("plays on with the sound it had")) << notice.consequence.getText();

        notice.closeWindow();
        editor.timerCallback();
        EXPECT_FALSE (notice.isVisible());

        // Refused while the editor is open: said at the next tick, once.
        load (hosted, refused);
        editor.timerCallback();
        EXPECT_TRUE (notice.isVisible());
        notice.closeWindow();
    }

    // Seen: not said again by another editor.
    {
        Editor editor (hosted);
        editor.timerCallback();
        EXPECT_FALSE (editor.refusedStateNotice->isVisible());
    }

    // A state taken after the refusal, before anybody looked: the project plays its own sound.
    load (hosted, refused);
    load (hosted, taken);
    {
        Editor editor (hosted);
        editor.timerCallback();
        EXPECT_FALSE (editor.refusedStateNotice->isVisible());
    }

    // A load whose caller tells the user itself (the application's Options > Load).
    EXPECT_TRUE (hosted.loadStateReportingResult (refused.getData(), (int) refused.getSize()).failed());
    {
        Editor editor (hosted);
        editor.timerCallback();
        EXPECT_FALSE (editor.refusedStateNotice->isVisible());
    }
}

// Settings that cannot be saved are told the first time in a session, in a notice over the
// editor, in a host and in the application alike; the settings page goes on saying it.
TEST_F (FamilyEditorTest, SettingsThatCannotBeSavedAreToldOnceInANoticeOverTheEditor)
{
    const auto file = SettingsManager::getDefaultSettingsFile();

    for (const auto wrapper : { juce::AudioProcessor::wrapperType_VST3, juce::AudioProcessor::wrapperType_Standalone })
    {
        SCOPED_TRACE (wrapper == juce::AudioProcessor::wrapperType_VST3 ? "plug-in" : "application");
        SettingsManager::deleteInstance();
        file.deleteFile();
        ASSERT_TRUE (file.createDirectory().wasOk()); // a folder where the file should be

        juce::AudioProcessor::setTypeOfNextNewPlugin (wrapper);
        EditorTest::Processor hosted;
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);

        Editor editor (hosted);
        ASSERT_NE (editor.settingsNotice, nullptr);
        auto& notice = *editor.settingsNotice;
        editor.timerCallback();

        ASSERT_TRUE (notice.isVisible());
        expectShownWhole (editor, notice);
        EXPECT_TRUE (notice.details.getText().contains (file.getFullPathName())) << notice.details.getText();
        EXPECT_TRUE (notice.details.getText().contains ("it is a folder, not a file")) << notice.details.getText();

        // Closed, it stays closed for the session, also in another editor.
        notice.closeWindow();
        EXPECT_FALSE (editor.veil.isVisible());
        editor.timerCallback();
        EXPECT_FALSE (notice.isVisible());
        Editor another (hosted);
        another.timerCallback();
        EXPECT_FALSE (another.settingsNotice->isVisible());
        EXPECT_TRUE (SettingsManager::getInstance()->describeSaveProblem().isNotEmpty());
    }

    SettingsManager::deleteInstance();
    file.deleteRecursively();

    // A store that saves says nothing.
    Editor healthy (processor);
    healthy.timerCallback();
    EXPECT_FALSE (healthy.settingsNotice->isVisible());
}
