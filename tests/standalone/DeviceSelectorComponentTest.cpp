// The audio device selector driven with a device manager whose only device types are fakes: two
// interfaces with two inputs and four outputs each, one of them with a control panel, one that
// never opens, and a type that lists no device at all.

#include <gtest/gtest.h>

#include "KX_core/device_selector/KXDeviceSelector.h"
#include "FakeAudioDevices.h"

namespace
{
// Holds a complete selector on top of a fake device manager. Each test builds its own, so device
// state and counters start afresh.
struct SelectorFixture
{
    // By default Interface A is opened and the optional MIDI and advanced parts are off. An empty
    // firstDevice leads to a selector with no device open.
    explicit SelectorFixture (bool midiInputs = false, bool midiOutput = false, bool hideAdvanced = false,
                              std::vector<std::pair<juce::String, juce::StringArray>> types = { { "Fake", { "Interface A", "Interface B", "Broken" } } },
                              juce::String firstDevice = "Interface A")
        : manager (std::move (types))
    {
        juce::AudioDeviceManager::AudioDeviceSetup first;
        // Input and output name the same device, so both boxes start on Interface A.
        first.inputDeviceName = first.outputDeviceName = firstDevice;
        manager.initialise (2, 2, nullptr, false, {}, firstDevice.isEmpty() ? nullptr : &first);
        if (firstDevice.isEmpty())
            manager.setAudioDeviceSetup ({}, true); // whatever the manager chose by itself: none

        // The limit of two channels on each side is what makes a third ticked output push another
        // one out.
        selector = std::make_unique<KXAudioDeviceSelectorComponent> (manager, 0, 2, 0, 2, midiInputs, midiOutput, false, hideAdvanced);
        KXDeviceSelector::RowMetrics metrics;
        metrics.controlHeight = 30.0f;
        metrics.labelHeight = 16.0f;
        metrics.labelWidth = 170.0f;
        metrics.controlX = 190.0f;
        metrics.labelX = 10.0f;
        metrics.rowGap = 8.0f;
        // Row metrics and bounds are in place before the controls are refreshed, since several
        // tests check positions and need rows with a real size.
        selector->setRowMetrics (metrics);
        selector->setBounds (0, 0, 600, 700);
        selector->updateAllControls();
    }

    // Looks the panel up on each call, because a pointer kept by a test could go stale once the
    // selector replaces it. There must be a panel: the result is dereferenced unchecked.
    AudioDeviceSettingsPanel& panel() const { return *selector->getSettingsPanel(); }
    juce::AudioIODevice* device() const { return manager.getCurrentAudioDevice(); }

    // Builds a mask from zero-based channel numbers: { 1, 2 } stands for the second and third
    // channel, and an empty list for no channel.
    static juce::BigInteger bits (std::initializer_list<int> set)
    {
        juce::BigInteger b;
        for (auto i : set)
            b.setBit (i);
        return b;
    }

    /** A click on a row's tick box, with or without Ctrl. */
    static void clickTick (AudioDeviceSettingsPanel::ChannelSelectorListBox& list, int row, bool ctrl)
    {
        // The event is made by hand and passed straight to the list's click handler, so no window
        // or real mouse is needed. The point (2, 2) lies at the left edge, where the tick box is
        // hit.
        auto source = juce::Desktop::getInstance().getMainMouseSource();
        const juce::Point<float> where (2.0f, 2.0f);
        const auto now = juce::Time::getCurrentTime();
        const juce::MouseEvent event (source, where, ctrl ? juce::ModifierKeys::ctrlModifier : juce::ModifierKeys(),
                                      0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &list, &list, now, where, now, 1, false);
        list.listBoxItemClicked (row, event);
    }

    // Runs the message loop for a while. Change broadcasts and triggerClick are delivered as
    // messages, so without this a test would look at the state before they arrive.
    static void pumpMessages (int milliseconds)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
    }

    // Declaration order matters here: JUCE is initialised before the manager and selector exist
    // and shut down after both are gone, and the selector is destroyed before the manager it was
    // built on.
    juce::ScopedJuceInitialiser_GUI gui;
    FakeAudio::Manager manager;
    std::unique_ptr<KXAudioDeviceSelectorComponent> selector;
};
} // namespace

