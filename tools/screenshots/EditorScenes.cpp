// Scenes of the product editor as a guitarist sees it: the amplifier and effects panels at two
// widths, powered and unpowered, while the processor plays a plucked note so the meters move.
#include "ScreenshotScenes.h"

#include "TonewickProcessor.h"
#include "editor/TonewickEditor.h"

#include <cmath>

namespace
{
/** A decaying plucked A2 with a few harmonics, as a guitar's DI signal. */
void fillPluck (juce::AudioBuffer<float>& buffer, double sampleRate, juce::int64 startSample)
{
    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        const double t = (double) (startSample + i) / sampleRate;
        double s = 0.0;
        for (int h = 1; h <= 6; ++h)
            s += std::sin (juce::MathConstants<double>::twoPi * 110.0 * h * t) * std::exp (-t * (1.5 + 0.8 * h)) / h;
        const float v = (float) (0.45 * s);
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            buffer.setSample (c, i, v);
    }
}

/** Owns a processor and its editor; plays the note, lets the meters and the skin's deferred
    resampling settle, and takes the editor's size. */
class EditorStage : public juce::Component
{
public:
    EditorStage (int width, bool powered, bool effectsPanel)
    {
        constexpr double sampleRate = 48000.0;
        constexpr int blockSize = 512;
        processor.setBusesLayout (stereoLayout());
        processor.prepareToPlay (sampleRate, blockSize);
        if (auto* power = processor.parameters.getParameter ("Bypass"))
            power->setValueNotifyingHost (powered ? 1.0f : 0.0f);

        editor.reset (dynamic_cast<TonewickEditor*> (processor.createEditorIfNeeded()));
        editor->displayProvider = [] { return KorvaneEditorBase::DisplayDetails { { 0, 0, 6000, 4000 }, 1.0 }; };
        editor->setSize (width, (int) ((float) width * 0.71316874f));
        addAndMakeVisible (*editor);
        setSize (editor->getWidth(), editor->getHeight());

        if (effectsPanel)
            editor->showFXPanel (true);

        // Half a second of the note, with the message loop running so the meters take the peaks,
        // then long enough for the deferred resampler to hand over its crisp frames.
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        juce::int64 position = 0;
        const auto end = juce::Time::getMillisecondCounter() + 900;
        while (juce::Time::getMillisecondCounter() < end)
        {
            fillPluck (buffer, sampleRate, position);
            position += blockSize;
            processor.processBlock (buffer, midi);
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        }
    }

    ~EditorStage() override
    {
        editor.reset();
        processor.releaseResources();
    }

    void resized() override
    {
        if (editor != nullptr)
            editor->setBounds (getLocalBounds());
    }

private:
    static juce::AudioProcessor::BusesLayout stereoLayout()
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (juce::AudioChannelSet::stereo());
        layout.outputBuses.add (juce::AudioChannelSet::stereo());
        return layout;
    }

    TonewickProcessor processor;
    std::unique_ptr<TonewickEditor> editor;
};

struct EditorSceneList
{
    EditorSceneList()
    {
        for (int width : { 1000, 2000 })
            for (bool fx : { false, true })
                for (bool powered : { true, false })
                {
                    const auto path = juce::String ("editor/") + (fx ? "fx" : "main") + (powered ? "" : "-power-off") + "-"
                                      + juce::String (width) + ".png";
                    registrations.push_back (std::make_unique<screenshots::SceneRegistration> (
                        path, [width, powered, fx] { return std::make_unique<EditorStage> (width, powered, fx); }));
                }
    }

    std::vector<std::unique_ptr<screenshots::SceneRegistration>> registrations;
};

const EditorSceneList editorScenes;
} // namespace
