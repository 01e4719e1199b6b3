// Scenes of the family editor base: the layer the product editor stands on, shown over the real
// processor with its meters driven, and with a pop-up open behind the veil.
#include "ScreenshotScenes.h"

#include "Tonewick_core/editor/TonewickEditorBase.h"
#include "TonewickProcessor.h"

namespace
{
using FamilyEditor = TonewickEditorBase<TonewickComponentNames, TonewickColors>;

/** Owns the processor and the editor, so the scene outlives neither. */
class EditorScene : public juce::Component
{
public:
    explicit EditorScene (bool withErrorPopup)
    {
        processor.uiWidth = 1200;
        auto& tree = processor.guiState;
        tree.setProperty (KorvaneProcessorBase::numInputChannelsId, 2, nullptr);
        tree.setProperty (KorvaneProcessorBase::monoInputModeId, false, nullptr);
        tree.setProperty (KorvaneProcessorBase::numOutputChannelsId, 2, nullptr);

        FamilyEditor::Config config;
        config.hasPowerLed = false;
        config.numberOfCabs = 3;
        config.showTransparentBackground = true;
        editor = std::make_unique<FamilyEditor> (processor, config);
        addAndMakeVisible (*editor);
        setSize (editor->getWidth(), editor->getHeight());

        // A note playing: peaks on both sides, the right output channel clipping.
        processor.outputClipped[1] = true;
        for (auto [id, peak] : { std::pair { TonewickProcessorBase::inputPeakLId, 0.35f }, std::pair { TonewickProcessorBase::inputPeakRId, 0.3f },
                                 std::pair { TonewickProcessorBase::outputPeakLId, 0.7f },
                                 std::pair { TonewickProcessorBase::outputPeakRId, 1.0f } })
            tree.setProperty (id, peak, nullptr);

        if (withErrorPopup)
            editor->showCustomIrErrorPopup ("Unable to load external IR: broken.wav");
    }

    TonewickProcessor processor;
    std::unique_ptr<FamilyEditor> editor;
};

screenshots::SceneRegistration familyEditor { "editor/family-editor-base.png", [] { return std::make_unique<EditorScene> (false); } };
screenshots::SceneRegistration familyEditorError { "editor/family-editor-ir-error.png", [] { return std::make_unique<EditorScene> (true); } };
} // namespace
