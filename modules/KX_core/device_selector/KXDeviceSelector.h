#pragma once

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include "KX_core/theme/KXColors.h"
#include "KX_core/theme/KXFonts.h"
#include "KX_core/widgets/FloatPrecisionComponents.h"

/** What a settings panel may offer of one device manager's channels. */
struct AudioDeviceSetupDetails
{
    juce::AudioDeviceManager* manager = nullptr;
    int minNumInputChannels = 0, maxNumInputChannels = 0;
    int minNumOutputChannels = 0, maxNumOutputChannels = 0;
    bool useStereoPairs = false;
};

/** A list box drawn in the settings style: a dark rounded well on the panel colour. */
class KXListBox : public juce::ListBox, public FloatPrecisionPositioner
{
public:
    KXListBox() : FloatPrecisionPositioner (static_cast<juce::Component&> (*this)) {}
    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override {}

private:
    juce::SharedResourcePointer<KXColors> colours;
    bool contentUpdatedOnce = false;
};

/** The input level of a device manager as the settings look-and-feel's segment meter. */
class SimpleDeviceManagerInputLevelMeter : public FloatPrecisionComponent, private juce::Timer
{
public:
    explicit SimpleDeviceManagerInputLevelMeter (juce::AudioDeviceManager&);
    void timerCallback() override;
    void paint (juce::Graphics&) override;

private:
    juce::AudioDeviceManager::LevelMeter::Ptr levelGetter;
    float level = 0.0f;
};

class KXDeviceSelector;

/** The rows of one device type: devices, channels, sample rate, buffer size and the test tone. */
class AudioDeviceSettingsPanel : public FloatPrecisionComponent, private juce::ChangeListener
{
public:
    AudioDeviceSettingsPanel (juce::AudioIODeviceType&, AudioDeviceSetupDetails&, bool hideAdvancedOptionsWithButton);
    ~AudioDeviceSettingsPanel() override;

    void resized() override;
    void updateAllControls();
    void updateConfig (bool updateOutputDevice, bool updateInputDevice, bool updateSampleRate, bool updateBufferSize);

    void updateControlPanelButton();
    void updateResetButton();
    void toggleAdvancedSettings();
    void showDeviceControlPanel();

    class ChannelSelectorListBox;

    juce::ComboBox* getOutputDeviceBox() const noexcept { return outputDeviceDropDown.get(); }
    juce::ComboBox* getInputDeviceBox() const noexcept { return inputDeviceDropDown.get(); }
    juce::ComboBox* getSampleRateBox() const noexcept { return sampleRateDropDown.get(); }
    juce::ComboBox* getBufferSizeBox() const noexcept { return bufferSizeDropDown.get(); }
    ChannelSelectorListBox* getInputChannelList() const noexcept { return inputChanList.get(); }
    ChannelSelectorListBox* getOutputChannelList() const noexcept { return outputChanList.get(); }
    juce::TextButton* getControlPanelButton() const noexcept { return showUIButton.get(); }
    juce::TextButton* getResetDeviceButton() const noexcept { return resetDeviceButton.get(); }
    juce::TextButton* getAdvancedSettingsButton() const noexcept { return showAdvancedSettingsButton.get(); }
    juce::Label* getNoDeviceNote() const noexcept { return noDeviceNote.get(); }

    /** The lowest bottom edge of the rows on show. */
    int getContentBottom() const;

    /** What the panel says while no device is open: how to get one. */
    static juce::String getNoDeviceExplanation (bool anyDeviceListed);

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void updateOutputsComboBox();
    void updateInputsComboBox();
    void updateSampleRateComboBox (juce::AudioIODevice*);
    void updateBufferSizeComboBox (juce::AudioIODevice*);
    void addNamesToDeviceBox (juce::ComboBox&, bool isInputs);
    void showCorrectDeviceName (juce::ComboBox*, bool isInput);
    std::unique_ptr<juce::Label> makeLabel (const juce::String& text);
    bool areAdvancedRowsShown() const noexcept;
    void updateNoDeviceNote (bool hasDevice);

    juce::AudioIODeviceType& type;
    AudioDeviceSetupDetails setup;
    const bool hideAdvancedOptionsWithButton;

    std::unique_ptr<FloatPrecisionComboBox> outputDeviceDropDown, inputDeviceDropDown, sampleRateDropDown, bufferSizeDropDown;
    std::unique_ptr<juce::Label> outputDeviceLabel, inputDeviceLabel, sampleRateLabel, bufferSizeLabel, inputChanLabel, outputChanLabel;
    std::unique_ptr<juce::TextButton> testButton;
    std::unique_ptr<SimpleDeviceManagerInputLevelMeter> inputLevelMeter;
    std::unique_ptr<juce::TextButton> showUIButton, showAdvancedSettingsButton, resetDeviceButton;
    std::unique_ptr<juce::Label> noDeviceNote;
    juce::SharedResourcePointer<KXFonts> fonts;
    std::unique_ptr<ChannelSelectorListBox> inputChanList, outputChanList;
};

