// The preset bar a product shows above its editor: the bar itself, its menu open, and the save and
// delete panels over the host. The kit draws no icons of its own; a product supplies them as
// compiled-in SVG resources, which these scenes stand in for with simple line icons.
#include "ScreenshotScenes.h"

#include "KX_core/assets/ResourceTable.h"
#include "KX_core/presets/PresetManagerComponent.h"
#include "Tonewick_core/look_and_feel/BaseLookAndFeel.h"
#include "common/TestProcessorBase.h"

#include <map>
#include <vector>

namespace
{
using screenshots::SceneRegistration;

// The bar-only scene is just barHeight tall, the panel scenes use the full hostHeight, and the
// menu scene passes a height of its own.
constexpr int hostWidth = 1215, hostHeight = 866, barHeight = 64;

// The viewBox sets the coordinate space of the body, so path numbers must fit it: an arrow drawn
// to x = 7 and y = 17 fits "0 0 9 20".
juce::String icon (const char* viewBox, const juce::String& body)
{
    return juce::String ("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"") + viewBox + "\">" + body + "</svg>";
}

juce::String stroke (const char* path, const char* colour, float width = 2.0f)
{
    return juce::String ("<path d=\"") + path + "\" fill=\"none\" stroke=\"" + colour + "\" stroke-width=\"" + juce::String (width)
           + "\" stroke-linecap=\"round\" stroke-linejoin=\"round\"/>";
}

/** A snapshot key: an outlined key at rest, a lit amber key when it is the live snapshot. */
juce::String snapshotKey (const char* letterPath, bool lit, const char* outline)
{
    // A lit key is a solid amber plate with no outline, so the outline colour only matters for an
    // unlit key, where it draws both the frame and the letter.
    const juce::String frame = lit ? "<rect x=\"1\" y=\"1\" width=\"34\" height=\"22\" rx=\"5\" fill=\"#FFAA28\"/>"
                                   : juce::String ("<rect x=\"1\" y=\"1\" width=\"34\" height=\"22\" rx=\"5\" fill=\"#2A2A2E\" stroke=\"")
                                         + outline + "\" stroke-width=\"1.5\"/>";
    return icon ("0 0 36 24", frame + stroke (letterPath, lit ? "#1C1C1E" : outline, 2.2f));
}

// The map owns the names and SVG text. The resource table and its lookup hand out raw pointers
// into these strings, so the map must stay unchanged once built.
const std::map<juce::String, juce::String>& presetIcons()
{
    static const std::map<juce::String, juce::String> icons = [] {
        std::map<juce::String, juce::String> m;
        const char* rest = "#9A9A9A";
        const char* hover = "#E6E6E6";
        const char* letterA = "M13 18 L18 6 L23 18 M15 14 H21";
        const char* letterB = "M14 6 V18 H19 C22.5 18 22.5 12 19 12 H14 M14 12 H18.5 C21.5 12 21.5 6 18.5 6 H14";

        // Each base name yields a resource per button state: "preset_arrow_icon_l" becomes
        // "preset_arrow_icon_l_svg", "preset_arrow_icon_l_hover_svg" and
        // "preset_arrow_icon_l_on_svg". The hover and on pictures are the same.
        for (auto [name, path] : { std::pair { "preset_arrow_icon_l", "M7 3 L2 10 L7 17" }, std::pair { "preset_arrow_icon_r", "M2 3 L7 10 L2 17" } })
        {
            m[juce::String (name) + "_svg"] = icon ("0 0 9 20", stroke (path, rest));
            m[juce::String (name) + "_hover_svg"] = icon ("0 0 9 20", stroke (path, hover));
            m[juce::String (name) + "_on_svg"] = icon ("0 0 9 20", stroke (path, hover));
        }

        for (auto [name, path] : { std::pair { "undo_icon", "M9 6 L4 10.5 L9 15 M4 10.5 H16 C22 10.5 22 20 16 20 H11" },
                                   std::pair { "redo_icon", "M17 6 L22 10.5 L17 15 M22 10.5 H10 C4 10.5 4 20 10 20 H15" } })
        {
            m[juce::String (name) + "_svg"] = icon ("0 0 26 24", stroke (path, rest));
            m[juce::String (name) + "_hover_svg"] = icon ("0 0 26 24", stroke (path, hover));
            m[juce::String (name) + "_on_svg"] = icon ("0 0 26 24", stroke (path, hover));
        }

        // The snapshot keys name their resting picture "_off_svg" instead of "_svg", and their on
        // picture differs from hover, because it is the lit key.
        for (auto [name, letter] : { std::pair { "a_button", letterA }, std::pair { "b_button", letterB } })
        {
            m[juce::String (name) + "_off_svg"] = snapshotKey (letter, false, rest);
            m[juce::String (name) + "_hover_svg"] = snapshotKey (letter, false, hover);
            m[juce::String (name) + "_on_svg"] = snapshotKey (letter, true, rest);
        }

        for (auto [name, path] : { std::pair { "copy_button", "M5 12 H18 M13.5 7.5 L18 12 L13.5 16.5" },
                                   std::pair { "copy_button2", "M19 12 H6 M10.5 7.5 L6 12 L10.5 16.5" } })
        {
            m[juce::String (name) + "_svg"] = icon ("0 0 24 24", stroke (path, rest));
            m[juce::String (name) + "_hover_svg"] = icon ("0 0 24 24", stroke (path, hover));
            m[juce::String (name) + "_on_svg"] = icon ("0 0 24 24", stroke (path, hover));
        }

        return m;
    }();
    return icons;
}

// The table as it was before the icons were added; lookupWithPresetIcons falls back to it for
// names it does not hold.
ResourceTable productTable;

// Has the signature of the table's getNamedResource. The icons are searched first, so an icon wins
// over a product resource of the same name.
const char* lookupWithPresetIcons (const char* resourceName, int& size)
{
    const auto& icons = presetIcons();

    if (auto found = icons.find (resourceName); found != icons.end())
    {
        // The size counts UTF-8 bytes without the terminating null. The pointer stays valid
        // because the string lives in the static map.
        size = (int) found->second.getNumBytesAsUTF8();
        return found->second.toRawUTF8();
    }

    // Without a product lookup, the comma expression sets size to 0 before giving null, so the
    // caller never reads a stale size.
    return productTable.getNamedResource != nullptr ? productTable.getNamedResource (resourceName, size) : (size = 0, nullptr);
}

/** The product's table with the preset bar's icons added. */
void installPresetIcons()
{
    // The static initialiser makes this run once, however many hosts are built. A second pass
    // could save the extended table as productTable, and the fallback in lookupWithPresetIcons
    // would then call itself without end for an unknown name.
    static const bool installed = [] {
        productTable = getCompiledInResources();
        // Static because the installed table keeps a bare pointer into this vector. The jmax turns
        // a negative list size into an empty range.
        static std::vector<const char*> names (productTable.namedResourceList,
                                               productTable.namedResourceList + juce::jmax (0, productTable.namedResourceListSize));
        // All names go in before names.data() is taken below, since a growing vector may move its
        // storage.
        for (const auto& entry : presetIcons())
            names.push_back (entry.first.toRawUTF8());

        // Changes are made to a copy, so productTable keeps the product's own lookup for the
        // fallback.
        auto table = productTable;
        table.namedResourceList = names.data();
        table.namedResourceListSize = (int) names.size();
        table.getNamedResource = lookupWithPresetIcons;
        installCompiledInResources (table);
        return true;
    }();
    juce::ignoreUnused (installed);
}

/** The editor's look-and-feel for the preset list: the bar's own arrows sit inside the box's ends,
    so the box draws no caret of its own. */
struct PresetListLookAndFeel : BaseLookAndFeel<>
{
    void drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int, juce::ComboBox& box) override
    {
        const auto h = (float) height;
        // Palette entry 2 marks the box while its list is open or the mouse is over it or one of
        // its children; entry 0 is the resting colour.
        g.setColour ((*colours)[(box.isPopupActive() || box.isMouseOver (true)) ? 2 : 0]);
        g.fillRoundedRectangle (0.0f, 0.0f, (float) width, h, 0.05f * h);
    }
};

/** A processor with a few parameters, as a product's manager drives them. */
class PresetProcessor : public test_support::TestProcessorBase
{
public:
    PresetProcessor() : TestProcessorBase ("presets"), parameters (*this, &undoManager, "PARAMETERS", layout()) {}

