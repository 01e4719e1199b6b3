#pragma once

#include "BorderedComponentBoundsConstrainer.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace Nimbleworks
{
/** A desktop window of the developer graph view that shows one node's module in one of four ways.
    It keeps its open state and last position in node properties named after the window type, so
    that a restored graph reopens it where it was. The list of open windows owns it. */
class ModuleWindow : public juce::DocumentWindow
{
public:
    enum Type
    {
        Normal = 0,
        Generic,
        Programs,
        Debug,
        NumTypes
    };

    using NodePtr = juce::AudioProcessorGraph::Node::Ptr;

    ModuleWindow (NodePtr node, Type type, juce::OwnedArray<ModuleWindow>& openWindows);
    ~ModuleWindow() override;

    float getDesktopScaleFactor() const override { return 1.0f; }
    void moved() override;
    void closeButtonPressed() override;

    /** The content a window of `type` shows for `module`; null for a value outside the four. */
    static juce::AudioProcessorEditor* createProcessorEditor (juce::AudioProcessor& module, Type type);

    /** "Normal", "Generic", "Programs", "Debug"; empty for any other value. */
    static juce::String getTypeName (int type)
    {
        switch (type)
        {
            case Normal:   return "Normal";
            case Generic:  return "Generic";
            case Programs: return "Programs";
            case Debug:    return "Debug";
            default:       return {};
        }
    }

    static juce::String getOpenProp (int type)  { return "uiopen_" + getTypeName (type); }
    static juce::String getLastXProp (int type) { return "uiLastX_" + getTypeName (type); }
    static juce::String getLastYProp (int type) { return "uiLastY_" + getTypeName (type); }

    const NodePtr& getNode() const noexcept { return node; }
    Type getType() const noexcept { return type; }

    /** Hands the content editor's size limits through, with the window's border added. */
    class DecoratorConstrainer : public BorderedComponentBoundsConstrainer
    {
    public:
        explicit DecoratorConstrainer (ModuleWindow& window) : owner (window) {}

        juce::ComponentBoundsConstrainer* getWrappedConstrainer() const override;
        juce::BorderSize<int> getAdditionalBorder() const override;

    private:
        ModuleWindow& owner;
    };

    /** The Programs window's content: the module's programs in a list; selecting one makes it current. */
    class ProgramAudioProcessorEditor : public juce::AudioProcessorEditor
    {
    public:
        explicit ProgramAudioProcessorEditor (juce::AudioProcessor& module);
        ~ProgramAudioProcessorEditor() override = default;

        void paint (juce::Graphics&) override;
        void resized() override;

        juce::ListBox& getList() noexcept { return list; }

    private:
        class Model : public juce::ListBoxModel
        {
        public:
            Model (juce::Component& ownerEditor, juce::AudioProcessor& moduleToShow) : editor (ownerEditor), module (moduleToShow) {}

            int getNumRows() override;
            void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
            void selectedRowsChanged (int lastRowSelected) override;

        private:
            juce::Component& editor;
            juce::AudioProcessor& module;
        };

        Model model;
        juce::ListBox list { "Programs", &model };
    };

private:
    juce::OwnedArray<ModuleWindow>& activeWindowList;
    NodePtr node;
    const Type type;
    DecoratorConstrainer constrainer { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModuleWindow)
};
} // namespace Nimbleworks
