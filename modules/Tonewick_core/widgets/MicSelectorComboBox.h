#pragma once

#include "KX_core/menus/InEditorMenuOptionsProvider.h"
#include "KX_core/widgets/FloatPrecisionComponents.h"
#include "Tonewick_core/theme/Colors.h"
#include "Tonewick_core/widgets/CabIrMenu.h"
#include "Tonewick_core/widgets/CustomIrDropdownItem.h"
#include "Tonewick_core/widgets/SmartResize.h"

/** Turns a component into an item of a combo box's menu, sized from the editor's width: the
    cabinet panel is one row per cabinet plus one, a single button one row, the custom
    impulse-response row a share of the panel. */
template <typename ColourScheme = TonewickColors>
class PresetButtonComponentWrapper : public juce::PopupMenu::CustomComponent
{
public:
    enum : int { buttonBackground = 5 };

    PresetButtonComponentWrapper (juce::Component& contentToWrap, juce::ComboBox& owningBox, bool shouldLimitWidth,
                                  float fractionOfWidth, std::function<int()>& editorWidth, std::function<int()>& cabCount)
        : juce::PopupMenu::CustomComponent (false), getEditorWidth (editorWidth), getNumberOfCabs (cabCount),
          widthFraction (fractionOfWidth), limitWidth (shouldLimitWidth), content (contentToWrap), comboBox (owningBox)
    {
        addAndMakeVisible (content);
        setWantsKeyboardFocus (true);

        if (auto* row = dynamic_cast<CustomIrDropdownItem<ColourScheme>*> (&content))
            row->onChosen = [this] { chooseThisItem(); };
    }

    /** Chooses this item and closes its menu, whether the menu is JUCE's or drawn in the editor. */
    void chooseThisItem()
    {
        if (auto* menu = findParentComponentOfClass<InEditorPopupMenu>())
            menu->triggerCustomComponent (*this);
        else
            triggerMenuItem();
    }

    /** Width and height of an item for an editor width and cabinet count. */
    static void idealSize (juce::Component& content, int editorWidth, int cabCount, int& width, int& height)
    {
        const SmartResize resize { 0.1f, (float) editorWidth, 0.0f };
        width = (int) resize.calculateAdjustedWidth (0.37f * (float) editorWidth, 300.0f);
        const float h0 = (float) width * 0.10666666f * (float) (cabCount + 1);
        height = (int) h0;

        if (dynamic_cast<CabIrMenuTextButton<ColourScheme>*> (&content) != nullptr)
            height = (int) std::floor (h0 / (float) (cabCount + 1));
        else if (dynamic_cast<CustomIrDropdownItem<ColourScheme>*> (&content) != nullptr)
            height = (int) (h0 * (cabCount == 3 ? 0.17f : cabCount == 2 ? 0.25f : 0.375f));
    }

    void getIdealSize (int& width, int& height) override
    {
        idealSize (content, getEditorWidth ? getEditorWidth() : 0, getNumberOfCabs ? getNumberOfCabs() : 2, width, height);
    }

    void resized() override
    {
        const float w = (float) getWidth(), h = (float) getHeight();
        const float contentWidth = limitWidth ? juce::jmin (w, std::floor (w * widthFraction)) : w;

        if (auto* positioner = dynamic_cast<FloatPrecisionPositioner*> (&content))
            positioner->setBoundsFloat (std::floor (contentWidth / 2.0f) - contentWidth / 2.0f, std::floor (h / 2.0f) - h / 2.0f,
                                        contentWidth, h);
        else
            content.setBounds (0, 0, (int) contentWidth, (int) h);
    }

    void paint (juce::Graphics& g) override
    {
        if (dynamic_cast<CabIrMenuTextButton<ColourScheme>*> (&content) != nullptr)
            g.fillAll ((*colours)[buttonBackground]);
    }

    juce::SharedResourcePointer<ColourScheme> colours;
    std::function<int()>& getEditorWidth;
    std::function<int()>& getNumberOfCabs;
    float widthFraction;
    bool limitWidth;
    juce::Component& content;
    juce::ComboBox& comboBox;
};

/** A float-precision combo box that reports hover and press to its owner and takes components
    as menu items. */
template <typename ColourScheme = TonewickColors>
class VellumComboBox : public FloatPrecisionComboBox
{
public:
    void mouseEnter (const juce::MouseEvent& e) override
    {
        if (onMouseEnter)
            onMouseEnter();

        juce::Component::mouseEnter (e);
    }

    void mouseExit (const juce::MouseEvent& e) override
    {
        if (! isMouseOver (true) && onMouseExitOrDown)
            onMouseExitOrDown();

        juce::Component::mouseExit (e);
    }

