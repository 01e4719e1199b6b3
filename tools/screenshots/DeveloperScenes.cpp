// The developer views: each module panel, module windows with their title bars, the parameter log
// and the graph window over the product's own processor graph. They need a display (desktop
// windows): the script runs the tool under xvfb-run.
#include "ScreenshotScenes.h"

#include "KX_dsp_modules/module_panels/DoublerComponent.h"
#include "KX_dsp_modules/module_panels/PannerComponent.h"
#include "KX_dsp_modules/module_panels/PitcherComponent.h"
#include "KX_dsp_modules/module_panels/SignalsmithReverbComponent.h"
#include "KX_dsp_modules/panner/PannerProcessor.h"
#include "Tonewick_core/equaliser/SimpleEQProcessor.h"
#include "TonewickProcessor.h"
#include "nimbleworks/graph/ModuleWindow.h"
#include "nimbleworks/graph_view/GraphWindow.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <map>

namespace
{
using screenshots::SceneRegistration;

// Xvfb runs no window manager, so some window-manager atoms are missing: Xlib's default handler
// would end the tool on such an error. Installed before JUCE opens its display, JUCE's own
// handlers fall back to it.
const struct LenientXErrors
{
    // Being a namespace-scope object, this installs the handler during static initialisation. The
    // handler is process-wide and returns without acting, so after a protocol error Xlib carries
    // on and only the failed request is lost.
    LenientXErrors() { XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; }); }
} lenientXErrors;

// Blocks the caller while posted messages, timers, asynchronous updates and repaints are
// delivered. It must run on the message thread; a snapshot taken without it could miss changes
// that are still queued.
void pump (int milliseconds) { juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds); }

/** A module with a tree only, for the panels of modules this product does not build. */
class SceneModule : public KorvaneProcessorModuleBase
{
public:
    explicit SceneModule (const juce::String& moduleName)
        : KorvaneProcessorModuleBase (moduleName, 0, BusesProperties().withInput ("In", juce::AudioChannelSet::stereo())
                                                                      .withOutput ("Out", juce::AudioChannelSet::stereo()))
    {
    }

    // Left empty because the scenes draw what the tree and the parameters hold and pass no audio
    // through the module.
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
};

/** Shows one panel at its own size; owns the module and parameters it binds. */
class PanelScene : public juce::Component
{
public:
    // The builder gets the scene after its members exist but while the panel is still null. It may
    // fill the owning members, but must not resize the scene, because resized() dereferences the
    // panel. It has to return a non-null panel that already has its size.
    template <typename Build>
    explicit PanelScene (Build&& build)
    {
        panel = build (*this);
        addAndMakeVisible (*panel);
        // A change of size calls resized() at once, so the panel must be assigned before this
        // line.
        setSize (panel->getWidth(), panel->getHeight());
        pump (30); // tree values reach the knobs asynchronously
    }

    // The panel goes first, while the module, processors and parameters it refers to are still
    // alive. Doing it explicitly keeps this true even if the members are reordered.
    ~PanelScene() override { panel.reset(); }

    void resized() override { panel->setBounds (getLocalBounds()); }

    // The scene owns the parameter and no processor does. The reference stays valid as more are
    // added, since the array stores pointers and growing it does not move the parameters. Values
    // read with two decimals, so 0.6 becomes "0.60"; the maximum length passed to the text
    // function is ignored.
    juce::AudioParameterFloat& floatParameter (const juce::String& id, float start, float end, float value)
    {
        return *floats.add (new juce::AudioParameterFloat (
            juce::ParameterID { id, 1 }, id, { start, end }, value,
            juce::AudioParameterFloatAttributes().withStringFromValueFunction ([] (float v, int) { return juce::String (v, 2); })));
    }

    // A builder fills only the members its panel needs; the others stay null or empty. Members are
    // destroyed in reverse order, so anything that refers to another member belongs below it.
    std::unique_ptr<SceneModule> module;
    std::unique_ptr<kx::SimpleEQProcessor> eq;
    std::vector<std::unique_ptr<juce::RangedAudioParameter>> owned;
    juce::OwnedArray<juce::AudioParameterFloat> floats;
    std::unique_ptr<juce::AudioParameterChoice> choice;
    // Holds on to a parameter kept in the vector above, so it is declared later and destroyed
    // earlier.
    std::unique_ptr<kx::PannerProcessor> panner;
    std::unique_ptr<juce::Component> panel;
};

