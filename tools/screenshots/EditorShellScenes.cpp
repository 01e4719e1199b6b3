// Scenes of the family editor base: the layer the product editor stands on, shown over the real
// processor with its meters driven, and with a pop-up open behind the veil.
#include "ScreenshotScenes.h"

#include "KX_core/settings/FileKind.h"
#include "KX_core/settings/SettingsManager.h"
#include "Tonewick_core/editor/TonewickEditorBase.h"
#include "TonewickProcessor.h"
#include "nimbleworks/packedassets/AssetKey.h"
#include "nimbleworks/packedassets/DefaultSource.h"

namespace
{
using FamilyEditor = TonewickEditorBase<TonewickComponentNames, TonewickColors>;

// Each value picks what EditorScene's constructor prepares. settingsNotSaved, damagedArchive and
// stateRefused need work before the editor is built; the two IR values only open a pop-up at the
// end.
enum class Shown { nothing, irError, irTooLong, damagedArchive, settingsNotSaved, stateRefused };
enum class Where { plugin, standalone };

/** Makes the processor built next a plug-in's or the application's. */
struct WrapperOfNextProcessor
{
    // JUCE keeps this type in a static setting that an AudioProcessor reads while it is being
    // constructed. EditorScene therefore inherits from this struct: a base is constructed before
    // the members, so the setting is in place when the processor member is built.
    explicit WrapperOfNextProcessor (Where where)
    {
        juce::AudioProcessor::setTypeOfNextNewPlugin (where == Where::standalone ? juce::AudioProcessor::wrapperType_Standalone
                                                                                 : juce::AudioProcessor::wrapperType_Undefined);
    }
};

/** A folder where the plug-in's settings file (or the application's own) should be, as a user
    may find it; taken away again with the scene. */
struct SettingsFolderInTheWay
{
    explicit SettingsFolderInTheWay (Where where)
    {
        // Has to come before any settings path is asked for, since the path obtained below is
        // deleted and turned into a folder.
        screenshots::useScratchHome();
        // Drops a settings manager left by an earlier scene, so that the next getInstance() starts
        // anew with the folder already in the way.
        SettingsManager::deleteInstance();
        blocked = where == Where::plugin ? SettingsManager::getDefaultSettingsFile()
                                         : SettingsManager::getDefaultSettingsFile().getSiblingFile ("Tonewick - Gemel.settings");
        // A file of the same name would make createDirectory fail, so it is removed first.
        blocked.deleteFile();
        blocked.createDirectory();

        // What the application finds at its start.
        if (where == Where::standalone)
            SettingsManager::getInstance()->reportUnwritableFile (blocked, kx::describeWhyNotWritable (blocked));
    }

    ~SettingsFolderInTheWay()
    {
        // The manager that met the folder goes first; a scene built later then gets a new one and
        // does not inherit the reported problem.
        SettingsManager::deleteInstance();
        blocked.deleteRecursively();
    }

    juce::File blocked;
};

/** The product's processor; over a damaged archive it reports what the real check finds in a
    copy of the shipped archive cut one byte short. */
class SceneProcessor : public TonewickProcessor
{
public:
    // Without the flag this is the product's own check. With it, the shipped archive is read,
    // shortened and written to damagedCopy, and the damage description is made from that copy; the
    // shipped file is only read.
    juce::String describeDamagedFiles() override
    {
        if (! overDamagedArchive)
            return TonewickProcessor::describeDamagedFiles();

        const auto shipped = juce::File (nw_source_ownBundleResourcesPak());
        juce::MemoryBlock bytes;
        shipped.loadFileAsData (bytes);
        // The size is unsigned, so subtracting one from an empty block would wrap to a huge
        // number. 1000 bytes become 999, and an archive that could not be read stays at 0.
        bytes.setSize (bytes.getSize() > 0 ? bytes.getSize() - 1 : 0);
        // Creates the whole chain down to Contents/Resources, without which the copy could not be
        // written.
        damagedCopy.getParentDirectory().createDirectory();
        damagedCopy.replaceWithData (bytes.getData(), bytes.getSize());
        return nw::packedassets::describeArchiveDamage (damagedCopy, nw::packedassets::compiledInKey());
    }

    // Removes the whole temporary bundle folder, not just the archive in it. In scenes that never
    // wrote the copy there is normally nothing to remove.
    ~SceneProcessor() override { bundle.deleteRecursively(); }

    // EditorScene sets this right after the processor is constructed and before the editor exists.
    bool overDamagedArchive = false;
    // Must stay declared before damagedCopy, whose initialiser uses it: members are initialised in
    // declaration order.
    const juce::File bundle = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("Tonewick - Gemel.vst3");
    const juce::File damagedCopy = bundle.getChildFile ("Contents/Resources/assets.pak");
};

/** Owns the processor and the editor, so the scene outlives neither. */
class EditorScene : public juce::Component, private WrapperOfNextProcessor
{
public:
    explicit EditorScene (Shown shown, Where where = Where::plugin) : WrapperOfNextProcessor (where)
    {
        // The processor member already exists here and has taken its type, so the static setting
        // is put back for whichever processor is created next.
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);

