#include "EditorTestSupport.h"
#include "KX_core/editor/EditorPlacement.h"
#include "widget_kit_controls/SyntheticMouse.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

using EditorTest::Editor;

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

/** A temporary folder of tiny WAV files. */
struct WavFolder
{
    explicit WavFolder (std::initializer_list<const char*> names)
    {
        folder.deleteRecursively();
        folder.createDirectory();
        for (auto* name : names)
            write (folder.getChildFile (name));
    }
    ~WavFolder() { folder.deleteRecursively(); }

    static void write (const juce::File& file)
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), 48000.0, 1, 16, {}, 0));
        juce::AudioBuffer<float> buffer (1, 64);
        buffer.clear();
        buffer.setSample (0, 0, 0.5f);
        writer->writeFromAudioSampleBuffer (buffer, 0, 64);
    }

    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("editor-shell-irs-" + juce::Uuid().toString());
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

TEST_F (FamilyEditorTest, AnAreaOfAnotherShapeFromTheHostHoldsTheWholeEditor)
{
    // The host's side of an editor: its wrapper gives the editor its whole area whenever the host
    // window is resized (by a window manager, say), and hears of the editor's own size changes.
    struct HostArea : juce::Component
    {
        int editorSizeReports = 0;
        void childBoundsChanged (juce::Component*) override { ++editorSizeReports; }
    };

    struct Case
    {
        const char* area;
        int width, height;
        bool editorAsksForItsSize;
    };
    const Case cases[] {
        { "wider than the editor's shape", 1400, 713, true },
        { "taller than the editor's shape", 1000, 900, true },
        { "the editor's own shape", 1000, 713, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.area);
        HostArea host;
        Editor editor (processor);
        host.addAndMakeVisible (editor);
        host.setSize (c.width, c.height);
        editor.setBounds (host.getLocalBounds());

        EXPECT_LE (editor.getWidth(), c.width);
        EXPECT_LE (editor.getHeight(), c.height);
        EXPECT_TRUE (editor.getWidth() == c.width || editor.getHeight() >= c.height - 1) << "it fills the area one way";
        EXPECT_EQ (editor.getHeight(), (int) (FamilyEditorRules::aspectRatio * (float) editor.getWidth()));

        host.editorSizeReports = 0;
        EditorTest::pumpMessages();
        EXPECT_EQ (host.editorSizeReports > 0, c.editorAsksForItsSize);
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

    // A file that is not audio: the unsupported-file pop-up, nothing loaded.
    const auto text = irs.folder.getChildFile ("notes.txt");
    text.replaceWithText ("not audio");
    editor.onFileChosen (text);
    EXPECT_TRUE (editor.unsupportedFilePopup.isVisible());
    EXPECT_TRUE (editor.veil.isVisible());
    EXPECT_EQ (juce::File (juce::String (processor.getCustomIRPath())).getFileName(), "c.wav");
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