// The tree is taken by value, yet a ValueTree is a handle to shared data, so the writes reach the
// module's own tree. Passing nullptr means that no undo history is recorded. Properties that are
// not listed keep their values.
void setTree (juce::ValueTree tree, std::initializer_list<std::pair<juce::Identifier, juce::var>> values)
{
    for (const auto& [id, value] : values)
        tree.setProperty (id, value, nullptr);
}

using D = kx::DoublerProcessor;
using EQ = kx::SimpleEQProcessor;

const SceneRegistration doublerPanel { "developer/doubler-panel.png", [] {
    return std::make_unique<PanelScene> ([] (PanelScene& scene) -> std::unique_ptr<juce::Component> {
        scene.module = std::make_unique<SceneModule> ("Doubler");
        // Filled before the component is built, so the component is constructed on a tree that
        // already holds the example values.
        setTree (scene.module->getModuleTree(),
                 { { D::pitchLeftId, -8.0 }, { D::pitchRightId, 8.0 }, { D::pitchMaxId, 18.0 }, { D::delayRampTimeId, 30.0 },
                   { D::delayLeftId, 12.0 }, { D::delayRightId, 17.5 }, { D::panLeftId, -1.0 }, { D::panRightId, 1.0 },
                   { D::wetTrimDBId, -3.0 }, { D::wetGainId, 0.5 }, { D::dryGainId, 0.0 }, { D::modDepthId, 0.35 },
                   { D::modDepthStartId, 0.5 }, { D::modDepthMaxId, 1.0 }, { D::modMaxDelayLengthId, 10.0 },
                   { D::modLfoFreqId, 0.05 }, { D::allPassFreqId, 1000.0 }, { D::mute1_05Id, true },
                   { D::polarityId, true }, { D::windowId, 2 } });
        return std::make_unique<kx::DoublerComponent> (*scene.module, scene.floatParameter ("amount", 0.0f, 1.0f, 0.6f),
                                                       scene.floatParameter ("depth", 0.0f, 1.0f, 0.4f));
    });
} };

const SceneRegistration pitcherPanel { "developer/pitcher-panel.png", [] {
    return std::make_unique<PanelScene> ([] (PanelScene& scene) -> std::unique_ptr<juce::Component> {
        scene.module = std::make_unique<SceneModule> ("Pitcher");
        // The last argument is an index into the list, so 0 selects "Hann". The scene keeps the
        // parameter because the panel takes it by reference.
        scene.choice = std::make_unique<juce::AudioParameterChoice> (kx::PitcherProcessor::WINDOW_FUNCTION_ID, "Window Function",
                                                                     juce::StringArray { "Hann", "Welch", "Sine" }, 0);
        auto panel = std::make_unique<kx::PitcherComponent> (*scene.module, scene.floatParameter ("pitch", -12.0f, 12.0f, 7.0f),
                                                             scene.floatParameter ("maxDelayMS", 5.0f, 50.0f, 20.0f), *scene.choice);
        // PanelScene reads the panel's size once the builder returns, so this also decides the
        // size of the whole scene.
        panel->setSize (400, 400); // at its 200 x 200 the two knobs and the box overlap by design
        return panel;
    });
} };

const SceneRegistration pannerPanel { "developer/panner-panel.png", [] {
    return std::make_unique<PanelScene> ([] (PanelScene& scene) -> std::unique_ptr<juce::Component> {
        // Stored in the scene first, because the processor made below works on a parameter from
        // this list and must not outlive it.
        scene.owned = kx::PannerProcessor::getParameters();
        // Relies on the list being non-empty and on its first entry being a float parameter;
        // another type would make the reference cast throw std::bad_cast.
        auto& pan = dynamic_cast<juce::AudioParameterFloat&> (*scene.owned.front());
        // Assignment takes the value in the parameter's own units, not the normalised 0 to 1 form.
        pan = -25.0f;
        scene.panner = std::make_unique<kx::PannerProcessor> (pan);
        // createEditor() hands over a raw pointer that the caller owns. A JUCE editor calls back
        // into its processor when it is destroyed, so the processor has to outlive it; ~PanelScene
        // sees to that.
        return std::unique_ptr<juce::Component> (scene.panner->createEditor());
    });
} };

const SceneRegistration reverbPanel { "developer/reverb-panel.png", [] {
    return std::make_unique<PanelScene> ([] (PanelScene& scene) -> std::unique_ptr<juce::Component> {
        scene.module = std::make_unique<SceneModule> ("Reverb");
        return std::make_unique<kx::SignalsmithReverbComponent> (*scene.module, scene.floatParameter ("wet", 0.0f, 1.0f, 0.35f),
                                                                 scene.floatParameter ("maxWet", 0.0f, 1.0f, 0.8f));
    });
} };

