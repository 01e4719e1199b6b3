/*
 * Builds a settings page for audio and MIDI devices on top of a juce::AudioDeviceManager. The
 * selector owns the type box, the MIDI controls and one settings panel for the current device
 * type. A choice in the panel edits a copy of the manager's setup and hands it back; the manager's
 * change message then makes the panel refill its controls from the device that is really open,
 * with notifications off so that refilling does not count as a choice. Layout needs both parts:
 * the panel reads the selector's row metrics, and the selector puts its MIDI rows below the
 * panel's visible content.
 */
#include "KX_core/device_selector/KXDeviceSelector.h"

#include "KX_core/device_selector/DeviceSelectorRules.h"

using namespace juce;

//==============================================================================
void KXListBox::paint (Graphics& g)
{
    if (! contentUpdatedOnce)
    {
        // Set before the call, so that the content is updated once even if the update leads to
        // another paint.
        contentUpdatedOnce = true;
        updateContent();
    }

    g.setColour (Colour (39, 40, 43));
    g.fillRect (getLocalBounds());

    // The integer bounds stand in while localFloatBounds is empty. The corner radius is 1% of the
    // width: 4 pixels for a list 400 wide.
    const auto r = localFloatBounds.isEmpty() ? getLocalBounds().toFloat() : localFloatBounds;
    g.setColour (Colour (20, 20, 20));
    g.fillRoundedRectangle (r, 0.01f * r.getWidth());
}

//==============================================================================
SimpleDeviceManagerInputLevelMeter::SimpleDeviceManagerInputLevelMeter (AudioDeviceManager& m)
    : levelGetter (m.getInputLevelGetter())
{
    startTimerHz (20);
}

void SimpleDeviceManagerInputLevelMeter::timerCallback()
{
    if (isShowing())
    {
        const auto newLevel = (float) levelGetter->getCurrentLevel();

        // Compares with the level last drawn, not the last one read, so a slow drift still shows
        // once it adds up to more than 0.005. Smaller changes cost no repaint.
        if (std::abs (level - newLevel) > 0.005f)
        {
            level = newLevel;
            repaint();
        }
    }
    else
    {
        // A meter that is shown again starts from zero instead of a stale level; the next reading
        // above 0.005 then repaints it.
        level = 0.0f;
    }
}

void SimpleDeviceManagerInputLevelMeter::paint (Graphics& g)
{
    // Draws the cube root of the level, which lifts quiet signals: 0.125 fills half the meter.
    // Zero is handled apart because its logarithm is minus infinity.
    getLookAndFeel().drawLevelMeter (g, getWidth(), getHeight(), level > 0.0f ? (float) std::exp (std::log (level) / 3.0) : 0.0f);
}

//==============================================================================
using ChannelSelectorListBox = AudioDeviceSettingsPanel::ChannelSelectorListBox;

ChannelSelectorListBox::ChannelSelectorListBox (const AudioDeviceSetupDetails& setupDetails, BoxType boxType, const String& noItemsText)
    : setup (setupDetails), type (boxType), noItemsMessage (noItemsText)
{
    // Fills the items before the list becomes its own model, so that the first row count it is
    // asked for is already right.
    refresh();
    setModel (this);
    setOutlineThickness (1);
}

// Rebuilds the rows from the open device; without one the list is left empty. With stereo pairs,
// row r stands for channels 2r and 2r + 1, a mapping that flipEnablement() and isActive() rely on,
// so the three have to change together.
void ChannelSelectorListBox::refresh()
{
    items.clear();

    if (auto* currentDevice = setup.manager->getCurrentAudioDevice())
    {
        items = type == audioInputType ? currentDevice->getInputChannelNames() : currentDevice->getOutputChannelNames();

        if (setup.useStereoPairs)
        {
            StringArray pairs;
            // Steps two channels at a time. Five channels give three rows, the last holding
            // channel 4 alone under its own name.
            for (int i = 0; i < items.size(); i += 2)
                pairs.add (i + 1 < items.size() ? DeviceSelectorRules::getNameForChannelPair (items[i], items[i + 1])
                                                : items[i].trim());
            items = pairs;
        }
    }

    updateContent();
    repaint();
}

void ChannelSelectorListBox::paintListBoxItem (int row, Graphics& g, int width, int height, bool)
{
    // A ListBox may also ask for rows past the end of the items to be painted.
    if (! isPositiveAndBelow (row, items.size()))
        return;

    const auto h = (float) height;
    const auto rowHeight = (float) getRowHeight();
    // The box is three quarters of the row high and ends at x = rowHeight: in a 20 pixel row it
    // spans x 5 to 20 and y 2.5 to 17.5. listBoxItemClicked() takes exactly the strip left of that
    // edge as the tick area, so the two have to move together.
    getLookAndFeel().drawTickBox (g, *this, rowHeight - 0.75f * h, (h - 0.75f * h) / 2.0f, 0.75f * h, 0.75f * h,
                                  isActive (row), true, false, false);

    g.setColour (findColour (ListBox::textColourId));
    g.setFont ((*fonts)[1].withHeight (0.5f * h));
    const auto x = (int) (rowHeight + 0.225f * h);
    g.drawText (items[row], x, (int) (0.25f * h), (int) ((float) width - 0.75f * h - rowHeight - 0.225f * h), (int) (0.5f * h),
                Justification::centredLeft, true);
}

void ChannelSelectorListBox::listBoxItemClicked (int row, const MouseEvent& e)
{
    selectRow (row);

    // A click on the name just selects the row; one in the tick column also switches the channel.
    // Command or Ctrl lets several inputs be on together.
    if (e.x < getRowHeight())
        flipEnablement (row, e.mods.isCommandDown() || e.mods.isCtrlDown());
}