        // The folder has to be in place before the editor is built and before
        // announceSettingsProblem() is called at the end.
        if (shown == Shown::settingsNotSaved)
            folderInTheWay = std::make_unique<SettingsFolderInTheWay> (where);

        processor.overDamagedArchive = shown == Shown::damagedArchive;

        // A host restores a project whose state is nested 100 deep: refused, the sound kept.
        if (shown == Shown::stateRefused)
        {
            // The root element plus 100 nested children, each created inside the one before it.
            // copyXmlToBinary then wraps the tree in JUCE's binary form, as a host would hand it
            // back.
            juce::XmlElement state ("TonewickState");
            auto* inner = &state;
            for (int level = 0; level < 100; ++level)
                inner = inner->createNewChildElement ("a");

            juce::MemoryBlock bytes;
            juce::AudioProcessor::copyXmlToBinary (state, bytes);
            processor.setStateInformation (bytes.getData(), (int) bytes.getSize());
        }

        // The width and the channel properties are set before the editor is constructed from this
        // processor.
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
        // The editor chooses its own size from the processor and the config, and the scene follows
        // it.
        setSize (editor->getWidth(), editor->getHeight());

        // A note playing: peaks on both sides, the right output channel clipping.
        processor.outputClipped[1] = true;
        for (auto [id, peak] : { std::pair { TonewickProcessorBase::inputPeakLId, 0.35f }, std::pair { TonewickProcessorBase::inputPeakRId, 0.3f },
                                 std::pair { TonewickProcessorBase::outputPeakLId, 0.7f },
                                 std::pair { TonewickProcessorBase::outputPeakRId, 1.0f } })
            tree.setProperty (id, peak, nullptr);

        // nothing and damagedArchive have no branch: for the damaged archive, the flag set on the
        // processor above is the only preparation.
        if (shown == Shown::irError)
            editor->showCustomIrErrorPopup ("Unable to load external IR: broken.wav",
                                            "It holds samples that are not numbers (NaN or infinity).");
        else if (shown == Shown::irTooLong)
            editor->showCustomIrErrorPopup ("File too long", "The limit is 15 seconds; this file lasts 42.7 seconds.");
        else if (shown == Shown::settingsNotSaved)
            editor->announceSettingsProblem();
        else if (shown == Shown::stateRefused)
            editor->announceRefusedState();
    }

    ~EditorScene() override
    {
        // The editor was given a reference to the processor and goes first. The folder follows,
        // and the processor is destroyed last, as a member, after this body has run.
        editor = nullptr;
        folderInTheWay = nullptr;
    }

    // Constructed after the WrapperOfNextProcessor base and before the editor that refers to it.
    SceneProcessor processor;
    std::unique_ptr<FamilyEditor> editor;
    std::unique_ptr<SettingsFolderInTheWay> folderInTheWay;
};

// These objects are constructed during static initialisation, so each one holds only a path and a
// lambda; the processor and the editor are built when the lambda is called.
screenshots::SceneRegistration familyEditor { "editor/family-editor-base.png", [] { return std::make_unique<EditorScene> (Shown::nothing); } };
screenshots::SceneRegistration familyEditorError { "editor/family-editor-ir-error.png", [] { return std::make_unique<EditorScene> (Shown::irError); } };
screenshots::SceneRegistration familyEditorTooLong { "editor/family-editor-ir-too-long.png",
                                                     [] { return std::make_unique<EditorScene> (Shown::irTooLong); } };
screenshots::SceneRegistration familyEditorDamaged { "editor/family-editor-damaged-archive.png",
                                                     [] { return std::make_unique<EditorScene> (Shown::damagedArchive); } };
screenshots::SceneRegistration familyEditorDamagedStandalone { "editor/family-editor-damaged-archive-standalone.png", [] {
    return std::make_unique<EditorScene> (Shown::damagedArchive, Where::standalone);
} };
screenshots::SceneRegistration settingsNotSavedPlugin { "editor/settings-not-saved-plugin.png",
                                                        [] { return std::make_unique<EditorScene> (Shown::settingsNotSaved); } };
screenshots::SceneRegistration stateRefusedPlugin { "editor/saved-sound-refused-plugin.png",
                                                    [] { return std::make_unique<EditorScene> (Shown::stateRefused); } };
screenshots::SceneRegistration settingsNotSavedStandalone { "editor/settings-not-saved-standalone.png", [] {
    return std::make_unique<EditorScene> (Shown::settingsNotSaved, Where::standalone);
} };
} // namespace
