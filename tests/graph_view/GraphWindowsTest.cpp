// Module windows, the graph window and the graph editor on a real desktop (Xvfb).
#include "GraphViewTestSupport.h"

#include "nimbleworks/graph/ModuleDebugWindow.h"
#include "nimbleworks/graph_view/GraphDocumentComponent.h"
#include "nimbleworks/graph_view/GraphEditor.h"
#include "nimbleworks/graph_view/GraphWindow.h"

#include <X11/Xlib.h>

using namespace graph_view_test;
using Nimbleworks::ModuleWindow;

namespace
{
// These are the keys of the factory's creator map and the numbers handed to `createModule`. Saved
// graphs are restored through the same keys, so both factories in a save and restore test need the
// same mapping.
enum Key { editorKey = 0, failingEditorKey = 1, noProgramsKey = 2, threeProgramsKey = 3, noEditorKey = 4 };

// The variants are copies of `withEditor`, each changed in one trait besides the name of "Broken",
// so a differing result points to that trait. "Broken" still reports that it has an editor but
// returns null when asked to create it. "Clipper" starts from plain options and so reports no
// editor at all.
Nimbleworks::ModuleFactory::CreatorMap creators()
{
    auto withEditor = named ("Equaliser");
    withEditor.hasEditor = true;
    auto failing = withEditor;
    failing.name = "Broken";
    failing.editorCreationFails = true;
    auto noPrograms = withEditor;
    noPrograms.numPrograms = 0;
    auto threePrograms = withEditor;
    threePrograms.numPrograms = 3;

    return { { editorKey, creator (withEditor) },       { failingEditorKey, creator (failing) },
             { noProgramsKey, creator (noPrograms) },   { threeProgramsKey, creator (threePrograms) },
             { noEditorKey, creator (named ("Clipper")) } };
}

// Skipping in SetUp keeps the test body from running, so without a display no window is created.
// The X error handler stays installed for the rest of the process, since nothing restores the
// previous one.
struct WindowFixture : ::testing::Test
{
    void SetUp() override
    {
        if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
            GTEST_SKIP() << "needs a display (run under xvfb-run)";

        // Xvfb runs no window manager: let X errors about its missing atoms pass.
        XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });
    }

    // Declared before `graph`, which is built from it: members are constructed in this order and
    // destroyed in reverse, so the factory outlives the graph.
    Nimbleworks::ModuleFactory factory { creators() };
    Graph graph { factory, { true, true, true } };
};

// Gives null both for a missing window and for content of another type, so a single check against
// null covers both.
template <typename T>
T* contentOf (ModuleWindow* window)
{
    return window == nullptr ? nullptr : dynamic_cast<T*> (window->getContentComponent());
}
} // namespace

