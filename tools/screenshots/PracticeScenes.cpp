// The standalone application's practice tools over the product editor: the metronome pop-up
// (stopped and playing, with its volume slider and the speed trainer), the toolbar while
// recording, and the three recording pop-ups.
#include "ScreenshotScenes.h"

#include "KX_core/metronome_popups/MetronomePopupWindow.h"
#include "KX_core/metronome_popups/MetronomeTrainerPopupWindow.h"
#include "KX_core/popups/KXInfoPopupWindow.h"
#include "KX_core/processor/HostEnvironment.h"
#include "KX_core/recorder/RecordingPopups.h"
#include "TonewickProcessor.h"
#include "editor/TonewickEditor.h"

#include <cmath>

namespace
{
/** A standalone processor and its editor at 1200 px, brought into the state `arrange` sets up. */
class PracticeStage : public juce::Component
{
public:
    // arrange runs once the editor has been laid out and has settled. The second settle() then
    // delivers clicks that arrange left pending, which is why some scenes end on a click without
    // running the message loop themselves.
    explicit PracticeStage (std::function<void (TonewickEditor&, TonewickProcessor&)> arrange)
    {
        // The processor reads this static setting during its construction, and it is put back
        // straight afterwards so that later processors are not made standalone.
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
        processor = std::make_unique<TonewickProcessor>();
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);

        {
            KorvaneDigital::HostEnvironment standalone;
            standalone.wrapper = juce::AudioProcessor::wrapperType_Standalone;
            // In force only until the closing brace, so prepareToPlay() alone runs under the
            // standalone environment.
            const KorvaneDigital::ScopedHostEnvironment environment (standalone);
            processor->prepareToPlay (48000.0, 512);
        }
        // Despite the parameter's name, 1 is the powered state here.
        if (auto* power = processor->parameters.getParameter ("Bypass"))
            power->setValueNotifyingHost (1.0f);
        editor.reset (dynamic_cast<TonewickEditor*> (processor->createEditorIfNeeded()));
        editor->displayProvider = [] { return KorvaneEditorBase::DisplayDetails { { 0, 0, 6000, 4000 }, 1.0 }; };
        // 1200 times the ratio is 855.8, which the cast cuts to 855.
        editor->setSize (1200, (int) (1200.0f * 0.71316874f));
        addAndMakeVisible (*editor);
        setSize (editor->getWidth(), editor->getHeight());
        settle (300);

        arrange (*editor, *processor);
        // Lays the editor out again after arrange may have opened or changed parts of it.
        editor->resized();
        settle (700);
        // Has to follow the last settle(), because clicks delivered there can still change how a
        // button is drawn.
        showButtonsAtRest (*editor);
    }

    /** Programmatic clicks leave no mouse over a button: draw them as a resting pointer would. */
    static void showButtonsAtRest (juce::Component& parent)
    {
        for (auto* child : parent.getChildren())
        {
            if (auto* button = dynamic_cast<juce::Button*> (child))
                button->setState (juce::Button::buttonNormal);
            // Descends into buttons as well as plain components, so nested buttons are reached at
            // any depth.
            showButtonsAtRest (*child);
        }
    }

    // The metronome and any recording are stopped while the editor still exists, since
    // recordingManager belongs to it. The editor then goes before the processor it was created
    // from.
    ~PracticeStage() override
    {
        processor->metronome.stopPlaying();
        editor->recordingManager.discardRecording();
        editor.reset();
        processor->releaseResources();
    }

    /** Runs blocks of silence (so the metronome clicks and the bridge reports beats) with the
        message loop running. */
    void settle (int milliseconds)
    {
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
        while (juce::Time::getMillisecondCounter() < end)
        {
            // processBlock() leaves its output in the same buffer, which would otherwise be fed
            // back as the next input.
            buffer.clear();
            processor->processBlock (buffer, midi);
            // One block of 512 samples at 48 kHz lasts about 10.7 ms, so a 10 ms turn of the
            // message loop per block keeps the processor near real time.
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        }
    }

    // Held by pointer so that it can be created between the two calls that set the wrapper type.
    std::unique_ptr<TonewickProcessor> processor;
    std::unique_ptr<TonewickEditor> editor;
};

// The pop-up must already have been created. The cast is to a reference, so a window of another
// type throws std::bad_cast.
MetronomePopupWindow& metronomeOf (TonewickEditor& e) { return dynamic_cast<MetronomePopupWindow&> (*e.metronomePopup); }
RecordingPopupWindow& recordingOf (TonewickEditor& e) { return dynamic_cast<RecordingPopupWindow&> (*e.recordingPopup); }

void openMetronome (TonewickEditor& e)
{
    // triggerClick() only posts a message, so the loop has to run before the click's effect can be
    // relied on. The same holds for the clicks in the scenes below.
    dynamic_cast<juce::Button&> (*e.metronomeButton).triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
}