TEST (DeviceSelectorComponent, TickingChannelsKeepsTheLimits)
{
    // The row is zero-based like the mask bits, so row 1 is "In 2".
    struct Case { const char* what; bool inputs; juce::BigInteger before; int row; bool ctrl; juce::BigInteger expected; };
    const Case cases[] = {
        { "input 2 ticked while input 1 is active: input 2 alone", true, SelectorFixture::bits ({ 0 }), 1, false, SelectorFixture::bits ({ 1 }) },
        { "the same with Ctrl held: both", true, SelectorFixture::bits ({ 0 }), 1, true, SelectorFixture::bits ({ 0, 1 }) },
        { "the only active input cleared: none", true, SelectorFixture::bits ({ 0 }), 0, false, SelectorFixture::bits ({}) },
        { "a third output clears the first, which lies below it", false, SelectorFixture::bits ({ 0, 1 }), 2, false, SelectorFixture::bits ({ 1, 2 }) },
        { "a lower output clears the highest", false, SelectorFixture::bits ({ 1, 2 }), 0, false, SelectorFixture::bits ({ 0, 1 }) },
    };

    for (const auto& c : cases)
    {
        SelectorFixture f;
        // Starting from the current setup keeps the device names, so just the channels of one side
        // change. The default flag must go off or the mask would be ignored.
        auto setup = f.manager.getAudioDeviceSetup();
        (c.inputs ? setup.useDefaultInputChannels : setup.useDefaultOutputChannels) = false;
        (c.inputs ? setup.inputChannels : setup.outputChannels) = c.before;
        // setAudioDeviceSetup returns an error text, so an empty string means the device opened.
        ASSERT_EQ (f.manager.setAudioDeviceSetup (setup, true), juce::String()) << c.what;
        SelectorFixture::pumpMessages (20);

        auto* list = c.inputs ? f.panel().getInputChannelList() : f.panel().getOutputChannelList();
        ASSERT_NE (list, nullptr) << c.what;
        EXPECT_EQ (list->getItems(), c.inputs ? juce::StringArray ({ "In 1", "In 2" })
                                              : juce::StringArray ({ "Out 1", "Out 2", "Out 3", "Out 4" })) << c.what;

        // No messages are pumped before the checks, so the click itself has to reach the device.
        // With outputs { 0, 1 } active, row 2 would make three; bit 0 goes and { 1, 2 } remains.
        SelectorFixture::clickTick (*list, c.row, c.ctrl);

        ASSERT_NE (f.device(), nullptr) << c.what;
        EXPECT_EQ (c.inputs ? f.device()->getActiveInputChannels() : f.device()->getActiveOutputChannels(), c.expected) << c.what;
        // The list's own idea of the clicked row must agree with what the device has open.
        EXPECT_EQ (list->isActive (c.row), c.expected[c.row]) << c.what;
    }
}

TEST (DeviceSelectorComponent, AnotherInputDeviceKeepsTheChannelsAnotherOutputDeviceTakesTheDefaults)
{
    SelectorFixture f;
    auto setup = f.manager.getAudioDeviceSetup();
    // Both sides get masks that differ from the first two channels, so a fall back to the defaults
    // cannot be mistaken for channels that were kept.
    setup.useDefaultInputChannels = setup.useDefaultOutputChannels = false;
    setup.inputChannels = SelectorFixture::bits ({ 1 });
    setup.outputChannels = SelectorFixture::bits ({ 2, 3 });
    ASSERT_EQ (f.manager.setAudioDeviceSetup (setup, true), juce::String());
    f.selector->updateAllControls();

    auto* inputBox = f.panel().getInputDeviceBox();
    auto* outputBox = f.panel().getOutputDeviceBox();
    ASSERT_NE (inputBox, nullptr);
    ASSERT_NE (outputBox, nullptr);
    // Item id -1 stands for no device. Real devices use their position in the list counted from 1,
    // so Interface B is 2.
    EXPECT_EQ (outputBox->getItemText (outputBox->indexOfItemId (-1)), "<< none >>");

    // The synchronous notification runs the box's handler inside this call; the pump after it lets
    // the manager's change message refresh the panel.
    inputBox->setSelectedId (2, juce::sendNotificationSync); // Interface B
    SelectorFixture::pumpMessages (50);
    ASSERT_NE (f.device(), nullptr);
    EXPECT_EQ (f.manager.getAudioDeviceSetup().inputDeviceName, "Interface B");
    EXPECT_EQ (f.device()->getActiveInputChannels(), SelectorFixture::bits ({ 1 }));

    outputBox->setSelectedId (2, juce::sendNotificationSync); // Interface B
    SelectorFixture::pumpMessages (50);
    ASSERT_NE (f.device(), nullptr);
    EXPECT_EQ (f.manager.getAudioDeviceSetup().outputDeviceName, "Interface B");
    // The explicit { 2, 3 } is given up: the default flag is on again and the device opens its
    // first two outputs, as two were asked for at initialisation.
    EXPECT_TRUE (f.manager.getAudioDeviceSetup().useDefaultOutputChannels);
    EXPECT_EQ (f.device()->getActiveOutputChannels(), SelectorFixture::bits ({ 0, 1 }));
}