// Changes one row's channels in a copy of the manager's setup and applies it. No tick is drawn
// from here: ticks come from the open device, and the panel refreshes the list when the manager
// reports the change.
void ChannelSelectorListBox::flipEnablement (int row, bool allowSeveral)
{
    if (! isPositiveAndBelow (row, items.size()))
        return;

    auto config = setup.manager->getAudioDeviceSetup();
    const auto divisor = setup.useStereoPairs ? 2 : 1;

    // Limits are given in channels, so they are halved for pairs: a maximum of 2 channels allows
    // one pair. A maximum of 1 becomes 0, which flipChannelWithLimits() handles just like 1: it
    // clears one set pair, if there is one, and sets the new one.
    const auto flip = [&] (BigInteger bits, int minimum, int maximum) {
        if (setup.useStereoPairs)
        {
            BigInteger pairs;
            // Folds 256 channel bits into 128 pair bits. A pair counts as on when either of its
            // channels is, so a half-set pair is switched off as a whole by a click, if the
            // minimum allows it.
            for (int i = 0; i < 256; i += 2)
                pairs.setBit (i / 2, bits[i] || bits[i + 1]);
            pairs = DeviceSelectorRules::flipChannelWithLimits (pairs, row, minimum / divisor, maximum / divisor);
            BigInteger result;
            // Unfolds the pairs again, giving both channels the same state: pair 1 becomes
            // channels 2 and 3.
            for (int i = 0; i < 128; ++i)
            {
                result.setBit (2 * i, pairs[i]);
                result.setBit (2 * i + 1, pairs[i]);
            }
            return result;
        }
        return DeviceSelectorRules::flipChannelWithLimits (bits, row, minimum, maximum);
    };

    if (type == audioInputType)
    {
        // While this flag is set the manager picks the channels itself and ignores inputChannels,
        // so it has to be cleared for the choice to count. The same holds for the outputs below.
        config.useDefaultInputChannels = false;
        // Without a modifier key the limit is 1, so a click moves a single selected input to the
        // clicked row. Outputs always use their full maximum.
        config.inputChannels = flip (config.inputChannels, setup.minNumInputChannels,
                                     allowSeveral ? setup.maxNumInputChannels : 1);
    }
    else
    {
        config.useDefaultOutputChannels = false;
        config.outputChannels = flip (config.outputChannels, setup.minNumOutputChannels, setup.maxNumOutputChannels);
    }

    // The second argument marks the setup as the user's own choice, which the manager then keeps
    // in its saved state.
    setup.manager->setAudioDeviceSetup (config, true);
}

// Asks the open device, not the requested setup, so a tick shows what really runs. Reading a bit
// past the highest set one gives false, which covers the missing partner of an odd last channel.
bool ChannelSelectorListBox::isActive (int row) const
{
    if (auto* device = setup.manager->getCurrentAudioDevice())
    {
        const auto bits = type == audioInputType ? device->getActiveInputChannels() : device->getActiveOutputChannels();
        return setup.useStereoPairs ? (bits[2 * row] || bits[2 * row + 1]) : bits[row];
    }
    return false;
}

//==============================================================================
AudioDeviceSettingsPanel::AudioDeviceSettingsPanel (AudioIODeviceType& t, AudioDeviceSetupDetails& setupDetails,
                                                    bool hideAdvancedOptionsWithButtonToUse)
    : type (t), setup (setupDetails), hideAdvancedOptionsWithButton (hideAdvancedOptionsWithButtonToUse)
{
    if (hideAdvancedOptionsWithButton)
    {
        showAdvancedSettingsButton = std::make_unique<TextButton> (TRANS ("Show advanced settings..."));
        // The button flips its toggle state before onClick runs, so toggleAdvancedSettings()
        // already reads the new state.
        showAdvancedSettingsButton->setClickingTogglesState (true);
        showAdvancedSettingsButton->onClick = [this] { toggleAdvancedSettings(); };
        addAndMakeVisible (*showAdvancedSettingsButton);
    }

    // A device type has to be scanned before it can list names. The controls are not built here:
    // their layout needs the parent selector, which calls updateAllControls() once the panel has
    // been added to it.
    type.scanForDevices();
    setup.manager->addChangeListener (this);
}

AudioDeviceSettingsPanel::~AudioDeviceSettingsPanel()
{
    // The manager holds a plain pointer to its listeners, so the panel has to leave the list
    // before it goes.
    setup.manager->removeChangeListener (this);
}

// The caller owns the label; the panel just refers to it as a child. Resetting the returned
// pointer therefore also takes the label off the page.
std::unique_ptr<Label> AudioDeviceSettingsPanel::makeLabel (const String& text)
{
    auto label = std::make_unique<Label> (String(), text);
    label->setJustificationType (Justification::centredRight);
    addAndMakeVisible (*label);
    return label;
}

void AudioDeviceSettingsPanel::changeListenerCallback (ChangeBroadcaster*)
{
    // Also runs after changes this panel made itself, which is how the lists and boxes come to
    // show the outcome of updateConfig() and flipEnablement().
    updateAllControls();
}

void AudioDeviceSettingsPanel::addNamesToDeviceBox (ComboBox& combo, bool isInputs)
{
    const auto devs = type.getDeviceNames (isInputs);
    combo.clear (dontSendNotification);

    // Ids start at 1 because a combo box uses 0 for "nothing selected". The device at index 2 has
    // the id 3, and -1 is the no-device item.
    for (int i = 0; i < devs.size(); ++i)
        combo.addItem (devs[i], i + 1);

    combo.addItem (DeviceSelectorRules::getNoDeviceString(), -1);
    combo.setSelectedId (-1, dontSendNotification);
}

// Selects the open device in the box, or the no-device item when the index is below 0. A null box
// is allowed, since updateConfig() passes both boxes whether or not they exist.
void AudioDeviceSettingsPanel::showCorrectDeviceName (ComboBox* box, bool isInput)
{
    if (box == nullptr)
        return;

    auto* currentDevice = setup.manager->getCurrentAudioDevice();
    const auto index = type.getIndexOfDevice (currentDevice, isInput);
    box->setSelectedId (index < 0 ? index : index + 1, dontSendNotification);

    // The test tone needs an open output, so the button follows the output index alone.
    if (testButton != nullptr && ! isInput)
        testButton->setEnabled (index >= 0);
}

