#pragma once

// The standalone application's main window: hosts the product editor over the feedback-protection
// band, offers the Options menu, and keeps its position in the application's properties. Adapted
// from JUCE 7.0.5's StandaloneFilterWindow (GPL v3).

#include "KX_core/standalone/KorvaneStandalonePluginHolder.h"
#include "KX_core/standalone/StandaloneWindowPlacement.h"
#include "KX_core/editor/KorvaneEditorBase.h"

namespace juce
{

class KorvaneStandaloneFilterWindow : public DocumentWindow,
                                      private Button::Listener,
                                      private MenuBarModel
{
public:
    using PluginInOuts = KorvaneStandalonePluginHolder::PluginInOuts;

    enum MenuItemIds
    {
        audioSettingsItem = 1,
        saveStateItem = 2,
        loadStateItem = 3,
        resetStateItem = 4
    };

    KorvaneStandaloneFilterWindow (const String& title,
                                   Colour backgroundColour,
                                   PropertySet* settingsToUse,
                                   bool takeOwnershipOfSettings,
                                   const String& preferredDefaultDeviceName = String(),
                                   const AudioDeviceManager::AudioDeviceSetup* preferredSetupOptions = nullptr,
                                   const Array<PluginInOuts>& constrainToConfiguration = {},
                                   bool autoOpenMidiDevices = false,
                                   bool useNativeTitleBar = false)
        : DocumentWindow (title, backgroundColour, DocumentWindow::minimiseButton | DocumentWindow::closeButton),
          optionsButton ("Options")
    {
        setTitleBarButtonsRequired (DocumentWindow::minimiseButton | DocumentWindow::closeButton, false);
        Component::addAndMakeVisible (optionsButton);
        optionsButton.addListener (this);
        optionsButton.setTriggeredOnMouseDown (true);

        pluginHolder = std::make_unique<KorvaneStandalonePluginHolder> (settingsToUse, takeOwnershipOfSettings,
                                                                        preferredDefaultDeviceName, preferredSetupOptions,
                                                                        constrainToConfiguration, autoOpenMidiDevices);

        // Before the content exists: switching later would hand the content the room of JUCE's
        // own title bar, and the editor, which keeps its aspect ratio, would grow with it.
        if (useNativeTitleBar)
            setUsingNativeTitleBar (true);

        updateContent();

        // Resizable first: the window's border, and with it the resize limits, depend on it.
        if (auto* processor = getAudioProcessor())
            if (auto* editor = processor->getActiveEditor())
                setResizable (editor->isResizable(), false);

        if (auto* content = getMainContent())
            content->updateResizeLimits();

        restorePlacement();
    }

    ~KorvaneStandaloneFilterWindow() override
    {
        storeStateAndStopAudio();

        setMenuBar (nullptr);
        pluginHolder->stopPlaying();
        clearContentComponent();
        pluginHolder = nullptr;
    }

    /** The first step of quitting: the window's place, the plug-in state and the device set-up
        are written to the settings file, then the audio device stops, before anything that an
        audio callback could reach is torn down. Later calls do nothing. */
    void storeStateAndStopAudio()
    {
        if (pluginHolder->isAudioStopped())
            return;

        storePlacement();
        pluginHolder->savePluginState();
        pluginHolder->saveAudioDeviceState();

        if (auto* file = dynamic_cast<PropertiesFile*> (pluginHolder->settings.get()))
            file->saveIfNeeded();

        pluginHolder->stopAudioDevice();
    }

    /** Stores where the window is, with its frame as the window manager drew it. */
    void storePlacement()
    {
        if (auto* props = pluginHolder->settings.get())
            StandaloneWindowPlacement::store (*props, getPosition(), currentFrame());
    }

    /** Puts the window where it was left, at its present size, wholly on a display that exists
        now; centres it when no place is stored. */
    void restorePlacement()
    {
        const auto width = getWidth();
        const auto height = getHeight();
        const auto* props = pluginHolder->settings.get();
        const auto stored = props != nullptr ? StandaloneWindowPlacement::read (*props) : std::nullopt;

        if (! stored.has_value())
        {
            centreWithSize (width, height);
            return;
        }

        const auto* peer = getPeer();
        const auto knownFrame = peer != nullptr ? peer->getFrameSizeIfPresent() : ComponentPeer::OptionalBorderSize();
        const auto frame = knownFrame ? *knownFrame : stored->frame;

        Array<Rectangle<int>> userAreas;
        for (const auto& display : Desktop::getInstance().getDisplays().displays)
            userAreas.add (display.userArea);

        const auto outer = StandaloneWindowPlacement::keepOnDisplays (
            frame.addedTo (Rectangle<int> (width, height).withPosition (stored->topLeft)), userAreas);

        // JUCE moves the inside corner by the frame it knows; a window manager that has not drawn
        // the frame yet puts the frame's outer corner where it is asked.
        const auto inside = knownFrame ? outer.getTopLeft() + Point<int> (frame.getLeft(), frame.getTop()) : outer.getTopLeft();
        setBounds (inside.getX(), inside.getY(), width, height);
    }

    //==============================================================================
    AudioProcessor* getAudioProcessor() const noexcept { return pluginHolder->processor.get(); }
    AudioDeviceManager& getDeviceManager() const noexcept { return pluginHolder->deviceManager; }

    /** Deletes and re-creates the processor with its default state. */
    void resetToDefaultState()
    {
        pluginHolder->stopPlaying();
        clearContentComponent();
        pluginHolder->deletePlugin();

        if (auto* props = pluginHolder->settings.get())
            props->removeValue ("filterState");

        pluginHolder->createPlugin();
        updateContent();
        pluginHolder->startPlaying();
    }

    void closeButtonPressed() override
    {
        whenTakeSettled ([this] {
            pluginHolder->savePluginState();
            JUCEApplicationBase::quit();
        });
    }

    void handleMenuResult (int result)
    {
        switch (result)
        {
            case audioSettingsItem: pluginHolder->showAudioSettings(); break;
            case saveStateItem:     pluginHolder->askUserToSaveState(); break;
            case loadStateItem:     whenTakeSettled ([this] { pluginHolder->askUserToLoadState(); }); break;
            case resetStateItem:    whenTakeSettled ([this] { resetToDefaultState(); }); break;
            default: break;
        }
    }

    /** Runs action now, or, while the editor holds a recording that is not saved, once the
        player has saved or discarded it (nothing happens when the player cancels). */
    void whenTakeSettled (std::function<void()> action)
    {
        auto* content = getMainContent();
        auto* editor = content != nullptr ? dynamic_cast<KorvaneEditorBase*> (content->getEditor()) : nullptr;

        if (editor == nullptr)
        {
            action();
            return;
        }

        editor->askBeforeEndingTake ([safeThis = Component::SafePointer<KorvaneStandaloneFilterWindow> (this), action] {
            if (safeThis != nullptr)
                action();
        });
    }

    static void menuCallback (int result, KorvaneStandaloneFilterWindow* window)
    {
        if (window != nullptr && result != 0)
            window->handleMenuResult (result);
    }

    static PopupMenu createOptionsMenu()
    {
        PopupMenu m;
        m.addItem (audioSettingsItem, TRANS ("Audio Settings..."));
        m.addSeparator();
        m.addItem (saveStateItem, TRANS ("Save current state..."));
        m.addItem (loadStateItem, TRANS ("Load a saved state..."));
        m.addSeparator();
        m.addItem (resetStateItem, TRANS ("Reset to default state"));
        return m;
    }

    void resized() override
    {
        DocumentWindow::resized();
        optionsButton.setBounds (8, 6, 60, getTitleBarHeight() - 8);
        keepOptionsReachable();

        if (auto* content = getMainContent())
            content->updateResizeLimits();
    }

    /** True when the Options menu is reached through the window's menu bar instead of the button
        in JUCE's own title bar (a native title bar has no room for the button). */
    bool isUsingOptionsMenuBar() const noexcept { return getMenuBarComponent() != nullptr; }

    TextButton& getOptionsButton() noexcept { return optionsButton; }

    virtual KorvaneStandalonePluginHolder* getPluginHolder() { return pluginHolder.get(); }

    std::unique_ptr<KorvaneStandalonePluginHolder> pluginHolder;

    //==============================================================================
    class MainContentComponent : public Component,
                                 private Value::Listener,
                                 private Button::Listener,
                                 private ComponentListener
    {
    public:
        explicit MainContentComponent (KorvaneStandaloneFilterWindow& filterWindow)
            : owner (filterWindow),
              notification (this),
              editor (owner.getAudioProcessor()->hasEditor() ? owner.getAudioProcessor()->createEditorIfNeeded()
                                                             : new GenericAudioProcessorEditor (*owner.getAudioProcessor()))
        {
            if (editor != nullptr)
            {
                editor->addComponentListener (this);
                componentMovedOrResized (*editor, false, true);
                addAndMakeVisible (editor.get());
                connectEditorSettings();
            }

            addChildComponent (notification);

            if (owner.pluginHolder->getProcessorHasPotentialFeedbackLoop())
            {
                owner.pluginHolder->getMuteInputValue().addListener (this);
                inputMutedChanged ((bool) owner.pluginHolder->getMuteInputValue().getValue());
            }
            else
            {
                inputMutedChanged (false);
            }
        }

        ~MainContentComponent() override
        {
            owner.pluginHolder->getMuteInputValue().removeListener (this);

            owner.pluginHolder->onShowAudioSettings = nullptr;

            if (editor != nullptr)
            {
                editor->removeComponentListener (this);
                owner.pluginHolder->processor->editorBeingDeleted (editor.get());
                editor = nullptr;
            }
        }

        /** The editor's settings window takes over the audio settings: its "Input / Output" tab
            gets the device selector and the feedback-protection switch. */
        void connectEditorSettings()
        {
            auto* korvaneEditor = dynamic_cast<KorvaneEditorBase*> (editor.get());

            if (korvaneEditor == nullptr || korvaneEditor->getStandaloneInOutPage() == nullptr)
                return;

            auto& holder = *owner.pluginHolder;
            korvaneEditor->getStandaloneInOutPage()->setup (holder.deviceManager, holder.processor->getTotalNumInputChannels(),
                                                            holder.processor->getTotalNumOutputChannels(), holder.getMuteInputValue());
            Component::SafePointer<KorvaneEditorBase> safeEditor (korvaneEditor);
            holder.onShowAudioSettings = [safeEditor] {
                if (safeEditor != nullptr)
                    safeEditor->openStandaloneSettingsWindow();
            };
        }

        /** The feedback-protection band's height: 4 % of the editor's height while muted. */
        int getBandHeight() const
        {
            if (! shouldShowNotification || editor == nullptr)
                return 0;
            return (int) (0.04f * (float) editor->getHeight());
        }

        void inputMutedChanged (bool muted)
        {
            shouldShowNotification = muted;
            notification.setVisible (true);
            notification.setMuted (muted);
            notification.setText (muted ? TRANS ("Input muted to avoid feedback") : String());

            if (editor == nullptr)
                return;

            setResizeLimits();
            const auto area = getSizeToContainEditor();
            setSize (area.getWidth(), area.getHeight() + getBandHeight());
            resized();
            notification.resized();
        }

        void resized() override
        {
            if (editor == nullptr)
                return;

            setResizeLimits();
            auto r = getLocalBounds();

            if (shouldShowNotification)
                notification.setBounds (r.removeFromTop (jmin (getBandHeight(), r.getHeight())));
            else
                notification.setBounds (0, 0, 1, 1);

            const auto newPos = r.getTopLeft().toFloat().transformedBy (editor->getTransform().inverted());
            editor->setBoundsConstrained (editor->getLocalArea (this, r.toFloat()).withPosition (newPos).toNearestInt());
        }

        AudioProcessorEditor* getEditor() const noexcept { return editor.get(); }

        class NotificationArea : public Component
        {
        public:
            explicit NotificationArea (Button::Listener* settingsButtonListener)
                : notification ("notification", "Input muted to avoid feedback loop"),
                  settingsButton ("Settings")
            {
                setOpaque (false);
                notification.setColour (Label::textColourId, Colours::black);
                settingsButton.addListener (settingsButtonListener);
                addAndMakeVisible (notification);
                addAndMakeVisible (settingsButton);
            }

            void setMuted (bool shouldBeMuted) { muted = shouldBeMuted; repaint(); }
            bool isMuted() const noexcept { return muted; }
            void setText (const String& text) { notification.setText (text, dontSendNotification); }
            String getText() const { return notification.getText(); }
            TextButton& getSettingsButton() noexcept { return settingsButton; }
            Label& getLabel() noexcept { return notification; }

            void paint (Graphics& g) override
            {
                if (muted)
                    g.fillAll (Colour (250, 250, 210));
            }

            void resized() override
            {
                const auto margin = (int) (0.1f * (float) getHeight());
                auto r = getLocalBounds().reduced (margin);
                r.setSize (jmax (0, r.getWidth()), jmax (0, r.getHeight()));

                if (muted)
                    settingsButton.setBounds (r.removeFromRight (jmin (r.getWidth(), (int) (3.3f * (float) r.getHeight()))));

                notification.setBounds (r);
                notification.setFont (Font (0.7f * (float) r.getHeight()));
            }

        private:
            bool muted = true;
            Label notification;
            TextButton settingsButton;
        };

        NotificationArea& getNotificationArea() noexcept { return notification; }

        void updateResizeLimits() { setResizeLimits(); }

    private:
        void setResizeLimits()
        {
            auto* constrainer = editor != nullptr ? editor->getConstrainer() : nullptr;

            if (constrainer == nullptr)
                return;

            const auto border = owner.getContentComponentBorder();
            const auto extraHeight = getBandHeight() + owner.getLookAndFeel().getDefaultMenuBarHeight() + 4;

            owner.setResizeLimits (jmax (10, constrainer->getMinimumWidth() + border.getLeftAndRight()),
                                   jmax (10, constrainer->getMinimumHeight() + extraHeight),
                                   constrainer->getMaximumWidth() + border.getLeftAndRight(),
                                   constrainer->getMaximumHeight() + extraHeight);
        }

        void valueChanged (Value& value) override { inputMutedChanged ((bool) value.getValue()); }
        void buttonClicked (Button*) override { owner.pluginHolder->showAudioSettings(); }

        void componentMovedOrResized (Component&, bool, bool) override
        {
            if (editor != nullptr)
            {
                const auto area = getSizeToContainEditor();
                setSize (area.getWidth(), area.getHeight() + getBandHeight());
            }
        }

        Rectangle<int> getSizeToContainEditor() const
        {
            if (editor != nullptr)
                return getLocalArea (editor.get(), editor->getLocalBounds());
            return {};
        }

        KorvaneStandaloneFilterWindow& owner;
        NotificationArea notification;
        std::unique_ptr<AudioProcessorEditor> editor;
        bool shouldShowNotification = false;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainContentComponent)
    };