TEST (DeviceSelectorComponent, RateAndBufferChoicesReachTheDevice)
{
    SelectorFixture f;
    auto* rateBox = f.panel().getSampleRateBox();
    auto* bufferBox = f.panel().getBufferSizeBox();
    ASSERT_NE (rateBox, nullptr);
    ASSERT_NE (bufferBox, nullptr);
    EXPECT_EQ (rateBox->getText(), "48000 Hz");
    // The time is the buffer length divided by the rate: 256 / 48000 s is about 5.3 ms.
    EXPECT_EQ (bufferBox->getText(), "256 samples (5.3 ms)");

    // Rate items use the rate in Hz as their id, and buffer items use the number of samples.
    rateBox->setSelectedId (44100, juce::sendNotificationSync);
    SelectorFixture::pumpMessages (50);
    ASSERT_NE (f.device(), nullptr);
    EXPECT_EQ (f.device()->getCurrentSampleRate(), 44100.0);
    // The box is fetched again from the panel, since the device change may have rebuilt the
    // controls.
    EXPECT_EQ (f.panel().getSampleRateBox()->getText(), "44100 Hz");

    f.panel().getBufferSizeBox()->setSelectedId (512, juce::sendNotificationSync);
    SelectorFixture::pumpMessages (50);
    EXPECT_EQ (f.device()->getCurrentBufferSizeSamples(), 512);
    // The time follows the rate chosen above as well as the new size: 512 / 44100 s is about 11.6
    // ms, where 48000 Hz would give 10.7 ms.
    EXPECT_EQ (f.panel().getBufferSizeBox()->getText(), "512 samples (11.6 ms)");
}

TEST (DeviceSelectorComponent, ADeviceThatWillNotOpenShowsTheErrorBoxAndTheBoxesShowWhatIsOpen)
{
    SelectorFixture f;
    f.panel().getOutputDeviceBox()->setSelectedId (3, juce::sendNotificationSync); // Broken
    SelectorFixture::pumpMessages (200);

    // The test has no handle on the error box, so it searches the modal components for an alert
    // window.
    juce::AlertWindow* alert = nullptr;
    auto& modal = *juce::ModalComponentManager::getInstance();
    for (int i = 0; i < modal.getNumModalComponents(); ++i)
        if (auto* window = dynamic_cast<juce::AlertWindow*> (modal.getModalComponent (i)))
            alert = window;

    ASSERT_NE (alert, nullptr);
    EXPECT_EQ (alert->getName(), "Error when trying to open audio device!");
    EXPECT_EQ (f.device(), nullptr);
    // After the failed open the box falls back to the "none" entry instead of still showing the
    // device that was picked, and the rate row is gone because no device can list its rates.
    EXPECT_EQ (f.panel().getOutputDeviceBox()->getSelectedId(), -1);
    EXPECT_EQ (f.panel().getSampleRateBox(), nullptr);
    // Closes the box and lets its dismissal finish, so that no modal window outlives this test.
    alert->exitModalState (0);
    SelectorFixture::pumpMessages (50);
}