void AudioDeviceSettingsPanel::updateOutputsComboBox()
{
    // A type without separate inputs and outputs has this one box for the whole device, so it is
    // needed even when no output channels are wanted; the label then reads "Device:". The box is
    // created once, but its names are refilled on each call because devices come and go.
    if (setup.maxNumOutputChannels > 0 || ! type.hasSeparateInputsAndOutputs())
    {
        if (outputDeviceDropDown == nullptr)
        {
            outputDeviceDropDown = std::make_unique<FloatPrecisionComboBox>();
            outputDeviceDropDown->onChange = [this] { updateConfig (true, false, false, false); };
            addAndMakeVisible (*outputDeviceDropDown);
            outputDeviceLabel = makeLabel (type.hasSeparateInputsAndOutputs() ? TRANS ("Output:") : TRANS ("Device:"));

            // The test button depends on output channels being wanted, not just on the box being
            // there.
            if (setup.maxNumOutputChannels > 0)
            {
                testButton = std::make_unique<TextButton> (TRANS ("Test"), TRANS ("Plays a test tone"));
                addAndMakeVisible (*testButton);
                testButton->onClick = [this] { setup.manager->playTestSound(); };
            }
        }

        addNamesToDeviceBox (*outputDeviceDropDown, false);
    }

    showCorrectDeviceName (outputDeviceDropDown.get(), false);
}

void AudioDeviceSettingsPanel::updateInputsComboBox()
{
    // Combined types get no input box and no level meter: updateConfig() copies the output box's
    // name to the input for them.
    if (setup.maxNumInputChannels > 0 && type.hasSeparateInputsAndOutputs())
    {
        if (inputDeviceDropDown == nullptr)
        {
            inputDeviceDropDown = std::make_unique<FloatPrecisionComboBox>();
            inputDeviceDropDown->onChange = [this] { updateConfig (false, true, false, false); };
            addAndMakeVisible (*inputDeviceDropDown);
            inputDeviceLabel = makeLabel (TRANS ("Input:"));
            inputLevelMeter = std::make_unique<SimpleDeviceManagerInputLevelMeter> (*setup.manager);
            addAndMakeVisible (*inputLevelMeter);
        }

        addNamesToDeviceBox (*inputDeviceDropDown, true);
    }

    showCorrectDeviceName (inputDeviceDropDown.get(), true);
}

void AudioDeviceSettingsPanel::updateControlPanelButton()
{
    auto* currentDevice = setup.manager->getCurrentAudioDevice();
    // Rebuilt on each call, since the new device may have no control panel. The closing resized()
    // is needed in both cases, because the advanced-settings button below moves up or down with
    // this row.
    showUIButton.reset();

    if (currentDevice != nullptr && currentDevice->hasControlPanel())
    {
        showUIButton = std::make_unique<TextButton> (TRANS ("Control Panel"), TRANS ("Opens the device's own control panel"));
        addAndMakeVisible (*showUIButton);
        showUIButton->onClick = [this] { showDeviceControlPanel(); };
    }

    resized();
}

void AudioDeviceSettingsPanel::updateResetButton()
{
    auto* currentDevice = setup.manager->getCurrentAudioDevice();

    // Offered under the same condition as the control panel button, but an existing button is kept
    // instead of being made anew.
    if (currentDevice != nullptr && currentDevice->hasControlPanel())
    {
        if (resetDeviceButton == nullptr)
        {
            resetDeviceButton = std::make_unique<TextButton> (TRANS ("Reset Device"),
                                                              TRANS ("Resets the audio interface - sometimes needed after changing a device's properties in its custom control panel"));
            addAndMakeVisible (*resetDeviceButton);
            resetDeviceButton->onClick = [this] {
                // Closing comes first: restartLastAudioDevice() reopens the setup that was in use
                // when the device was closed.
                setup.manager->closeAudioDevice();
                setup.manager->restartLastAudioDevice();
            };
            resized();
        }
    }
    else
    {
        resetDeviceButton.reset();
    }
}

void AudioDeviceSettingsPanel::showDeviceControlPanel()
{
    auto* device = setup.manager->getCurrentAudioDevice();

    if (device == nullptr)
        return;

    // The device's own panel may run a loop of its own; an opaque modal component keeps this
    // program's windows from taking input meanwhile.
    Component modalWindow;
    modalWindow.setOpaque (true);
    modalWindow.addToDesktop (0);
    // The modal state ends when modalWindow goes out of scope, so an early return added below
    // would not leave the program blocked.
    modalWindow.enterModalState();

    // A true result means the device has to be restarted for its new settings to count. The
    // manager deletes the device on closing, so the device pointer must not be used after that
    // call.
    if (device->showControlPanel())
    {
        setup.manager->closeAudioDevice();
        setup.manager->restartLastAudioDevice();

        if (auto* top = getTopLevelComponent())
            top->toFront (true);
    }
}

void AudioDeviceSettingsPanel::toggleAdvancedSettings()
{
    if (showAdvancedSettingsButton == nullptr)
        return;

    // A toggled button shows the rows and so offers to hide them: "Hide advanced settings...".
    const auto text = (showAdvancedSettingsButton->getToggleState() ? TRANS ("Hide ") : TRANS ("Show ")) + TRANS ("advanced settings...");
    showAdvancedSettingsButton->setButtonText (text);
    // The settings look-and-feel draws a button's name.
    showAdvancedSettingsButton->setName (text);
    // Runs before the selector's layout, which reads getContentBottom() and so needs the new
    // visibility and positions.
    resized();

    // The selector's MIDI rows follow the rows on show.
    if (auto* selector = findParentComponentOfClass<KXDeviceSelector>())
        selector->resized();
}

bool AudioDeviceSettingsPanel::areAdvancedRowsShown() const noexcept
{
    // Without the button there is nothing to hide behind, so the rows count as shown.
    return showAdvancedSettingsButton == nullptr || showAdvancedSettingsButton->getToggleState();
}

String AudioDeviceSettingsPanel::getNoDeviceExplanation (bool anyDeviceListed)
{
    if (anyDeviceListed)
        return TRANS ("No audio device is open. Choose one above; a device that stopped is opened again by itself when it returns.");

    return TRANS ("No audio device found. Start the JACK server or connect an audio interface: "
                  "the device opens by itself as soon as it appears.");
}