    MainContentComponent* getMainContent() const { return dynamic_cast<MainContentComponent*> (getContentComponent()); }

private:
    BorderSize<int> currentFrame() const
    {
        if (auto* peer = getPeer())
            if (const auto frame = peer->getFrameSizeIfPresent())
                return *frame;
        return {};
    }

    void updateContent()
    {
        setContentOwned (new MainContentComponent (*this), true);
    }

    /** JUCE gives a window with a native title bar a title-bar height of 0, which leaves the
        Options button without height. The menu then moves to a menu bar of its own, so saving,
        loading and resetting the state stay reachable. */
    void keepOptionsReachable()
    {
        const auto buttonUsable = optionsButton.getHeight() > 0;

        if (buttonUsable == (getMenuBarComponent() == nullptr))
            return;

        optionsButton.setVisible (buttonUsable);

        if (buttonUsable)
        {
            setMenuBar (nullptr);
        }
        else
        {
            // Keep the content's size: the window grows by the menu bar.
            const auto contentBounds = getContentComponent() != nullptr ? getContentComponent()->getBounds() : Rectangle<int>();
            setMenuBar (this);

            if (auto* content = getContentComponent())
                content->setSize (contentBounds.getWidth(), contentBounds.getHeight());
        }
    }

    StringArray getMenuBarNames() override { return { TRANS ("Options") }; }
    PopupMenu getMenuForIndex (int, const String&) override { return createOptionsMenu(); }
    void menuItemSelected (int menuItemID, int) override { handleMenuResult (menuItemID); }

    void buttonClicked (Button*) override
    {
        createOptionsMenu().showMenuAsync (PopupMenu::Options().withTargetComponent (&optionsButton),
                                           ModalCallbackFunction::forComponent (menuCallback, this));
    }

    TextButton optionsButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KorvaneStandaloneFilterWindow)
};

} // namespace juce