TEST (DeviceSelectorComponent, ControlPanelAndResetButtonsOnlyForADeviceWithAControlPanel)
{
    SelectorFixture f;
    EXPECT_EQ (f.panel().getControlPanelButton(), nullptr);
    EXPECT_EQ (f.panel().getResetDeviceButton(), nullptr);

    f.panel().getOutputDeviceBox()->setSelectedId (2, juce::sendNotificationSync); // Interface B
    SelectorFixture::pumpMessages (50);
    auto* controlPanel = f.panel().getControlPanelButton();
    auto* reset = f.panel().getResetDeviceButton();
    ASSERT_NE (controlPanel, nullptr);
    ASSERT_NE (reset, nullptr);
    EXPECT_EQ (controlPanel->getButtonText(), "Control Panel");
    EXPECT_EQ (reset->getButtonText(), "Reset Device");
    EXPECT_TRUE (controlPanel->isVisible() && ! controlPanel->getBounds().isEmpty());
    EXPECT_TRUE (reset->isVisible() && ! reset->getBounds().isEmpty());
    // The two buttons must not overlap, as both are shown for the same device.
    EXPECT_FALSE (controlPanel->getBounds().intersects (reset->getBounds()));

    // A copy of the counters, so the checks below measure the change caused by the click and not
    // the opens made while setting up.
    const auto before = f.manager.world;
    controlPanel->triggerClick();
    SelectorFixture::pumpMessages (50);
    EXPECT_EQ (f.manager.world.controlPanelsShown, before.controlPanelsShown + 1);
    EXPECT_EQ (f.manager.world.opens, before.opens + 1) << "a changed control panel restarts the device";
    ASSERT_NE (f.device(), nullptr);
    EXPECT_EQ (f.device()->getName(), "Interface B");

    // A new baseline is needed because the control panel has already caused one more open.
    const auto opensBeforeReset = f.manager.world.opens;
    // Fetched again instead of using the earlier pointer, because the restart in between may have
    // replaced the button.
    f.panel().getResetDeviceButton()->triggerClick();
    SelectorFixture::pumpMessages (50);
    EXPECT_EQ (f.manager.world.opens, opensBeforeReset + 1);
    ASSERT_NE (f.device(), nullptr);
    EXPECT_TRUE (f.device()->isOpen());

    f.panel().getOutputDeviceBox()->setSelectedId (1, juce::sendNotificationSync); // back to Interface A
    SelectorFixture::pumpMessages (50);
    EXPECT_EQ (f.panel().getControlPanelButton(), nullptr);
    EXPECT_EQ (f.panel().getResetDeviceButton(), nullptr);
}

TEST (DeviceSelectorComponent, TheConstructorFlagsDecideWhichOptionalPartsExist)
{
    {
        // The inner scope destroys this fixture before the next one is built, so the two never
        // exist side by side.
        SelectorFixture f;
        EXPECT_EQ (f.selector->getMidiInputSelectorListBox(), nullptr);
        EXPECT_EQ (f.selector->getMidiOutputBox(), nullptr);
        EXPECT_EQ (f.selector->getBluetoothMidiButton(), nullptr);
        EXPECT_EQ (f.panel().getAdvancedSettingsButton(), nullptr);
        EXPECT_EQ (f.selector->getDeviceTypeBox(), nullptr) << "one device type: no type row";
        // With no type row above it, the panel starts at the very top.
        EXPECT_EQ (f.panel().getY(), 0);
    }

    // Two types bring in the type row, and the three flags turn on MIDI inputs, MIDI output and
    // the advanced-settings button.
    SelectorFixture f (true, true, true, { { "Fake", { "Interface A", "Interface B" } }, { "Other", { "Interface A" } } });
    ASSERT_NE (f.selector->getDeviceTypeBox(), nullptr);
    EXPECT_EQ (f.selector->getDeviceTypeBox()->getNumItems(), 2);

    auto* midiInputs = f.selector->getMidiInputSelectorListBox();
    ASSERT_NE (midiInputs, nullptr);
    EXPECT_TRUE (midiInputs->isVisible());
    EXPECT_GT (midiInputs->getY(), f.panel().getY()) << "the MIDI rows follow the panel";
    // Pairing is offered only where the platform has a pairing dialogue.
    EXPECT_EQ (f.selector->getBluetoothMidiButton() != nullptr, juce::BluetoothMidiDevicePairingDialogue::isAvailable());

    auto* midiOutput = f.selector->getMidiOutputBox();
    ASSERT_NE (midiOutput, nullptr);
    EXPECT_EQ (midiOutput->getItemText (midiOutput->indexOfItemId (-1)), "<< none >>");
    // The label is found among the children by its component name. If the named child were not a
    // label, the cast would give null and the assertion below would stop the test.
    juce::Label* outputLabel = nullptr;
    for (auto* child : f.selector->getChildren())
        if (child->getName() == "lm")
            outputLabel = dynamic_cast<juce::Label*> (child);
    ASSERT_NE (outputLabel, nullptr);
    EXPECT_EQ (outputLabel->getText(), "MIDI Output:");
    EXPECT_EQ (outputLabel->getAttachedComponent(), midiOutput);
    // Choosing "none" has to leave the manager with an empty output identifier, which means no
    // default MIDI output.
    midiOutput->setSelectedId (-1, juce::sendNotificationSync);
    EXPECT_TRUE (f.manager.getDefaultMidiOutputIdentifier().isEmpty());

    // Behind the advanced-settings button: channel, rate and buffer rows wait until shown.
    auto* advanced = f.panel().getAdvancedSettingsButton();
    ASSERT_NE (advanced, nullptr);
    EXPECT_EQ (advanced->getButtonText(), "Show advanced settings...");
    // The rows exist from the start and are merely hidden, so the getters return them before the
    // button is pressed.
    ASSERT_NE (f.panel().getSampleRateBox(), nullptr);
    EXPECT_FALSE (f.panel().getSampleRateBox()->isVisible());
    EXPECT_FALSE (f.panel().getInputChannelList()->isVisible());

    // The button pointer is used again after each click, so toggling must change the existing
    // button and not build a new one.
    advanced->triggerClick();
    SelectorFixture::pumpMessages (50);
    EXPECT_EQ (advanced->getButtonText(), "Hide advanced settings...");
    EXPECT_EQ (advanced->getName(), "Hide advanced settings...") << "the settings style draws the name";
    EXPECT_TRUE (f.panel().getSampleRateBox()->isVisible());
    EXPECT_TRUE (f.panel().getInputChannelList()->isVisible());
    // Once the rows are shown, the button has to move below the last of them.
    EXPECT_GT (advanced->getY(), f.panel().getBufferSizeBox()->getBottom());

    // A second click must restore both the caption and the hidden rows.
    advanced->triggerClick();
    SelectorFixture::pumpMessages (50);
    EXPECT_EQ (advanced->getButtonText(), "Show advanced settings...");
    EXPECT_FALSE (f.panel().getSampleRateBox()->isVisible());
}