// The note exists just while no device is open. Its text is chosen again on each call, because a
// device may have been listed or lost since the last one.
void AudioDeviceSettingsPanel::updateNoDeviceNote (bool hasDevice)
{
    if (hasDevice)
    {
        noDeviceNote.reset();
        return;
    }

    if (noDeviceNote == nullptr)
    {
        noDeviceNote = std::make_unique<Label>();
        noDeviceNote->setJustificationType (Justification::topLeft);
        // A scale of 1 forbids squeezing the text sideways, so the long sentence wraps over
        // several lines.
        noDeviceNote->setMinimumHorizontalScale (1.0f);
        addAndMakeVisible (*noDeviceNote);
    }

    // An input or an output is enough to count as listed, so the text asks for a choice instead of
    // a connection.
    const auto anyListed = ! type.getDeviceNames (false).isEmpty() || ! type.getDeviceNames (true).isEmpty();
    noDeviceNote->setText (getNoDeviceExplanation (anyListed), dontSendNotification);
}

void AudioDeviceSettingsPanel::updateSampleRateComboBox (AudioIODevice* currentDevice)
{
    if (sampleRateDropDown == nullptr)
    {
        sampleRateDropDown = std::make_unique<FloatPrecisionComboBox>();
        addAndMakeVisible (*sampleRateDropDown);
        sampleRateLabel = makeLabel (TRANS ("Sample rate:"));
    }
    else
    {
        sampleRateDropDown->clear (dontSendNotification);
        // The handler is taken off while the items are replaced and set again at the end, when the
        // box already shows the current rate; otherwise filling it could start a device change.
        sampleRateDropDown->onChange = nullptr;
    }

    for (auto rate : currentDevice->getAvailableSampleRates())
    {
        // The id is the rate itself, so updateConfig() can use the selected id as the new rate:
        // 44100 stands for 44100 Hz. A rate that rounds to 0 is left out, as a combo box does not
        // accept that id.
        const auto id = DeviceSelectorRules::getSampleRateId (rate);
        if (id > 0)
            sampleRateDropDown->addItem (DeviceSelectorRules::formatSampleRate (rate), id);
    }

    // Set as text, not by id: a matching item becomes selected, and a rate missing from the list
    // is still shown, with no item selected.
    sampleRateDropDown->setText (DeviceSelectorRules::formatSampleRate (currentDevice->getCurrentSampleRate()), dontSendNotification);
    sampleRateDropDown->onChange = [this] { updateConfig (false, false, true, false); };
}

void AudioDeviceSettingsPanel::updateBufferSizeComboBox (AudioIODevice* currentDevice)
{
    if (bufferSizeDropDown == nullptr)
    {
        bufferSizeDropDown = std::make_unique<FloatPrecisionComboBox>();
        addAndMakeVisible (*bufferSizeDropDown);
        bufferSizeLabel = makeLabel (TRANS ("Audio buffer size:"));
    }
    else
    {
        bufferSizeDropDown->clear (dontSendNotification);
        bufferSizeDropDown->onChange = nullptr;
    }

    // The item texts give the length in milliseconds, so they have to be rebuilt when the rate
    // changes: 512 samples last 10.7 ms at 48 kHz and 5.3 ms at 96 kHz. The ids are the sizes in
    // samples.
    const auto rate = currentDevice->getCurrentSampleRate();

    for (auto size : currentDevice->getAvailableBufferSizes())
        if (size > 0)
            bufferSizeDropDown->addItem (DeviceSelectorRules::formatBufferSize (size, rate), size);

    bufferSizeDropDown->setSelectedId (currentDevice->getCurrentBufferSizeSamples(), dontSendNotification);
    bufferSizeDropDown->onChange = [this] { updateConfig (false, false, false, true); };
}

// Starts from the manager's present setup and changes just the fields the flags ask for, so the
// other settings survive. The flags are tried in order: a device change wins over a rate change,
// and that over a buffer change.
void AudioDeviceSettingsPanel::updateConfig (bool updateOutputDevice, bool updateInputDevice, bool updateSampleRate, bool updateBufferSize)
{
    auto config = setup.manager->getAudioDeviceSetup();
    String error;

    // Both boxes are read whichever one changed, so the setup names the whole pair on show. An id
    // below 0 is the no-device item and becomes an empty name.
    if (updateOutputDevice || updateInputDevice)
    {
        if (outputDeviceDropDown != nullptr)
            config.outputDeviceName = outputDeviceDropDown->getSelectedId() < 0 ? String() : outputDeviceDropDown->getText();

        if (inputDeviceDropDown != nullptr)
            config.inputDeviceName = inputDeviceDropDown->getSelectedId() < 0 ? String() : inputDeviceDropDown->getText();

        // One box serves both directions here, so the input has to follow it.
        if (! type.hasSeparateInputsAndOutputs())
            config.inputDeviceName = config.outputDeviceName;

        // After an input change the channel bits already in the setup are used; after an output
        // change the manager chooses the output channels itself.
        if (updateInputDevice)
            config.useDefaultInputChannels = false;
        else
            config.useDefaultOutputChannels = true;

        error = setup.manager->setAudioDeviceSetup (config, true);
        // Opening may fail or end with another device, so both boxes are set back to what is open
        // now.
        showCorrectDeviceName (inputDeviceDropDown.get(), true);
        showCorrectDeviceName (outputDeviceDropDown.get(), false);
        updateControlPanelButton();
        resized();
    }
    else if (updateSampleRate)
    {
        // The id is 0 when the box shows a rate that is not among its items; such a value is not
        // sent to the manager.
        if (sampleRateDropDown != nullptr && sampleRateDropDown->getSelectedId() > 0)
        {
            config.sampleRate = sampleRateDropDown->getSelectedId();
            error = setup.manager->setAudioDeviceSetup (config, true);
        }
    }
    else if (updateBufferSize)
    {
        if (bufferSizeDropDown != nullptr && bufferSizeDropDown->getSelectedId() > 0)
        {
            config.bufferSize = bufferSizeDropDown->getSelectedId();
            error = setup.manager->setAudioDeviceSetup (config, true);
        }
    }

    if (error.isNotEmpty())
        AlertWindow::showMessageBoxAsync (MessageBoxIconType::WarningIcon, TRANS ("Error when trying to open audio device!"), error);
}