// Shared by the panel scene and the module window scene, so both pictures show the same settings.
// The low shelf has a gain of 2.5 but is switched off, which puts a disabled band with a non-zero
// gain in view.
void setEqualiserExample (EQ& eq)
{
    setTree (eq.getModuleTree(), { { EQ::lowCutFreqId, 80.0 }, { EQ::lowShelfGainId, 2.5 }, { EQ::lowMidPeakGainId, -3.0 },
                                   { EQ::midMidPeakGainId, 1.5 }, { EQ::highMidPeakFreqId, 3200.0 }, { EQ::highMidPeakGainId, 4.0 },
                                   { EQ::highShelfGainId, -2.0 }, { EQ::highCutFreqId, 9000.0 }, { EQ::lowShelfOnId, false } });
}

const SceneRegistration equaliserPanel { "developer/equaliser-panel.png", [] {
    return std::make_unique<PanelScene> ([] (PanelScene& scene) -> std::unique_ptr<juce::Component> {
        scene.eq = std::make_unique<EQ>();
        setEqualiserExample (*scene.eq);
        return std::unique_ptr<juce::Component> (scene.eq->createEditor());
    });
} };

//==============================================================================
/** A module for the parameter log: a few parameters a developer would watch move. */
class LoggedModule : public SceneModule
{
public:
    // addParameter() passes ownership to the processor. The assignment inside each call keeps a
    // typed pointer, so that a scene can move the parameter later without looking it up.
    LoggedModule() : SceneModule ("Compressor")
    {
        addParameter (threshold = new juce::AudioParameterFloat ({ "threshold", 1 }, "Threshold", { -60.0f, 0.0f }, -27.0f,
                                                                 juce::AudioParameterFloatAttributes().withLabel ("dB")));
        addParameter (ratio = new juce::AudioParameterFloat ({ "ratio", 1 }, "Ratio", { 1.0f, 20.0f }, 4.0f));
        addParameter (mix = new juce::AudioParameterFloat ({ "mix", 1 }, "Mix", { 0.0f, 1.0f }, 0.84f));
    }

    bool hasEditor() const override { return true; }

    // Not owned here; valid for as long as the module lives.
    juce::AudioParameterFloat *threshold, *ratio, *mix;
};

/** Opens one module window on the desktop and shows a snapshot of it, title bar included. */
class ModuleWindowScene : public juce::Component
{
public:
    // Wraps the module in a one-node graph, opens its window, lets the optional callback change
    // the module while the window is open, and then keeps a picture. An empty callback skips that
    // step and its wait.
    ModuleWindowScene (std::unique_ptr<juce::AudioProcessor> module, Nimbleworks::ModuleWindow::Type type,
                       const std::function<void (juce::AudioProcessor&)>& play = {})
    {
        node = graph.addNode (std::move (module));
        // The keys depend on the window type. They are written before the window is made, so the
        // node already carries the position when the window's constructor runs.
        node->properties.set (Nimbleworks::ModuleWindow::getLastXProp (type), 40);
        node->properties.set (Nimbleworks::ModuleWindow::getLastYProp (type), 40);
        // The array owns the window, and the window is given a reference to that same array, so
        // the array must outlive it.
        auto* window = windows.add (new Nimbleworks::ModuleWindow (node, type, windows));
        pump (100);

        if (play)
        {
            play (*node->getProcessor());
            // A second wait, so that whatever the callback queued is handled before the snapshot.
            pump (100);
        }

        // Drawn once into an image; paint() repeats that image, so later changes in the window do
        // not alter the scene.
        snapshot = window->createComponentSnapshot (window->getLocalBounds());
        setSize (window->getWidth(), window->getHeight());
    }

    // Closes the window while its node and the graph are still alive.
    ~ModuleWindowScene() override { windows.clear(); }

    void paint (juce::Graphics& g) override { g.drawImageAt (snapshot, 0, 0); }

private:
    juce::AudioProcessorGraph graph;
    juce::AudioProcessorGraph::Node::Ptr node;
    juce::OwnedArray<Nimbleworks::ModuleWindow> windows;
    juce::Image snapshot;
};

const SceneRegistration equaliserWindow { "developer/module-window-equaliser.png", [] {
    auto eq = std::make_unique<EQ>();
    // Has to come before the move below, which leaves this pointer null.
    setEqualiserExample (*eq);
    return std::make_unique<ModuleWindowScene> (std::move (eq), Nimbleworks::ModuleWindow::Normal);
} };

const SceneRegistration genericWindow { "developer/module-window-generic.png", [] {
    return std::make_unique<ModuleWindowScene> (std::make_unique<LoggedModule>(), Nimbleworks::ModuleWindow::Generic);
} };