TEST (DeviceSelectorComponent, WithoutAnyDeviceThePanelSaysWhatToDo)
{
    struct Case { const char* what; juce::StringArray devices; bool twoTypes; const char* expectedPart; };
    for (const auto& c : { Case { "nothing listed", {}, false, "Start the JACK server or connect an audio interface" },
                           Case { "nothing listed by either type", {}, true, "Start the JACK server or connect an audio interface" },
                           Case { "devices listed, none open", { "Interface A" }, false, "Choose one above" } })
    {
        // With twoTypes set, a second type gets the same device list, so both types are equally
        // empty in that case.
        std::vector<std::pair<juce::String, juce::StringArray>> types { { "Fake", c.devices } };
        if (c.twoTypes)
            types.push_back ({ "Other", c.devices });
        // The empty last argument selects the constructor's path that leaves no device open, even
        // where devices are listed.
        SelectorFixture f (false, false, false, types, {});
        ASSERT_EQ (f.device(), nullptr) << c.what;
        if (c.twoTypes)
        {
            ASSERT_NE (f.selector->getDeviceTypeBox(), nullptr) << c.what;
            EXPECT_EQ (f.selector->getDeviceTypeBox()->getText(), "Fake") << c.what << ": a type is shown, not an empty box";
        }
        ASSERT_NE (f.selector->getSettingsPanel(), nullptr) << c.what;
        auto* note = f.panel().getNoDeviceNote();
        ASSERT_NE (note, nullptr) << c.what;
        EXPECT_TRUE (note->getText().contains (c.expectedPart)) << c.what << ": " << note->getText();
        EXPECT_TRUE (note->isVisible() && ! note->getBounds().isEmpty()) << c.what;
        // The output box must still exist without a device, as it is where the user picks one; the
        // channel list has nothing to show and is absent.
        EXPECT_EQ (f.panel().getOutputDeviceBox()->getSelectedId(), -1) << c.what;
        EXPECT_EQ (f.panel().getInputChannelList(), nullptr) << c.what;

        // Applies to the last case: id 1 is Interface A, and opening it has to remove the note.
        if (! c.devices.isEmpty())
        {
            f.panel().getOutputDeviceBox()->setSelectedId (1, juce::sendNotificationSync);
            SelectorFixture::pumpMessages (50);
            ASSERT_NE (f.device(), nullptr) << c.what;
            EXPECT_EQ (f.panel().getNoDeviceNote(), nullptr) << c.what;
        }
    }
}