// Brings the page in line with the manager: device boxes and buttons first, then the controls that
// need an open device, which are created, refreshed or removed. Layout comes last, because it
// places whatever exists by then. Calling it again without a change keeps the lists and boxes and
// just refills them.
void AudioDeviceSettingsPanel::updateAllControls()
{
    updateOutputsComboBox();
    updateInputsComboBox();
    updateControlPanelButton();
    updateResetButton();

    if (auto* currentDevice = setup.manager->getCurrentAudioDevice())
    {
        // A list is shown when the device has more channels than the minimum; otherwise there is
        // nothing to choose. With a minimum of 2, a two-output device gets no list and an
        // eight-output one does.
        if (setup.maxNumOutputChannels > 0 && setup.minNumOutputChannels < currentDevice->getOutputChannelNames().size())
        {
            if (outputChanList == nullptr)
            {
                outputChanList = std::make_unique<ChannelSelectorListBox> (setup, ChannelSelectorListBox::audioOutputType,
                                                                           TRANS ("(no audio output channels found)"));
                addAndMakeVisible (*outputChanList);
                outputChanLabel = makeLabel (TRANS ("Output channels:"));
            }
            outputChanList->refresh();
        }
        else
        {
            outputChanLabel.reset();
            outputChanList.reset();
        }

        if (setup.maxNumInputChannels > 0 && setup.minNumInputChannels < currentDevice->getInputChannelNames().size())
        {
            if (inputChanList == nullptr)
            {
                inputChanList = std::make_unique<ChannelSelectorListBox> (setup, ChannelSelectorListBox::audioInputType,
                                                                          TRANS ("(no audio input channels found)"));
                addAndMakeVisible (*inputChanList);
                inputChanLabel = makeLabel (TRANS ("Input channels:"));
            }
            inputChanList->refresh();
        }
        else
        {
            inputChanLabel.reset();
            inputChanList.reset();
        }

        updateSampleRateComboBox (currentDevice);
        updateBufferSizeComboBox (currentDevice);
    }
    else
    {
        // Without a device these controls have nothing to show. resized() skips null pointers, so
        // removing them needs no other step.
        inputChanLabel.reset();
        outputChanLabel.reset();
        sampleRateLabel.reset();
        bufferSizeLabel.reset();
        inputChanList.reset();
        outputChanList.reset();
        sampleRateDropDown.reset();
        bufferSizeDropDown.reset();

        if (outputDeviceDropDown != nullptr)
            outputDeviceDropDown->setSelectedId (-1, dontSendNotification);
        if (inputDeviceDropDown != nullptr)
            inputDeviceDropDown->setSelectedId (-1, dontSendNotification);
    }

    // Called with and without a device, since it also removes the note.
    updateNoDeviceNote (setup.manager->getCurrentAudioDevice() != nullptr);

    sendLookAndFeelChange();
    // Children have to be placed before their lowest edge is measured for the panel's height. A
    // resize caused by setSize() does no harm: the layout depends on the width and the row
    // metrics, not on the height.
    resized();

    int bottom = 0;
    for (auto* child : getChildren())
        bottom = jmax (bottom, child->getBottom());
    setSize (getWidth(), bottom + 4);

    // The MIDI rows start below this panel's content, which may just have grown or shrunk.
    if (auto* selector = findParentComponentOfClass<KXDeviceSelector>())
        selector->resized();
}

// Counts visible children alone, in the panel's own coordinates, so hidden advanced rows leave no
// gap above the selector's MIDI rows. The selector adds the panel's y to it.
int AudioDeviceSettingsPanel::getContentBottom() const
{
    int bottom = 0;
    for (auto* child : getChildren())
        if (child->isVisible())
            bottom = jmax (bottom, child->getBottom());
    return bottom;
}