const SceneRegistration parameterLog { "developer/parameter-log.png", [] {
    return std::make_unique<ModuleWindowScene> (std::make_unique<LoggedModule>(), Nimbleworks::ModuleWindow::Debug,
                                                [] (juce::AudioProcessor& processor) {
        // The node holds the LoggedModule passed in above, so the cast succeeds; another module
        // type would throw std::bad_cast.
        auto& module = dynamic_cast<LoggedModule&> (processor);
        module.threshold->beginChangeGesture();
        // The first value equals the starting value of -27, and JUCE's assignment notifies only on
        // a difference. The gesture therefore carries three changes: -24.5, -21 and -18.
        for (float v : { -27.0f, -24.5f, -21.0f, -18.0f })
            *module.threshold = v;
        module.threshold->endChangeGesture();
        // A gesture around a single step, from 4 to 6. The mix then moves from 0.84 to 0.7 with no
        // gesture, so the log receives both kinds of change.
        module.ratio->beginChangeGesture();
        *module.ratio = 6.0f;
        module.ratio->endChangeGesture();
        *module.mix = 0.7f;
    });
} };

//==============================================================================
/** The "Graph" window over the product's live graph, its boxes laid out along the chain. */
class GraphWindowScene : public juce::Component
{
public:
    GraphWindowScene()
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (juce::AudioChannelSet::mono());
        layout.outputBuses.add (juce::AudioChannelSet::stereo());
        // The layout is set before prepareToPlay(), because buses are to be changed only while the
        // processor is not prepared.
        processor.setBusesLayout (layout);
        processor.prepareToPlay (48000.0, 256);
        pump (50);

        // Positions are stored in the graph before the window is created, so the window opens on
        // the finished layout.
        layOutAlongTheChain();

        window = std::make_unique<Nimbleworks::GraphWindow> (processor.getGraph());
        pump (150);
        snapshot = window->createComponentSnapshot (window->getLocalBounds());
        setSize (snapshot.getWidth(), snapshot.getHeight());
    }

    ~GraphWindowScene() override
    {
        // The window works on the graph inside the processor, so it closes before the resources
        // are released.
        window.reset();
        processor.releaseResources();
    }

    void paint (juce::Graphics& g) override { g.drawImageAt (snapshot, 0, 0); }

private:
    void layOutAlongTheChain()
    {
        auto& graph = processor.getGraph();
        std::map<juce::uint32, int> depth;

        // Depth starts at 0 for every node, and unconnected nodes stay there. Each pass below
        // pushes a destination at least one below its source. With B to C listed before A to B,
        // the first pass gives B 1 and C 1, the second gives C 2. As many passes as nodes are
        // enough for any order of connections, and the fixed count ends the loop even if the graph
        // has a cycle.
        for (auto* node : graph.graph.getNodes())
            depth[node->nodeID.uid] = 0;

        // Longest path from any source: every module sits below what feeds it.
        for (size_t pass = 0; pass < depth.size(); ++pass)
            for (const auto& c : graph.graph.getConnections())
                depth[c.destination.nodeID.uid] = juce::jmax (depth[c.destination.nodeID.uid], depth[c.source.nodeID.uid] + 1);

        std::vector<std::pair<int, juce::AudioProcessorGraph::NodeID>> chain;
        for (auto* node : graph.graph.getNodes())
            chain.push_back ({ depth[node->nodeID.uid], node->nodeID });
        // Compares depth alone; the stable sort keeps nodes of equal depth in the graph's own
        // order, so the layout is repeatable.
        std::stable_sort (chain.begin(), chain.end(), [] (const auto& a, const auto& b) { return a.first < b.first; });

        // Down the first column, then the next: five boxes a column.
        constexpr int rows = 5;
        for (size_t i = 0; i < chain.size(); ++i)
        {
            // Index 7 gives column 1 and row 2, hence x = 0.17 + 0.33 = 0.50 and y = 0.1 + 0.4 =
            // 0.5. Rows run from 0.1 to 0.9, and three columns, or fifteen boxes, keep x below 1.
            const auto column = (int) i / rows, row = (int) i % rows;
            graph.setNodePosition (chain[i].second, { 0.17 + 0.33 * column, 0.1 + 0.2 * row });
        }
    }

    TonewickProcessor processor;
    std::unique_ptr<Nimbleworks::GraphWindow> window;
    juce::Image snapshot;
};

const SceneRegistration graphWindow { "developer/graph-window.png", [] { return std::make_unique<GraphWindowScene>(); } };
} // namespace