TEST_F (WindowFixture, WindowsOfTheFourKindsShowTheirContent)
{
    Panel panel (graph);
    auto node = graph.createModule (editorKey, 0.5, 0.5);

    auto* normal = panel.getOrCreateWindowFor (node, ModuleWindow::Normal);
    ASSERT_NE (normal, nullptr);
    EXPECT_EQ (normal->getName(), "Equaliser");
    EXPECT_TRUE (normal->isOnDesktop());
    EXPECT_TRUE (normal->isVisible());
    // The name has to be checked because the module's own editor is also a
    // GenericAudioProcessorEditor: its type alone would not tell it from the fallback.
    EXPECT_EQ (normal->getContentComponent()->getName(), "own editor");
    EXPECT_EQ (panel.getOrCreateWindowFor (node, ModuleWindow::Normal), normal); // one per node and kind

    auto* generic = contentOf<juce::GenericAudioProcessorEditor> (panel.getOrCreateWindowFor (node, ModuleWindow::Generic));
    ASSERT_NE (generic, nullptr);
    ASSERT_NE (generic->getConstrainer(), nullptr);
    EXPECT_EQ (generic->getConstrainer()->getMinimumWidth(), 200);
    EXPECT_EQ (generic->getConstrainer()->getMaximumWidth(), 1000);
    EXPECT_EQ (generic->getConstrainer()->getMinimumHeight(), 300);
    EXPECT_EQ (generic->getConstrainer()->getMaximumHeight(), 10000);

    EXPECT_NE (contentOf<ModuleWindow::ProgramAudioProcessorEditor> (panel.getOrCreateWindowFor (node, ModuleWindow::Programs)), nullptr);
    EXPECT_NE (contentOf<Nimbleworks::ModuleDebugWindow> (panel.getOrCreateWindowFor (node, ModuleWindow::Debug)), nullptr);
    EXPECT_EQ (panel.getOpenWindows().size(), 4);

    // Opening a window records it in the node's properties under a key for its kind. The loop
    // relies on the kinds being numbered from 0 up to NumTypes.
    for (int type = 0; type < ModuleWindow::NumTypes; ++type)
        EXPECT_TRUE ((bool) node->properties[ModuleWindow::getOpenProp (type)]) << type;

    // An editor that fails to appear gives way to the generic one.
    auto broken = graph.createModule (failingEditorKey, 0.2, 0.2);
    EXPECT_NE (contentOf<juce::GenericAudioProcessorEditor> (panel.getOrCreateWindowFor (broken, ModuleWindow::Normal)), nullptr);

    // Five windows are open here, four for the first node and one for the broken module. The
    // result says whether there was anything to close, so the second call gives false.
    EXPECT_TRUE (panel.closeAnyOpenModuleWindows());
    EXPECT_FALSE (panel.closeAnyOpenModuleWindows());
    // NumTypes lies one past the last kind, so no editor is made for it.
    EXPECT_EQ (ModuleWindow::createProcessorEditor (moduleOf (node), ModuleWindow::NumTypes), nullptr);
}

TEST_F (WindowFixture, TheWindowKeepsItsContentsLimitsThroughItsBorder)
{
    Panel panel (graph);
    auto node = graph.createModule (editorKey, 0.5, 0.5);
    auto* window = panel.getOrCreateWindowFor (node, ModuleWindow::Generic);
    ASSERT_NE (window, nullptr);
    // Lets messages queued by opening the window arrive before its bounds are measured.
    pumpMessages (100);

    auto* constrainer = window->getConstrainer();
    ASSERT_NE (constrainer, nullptr);

    // Dragged far too small by its bottom-right corner: the content keeps its minimum, the
    // window's top-left stays.
    const auto before = window->getBounds();
    auto bounds = before.withSize (50, 50);
    // The four flags stand for the top, left, bottom and right edges being dragged, in that order.
    // They decide which edges may move when the size is corrected, so here only the bottom and
    // right ones give way.
    constrainer->checkBounds (bounds, before, {}, false, false, true, true);
    // The limits apply to the content, while `bounds` is the whole window, so the border is taken
    // off before comparing. With 4 pixels on each side, for example, the window could not become
    // narrower than 208.
    const auto border = window->getContentComponentBorder();
    EXPECT_EQ (bounds.getPosition(), before.getPosition());
    EXPECT_GE (bounds.getWidth() - border.getLeftAndRight(), 200);
    EXPECT_GE (bounds.getHeight() - border.getTopAndBottom(), 300);

    // Dragged by its top-left corner: the bottom-right corner stays.
    bounds = before.withTrimmedLeft (before.getWidth() - 20).withTrimmedTop (before.getHeight() - 20);
    // The proposed bounds are a 20 by 20 square in the old bottom-right corner. To reach the
    // minimum size it has to grow upwards and to the left.
    constrainer->checkBounds (bounds, before, {}, true, true, false, false);
    EXPECT_EQ (bounds.getBottomRight(), before.getBottomRight());
}