void AudioDeviceSettingsPanel::resized()
{
    auto* selector = findParentComponentOfClass<KXDeviceSelector>();
    // The row metrics live in the selector, so nothing can be placed before the panel has been
    // added to one.
    if (selector == nullptr)
        return;

    const auto& m = selector->getRowMetrics();
    // Short names for the row metrics, used throughout the sums below; f is the width of the
    // controls, half the panel.
    const auto a = m.controlHeight, l = m.labelHeight, c = m.labelWidth, b = m.controlX, d = m.labelX, e = m.rowGap;
    const auto f = 0.5f * (float) getWidth();
    const auto y0 = localFloatBounds.getY();

    const auto font = (*fonts)[2].withHeight (l);
    // Centres the label on its control: with a control 24 high and a label 16 high it starts 4
    // below the row's top. A null label is skipped, as are null controls in the next two helpers.
    const auto placeLabel = [&] (Label* label, float rowTop) {
        if (label != nullptr)
        {
            label->setFont (font);
            label->setBounds ((int) d, (int) (rowTop + (a - l) / 2.0f), (int) c, (int) l);
        }
    };
    const auto placeBox = [&] (FloatPrecisionComboBox* box, float rowTop) {
        if (box != nullptr)
            box->setBoundsFloat (b, rowTop, f, a);
    };
    // A list is three control heights tall with rows of one control height, so about three
    // channels show and the rest scroll. The row height is kept at 1 or more for very small
    // metrics.
    const auto placeList = [&] (ChannelSelectorListBox* list, float rowTop) {
        if (list != nullptr)
        {
            list->setRowHeight (jmax (1, (int) a));
            list->setOutlineThickness ((int) (0.007f * f));
            list->setBoundsFloat (b, rowTop, f, 3.0f * a);
        }
    };

    // Behind the advanced-settings button the channel, rate and buffer rows wait until asked for,
    // and the rows under them move up.
    const auto advanced = areAdvancedRowsShown();
    // Each row starts one gap below the one before it. With a = 24, e = 8 and y0 = 0 the tops are
    // 32, 64, 144, 224 and 256; the two list rows are 72 high.
    const auto y1 = y0 + a + e, y2 = y1 + a + e, y3 = y2 + 3.0f * a + e, y4 = y3 + 3.0f * a + e, y5 = y4 + a + e;
    // Top of the test button's row. With l = 16 as well it is 256 + 24 + 20 = 300 with the
    // advanced rows on show; without them it is 64 + 27.2 + 20 = 111.2, which leaves room for the
    // advanced-settings button at y2.
    const auto y6 = advanced ? y5 + a + 2.5f * e : y2 + 1.7f * l + 2.5f * e;

    // The rows are hidden, not removed, and are still given their places below, so showing them
    // again needs no rebuilding.
    for (Component* c : { (Component*) inputChanList.get(), (Component*) inputChanLabel.get(), (Component*) outputChanList.get(),
                          (Component*) outputChanLabel.get(), (Component*) sampleRateDropDown.get(), (Component*) sampleRateLabel.get(),
                          (Component*) bufferSizeDropDown.get(), (Component*) bufferSizeLabel.get() })
        if (c != nullptr)
            c->setVisible (advanced);

    placeBox (inputDeviceDropDown.get(), y0);
    placeLabel (inputDeviceLabel.get(), y0);
    placeBox (outputDeviceDropDown.get(), y1);
    placeLabel (outputDeviceLabel.get(), y1);
    placeList (inputChanList.get(), y2);
    placeLabel (inputChanLabel.get(), y2);
    placeList (outputChanList.get(), y3);
    placeLabel (outputChanLabel.get(), y3);
    placeBox (sampleRateDropDown.get(), y4);
    placeLabel (sampleRateLabel.get(), y4);
    placeBox (bufferSizeDropDown.get(), y5);
    placeLabel (bufferSizeLabel.get(), y5);

    if (testButton != nullptr)
        testButton->setBounds ((int) b, (int) y6, (int) (5.78f * l), (int) (1.7f * l));

    // Shares the test button's row, starting to the right of where that button ends, with a gap of
    // twice the difference between control and label height.
    if (inputLevelMeter != nullptr)
        inputLevelMeter->setBoundsFloat (b + 5.78f * l + 2.0f * (a - l), y6 + 0.1f * l, 5.78f * l, 1.5f * l);

    // The device's own buttons sit in a row under the test button, half the control width each.
    const auto y7 = y6 + 1.7f * l + e;
    // Two halves and one gap fill the control width: for f = 300 and e = 8 each button is 146
    // wide, and the second ends at b + f.
    const auto half = 0.5f * f - 0.5f * e;
    if (showUIButton != nullptr)
        showUIButton->setBounds ((int) b, (int) y7, (int) half, (int) (1.7f * l));
    if (resetDeviceButton != nullptr)
        resetDeviceButton->setBounds ((int) (b + f - half), (int) y7, (int) half, (int) (1.7f * l));

    if (showAdvancedSettingsButton != nullptr)
    {
        // With the rows on show the button goes below everything else, one row further down when a
        // device button exists. With them hidden it takes the place of the first channel list.
        const auto top = advanced ? y7 + (showUIButton != nullptr || resetDeviceButton != nullptr ? 1.7f * l + e : 0.0f) : y2;
        showAdvancedSettingsButton->setBounds ((int) b, (int) top, (int) f, (int) (1.7f * l));
    }

    if (noDeviceNote != nullptr)
    {
        noDeviceNote->setFont ((*fonts)[2].withHeight (l));
        noDeviceNote->setBounds ((int) b, (int) y2, (int) f, (int) (3.0f * a));
    }
}

//==============================================================================
class KXDeviceSelector::MidiInputSelectorComponentListBox : public ListBox, private ListBoxModel
{
public:
    // The list is its own model, which cannot be handed to the base constructor before this object
    // exists. The devices are read first, so the model has its rows when it is set.
    MidiInputSelectorComponentListBox (AudioDeviceManager& dm, const String& noItems)
        : ListBox ({}, nullptr), deviceManager (dm), noItemsMessage (noItems)
    {
        updateDevices();
        setModel (this);
        setOutlineThickness (1);
    }

    // Replaces the items alone; updateContent() and repaint() have to follow, as in
    // updateAllControls(), for the list to show them.
    void updateDevices() { items = MidiInput::getAvailableDevices(); }

    int getNumRows() override { return items.size(); }

    void paintListBoxItem (int row, Graphics& g, int width, int height, bool rowIsSelected) override
    {
        if (! isPositiveAndBelow (row, items.size()))
            return;

        if (rowIsSelected)
            g.fillAll (findColour (TextEditor::highlightColourId).withMultipliedAlpha (0.3f));

        const auto item = items[row];
        // Read from the manager at each paint, so no copy of the state can go stale.
        const auto enabled = deviceManager.isMidiInputDeviceEnabled (item.identifier);
        const auto h = (float) height;
        const auto rowHeight = getRowHeight();

        getLookAndFeel().drawTickBox (g, *this, (float) rowHeight - 0.75f * h, (h - 0.75f * h) / 2.0f, 0.75f * h, 0.75f * h,
                                      enabled, true, true, false);

        g.setFont (0.5f * h);
        g.setColour (findColour (ListBox::textColourId, true).withMultipliedAlpha (enabled ? 1.0f : 0.6f));
        // Shows just the part after the last space: "Midi Through Port-0" appears as "Port-0".
        // This affects the drawn text alone; enabling works by identifier.
        const auto name = item.name.containsChar (' ') ? item.name.fromLastOccurrenceOf (" ", false, false) : item.name;
        g.drawText (name, rowHeight + 5, 0, width - rowHeight - 5, height, Justification::centredLeft, true);
    }

    void listBoxItemClicked (int row, const MouseEvent& e) override
    {
        selectRow (row);

        // A single click has to hit the tick column, while a double click or the return key
        // switches the row from anywhere.
        if (e.x < getRowHeight())
            flipEnablement (row);
    }

    void listBoxItemDoubleClicked (int row, const MouseEvent&) override { flipEnablement (row); }
    void returnKeyPressed (int row) override { flipEnablement (row); }

    // Drawn over the children because the list's viewport covers what the list itself paints. The
    // text is centred in the upper half.
    void paintOverChildren (Graphics& g) override
    {
        ListBox::paintOverChildren (g);

        if (items.isEmpty())
        {
            g.setColour (Colours::grey);
            g.setFont (0.5f * (float) getRowHeight());
            g.drawText (noItemsMessage, 0, 0, getWidth(), getHeight() / 2, Justification::centred, true);
        }
    }