    // Static, because it is called while the parameters member is still being constructed.
    static juce::AudioProcessorValueTreeState::ParameterLayout layout()
    {
        juce::AudioProcessorValueTreeState::ParameterLayout l;
        l.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "Gain", 1 }, "Gain", 0.0f, 10.0f, 5.0f));
        l.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "Gate-Threshold", 1 }, "Gate", -100.0f, 0.0f, -60.0f));
        return l;
    }

    // Declared before parameters, which holds a pointer to it: members are built in this order and
    // destroyed in reverse, so the undo manager outlives its user.
    juce::UndoManager undoManager;
    juce::ValueTree guiState { "GuiState" };
    juce::AudioProcessorValueTreeState parameters;
};

struct SceneManager : StateAndPresetManager
{
    // noNames is static because the base constructor receives it before any non-static member of
    // SceneManager exists.
    explicit SceneManager (PresetProcessor& p) : StateAndPresetManager (p, p.parameters, noNames, p.undoManager, p.guiState) {}
    // Reports success without loading anything, so the stock names in the menu need no preset data
    // behind them.
    bool loadBuiltInPreset (const juce::String&) override { return true; }
    static inline juce::StringArray noNames;
};

struct FactoryBar : PresetManagerComponent
{
    using PresetManagerComponent::PresetManagerComponent;

