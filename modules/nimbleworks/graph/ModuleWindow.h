#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Nimbleworks
{
/** A window of the developer graph view that shows one node's module in one of four ways. The
    graph stores each window's open state and last position as node properties named after the
    window type. */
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

    using juce::DocumentWindow::DocumentWindow;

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
};
} // namespace Nimbleworks