/** The input or output channels of the current device as a list of tick boxes. */
class AudioDeviceSettingsPanel::ChannelSelectorListBox : public KXListBox, public juce::ListBoxModel
{
public:
    enum BoxType { audioInputType, audioOutputType };

    ChannelSelectorListBox (const AudioDeviceSetupDetails&, BoxType, const juce::String& noItemsText);

    void refresh();
    int getNumRows() override { return items.size(); }
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool rowIsSelected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent&) override;
    void listBoxItemDoubleClicked (int row, const juce::MouseEvent&) override { flipEnablement (row, false); }
    void returnKeyPressed (int row) override { flipEnablement (row, false); }

    /** Ticks or clears the row's channel within the limits and applies the setup; several input
        channels only when allowSeveral. */
    void flipEnablement (int row, bool allowSeveral);

    const juce::StringArray& getItems() const noexcept { return items; }
    bool isActive (int row) const;

private:
    const AudioDeviceSetupDetails setup;
    const BoxType type;
    const juce::String noItemsMessage;
    juce::StringArray items;
    juce::SharedResourcePointer<KXFonts> fonts;
};

/** The audio device selector of the standalone settings: device type, devices, channels, rate and
    buffer size, placed by the row metrics that the page around it hands down. */
class KXDeviceSelector : public FloatPrecisionComponent, private juce::ChangeListener, private juce::Timer
{
public:
    struct RowMetrics
    {
        float controlHeight = 1.0f, labelHeight = 1.0f, labelWidth = 1.0f, controlX = 1.0f, labelX = 1.0f, rowGap = 1.0f;
    };

    KXDeviceSelector (juce::AudioDeviceManager&, int minInputChannels, int maxInputChannels, int minOutputChannels,
                      int maxOutputChannels, bool showMidiInputOptions, bool showMidiOutputSelector,
                      bool showChannelsAsStereoPairs, bool hideAdvancedOptionsWithButton);
    ~KXDeviceSelector() override;

    void setRowMetrics (const RowMetrics& metrics);
    const RowMetrics& getRowMetrics() const noexcept { return metrics; }
    float typeRowGap = 1.0f;

    void updateAllControls();
    void resized() override;
    void timerCallback() override { updateAllControls(); }

    AudioDeviceSettingsPanel* getSettingsPanel() const noexcept { return audioDeviceSettingsComp.get(); }
    juce::ComboBox* getDeviceTypeBox() const noexcept { return deviceTypeDropDown.get(); }

    class MidiInputSelectorComponentListBox;
    juce::ListBox* getMidiInputSelectorListBox() const noexcept;
    juce::ComboBox* getMidiOutputBox() const noexcept { return midiOutputSelector.get(); }
    juce::TextButton* getBluetoothMidiButton() const noexcept { return bluetoothButton.get(); }

    /** Makes the MIDI output box's choice the device manager's default MIDI output. */
    void updateMidiOutput();

    juce::AudioDeviceManager& deviceManager;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override { updateAllControls(); }
    void updateDeviceType();

    RowMetrics metrics;
    juce::SharedResourcePointer<KXFonts> fonts;
    std::unique_ptr<juce::ComboBox> deviceTypeDropDown;
    std::unique_ptr<juce::Label> deviceTypeDropDownLabel;
    std::unique_ptr<AudioDeviceSettingsPanel> audioDeviceSettingsComp;
    juce::String audioDeviceSettingsCompType;
    const int itemHeight = 24;
    const int minOutputChannels, maxOutputChannels, minInputChannels, maxInputChannels;
    const bool showChannelsAsStereoPairs, hideAdvancedOptionsWithButton;
    juce::Array<juce::MidiDeviceInfo> currentMidiOutputs;
    std::unique_ptr<MidiInputSelectorComponentListBox> midiInputsList;
    std::unique_ptr<juce::ComboBox> midiOutputSelector;
    std::unique_ptr<juce::Label> midiInputsLabel, midiOutputLabel;
    std::unique_ptr<juce::TextButton> bluetoothButton;
};

/** The selector as the input and output page creates it. */
class KXAudioDeviceSelectorComponent : public KXDeviceSelector
{
public:
    using KXDeviceSelector::KXDeviceSelector;
};