    void flipEnablement (int row)
    {
        // A row outside the items is ignored. Devices are told apart by identifier, so two with
        // the same name switch separately.
        if (isPositiveAndBelow (row, items.size()))
        {
            const auto identifier = items[row].identifier;
            deviceManager.setMidiInputDeviceEnabled (identifier, ! deviceManager.isMidiInputDeviceEnabled (identifier));
        }
    }

private:
    AudioDeviceManager& deviceManager;
    const String noItemsMessage;
    Array<MidiDeviceInfo> items;
};

//==============================================================================
KXDeviceSelector::KXDeviceSelector (AudioDeviceManager& dm, int minInputChannelsToUse, int maxInputChannelsToUse,
                                    int minOutputChannelsToUse, int maxOutputChannelsToUse, bool showMidiInputOptions,
                                    bool showMidiOutputSelector, bool showChannelsAsStereoPairsToUse, bool hideAdvancedOptionsWithButtonToUse)
    : deviceManager (dm),
      minOutputChannels (minOutputChannelsToUse), maxOutputChannels (maxOutputChannelsToUse),
      minInputChannels (minInputChannelsToUse), maxInputChannels (maxInputChannelsToUse),
      showChannelsAsStereoPairs (showChannelsAsStereoPairsToUse),
      hideAdvancedOptionsWithButton (hideAdvancedOptionsWithButtonToUse)
{
    const auto& types = deviceManager.getAvailableDeviceTypes();

    // With a single type there is nothing to choose, and the box stays null; updateAllControls()
    // then takes the first type. Otherwise the ids are the type's index plus 1.
    if (types.size() > 1)
    {
        deviceTypeDropDown = std::make_unique<ComboBox>();

        for (int i = 0; i < types.size(); ++i)
            deviceTypeDropDown->addItem (types.getUnchecked (i)->getTypeName(), i + 1);

        addAndMakeVisible (*deviceTypeDropDown);
        deviceTypeDropDown->onChange = [this] { updateDeviceType(); };

        deviceTypeDropDownLabel = std::make_unique<Label> (String(), TRANS ("Audio device type:"));
        deviceTypeDropDownLabel->setJustificationType (Justification::centredRight);
        addAndMakeVisible (*deviceTypeDropDownLabel);
    }

    if (showMidiInputOptions)
    {
        midiInputsList = std::make_unique<MidiInputSelectorComponentListBox> (deviceManager,
                                                                              "(" + TRANS ("No MIDI inputs available") + ")");
        addAndMakeVisible (*midiInputsList);

        midiInputsLabel = std::make_unique<Label> (String(), TRANS ("Active MIDI inputs:"));
        midiInputsLabel->setJustificationType (Justification::topRight);
        // An attached label joins the list's parent and moves with the list by itself, so it is
        // neither added nor placed by hand; resized() just sets its font.
        midiInputsLabel->attachToComponent (midiInputsList.get(), true);

        if (BluetoothMidiDevicePairingDialogue::isAvailable())
        {
            bluetoothButton = std::make_unique<TextButton> (TRANS ("Bluetooth MIDI"), TRANS ("Scan for bluetooth MIDI devices"));
            addAndMakeVisible (*bluetoothButton);
            // Without the permission a click only asks for it. The empty callback opens nothing,
            // so the user clicks again once it is granted.
            bluetoothButton->onClick = [] {
                if (! RuntimePermissions::isGranted (RuntimePermissions::bluetoothMidi))
                    RuntimePermissions::request (RuntimePermissions::bluetoothMidi, [] (bool) {});
                else
                    BluetoothMidiDevicePairingDialogue::open();
            };
        }
    }

    if (showMidiOutputSelector)
    {
        midiOutputSelector = std::make_unique<ComboBox>();
        addAndMakeVisible (*midiOutputSelector);
        midiOutputSelector->onChange = [this] { updateMidiOutput(); };

        midiOutputLabel = std::make_unique<Label> ("lm", TRANS ("MIDI Output:"));
        midiOutputLabel->attachToComponent (midiOutputSelector.get(), true);
    }

    deviceManager.addChangeListener (this);
    // Runs after all optional controls have been created, because it fills those that exist and
    // skips the null ones.
    updateAllControls();
    startTimer (1000);
}

KXDeviceSelector::~KXDeviceSelector()
{
    deviceManager.removeChangeListener (this);
}

void KXDeviceSelector::setRowMetrics (const RowMetrics& newMetrics)
{
    // Only stores the values: the page and the panel use them at their next resized().
    metrics = newMetrics;
}

juce::ListBox* KXDeviceSelector::getMidiInputSelectorListBox() const noexcept
{
    // Null when the selector was made without MIDI input options.
    return midiInputsList.get();
}

void KXDeviceSelector::updateMidiOutput()
{
    if (midiOutputSelector == nullptr)
        return;

    const auto selectedId = midiOutputSelector->getSelectedId();

    // The id -1 is the no-device item, and an empty identifier closes the MIDI output. Other ids
    // are an index into currentMidiOutputs plus 1, as filled by updateAllControls(); the range
    // check also drops the id 0 of an empty selection.
    if (selectedId == -1)
        deviceManager.setDefaultMidiOutputDevice ({});
    else if (isPositiveAndBelow (selectedId - 1, currentMidiOutputs.size()))
        deviceManager.setDefaultMidiOutputDevice (currentMidiOutputs[selectedId - 1].identifier);
}

void KXDeviceSelector::updateDeviceType()
{
    if (auto* type = deviceManager.getAvailableDeviceTypes()[deviceTypeDropDown->getSelectedId() - 1])
    {
        // The panel refers to the old type and listens to the manager, so it goes before the
        // switch. updateAllControls() then finds no panel and builds one for the new type.
        audioDeviceSettingsComp.reset();
        deviceManager.setCurrentAudioDeviceType (type->getTypeName(), true);
        updateAllControls();
    }
}