    void addStockPresets() override
    {
        juce::StringArray clean { "Glass Clean", "Sparkle" }, drive { "Brown Crunch", "Lead 79", "Modern High Gain" };
        addStockPresetsToMenu ("Clean", clean, nextItemId);
        addStockPresetsToMenu ("Drive", drive, nextItemId);
    }
};

/** A preset folder in scratch space with a sub-folder and a few presets. */
void makeScratchPresets()
{
    // The parent folder is deleted first, so files left by an earlier run or an earlier host
    // cannot show up in the menu.
    auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("tonewick-screenshot-presets").getChildFile ("My Presets");
    folder.getParentDirectory().deleteRecursively();
    // This is a static of the manager class, shared by every host, and it must be set before
    // setupAllPresets is called.
    StateAndPresetManager::presetDirectory = folder;

    // Each preset gets the same minimal state, an empty PARAMETERS element inside STATE. The files
    // carry an .xml extension but hold the binary form that copyXmlToBinary makes.
    juce::XmlElement state ("STATE");
    state.createNewChildElement ("PARAMETERS");
    juce::MemoryBlock bytes;
    juce::AudioProcessor::copyXmlToBinary (state, bytes);

    for (auto* path : { "Live Set/Verse.xml", "Live Set/Chorus.xml", "Sunday Blues.xml", "Late Night.xml" })
    {
        auto file = folder.getChildFile (path);
        // Makes "My Presets" and, for a path such as "Live Set/Verse.xml", the sub-folder too, as
        // the file cannot be written into a missing folder.
        file.getParentDirectory().createDirectory();
        file.replaceWithData (bytes.getData(), bytes.getSize());
    }
}

/** The veil a product shows behind the panels (from onSaveOpened and onDeleteOpened). */
struct Veil : juce::Component
{
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black.withAlpha (0.7f)); }
};

/** The host: a dark editor stand-in with the bar along its top, owning processor, manager and bar. */
class PresetHost : public juce::Component
{
public:
    // The order matters: icons and preset files are in place before the manager and the bar are
    // set up, and the manager gets its pointer to the bar before it is told that the preset files
    // changed.
    explicit PresetHost (int height)
    {
        installPresetIcons();
        makeScratchPresets();
        setLookAndFeel (&lookAndFeel);
        setSize (hostWidth, height);

        manager.setupAllPresets();
        bar = std::make_unique<FactoryBar> (*this, &manager, true);
        manager.presetManagerComponent = bar.get();
        manager.presetFilesAvailableChanged();
        bar->presetList.setLookAndFeel (&listLookAndFeel);
        addAndMakeVisible (*bar);
        bar->setBoundsFloat (0.0f, 0.0f, (float) hostWidth, (float) barHeight);

        // Poses the bar as if an edited preset were loaded. The fields are set directly, so
        // updatePresetName has to come after them to show the name and its modified state.
        manager.aSnapshotPresetName = "Sunday Blues";
        manager.aSnapshotWasModified = manager.presetWasModified = true;
        manager.currentPresetId = 4;
        bar->updatePresetName();
        bar->undoButton.setEnabled (true);
    }

    // A look-and-feel must not be destroyed while a component still uses it, so the list lets go
    // of its own before the bar goes, and the host lets go last.
    ~PresetHost() override
    {
        if (bar != nullptr)
            bar->presetList.setLookAndFeel (nullptr);

        bar.reset();
        setLookAndFeel (nullptr);
    }