TEST_F (WindowFixture, WindowsRememberWhereTheyWereAndWhetherTheyWereClosed)
{
    juce::String savedGraph;
    juce::Point<int> normalPlace { 123, 87 };

    {
        Panel panel (graph);
        auto node = graph.createModule (editorKey, 0.5, 0.5);
        // The place must be stored before the window is created, since it is read on opening.
        node->properties.set (ModuleWindow::getLastXProp (ModuleWindow::Normal), normalPlace.x);
        node->properties.set (ModuleWindow::getLastYProp (ModuleWindow::Normal), normalPlace.y);

        auto* normal = panel.getOrCreateWindowFor (node, ModuleWindow::Normal);
        ASSERT_NE (normal, nullptr);
        EXPECT_EQ (normal->getPosition(), normalPlace); // opens where it last was

        normal->setTopLeftPosition (200, 150);
        // Moving the window updates the properties during the call itself: no messages are pumped
        // before this check.
        EXPECT_EQ ((int) node->properties[ModuleWindow::getLastXProp (ModuleWindow::Normal)], 200);
        EXPECT_EQ ((int) node->properties[ModuleWindow::getLastYProp (ModuleWindow::Normal)], 150);
        normalPlace = { 200, 150 };

        // The debug window, without a stored place, opens somewhere in 0 ... 499.
        auto* debug = panel.getOrCreateWindowFor (node, ModuleWindow::Debug);
        ASSERT_NE (debug, nullptr);
        EXPECT_TRUE (juce::Rectangle<int> (0, 0, 500, 500).contains (debug->getPosition()));
        // `debug` dangles after this call, so the checks below go through the node's properties
        // and the panel's list instead.
        debug->closeButtonPressed(); // deletes it
        EXPECT_FALSE ((bool) node->properties[ModuleWindow::getOpenProp (ModuleWindow::Debug)]);
        EXPECT_EQ (panel.getOpenWindows().size(), 1);

        // Saved while the panel still exists and the Normal window is open, so the XML carries its
        // open mark and its place (200, 150), but the Debug window as closed.
        savedGraph = graph.createXml()->toString();
    } // the panel closes its windows; the Normal one stays marked open

    Nimbleworks::ModuleFactory otherFactory { creators() };
    Graph restored (otherFactory, { true, true, true });
    // The panel is attached to the still empty graph first, so the restore has to reach an
    // existing panel and make it reopen the window. The check that follows pumps no messages in
    // between.
    Panel panel (restored);
    restored.restoreFromXml (*juce::parseXML (savedGraph));

    ASSERT_EQ (panel.getOpenWindows().size(), 1);
    auto* reopened = panel.getOpenWindows().getFirst();
    EXPECT_EQ (reopened->getType(), ModuleWindow::Normal);
    EXPECT_EQ (reopened->getPosition(), normalPlace);

    // Its node leaving the graph closes it at the next change message.
    restored.removeNode (reopened->getNode()->nodeID);
    // The window outlives the removal until the loop delivers the change message. Afterwards
    // `reopened` points to a deleted window and must not be used.
    pumpMessages();
    EXPECT_TRUE (panel.getOpenWindows().isEmpty());
}

TEST_F (WindowFixture, ProgramsWindowListsProgramsAndSelectsThem)
{
    Panel panel (graph);
    auto none = graph.createModule (noProgramsKey, 0.2, 0.2);
    auto three = graph.createModule (threeProgramsKey, 0.8, 0.8);

    auto* empty = contentOf<ModuleWindow::ProgramAudioProcessorEditor> (panel.getOrCreateWindowFor (none, ModuleWindow::Programs));
    auto* listed = contentOf<ModuleWindow::ProgramAudioProcessorEditor> (panel.getOrCreateWindowFor (three, ModuleWindow::Programs));
    ASSERT_NE (empty, nullptr);
    ASSERT_NE (listed, nullptr);

    const auto rowHeight = listed->getList().getRowHeight();
    // A module with 0 programs still gets the height of one row, where a plain product of programs
    // and row height would give 0.
    EXPECT_EQ (empty->getBounds().getHeight(), rowHeight); // one row high
    EXPECT_EQ (empty->getBounds().getWidth(), 400);
    EXPECT_EQ (listed->getBounds().getHeight(), 3 * rowHeight);

    // Rows count from 0, so row 2 is the third program. Selecting it reaches the module's
    // `setCurrentProgram` before `selectRow` returns, hence no pumping.
    listed->getList().selectRow (2);
    EXPECT_EQ (moduleOf (three).currentProgram, 2);
}