void KXDeviceSelector::updateAllControls()
{
    // With no device anywhere the manager settles on no type at all, which would leave the page
    // empty: the first type is shown, so its device boxes and the explanation appear.
    if (deviceManager.getCurrentAudioDeviceType().isEmpty() && ! deviceManager.getAvailableDeviceTypes().isEmpty())
        deviceManager.setCurrentAudioDeviceType (deviceManager.getAvailableDeviceTypes().getFirst()->getTypeName(), false);

    // Has to come before the panel is built below, which takes the type from this box's selected
    // id.
    if (deviceTypeDropDown != nullptr)
        deviceTypeDropDown->setText (deviceManager.getCurrentAudioDeviceType(), dontSendNotification);

    // A panel is bound to one device type, so it is replaced when the type changes. Otherwise it
    // stays and refreshes itself through its own listener.
    if (audioDeviceSettingsComp == nullptr || audioDeviceSettingsCompType != deviceManager.getCurrentAudioDeviceType())
    {
        audioDeviceSettingsCompType = deviceManager.getCurrentAudioDeviceType();
        audioDeviceSettingsComp.reset();

        const auto& types = deviceManager.getAvailableDeviceTypes();
        // The second type has the id 2 and the index 1. An index out of range gives a null
        // pointer, and then no panel is made.
        auto* type = types[deviceTypeDropDown == nullptr ? 0 : deviceTypeDropDown->getSelectedId() - 1];

        if (type != nullptr)
        {
            AudioDeviceSetupDetails details;
            details.manager = &deviceManager;
            details.minNumInputChannels = minInputChannels;
            details.maxNumInputChannels = maxInputChannels;
            details.minNumOutputChannels = minOutputChannels;
            details.maxNumOutputChannels = maxOutputChannels;
            details.useStereoPairs = showChannelsAsStereoPairs;

            audioDeviceSettingsComp = std::make_unique<AudioDeviceSettingsPanel> (*type, details, hideAdvancedOptionsWithButton);
            // The order matters: the panel finds its row metrics through its parent, so it is
            // added first; resized() gives it a width; then updateAllControls() creates and places
            // its controls.
            addAndMakeVisible (*audioDeviceSettingsComp);
            resized();
            audioDeviceSettingsComp->updateAllControls();
        }
    }

    if (midiInputsList != nullptr)
    {
        midiInputsList->updateDevices();
        midiInputsList->updateContent();
        midiInputsList->repaint();
    }

    if (midiOutputSelector != nullptr)
    {
        // Clearing also drops the selection. It is set again only when the default output is still
        // among the devices found.
        midiOutputSelector->clear (dontSendNotification);
        midiOutputSelector->addItem (DeviceSelectorRules::getNoDeviceString(), -1);
        midiOutputSelector->addSeparator();

        // Kept as a member because updateMidiOutput() looks the chosen id up in this very list;
        // items and list have to be refreshed together.
        currentMidiOutputs = MidiOutput::getAvailableDevices();
        const auto defaultOutput = deviceManager.getDefaultMidiOutputIdentifier();

        for (int i = 0; i < currentMidiOutputs.size(); ++i)
        {
            midiOutputSelector->addItem (currentMidiOutputs[i].name, i + 1);

            if (defaultOutput.isNotEmpty() && currentMidiOutputs[i].identifier == defaultOutput)
                midiOutputSelector->setSelectedId (i + 1, dontSendNotification);
        }
    }

    resized();
}

// Places the type row, then the panel below it, then the MIDI rows. The panel has to be placed
// before the MIDI rows, since their top is taken from its laid-out content. The panel calls this
// again whenever its own rows change.
void KXDeviceSelector::resized()
{
    const auto r = localFloatBounds.isEmpty() ? getLocalBounds().toFloat() : localFloatBounds;
    const auto x = r.getX(), y = r.getY(), W = r.getWidth(), H = r.getHeight();

    if (deviceTypeDropDown != nullptr)
    {
        deviceTypeDropDown->setBounds ((int) metrics.controlX, (int) y, (int) (0.309f * W), (int) metrics.controlHeight);
        deviceTypeDropDownLabel->setFont ((*fonts)[1].withHeight (metrics.labelHeight));
        deviceTypeDropDownLabel->setBounds ((int) metrics.labelX, (int) (y + (metrics.controlHeight - metrics.labelHeight) / 2.0f),
                                            (int) metrics.labelWidth, (int) metrics.labelHeight);

        if (audioDeviceSettingsComp != nullptr)
            audioDeviceSettingsComp->setBoundsFloat (x, metrics.controlHeight + typeRowGap, W,
                                                     H - metrics.controlHeight - typeRowGap);
    }
    else if (audioDeviceSettingsComp != nullptr)
    {
        audioDeviceSettingsComp->setBoundsFloat (x, y, W, H);
    }

    // The MIDI rows follow the panel's own rows, in the panel's control column.
    if (midiInputsList == nullptr && midiOutputSelector == nullptr)
        return;

    // Adds the panel's position to its content bottom, which is in panel coordinates: a panel at
    // 40 whose lowest visible child ends at 300 gives 348 with a gap of 8.
    auto top = audioDeviceSettingsComp != nullptr
                 ? (float) (audioDeviceSettingsComp->getY() + audioDeviceSettingsComp->getContentBottom()) + metrics.rowGap
                 : y;
    const auto controlWidth = 0.5f * W;

    // The attached labels take their width from their font when their control moves: font first.
    if (midiInputsList != nullptr)
    {
        midiInputsLabel->setFont ((*fonts)[2].withHeight (metrics.labelHeight));
        midiInputsList->setRowHeight (jmax (1, (int) metrics.controlHeight));
        midiInputsList->setBounds ((int) metrics.controlX, (int) top, (int) controlWidth, (int) (3.0f * metrics.controlHeight));
        // The top moves on past controls that exist, so a missing Bluetooth button or MIDI list
        // leaves no empty row.
        top += 3.0f * metrics.controlHeight + metrics.rowGap;

        if (bluetoothButton != nullptr)
        {
            bluetoothButton->setBounds ((int) metrics.controlX, (int) top, (int) controlWidth, (int) metrics.controlHeight);
            top += metrics.controlHeight + metrics.rowGap;
        }
    }

    if (midiOutputSelector != nullptr)
    {
        midiOutputLabel->setFont ((*fonts)[2].withHeight (metrics.labelHeight));
        // The last row, so top is not moved on; a control added below it would have to do so
        // first.
        midiOutputSelector->setBounds ((int) metrics.controlX, (int) top, (int) controlWidth, (int) metrics.controlHeight);
    }
}