    void paint (juce::Graphics& g) override
    {
        const auto b = getLocalBounds().toFloat();
        g.fillAll (juce::Colour (0xFF16130F));
        g.setColour (juce::Colour (0xFF222226));
        g.fillRect (b.withHeight ((float) barHeight));
        g.setColour (juce::Colour (0xFF34302C));
        g.drawHorizontalLine (barHeight, 0.0f, b.getWidth());

        // The bar-only host is 64 high, which is not above 74, so it skips the editor body; the
        // hosts of 620 and 866 draw the gradient from y = 65 down.
        if (getHeight() > barHeight + 10)
        {
            g.setGradientFill (juce::ColourGradient (juce::Colour (0xFF3A2E25), b.getCentreX(), (float) barHeight, juce::Colour (0xFF0E0B09),
                                                     b.getCentreX(), b.getBottom(), false));
            g.fillRect (b.withTrimmedTop ((float) barHeight + 1.0f));
        }
    }

    // Declared ahead of bar so that it is destroyed after it: the bar's callbacks hold a raw
    // pointer to the veil. It stays null in scenes without a panel.
    std::unique_ptr<juce::Component> veil;
    BaseLookAndFeel<> lookAndFeel;
    PresetListLookAndFeel listLookAndFeel;
    PresetProcessor processor;
    SceneManager manager { processor };
    std::unique_ptr<FactoryBar> bar;
};

// Runs the message loop for the given time, so that pending async updates and timers are handled
// before the picture is taken.
void pump (int ms)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

const SceneRegistration bar { "presets/preset-bar.png", [] {
    auto host = std::make_unique<PresetHost> (barHeight);
    pump (20);
    return std::unique_ptr<juce::Component> (std::move (host));
} };

const SceneRegistration menu { "presets/preset-menu-open.png", [] {
    auto host = std::make_unique<PresetHost> (620);
    auto& list = host->bar->presetList;
    // Selected without notification, so that choosing the item for the picture does not act as a
    // user's choice. The id matches the manager's currentPresetId.
    list.setSelectedId (4, juce::dontSendNotification);
    host->bar->updatePresetMenuHighlighting();
    list.getRootMenu()->setLookAndFeel (&host->lookAndFeel);
    // Giving the host as parent makes the menu a child component instead of a desktop window,
    // which is what puts it in the host's snapshot. The loop below then moves it to 2 pixels under
    // the list.
    list.getRootMenu()->showMenuAsync (juce::PopupMenu::Options()
                                           .withParentComponent (host.get())
                                           .withTargetComponent (&list)
                                           .withMinimumWidth (list.getWidth())
                                           .withStandardItemHeight (30));
    // Rendered at once: the menu closes itself on its first timer tick, as its target is not on screen.
    for (auto* child : host->getChildren())
        if (child != host->bar.get())
            child->setTopLeftPosition (list.getX(), list.getBottom() + 2);
    return std::unique_ptr<juce::Component> (std::move (host));
} };

std::unique_ptr<juce::Component> hostWithPanel (bool save)
{
    auto host = std::make_unique<PresetHost> (hostHeight);
    host->veil = std::make_unique<Veil>();
    auto* veil = host->veil.get();
    host->addAndMakeVisible (*veil);
    // Starts at y = 65, below the bar and its dividing line, and is 866 - 64 - 1 = 801 high, so
    // the bar stays undimmed.
    veil->setBounds (0, barHeight + 1, hostWidth, hostHeight - barHeight - 1);
    // Set before a panel is opened, so the callback can raise the veil over the editor; the panel
    // is then brought in front of the veil below.
    host->bar->onSaveOpened = host->bar->onDeleteOpened = [veil] { veil->toFront (false); };

    if (save)
        host->bar->openSavePanel();
    else
        host->bar->openDeletePanel();

    // Both pointers are tested because a panel that was not opened may be null. Passing false
    // raises the panel without asking for keyboard focus.
    if (auto* panel = host->bar->savePanel.getComponent())
        panel->toFront (false);
    if (auto* panel = host->bar->deletePanel.getComponent())
        panel->toFront (false);

    pump (30);
    return host;
}

const SceneRegistration savePanel { "presets/save-panel.png", [] { return hostWithPanel (true); } };
const SceneRegistration deletePanel { "presets/delete-panel.png", [] { return hostWithPanel (false); } };
} // namespace