void stopRecordingWithATake (TonewickEditor& e)
{
    e.startRecordingButton->triggerClick();
    // Lets the start click take effect before the stop click is sent.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    e.stopRecordingButton->triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    // Replaces the proposed file name with fixed text, so the picture does not change from run to
    // run.
    recordingOf (e).fileNameEditor.setText ("riff_2026_12_15_05-57AM_", juce::sendNotification);
}

// Gives the scene lambdas one short way to build a PracticeStage and return it as a plain
// component.
std::unique_ptr<juce::Component> stage (std::function<void (TonewickEditor&, TonewickProcessor&)> arrange)
{
    return std::make_unique<PracticeStage> (std::move (arrange));
}

screenshots::SceneRegistration metronomeStopped { "practice/metronome.png", [] { return stage ([] (auto& e, auto&) { openMetronome (e); }); } };

screenshots::SceneRegistration metronomePlaying { "practice/metronome-playing.png", [] {
    return stage ([] (auto& e, auto&) {
        openMetronome (e);
        auto& popup = metronomeOf (e);
        popup.bpmFader.setValue (97, juce::sendNotificationSync);
        for (int i = 0; i < 3; ++i)
            popup.beatsPlusButton.triggerClick();
        // The three clicks must arrive before the next line: dots[4] is the fifth dot and relies
        // on the beats they add.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
        popup.dotsComponent.dots[4]->triggerClick();
        popup.noteButton.triggerClick();
        popup.volumeButton.triggerClick();
        popup.playButton.triggerClick();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    });
} };

screenshots::SceneRegistration trainer { "practice/metronome-trainer.png", [] {
    return stage ([] (auto& e, auto&) {
        openMetronome (e);
        auto& popup = metronomeOf (e);
        popup.trainerButton.triggerClick();
        // The trainer window is dereferenced on the next line, so the click that opens it has to
        // be delivered first.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
        auto& trainerPopup = dynamic_cast<MetronomeTrainerPopupWindow&> (*e.metronomeTrainerPopup);
        trainerPopup.enableTick.triggerClick();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
        trainerPopup.jumpSlider.setValue (5, juce::sendNotificationSync);
        trainerPopup.intervalSlider.setValue (2, juce::sendNotificationSync);
    });
} };

screenshots::SceneRegistration trainerOff { "practice/metronome-trainer-off.png", [] {
    return stage ([] (auto& e, auto&) {
        openMetronome (e);
        metronomeOf (e).trainerButton.triggerClick();
    });
} };

screenshots::SceneRegistration recordingToolbar { "practice/recording-toolbar.png", [] {
    return stage ([] (auto& e, auto&) {
        e.startRecordingButton->triggerClick();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    });
} };

screenshots::SceneRegistration saveRecording { "practice/recording-save.png", [] { return stage ([] (auto& e, auto&) { stopRecordingWithATake (e); }); } };

screenshots::SceneRegistration confirmDelete { "practice/recording-confirm-delete.png", [] {
    return stage ([] (auto& e, auto&) {
        stopRecordingWithATake (e);
        recordingOf (e).dontSaveButton.triggerClick();
    });
} };

// A name with a character a file cannot hold, in a folder that has that take already.
screenshots::SceneRegistration savedRenamed { "practice/recording-saved-renamed.png", [] {
    return stage ([] (auto& e, auto&) {
        const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("tonewick-screenshot-takes");
        // Clears what an earlier run may have saved here, so that the planted file is the only
        // take in the folder.
        folder.deleteRecursively();
        folder.createDirectory();
        // "riff a/b" without its slash is "riff ab", so this file occupies the name the recording
        // would get.
        folder.getChildFile ("riff ab.wav").replaceWithText ("taken");
        stopRecordingWithATake (e);
        // The folder is captured by value because the function stays in the recording manager
        // after this lambda has returned.
        e.recordingManager.readRecordingFolderSetting = [folder] { return folder.getFullPathName(); };
        // Not choosing Ogg keeps the take a .wav, matching the extension of the planted file.
        e.recordingManager.readOggFormatSetting = [] { return false; };
        recordingOf (e).fileNameEditor.setText ("riff a/b", juce::sendNotification);
        recordingOf (e).saveButton.triggerClick();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
    });
} };

screenshots::SceneRegistration saveFailed { "practice/recording-save-failed.png", [] {
    return stage ([] (auto& e, auto&) {
        stopRecordingWithATake (e);
        // Set after the take has been stopped and before the save click is sent, so only the
        // saving meets the missing folder.
        e.recordingManager.readRecordingFolderSetting = [] { return juce::String ("/no/such/folder"); };
        recordingOf (e).saveButton.triggerClick();
    });
} };
} // namespace