TEST_F (WindowFixture, TheGraphWindowAndEditorHoldADocumentWithItsTooltipBar)
{
    // Created before the window and the editor, so their panels must build the box while being
    // constructed, not on a later change message.
    auto node = graph.createModule (editorKey, 0.5, 0.5);

    Nimbleworks::GraphWindow window (graph);
    EXPECT_EQ (window.getName(), "Graph");
    EXPECT_TRUE (window.isUsingNativeTitleBar());
    EXPECT_EQ (window.getContentComponent(), &window.getDocument());
    EXPECT_EQ (window.getDocument().getPanel().getBoxes().size(), 1); // boxes exist at once
    EXPECT_EQ (window.getDocument().getTooltipBar().getHeight(), 20);

    Nimbleworks::GraphEditor editor (moduleOf (node), graph);
    EXPECT_EQ (editor.getBounds(), juce::Rectangle<int> (0, 0, 600, 400));
    EXPECT_EQ (editor.getDocument().getBounds(), editor.getLocalBounds());
    // The bar takes 20 of the 400 pixels in height, leaving 380 for the panel.
    EXPECT_EQ (editor.getDocument().getPanel().getBounds(), juce::Rectangle<int> (0, 0, 600, 380));

    // A document shorter than the bar gives all of it to the bar.
    editor.getDocument().setSize (600, 15);
    EXPECT_EQ (editor.getDocument().getTooltipBar().getBounds(), juce::Rectangle<int> (0, 0, 600, 15));
    // The bar gets the smaller of 20 and 15, so the panel is left with 0 and not with -5.
    EXPECT_EQ (editor.getDocument().getPanel().getHeight(), 0);

    // The bar shows a pin's tip, nothing for a component without one.
    auto* box = editor.getDocument().getPanel().getComponentForPlugin (node->nodeID);
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (Nimbleworks::GraphDocumentComponent::TooltipBar::tipFor (box->getPins().getFirst()), "Input: L");
    EXPECT_EQ (Nimbleworks::GraphDocumentComponent::TooltipBar::tipFor (box), "");
    EXPECT_EQ (Nimbleworks::GraphDocumentComponent::TooltipBar::tipFor (nullptr), "");
}

TEST_F (WindowFixture, ThePanelMenuOpensOnlyInsideAGraphEditor)
{
    auto node = graph.createModule (noEditorKey, 0.5, 0.5);

    Nimbleworks::GraphWindow window (graph);
    auto& windowPanel = window.getDocument().getPanel();
    windowPanel.showPopupMenu ({ 100, 100 });
    ASSERT_NE (windowPanel.getCurrentMenu(), nullptr);
    // The menu object exists even here, but stays empty because the panel sits in a GraphWindow.
    // The same call on the editor's panel below fills it.
    EXPECT_EQ (windowPanel.getCurrentMenu()->getNumItems(), 0);

    Nimbleworks::GraphEditor editor (moduleOf (node), graph);
    editor.addToDesktop (0);
    editor.setVisible (true);
    auto& editorPanel = editor.getDocument().getPanel();
    editorPanel.showPopupMenu ({ 100, 100 });
    ASSERT_NE (editorPanel.getCurrentMenu(), nullptr);
    // The factory was built from the same function, so a fresh map has the matching count: five
    // keys, five items.
    EXPECT_EQ (editorPanel.getCurrentMenu()->getNumItems(), (int) creators().size()); // one per module
    pumpMessages (50);
    juce::PopupMenu::dismissAllActiveMenus();
    // Lets the menu finish closing while the editor and its panel still exist: both are destroyed
    // at the end of this scope.
    pumpMessages (50);
}