    void mouseDown (const juce::MouseEvent& e) override
    {
        if (onMouseExitOrDown)
            onMouseExitOrDown();

        juce::ComboBox::mouseDown (e);
    }

    /** Adds component (not owned) as the menu item id, wrapped to size itself with the editor. */
    void addCustomItem (int id, juce::Component& component, const juce::String& name, bool limitWidth, float widthFraction)
    {
        juce::PopupMenu::Item item (name);
        item.itemID = id;
        item.customComponent = new PresetButtonComponentWrapper<ColourScheme> (component, *this, limitWidth, widthFraction,
                                                                               getEditorWidth, getNumberOfCabs);
        getRootMenu()->addItem (std::move (item));
    }

    std::function<int()> getEditorWidth = [] { return 0; };
    std::function<int()> getNumberOfCabs = [] { return 2; };
    std::function<void()> onMouseEnter = [] {};
    std::function<void()> onMouseExitOrDown = [] {};
};

/** The "IRs" combo box of the cabinet menu. It draws nothing (it lies over the cabinet button) and
    opens its menu inside the editor when its look-and-feel can place one there. */
template <typename ColourScheme = TonewickColors>
class VellumMicSelectorCombobox : public VellumComboBox<ColourScheme>
{
public:
    ~VellumMicSelectorCombobox() override
    {
        inEditorMenu.reset();
        masterReference.clear();
    }

    bool keyPressed (const juce::KeyPress& key) override
    {
        const int code = key.getKeyCode();

        if (code == juce::KeyPress::upKey || code == juce::KeyPress::leftKey)
        {
            if (onUpOrLeftKey)
                onUpOrLeftKey();
            return true;
        }

        if (code == juce::KeyPress::downKey || code == juce::KeyPress::rightKey)
        {
            if (onDownOrRightKey)
                onDownOrRightKey();
            return true;
        }

        if (code == juce::KeyPress::returnKey)
            return juce::ComboBox::keyPressed (key);

        return false;
    }

    void showPopup() override
    {
        if (beforePopupShown)
            beforePopupShown();

        auto* provider = dynamic_cast<InEditorMenuOptionsProvider*> (&this->getLookAndFeel());
        auto* label = dynamic_cast<juce::Label*> (this->getChildComponent (0));
        auto* parent = provider != nullptr ? provider->getInEditorMenuParent (*this) : nullptr;

        if (provider == nullptr || label == nullptr || parent == nullptr)
        {
            juce::ComboBox::showPopup();

            if (auto* modal = juce::Component::getCurrentlyModalComponent())
            {
                modal->toFront (true);
                modal->grabKeyboardFocus();
            }
            return;
        }

        auto menu = *this->getRootMenu();
        const int selectedId = this->getSelectedId();

        for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
            if (it.getItem().itemID != 0)
                it.getItem().isTicked = (it.getItem().itemID == selectedId);

        auto options = provider->getInEditorMenuOptions (*this, *label);
        juce::Component::SafePointer<VellumMicSelectorCombobox> safeThis (this);
        options.onDismissed = [safeThis]
        {
            if (safeThis != nullptr)
                safeThis->juce::ComboBox::hidePopup();
        };

        retireMenu();
        inEditorMenu = std::make_unique<InEditorPopupMenu> (menu, *parent, std::move (options));
        inEditorMenu->toFront (true);
        inEditorMenu->grabKeyboardFocus();
    }

    /** Closes the menu, whichever kind is open. */
    void hidePopup()
    {
        if (inEditorMenu != nullptr)
            inEditorMenu->dismiss();

        juce::ComboBox::hidePopup();
    }

    /** Whether its menu is open inside the editor (the editor does not refill the box then). */
    bool isInEditorMenuShowing() const { return inEditorMenu != nullptr && inEditorMenu->isShowing(); }
    InEditorPopupMenu* getInEditorMenu() const { return inEditorMenu.get(); }

    std::function<void()> onUpOrLeftKey = [] {};
    std::function<void()> onDownOrRightKey = [] {};
    std::function<void()> beforePopupShown = [] {};

private:
    /** A menu may be replaced from inside its own callback (the editor refills and re-opens the
        box after a choice), so the old one is hidden now and deleted once that call is over. */
    void retireMenu()
    {
        if (inEditorMenu == nullptr)
            return;

        inEditorMenu->setVisible (false);
        std::shared_ptr<InEditorPopupMenu> old (std::move (inEditorMenu));
        juce::MessageManager::callAsync ([old] {});
    }

    std::unique_ptr<InEditorPopupMenu> inEditorMenu;

    JUCE_DECLARE_WEAK_REFERENCEABLE (VellumMicSelectorCombobox)
};
