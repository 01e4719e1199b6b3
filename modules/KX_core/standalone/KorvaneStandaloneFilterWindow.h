#pragma once

// The standalone application's main window: hosts the product editor over the feedback-protection
// band, offers the Options menu, and keeps its position in the application's properties. Adapted
// from JUCE 7.0.5's StandaloneFilterWindow (GPL v3).

#include "KX_core/settings/CheckedPropertiesFile.h"
#include "KX_core/standalone/KorvaneStandalonePluginHolder.h"
#include "KX_core/standalone/StandaloneWindowPlacement.h"
#include "KX_core/editor/KorvaneEditorBase.h"
#include "KX_core/standalone/AudioDeviceNotice.h"
#include "KX_core/standalone/StrandedX11EventDispatcher.h"
#include "KX_core/standalone/X11SizeHintsOnChange.h"
#include "KX_core/standalone/X11UnchangedPlaceNotices.h"
#include "KX_core/standalone/X11WindowFrame.h"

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
        // Off the desktop while its style is set: JUCE recreates a window on the desktop for a
        // new title bar or resizability and maps it at once, hidden or not, which showed an empty
        // window at the screen's corner before the real one.
        removeFromDesktop();

        // Before the window is on the desktop again: from its first hints on, only changes are
        // written, and a window manager's notice that the window has not moved keeps a menu open.
        kx::X11SizeHintsOnChange::install();
        kx::X11UnchangedPlaceNotices::install();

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
        watchAudioDevice();

        // Resizable first: the window's border, and with it the resize limits, depend on it.
        if (auto* processor = getAudioProcessor())
            if (auto* editor = processor->getActiveEditor())
                setResizable (editor->isResizable(), false);

        if (auto* content = getMainContent())
            content->updateResizeLimits();

        addToDesktop(); // not shown yet: showInPlace or setVisible shows it
        withholdSizeLimitsUntilPlaced();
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

        storeStateInSettings();

        // The application's own file saves through its own class, never JUCE's writer.
        if (auto* checked = dynamic_cast<kx::CheckedPropertiesFile*> (pluginHolder->settings.get()))
            checked->saveIfNeeded();
        else if (auto* file = dynamic_cast<PropertiesFile*> (pluginHolder->settings.get()))
            file->saveIfNeeded();

        pluginHolder->stopAudioDevice();
    }

    /** Puts the window's place, the plugin state and the device set-up into the settings (the
        saver writes them); the audio goes on. */
    void storeStateInSettings()
    {
        storePlacement();
        pluginHolder->savePluginState();
        pluginHolder->saveAudioDeviceState();
    }

    /** Stores where the window's inside area is and its size, with its frame, as the X server
        has them (the toolkit's own picture lags behind the window manager). A maximised window
        stores the place and size it had before, where restoring it brings it back. */
    void storePlacement()
    {
        auto* props = pluginHolder->settings.get();

        if (props == nullptr)
            return;

        const auto place = isMaximisedByTheWindowManager() && placeBeforeMaximising.has_value() ? placeBeforeMaximising
                                                                                                 : currentPlace();
        if (place.has_value())
            StandaloneWindowPlacement::store (*props, place->topLeft, place->frame, place->size);
    }

    /** Puts the window where it was left, at the size it was left with (within its limits and
        the display), wholly on a display that exists now; centres it at its present size when
        no place is stored. The frame is the one the window manager has said it draws, else the
        stored one. */
    void restorePlacement()
    {
        const auto* props = pluginHolder->settings.get();
        const auto stored = props != nullptr ? StandaloneWindowPlacement::read (*props) : std::nullopt;

        if (! stored.has_value())
        {
            centreWithSize (getWidth(), getHeight());
            return;
        }

        const auto* peer = getPeer();
        const auto knownFrame = peer != nullptr ? peer->getFrameSizeIfPresent() : ComponentPeer::OptionalBorderSize();
        const auto frame = knownFrame ? *knownFrame : stored->frame;
        const auto& displays = Desktop::getInstance().getDisplays();

        Array<Rectangle<int>> userAreas;
        for (const auto& display : displays.displays)
            userAreas.add (display.userArea);

        const auto* display = displays.getDisplayForPoint (stored->topLeft);
        const auto* limits = getConstrainer();
        const auto size = StandaloneWindowPlacement::sizeToRestore (
            *stored, { getWidth(), getHeight() },
            limits != nullptr ? Point<int> (limits->getMinimumWidth(), limits->getMinimumHeight()) : Point<int> (1, 1),
            limits != nullptr ? Point<int> (limits->getMaximumWidth(), limits->getMaximumHeight()) : Point<int> (StandaloneWindowPlacement::largestSize, StandaloneWindowPlacement::largestSize),
            display != nullptr ? display->userArea : Rectangle<int>(), frame);

        const auto outer = StandaloneWindowPlacement::keepOnDisplays (
            frame.addedTo (Rectangle<int> (size.getX(), size.getY()).withPosition (stored->topLeft)), userAreas);

        // JUCE moves the inside corner by the frame it knows; a window manager that has not drawn
        // the frame yet puts the frame's outer corner where it is asked.
        const auto inside = knownFrame ? outer.getTopLeft() + Point<int> (frame.getLeft(), frame.getTop()) : outer.getTopLeft();
        setBounds (inside.getX(), inside.getY(), size.getX(), size.getY());
    }

    /** Shows the window at its place. Under a window manager the window first asks for the
        frame it will get and is shown once the toolkit knows it too (or after half a second),
        so the window appears where it was left, with no flash elsewhere, and the toolkit's
        later moves (its first paint sets the window's bounds again) keep it there. */
    void showInPlace()
    {
        auto* peer = getPeer();

        if (peer == nullptr || ! kx::x11::requestFrameExtents (peer->getNativeHandle()))
        {
            setVisible (true);
            giveSizeLimitsOncePlaced (false);
            return;
        }

        const auto started = Time::getMillisecondCounter();
        placementTimer.onTick = [this, started] {
            auto* p = getPeer();

            if (p == nullptr)
                return;

            const auto extents = kx::x11::frameExtents (p->getNativeHandle());
            const auto toolkitFrame = p->getFrameSizeIfPresent();
            auto toolkitKnowsTheFrame = false;

            if (extents.has_value())
            {
                const BorderSize<int> frame ((*extents)[0], (*extents)[1], (*extents)[2], (*extents)[3]);
                toolkitKnowsTheFrame = toolkitFrame && *toolkitFrame == frame;

                // The toolkit reads the frame once it has moved the window: a move there and
                // back (the window is not shown yet) makes it read it now.
                if (! toolkitKnowsTheFrame)
                {
                    const auto bounds = p->getBounds();
                    p->setBounds (bounds.translated (0, 1), false);
                    p->setBounds (bounds, false);
                }
            }

            if (! toolkitKnowsTheFrame && Time::getMillisecondCounter() - started < 500)
                return;

            placementTimer.stopTimer();
            restorePlacement();
            holdPlaceUntilFramed();
            setVisible (true);
            giveSizeLimitsOncePlaced (true);
        };
        placementTimer.startTimer (10);
    }

    void paintOverChildren (Graphics& g) override
    {
        DocumentWindow::paintOverChildren (g);
        hasPainted = true; // runs at every paint of the window, however its content covers it
    }

    void moved() override
    {
        DocumentWindow::moved();
        setPictureBackToPlaceAskedFor();
        keepSizeLimitsWithheld();
        rememberPlaceSoon();
    }

    void visibilityChanged() override
    {
        DocumentWindow::visibilityChanged();
        keepSizeLimitsWithheld();
    }

    void lookAndFeelChanged() override
    {
        DocumentWindow::lookAndFeelChanged();
        keepSizeLimitsWithheld();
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

    /** Quits as any request to quit does (the application saves its settings first, and says
        so when it cannot), once a take is settled. */
    void closeButtonPressed() override
    {
        whenTakeSettled ([this] {
            pluginHolder->savePluginState();

            if (auto* application = JUCEApplicationBase::getInstance())
                application->systemRequestedQuit();
            else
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

        keepSizeLimitsWithheld();
        rememberPlaceSoon();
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

        /** Lays the band and the editor out in the area the window gives: the band across the
            top, the editor as large as its limits and shape allow, centred below it on the
            window's plain background. What the editor does in answer never asks the window
            for another size. */
        void resized() override
        {
            if (editor == nullptr)
                return;

            const ScopedValueSetter<bool> layingOut (layingOutEditor, true);
            setResizeLimits();

            const auto layout = StandaloneWindowPlacement::layOutBandAndEditor (getLocalBounds(), shouldShowNotification,
                                                                                 getEditorLimits());

            if (shouldShowNotification)
                notification.setBounds (layout.band);
            else
                notification.setBounds (0, 0, 1, 1);

            // An editor of our own kind fits itself into the area, exactly as computed here.
            const auto area = dynamic_cast<KorvaneEditorBase*> (editor.get()) != nullptr ? layout.editorArea : layout.editor;
            const auto newPos = area.getTopLeft().toFloat().transformedBy (editor->getTransform().inverted());
            editor->setBounds (editor->getLocalArea (this, area.toFloat()).withPosition (newPos).toNearestInt());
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
            const auto extraHeight = owner.getLookAndFeel().getDefaultMenuBarHeight() + 4;
            // The band's height at the editor's smallest and largest heights: limits that do not
            // change with the editor's present size.
            const auto withBand = [this] (int editorHeight) {
                return editorHeight + (shouldShowNotification ? (int) (0.04f * (float) editorHeight) : 0);
            };

            const auto minWidth = jmax (10, constrainer->getMinimumWidth() + border.getLeftAndRight());
            const auto minHeight = jmax (10, withBand (constrainer->getMinimumHeight()) + extraHeight);
            const auto maxWidth = constrainer->getMaximumWidth() + border.getLeftAndRight();
            const auto maxHeight = withBand (constrainer->getMaximumHeight()) + extraHeight;

            // Setting limits also puts the window within them: only a change of the limits may
            // move the window, never a layout that merely repeats them.
            if (auto* current = owner.getConstrainer())
                if (current->getMinimumWidth() == minWidth && current->getMinimumHeight() == minHeight
                    && current->getMaximumWidth() == maxWidth && current->getMaximumHeight() == maxHeight)
                    return;

            owner.setResizeLimits (minWidth, minHeight, maxWidth, maxHeight);
        }

        void valueChanged (Value& value) override { inputMutedChanged ((bool) value.getValue()); }
        void buttonClicked (Button*) override { owner.pluginHolder->showAudioSettings(); }

        /** The editor changed its size by itself (its resize corner, a loaded state): the window
            follows. A size the editor took in answer to the window's layout is no request. */
        void componentMovedOrResized (Component&, bool, bool wasResized) override
        {
            if (editor == nullptr || layingOutEditor || ! wasResized)
                return;

            const auto area = getSizeToContainEditor();
            setSize (area.getWidth(), area.getHeight() + getBandHeight());
        }

        StandaloneWindowPlacement::EditorLimits getEditorLimits() const
        {
            StandaloneWindowPlacement::EditorLimits limits;

            if (auto* constrainer = editor != nullptr ? editor->getConstrainer() : nullptr)
            {
                limits.minimum = { constrainer->getMinimumWidth(), constrainer->getMinimumHeight() };
                limits.maximum = { constrainer->getMaximumWidth(), constrainer->getMaximumHeight() };
                limits.widthOverHeight = constrainer->getFixedAspectRatio();
            }

            return limits;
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
        bool shouldShowNotification = false, layingOutEditor = false;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainContentComponent)
    };

    MainContentComponent* getMainContent() const { return dynamic_cast<MainContentComponent*> (getContentComponent()); }

private:
    struct Place
    {
        Point<int> topLeft;
        BorderSize<int> frame;
        Point<int> size;
    };

    struct CallbackTimer : Timer
    {
        std::function<void()> onTick;
        void timerCallback() override
        {
            if (onTick)
                onTick();
        }
    };

    /** A window manager places a new window where the window's size hints ask only when they
        carry the window's position. The toolkit writes the hints without it each time it handles
        a configure notice of a resizable window with a native title bar and size limits, and the
        window's own first moves and first paint bring such notices while the window manager may
        still be on its way to reading the hints: it would then place the window itself (openbox
        centres it). So the window manager gets the size limits only once it has placed the
        window; the window keeps them itself all along. */
    void withholdSizeLimitsUntilPlaced()
    {
        sizeLimitsWithheld = true;
        keepSizeLimitsWithheld();
    }

    /** The toolkit hands the window's limits to its native window again whenever the window
        moves, resizes, shows or changes its look. */
    void keepSizeLimitsWithheld()
    {
        if (sizeLimitsWithheld)
            if (auto* peer = getPeer())
                peer->setConstrainer (nullptr);
    }

    /** Until the window manager has framed the window, the X server's idea of where the window
        is says nothing of where it will be: the window manager may not have moved it yet where
        it was asked to, and the place it has is where the frame's outer corner will go, not
        the inside's. The toolkit reads it all the same at each configure notice and takes it for
        the inside's place, and its next move of the window (its first paint makes one, as does
        a change of size) would then send the window there, a frame's size or more away. So
        from the map until the window manager has taken the window on, the toolkit's picture
        is set back to the place asked for whenever such a notice changes it. */
    void holdPlaceUntilFramed()
    {
        outerCornerAskedFor = getPosition() - frameCornerTheToolkitKnows();
        placeSetBacksLeft = 20; // a window manager that keeps the window elsewhere is not fought for long
    }

    /** Where the toolkit should think the inside is: the outer corner asked for, plus the frame
        as far as the toolkit knows it (it asks for its picture less that frame). */
    void setPictureBackToPlaceAskedFor()
    {
        if (! outerCornerAskedFor.has_value())
            return;

        const auto inside = *outerCornerAskedFor + frameCornerTheToolkitKnows();

        if (getPosition() != inside && placeSetBacksLeft > 0)
        {
            --placeSetBacksLeft;
            setTopLeftPosition (inside);
        }
    }

    /** The frame's left and top as the toolkit knows them; none while it has not learnt them. */
    Point<int> frameCornerTheToolkitKnows() const
    {
        const auto* peer = getPeer();
        const auto frame = peer != nullptr ? peer->getFrameSizeIfPresent() : ComponentPeer::OptionalBorderSize();
        return frame ? Point<int> (frame->getLeft(), frame->getTop()) : Point<int>();
    }

    /** The limits go into the hints once the window manager has taken the window on: at once
        without one, and after thirty seconds for one that never says (a loaded machine can keep
        a window manager from it for seconds). The toolkit writes them when it handles a
        configure notice (X11SizeHintsOnChange keeps them when it sets the window's bounds): a
        notice is sent until the hints carry them after the first paint, for five seconds at most. */
    void giveSizeLimitsOncePlaced (bool hasWindowManager)
    {
        const auto started = Time::getMillisecondCounter();
        sizeLimitsTimer.onTick = [this, started, hasWindowManager, limitsGiven = 0u, nextNotice = 0u]() mutable {
            auto* peer = getPeer();
            const auto elapsed = Time::getMillisecondCounter() - started;

            if (peer == nullptr)
            {
                sizeLimitsTimer.stopTimer();
                return;
            }

            const auto handle = peer->getNativeHandle();

            if (sizeLimitsWithheld)
            {
                // The toolkit learns the frame's size when the window manager says it, which
                // changes where it should think the inside is.
                setPictureBackToPlaceAskedFor();

                if (hasWindowManager && ! kx::x11::isManagedByWindowManager (handle) && elapsed < 30000)
                    return;

                sizeLimitsWithheld = false;
                outerCornerAskedFor.reset();
                peer->setConstrainer (getConstrainer());
                limitsGiven = elapsed;
            }

            if ((hasPainted && kx::x11::hasSizeLimits (handle)) || elapsed - limitsGiven > 5000)
            {
                sizeLimitsTimer.stopTimer();
                return;
            }

            if (elapsed >= nextNotice)
            {
                nextNotice = elapsed + 100;
                kx::x11::sendConfigureNotify (handle);
            }
        };
        sizeLimitsTimer.startTimer (20);
    }

    BorderSize<int> currentFrame() const
    {
        if (auto* peer = getPeer())
        {
            if (const auto extents = kx::x11::frameExtents (peer->getNativeHandle()))
                return { (*extents)[0], (*extents)[1], (*extents)[2], (*extents)[3] };

            if (const auto frame = peer->getFrameSizeIfPresent())
                return *frame;
        }

        return {};
    }

    /** The inside area's corner and size and the frame, as the X server has them now. */
    std::optional<Place> currentPlace() const
    {
        auto topLeft = getPosition();

        if (auto* peer = getPeer())
            if (const auto onScreen = kx::x11::insidePositionOnScreen (peer->getNativeHandle()))
                topLeft = Desktop::getInstance().getDisplays().physicalToLogical (Point<int> ((*onScreen)[0], (*onScreen)[1]));

        return Place { topLeft, currentFrame(), { getWidth(), getHeight() } };
    }

    bool isMaximisedByTheWindowManager() const
    {
        auto* peer = getPeer();
        return peer != nullptr && (peer->isFullScreen() || kx::x11::isMaximised (peer->getNativeHandle()));
    }

    /** Once the window has settled after a move or resize: the place to store while the window
        is maximised, the one restoring brings back. */
    void rememberPlaceSoon()
    {
        if (! isShowing())
            return;

        placeTimer.onTick = [this] {
            placeTimer.stopTimer();

            if (isShowing() && ! isMinimised() && ! isMaximisedByTheWindowManager())
                placeBeforeMaximising = currentPlace();
        };
        placeTimer.startTimer (300);
    }

    /** A device that stops ends a running take (kept for saving when it holds anything) and is
        reported, saying so when a take was kept; the report closes by itself when the device is
        back and calling back. */
    void watchAudioDevice()
    {
        pluginHolder->deviceWatchdog.onEvent = [this] (kx::AudioDeviceWatchdog::Event event, const String& deviceName) {
            if (event == kx::AudioDeviceWatchdog::Event::reopened)
            {
                audioDeviceNotice.dismiss();
                return;
            }

            auto endedATake = false;

            if (event == kx::AudioDeviceWatchdog::Event::deviceStopped)
                if (auto* content = getMainContent())
                    if (auto* editor = dynamic_cast<KorvaneEditorBase*> (content->getEditor()))
                        endedATake = editor->endTakeBecauseTheDeviceStopped();

            const auto [title, message] = kx::AudioDeviceWatchdog::describe (event, deviceName, endedATake);
            audioDeviceNotice.show (title, message, this);
        };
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
    kx::AudioDeviceNotice audioDeviceNotice;
    CallbackTimer placementTimer, sizeLimitsTimer, placeTimer;
    // A click, a key or the note of an area a closed menu uncovered can wait in Xlib's queue.
    kx::StrandedX11EventDispatcher strandedEvents;
    bool hasPainted = false, sizeLimitsWithheld = false;
    std::optional<Place> placeBeforeMaximising;
    std::optional<Point<int>> outerCornerAskedFor;
    int placeSetBacksLeft = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KorvaneStandaloneFilterWindow)
};

} // namespace juce
