/*
 * Builds and runs the controls around a product's skin, and keeps them in step with the processor.
 * User actions enter through the lambdas set in setLambdas() and end in processor calls such as
 * setCabinetChoice() and loadExternalIR(). Changes from the processor come back through the GUI
 * state tree, the power parameter's listener, the state-restore callback and flags polled by the
 * timer. All layout passes through placeComponents(), which also requests resized images. The
 * combo box's ids refer to the folder list it was last filled with, so a refill comes before a
 * selection.
 */
#pragma once

#include "KX_core/about/KXAboutWindow.h"
#include "KX_core/menus/KXBurgerDropDownMenu.h"
#include "KX_core/editor/KorvaneEditorBase.h"
#include "KX_core/image_assets/FloatPrecisionImage.h"
#include "KX_core/parameters/ParameterListener.h"
#include "KX_core/value_popups/KXSliderValueLabel.h"
#include "KX_core/widgets/OpalineLabel.h"
#include "Tonewick_core/assets/TonewickImageAssets.h"
#include "Tonewick_core/cabinet/ImpulseResponseFileReader.h"
#include "Tonewick_core/editor/BackgroundImageResampler.h"
#include "Tonewick_core/editor/CabinetChoice.h"
#include "Tonewick_core/editor/DamagedFilesNotice.h"
#include "Tonewick_core/editor/FamilyEditorRules.h"
#include "Tonewick_core/look_and_feel/BaseLookAndFeel.h"
#include "Tonewick_core/names/OrbdialComponentNames.h"
#include "Tonewick_core/popups/OrbdialInfoPopupWindow.h"
#include "Tonewick_core/processor/TonewickProcessorBase.h"
#include "Tonewick_core/theme/Colors.h"
#include "Tonewick_core/theme/Fonts.h"
#include "Tonewick_core/widgets/CabIrMenu.h"
#include "Tonewick_core/widgets/CabMenuButton.h"
#include "Tonewick_core/widgets/ComponentFactory.h"
#include "Tonewick_core/widgets/CustomIrDropdownItem.h"
#include "Tonewick_core/widgets/HorizontalFader.h"
#include "Tonewick_core/widgets/LevelMeter.h"
#include "Tonewick_core/widgets/MainKnob.h"
#include "Tonewick_core/widgets/MenuButton.h"
#include "Tonewick_core/widgets/MicSelectorComboBox.h"
#include "Tonewick_core/widgets/MicSelectorLookAndFeel.h"
#include "Tonewick_core/widgets/OrbdialToggleButtons.h"
#include "kx_accessibility_utils/AccessibilityProperties.h"
#include "nimbleworks/layout/ComponentResizer.h"

#include <functional>
#include <memory>
#include <unordered_map>

/** A power lamp whose colour follows the gain: index 0, 1 or 2. */
class BypassLed : public juce::Component
{
public:
    void paint (juce::Graphics& g) override
    {
        static const juce::Colour colours[] { juce::Colour (0xff53d769), juce::Colour (0xfff5b942), juce::Colour (0xffe8483b) };
        // An index outside 0 to 2 takes the nearest colour, so the caller need not check it.
        g.setColour (colours[juce::jlimit (0, 2, colourIndex)]);
        g.fillEllipse (getLocalBounds().toFloat().reduced (1.0f));
    }

    // Changing this does not redraw the lamp; setPowerLedColor() calls repaint() after it.
    int colourIndex = 0;
};

/** A pedal lamp: lit or dark. */
class PedalLampIndicator : public juce::Component
{
public:
    void paint (juce::Graphics& g) override
    {
        g.setColour (isOn ? juce::Colour (0xffe8483b) : juce::Colour (0xff3a2a28));
        g.fillEllipse (getLocalBounds().toFloat().reduced (1.0f));
    }

    bool isOn = false;
};

/** The family's editor layer: the controls every editor of the family shows around the product's
    skin (main knob, faders, meters with their labels, cabinet button and impulse-response menu,
    menu button, background and control strip, three information pop-ups), the window rules, the
    30 Hz timer (tuner feed, lamp fades, impulse-response errors, display check), reactions to the
    processor's GUI state and power switch, and the cabinet and custom impulse-response choice.

    Every editor keeps its own look-and-feel and reacts only to clicks inside itself, so two
    editors in one process never restyle or close each other's menus. */
static_assert (FamilyEditorRules::minWidth == TonewickProcessorBase::minimumUiWidth
                   && FamilyEditorRules::maxWidth == TonewickProcessorBase::maximumUiWidth,
               "the processor keeps a saved width within the editor's limits");

// The editor registers itself as a listener on the processor's GUI state and on its own component,
// and the destructor undoes both. ColourScheme and Names are reached through shared pointers,
// while the look-and-feel objects are members of each editor.
template <typename Names = TonewickComponentNames, typename ColourScheme = TonewickColors>
class TonewickEditorBase : public KorvaneEditorBase,
                           public juce::Timer,
                           public juce::ComponentListener,
                           public juce::ValueTree::Listener
{
public:
    using SwitchFactory = IComponentFactory<SilverSwitchButton<ColourScheme>>;

    // The options a product chooses before construction. The constructor moves them into the
    // config member, which later member initialisers already read, so they must be complete when
    // passed in.
    struct Config
    {
        bool fadeLedBackground = true;
        bool hasPowerLed = true;
        bool powerLedFollowsGain = false;
        bool hasPedalLamp = true;
        bool hasPedal2Lamp = false;
        bool pedalLampFollowsSwitch = true;
        bool pedal2LampFollowsSwitch = true;
        bool pedalLampNeedsPower = true;
        bool fadeLedsOnPowerOff = true;
        bool showTransparentBackground = false;
        bool controlStripAtTop = false;
        // Fades are counted in ticks of the 30 Hz timer: 47 steps take about 1.6 seconds and 32
        // steps about 1.1 seconds. The delays below use the same unit and hold the power lamp
        // still before its fade begins.
        int ledBackgroundFadeSteps = 47;
        int powerLedFadeInSteps = 32;
        int powerLedFadeOutSteps = 32;
        int powerLedFadeInDelay = 0;
        int powerLedFadeOutDelay = 0;
        juce::String pedalLampOnImage { "PedalLampOn" }, pedalLampOffImage { "PedalLampOff" };
        juce::String switch1UpImage { "Switch1_Up" }, switch1DownImage { "Switch1_Down" };
        juce::String pedal2LampOnImage { "Pedal2LampOn" }, pedal2LampOffImage { "Pedal2LampOff" };
        juce::String switch2UpImage { "Switch2_Up" }, switch2DownImage { "Switch2_Down" };
        // The default factories copy the image names when the Config is created. Changing
        // switch1UpImage or switch1DownImage afterwards does not reach the factory; it has to be
        // replaced as well.
        std::shared_ptr<SwitchFactory> switch1Factory =
            std::make_shared<ComponentFactory<SilverSwitchButton<ColourScheme>, juce::String, juce::String>> (switch1UpImage, switch1DownImage);
        std::shared_ptr<SwitchFactory> switch2Factory =
            std::make_shared<ComponentFactory<SilverSwitchButton<ColourScheme>, juce::String, juce::String>> (switch2UpImage, switch2DownImage);
        int numberOfCabs = 2;
        float valueLabelOutlineAlpha = 0.3f;
    };

    /** The processor, its skin images decoding in the background (when they were not yet) while
        the rest of the editor is built. */
    static TonewickProcessorBase& decodingSkinImages (TonewickProcessorBase& p)
    {
        // Called inside the base-class initialiser, so the decoding is requested before the base
        // or any member of this class is built.
        p.prefetchSkinImages();
        return p;
    }

    /** The translucent control strip. */
    class TransparentBackgroundComponent : public juce::Component
    {
    public:
        void paint (juce::Graphics& g) override { g.fillAll (colour); }
        juce::Colour colour { juce::Colours::black };
    };

    //==============================================================================
    TonewickEditorBase (TonewickProcessorBase& p, Config configuration)
        : KorvaneEditorBase (decodingSkinImages (p), p.parameters, true, true),
          processor (p),
          config (std::move (configuration))
    {
        // The map is filled before the listener below receives its address. It is also declared
        // before the listener, so it outlives it when the members are destroyed.
        familyGuiStateUpdateFunctions[TonewickProcessorBase::showReferenceImageId] = [this] (const juce::var& value)
        {
            if ((bool) value && ! isRetina)
                setDisplayScaleForAllComponents();
            repaint();
        };
        familyGuiStateListener = std::make_unique<GuiStateListener> (processor.guiState, &familyGuiStateUpdateFunctions);
        processor.startMessageThreadTimers();

        juce::Logger::writeToLog ("TonewickEditorBase constructor");
        // Read before anything resizes the editor, because placeComponents() writes the current
        // width back to uiWidth. On a display with 1080 usable pixels of height, a saved width of
        // 2000 becomes 0.9 * 1080 / 0.71316874, cut to 1362.
        const int w0 = FamilyEditorRules::startWidth (processor.uiWidth, primaryUserAreaHeight());

        addAndMakeVisible (backgroundImage);
        backgroundImage.toBack();
        if (config.showTransparentBackground)
            addAndMakeVisible (transparentBackground);

        // This editor's own look-and-feel: JUCE's process-wide default stays untouched, so a
        // second editor (or the host's own windows) keeps its style when this one closes.
        setLookAndFeel (&defaultLookAndFeel);
        veil.alpha = 0.85f;
        veil.repaint();

        if (auto* about = dynamic_cast<KXAboutWindow*> (aboutWindow.get()))
            about->productLabel.setText ("Tonewick - Gemel", juce::dontSendNotification);

        irComboBox.setName ("IRs");
        initEditor();
        initLEDImageState();

        aspectRatio = FamilyEditorRules::aspectRatio;
        setResizable (true, true);
        setResizeLimits (FamilyEditorRules::minWidth, FamilyEditorRules::minHeight, FamilyEditorRules::maxWidth, FamilyEditorRules::maxHeight);
        // The family's ratio is height over width, while JUCE's constrainer expects width over
        // height, hence the reciprocal.
        if (auto* constrainer = getConstrainer())
            constrainer->setFixedAspectRatio (1.0 / FamilyEditorRules::aspectRatio);
        setSize (w0, (int) ((float) w0 * FamilyEditorRules::aspectRatio));

        getDisplayDetailsUpdate();

        juce::Component::SafePointer<TonewickEditorBase> safeThis (this);
        // The processor can outlive the editor, so the callback holds a SafePointer rather than a
        // bare this. The destructor puts an empty function in its place.
        processor.onSetStateUpdate = [safeThis]
        {
            // setStateInformation may run on any host thread: the interface is touched on the
            // message thread only, and not at all once the editor is gone.
            auto refresh = [safeThis]
            {
                if (safeThis != nullptr)
                    safeThis->refreshAfterStateRestore();
            };

            // On the message thread the refresh runs at once, so the controls are up to date when
            // the callback returns. From another thread it is posted and runs later.
            if (juce::MessageManager::getInstanceWithoutCreating() != nullptr
                && juce::MessageManager::getInstance()->isThisTheMessageThread())
                refresh();
            else
                juce::MessageManager::callAsync (refresh);
        };

        updateIrButtonIcon();
        // Ticks are delivered through the message loop, so the first one arrives after
        // construction has given control back to that loop.
        startTimerHz (30);
        // Must come before setupCabIrComboBox(), which builds the file section from the names and
        // the customIrFileExists flag found here.
        fetchIRNamesInDirectory();

        addAndMakeVisible (irComboBox);
        // These callbacks let the box and its look-and-feel ask for the current size each time
        // they need it, so nothing has to be pushed to them when the editor is resized.
        irComboBox.getEditorWidth = [this] { return getWidth(); };
        irComboBox.getNumberOfCabs = [this] { return config.numberOfCabs; };
        irComboBox.setLookAndFeel (&micSelectorLookAndFeel);
        irComboBox.setOpaque (false);
        micSelectorLookAndFeel.getEditorHeight = [this] { return getHeight(); };
        micSelectorLookAndFeel.getEditorWidth = [this] { return getWidth(); };
        micSelectorLookAndFeel.isCustomIrModeOn = [this] { return cabDropDownMenu.loadIrButton.getToggleState(); };

        // Checked before the first placement, which brings the notice to the front.
        if (const auto damage = processor.describeDamagedFiles(); damage.isNotEmpty())
        {
            juce::Logger::writeToLog ("Error: the plug-in's files are damaged. " + damage);
            damagedFilesNotice = std::make_unique<DamagedFilesNotice> (isStandalone ? DamagedFilesNotice::Where::standalone
                                                                                   : DamagedFilesNotice::Where::plugin);
            damagedFilesNotice->setDetails (damage);
            addAndMakeVisible (*damagedFilesNotice);
        }

        // The channel layout decides which right-hand meters show and how the left ones are
        // offset, so it is read before the first placement here. Virtual calls from this
        // constructor reach this class's versions; a subclass's overrides take part only in later
        // placements.
        readChannelLayout();
        placeComponents();

        setupCabIrComboBox();
        // The path passed in is the one the processor already has, so loadExternalIR() does not
        // load the file again. It only brings the button, the panel and the selection into line
        // with the choice.
        if (processor.cabIrValue.load() == CabinetChoice::customIr)
            loadExternalIR (juce::String (processor.getCustomIRPath()), false);

        WebsiteNewsManager::checkWebsiteNewsAsync (newsManager);
        processor.guiState.addListener (this);
        addComponentListener (this);

        // The resampler takes its own copy of this array on the next line. A component has to be
        // in the array by then to receive resized frames.
        imageAssetComponents.add (&backgroundImage);
        backgroundResampler = std::make_unique<BackgroundImageResampler> (imageAssetComponents, [safeThis]
                                                                          {
                                                                              if (safeThis != nullptr)
                                                                                  safeThis->repaint();
                                                                          });
        for (auto* c : imageAssetComponents)
        {
            // Each component is told the pixel density and its scale against the design width: an
            // editor 1215 wide gives 1215 / 2430 = 0.5.
            c->setIsRetina (isRetina);
            c->setUIScale (getWidth() / FamilyEditorRules::designWidth);
        }
        toggleResamplingFinishedFlag (false);

        // Following the parameter instead of a button's click means host automation moves the
        // lamps too. The lamp fade is started first, then the pedal lamps are set, since they
        // depend on the power state as well.
        if (auto* power = processor.parameters.getParameter ("Bypass"))
            powerParameterListener = std::make_unique<ParameterListener> (power, [safeThis] (float)
                                                                          {
                                                                              if (safeThis != nullptr)
                                                                              {
                                                                                  safeThis->onPowerButtonClick();
                                                                                  safeThis->refreshPedalLedState();
                                                                              }
                                                                          },
                                                                          true);

        arrangeStackingOrder();

        // Links each control to its parameter id for getControlParameterIndex(). The gate controls
        // are added only when there is a gate component.
        controlParameterIds[&mainKnob] = "Amp-Gain";
        controlParameterIds[&inputFader] = "Input-Volume";
        controlParameterIds[&outputFader] = "Output-Volume";
        if (auto* gate = getGateSettingsComponent())
        {
            controlParameterIds[&gate->thresholdSlider] = "Gate-Threshold";
            controlParameterIds[&gate->enableSwitch] = "Gate-Enable";
            controlParameterIds[&gate->modeSwitch] = "Gate-Mode";
        }
    }

    ~TonewickEditorBase() override
    {
        juce::Logger::writeToLog ("TonewickEditorBase destructor");
        // The tree and the processor live on after the editor, so every route by which they could
        // call back is cut before the members are destroyed.
        processor.guiState.removeListener (this);
        removeComponentListener (this);
        irComboBox.setLookAndFeel (nullptr);
        processor.onSetStateUpdate = [] {};
        stopTimer();
        // Blocks until the worker has left its current image. Done here, while the components of
        // this class that the resampler points to still exist.
        backgroundResampler.reset();
        // The look-and-feel is a member and is destroyed before the Component base, so the pointer
        // to it has to be cleared first. The same reason applies to the combo box's look-and-feel
        // above.
        setLookAndFeel (nullptr);
    }

    //==============================================================================
    // Family virtual steps.
    virtual void placeSkeuomorphicComponents()
    {
        const float W = (float) getWidth(), H = (float) getHeight();
        mainKnob.setBoundsFloat (0.6802469f * W, 0.36641663f * H, 0.24691358f * W, 0.34622043f * H);
    }

    // Places what lies on the control strip and over the skin. Sizes derive from the current width
    // and height on each call, so it can be run again at any time, for example after a channel or
    // pop-up change.
    virtual void placeNonSkeuomorphicComponents()
    {
        const float W = (float) getWidth(), H = (float) getHeight();
        const float t = getTransparentBackgroundHeight();

        if (config.showTransparentBackground)
        {
            // The strip's height is what remains below d, which avoids a gap from rounding: at
            // height 1733 with t = 0.11, d is 1542 and the strip gets the other 191 pixels. The
            // same height is used when it sits at the top.
            const int d = (int) (H - t * H);
            transparentBackground.setBounds (0, config.controlStripAtTop ? 0 : d, (int) W, (int) H - d);
            transparentBackground.setAlpha (getTransparentBackgroundAlpha());
            transparentBackground.colour = getTransparentBackgroundColour();
            transparentBackground.repaint();
        }

        const float y0 = getButtonCenterY();
        {
            const float s = 0.0473f * H, w = 1.076f * s;
            cabMenuButton.setBoundsFloat (0.905f * W - w / 2.0f, y0 - s / 2.0f, w, s);
            // The box has exactly the button's bounds. It receives the mouse, and setLambdas()
            // passes its enter and exit events on to the button drawn beneath.
            irComboBox.setBoundsFloat (0.905f * W - w / 2.0f, y0 - s / 2.0f, w, s);
        }
        {
            const float s = 0.053f * H, w = 1.0732f * s;
            menuButton.setBoundsFloat (0.957f * W - w / 2.0f, y0 - s / 2.0f, w, s);
        }

        const float cy = getMeterCenterY(), xi = getInputMeterX(), xo = getOutputMeterX();
        // In stereo, both pairs use the same offsets from the centre line: the left bar starts
        // 1.195 bar heights above it (0.365 + 0.465 + 0.365) and the right bar 0.53 below it. A
        // single bar starts 0.365 above for the input and 0.5 above for the output.
        const float mw = getLevelMeterWidthFraction() * W, mh = 0.0032f * H, a = 0.365f * mh;
        inputMeterL.setBoundsFloat (xi, inputIsStereo ? cy - a - 0.465f * mh - a : cy - a, mw, mh);
        inputMeterR.setBoundsFloat (xi, cy + a + 0.165f * mh, mw, mh);
        outputMeterL.setBoundsFloat (xo, outputIsStereo ? cy - 1.195f * mh : cy - 0.5f * mh, mw, mh);
        outputMeterR.setBoundsFloat (xo, cy + 0.53f * mh, mw, mh);

        // The label box is three text heights wide and ends a quarter of a text height left of its
        // meter. Below a width of 2 the scale falls back to 1 / 2430, so that placeLabel() has no
        // zero to divide by.
        const float y = 0.0285f * H, scale = (W >= 2.0f ? W : 1.0f) / FamilyEditorRules::designWidth;
        placeLabel (inputLabel, { xi - 3.25f * y, cy - 0.5f * y, 3.0f * y, y }, scale);
        placeLabel (outputLabel, { xo - 3.25f * y, cy - 0.5f * y, 3.0f * y, y }, scale);

        // The fader lies over its meter: 1.08 * 0.92 makes it 0.9936 of the meter's width, and it
        // begins 0.0368 of that width further left.
        const float fh = 0.035f * H, fw = 1.08f * 0.92f * mw, fy = cy - 0.36f * fh;
        inputFader.setBoundsFloat (xi - 0.0368f * mw, fy, fw, fh);
        outputFader.setBoundsFloat (xo - 0.0368f * mw, fy, fw, fh);

        const float v = 1.3f * 0.035f * H;
        for (auto* label : { &mainKnobValueLabel, &inputFaderValueLabel, &outputFaderValueLabel })
        {
            label->labelWidth = 1.76f * v;
            label->labelHeight = v;
            label->labelGap = 0.2f * v;
        }

        // Hidden pop-ups are skipped, so code that shows one must call placeComponents()
        // afterwards, as onFileChosen() and showCustomIrErrorPopup() do. Both pop-up dimensions
        // come from the width, which keeps their shape fixed at 0.4 by 0.192.
        for (auto* popup : { &fileTooLargePopup, &unsupportedFilePopup, &irErrorPopup })
            if (popup->isVisible())
                popup->setBoundsFloat (W / 2.0f - 0.2f * W, H / 2.0f - 0.096f * W, 0.4f * W, 0.192f * W);

        // The menu starts at the strip's inner edge plus a small margin. With the default 0.11 and
        // 0.002 that is 0.112 of the height for a strip at the top, opening downwards, and 0.888
        // for one at the bottom.
        const float m = getControlStripMarginFraction();
        micSelectorLookAndFeel.menuYFraction = config.controlStripAtTop ? t + m : 1.0f - t - m;
        micSelectorLookAndFeel.hasMenuPosition = true;
        micSelectorLookAndFeel.menuOpensDownwards = config.controlStripAtTop;
    }

    // The centre line that meters, faders, labels and buttons share. With the default strip height
    // it is 0.055 of the height for a top strip and 0.945 for a visible bottom strip; with no
    // strip shown it is 0.948.
    virtual float getMeterCenterY() const
    {
        const float H = (float) getHeight(), t = getTransparentBackgroundHeight() * H;
        if (config.controlStripAtTop)
            return 0.5f * t;
        if (config.showTransparentBackground)
            return (H - t) + 0.5f * t;
        return 0.948f * H;
    }

    virtual float getControlStripMarginFraction() const { return 0.002f; }
    virtual float getTransparentBackgroundHeight() const { return 0.11f; }
    virtual float getTransparentBackgroundAlpha() const { return 0.5f; }
    virtual juce::Colour getTransparentBackgroundColour() const { return juce::Colours::black; }
    virtual float getInputMeterX() const { return 0.1097f * (float) getWidth(); }
    virtual float getOutputMeterX() const { return 0.362f * (float) getWidth(); }
    virtual float getLevelMeterWidthFraction() const { return 0.179f; }

    // Ignored while no lamp has been registered in powerLedRef or after the lamp has been deleted,
    // so the fade code can call it without checking.
    virtual void setPowerLedAlpha (float alpha)
    {
        if (config.hasPowerLed && powerLedRef != nullptr)
            powerLedRef->setAlpha (alpha);
    }

    // Position is the main knob's value divided by its maximum. The two crossover points in the
    // GUI state divide it into three colours: with 0.4 and 0.7, a position of 0.5 gives index 1
    // and 0.7 itself gives index 2.
    virtual void setPowerLedColor (float position)
    {
        if (! config.hasPowerLed || ! config.powerLedFollowsGain)
            return;

        const float c1 = (float) processor.guiState.getProperty (TonewickProcessorBase::crossOver1Id, 1.0f);
        const float c2 = (float) processor.guiState.getProperty (TonewickProcessorBase::crossOver2Id, 1.0f);
        // The upper point is tested first. When neither property has been set both default to 1,
        // so the lamp goes straight from index 0 to index 2 at full gain.
        const int index = position >= c2 ? 2 : (position >= c1 ? 1 : 0);

        // A product may register another kind of component as its lamp; the cast then gives null
        // and the colour step does nothing.
        if (auto* led = dynamic_cast<BypassLed*> (powerLedRef.getComponent()))
        {
            led->colourIndex = index;
            led->repaint();
        }
    }

    /** The dark panel under everything: the family's background image (when the assets carry
        one) and the product's skin draw over it. */
    void paint (juce::Graphics& g) override { g.fillAll ((*colourScheme)[0]); }
    juce::Colour getBackdropColour() const override { return (*colourScheme)[0]; }

    //==============================================================================
    void timerCallback() override
    {
        // Everything here runs on the message thread at about 30 calls a second, so a step has to
        // be short. The fades advance one step per call, and the two checks after them poll for a
        // closed pop-up and for load errors.
        getTunerPitch();
        stepPowerLedFade();
        stepLedBackgroundFade();
        rebuildCabIrComboBoxIfDeferred();
        checkCustomIRErrors();
        displayDetailsTimerCallback();

        // Done once, on the first tick instead of in the constructor. Keyboard focus can only be
        // taken by a component that is on screen, hence the isShowing() test.
        if (isStandalone && ! standaloneSetupDone)
        {
            setupStandaloneSettingWindow();
            standaloneSetupDone = true;
            if (isShowing())
                grabKeyboardFocus();
        }
    }

    // Receives each property change of the GUI state tree. The clip flag is read and cleared as
    // the argument of updateMeter(), so it is used up by that peak even if the meter is not
    // showing a level.
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property) override
    {
        using P = TonewickProcessorBase;
        const auto& tree = processor.guiState;

        if (property == P::inputPeakLId)
            updateMeter (inputMeterL, tree[property], processor.checkAndResetInputClipped (0));
        else if (property == P::inputPeakRId)
            updateMeter (inputMeterR, tree[property], processor.checkAndResetInputClipped (1));
        else if (property == P::outputPeakLId)
            updateMeter (outputMeterL, tree[property], processor.checkAndResetOutputClipped (0));
        else if (property == P::outputPeakRId)
            updateMeter (outputMeterR, tree[property], processor.checkAndResetOutputClipped (1));
        else if (property == P::postGatePeakLId)
        {
            const bool clipped = processor.checkAndResetPostGateClipped();
            onPostGatePeak ((float) tree[property], clipped);
        }
        else if (property == KorvaneProcessorBase::monoInputModeId || property == KorvaneProcessorBase::numInputChannelsId
                 || property == KorvaneProcessorBase::numOutputChannelsId)
        {
            // A change between mono and stereo alters both the visibility of the right meters and
            // the offsets of the left ones, so a full placement follows.
            readChannelLayout();
            placeComponents();
        }
    }

    void toggleResamplingFinishedFlag (bool done)
    {
        // False marks the resized frames as out of date for the current scale. The resampler's
        // install() sets the flag back to true for each component it refills.
        for (auto* c : imageAssetComponents)
            c->setResamplingFinished (done);
    }

    void componentMovedOrResized (juce::Component& component, bool, bool wasResized) override
    {
        // The list is positioned from the editor's size, so a resize closes it. A plain move
        // leaves it open.
        if (&component == this && wasResized && isComboPopupShowing())
            irComboBox.hidePopup();
    }

    //==============================================================================
    // Overrides of the core's steps.
    float getButtonCenterY() const override { return getMeterCenterY() - 0.005f * (float) getHeight(); }

    // The single layout entry point. It may run before the constructor has finished, which is why
    // the notice and the resampler are tested for null on this path.
    void placeComponents() override
    {
        menuTopFactor = 0.57f;
        menuWidthFactor = 0.3f;
        // While letterboxed, the editor's width is not the one to keep, so the saved width stays
        // as it was.
        if (! isLetterboxed())
            processor.uiWidth = getWidth();

        backgroundImage.setBoundsFloat (0.0f, 0.0f, (float) getWidth(), (float) getHeight());
        placeSkeuomorphicComponents();
        placeNonSkeuomorphicComponents();

        // Over everything placed (pop-ups included), at every size.
        if (damagedFilesNotice != nullptr)
        {
            damagedFilesNotice->setBounds (getLocalBounds());
            damagedFilesNotice->toFront (false);
        }

        // High-density displays skip the resampling pass altogether.
        if (isRetina)
            return;

        requestResampledImages();
    }

    void placeBurgerMenu() override
    {
        KorvaneEditorBase::placeBurgerMenu();

        if (burgerMenu == nullptr || ! burgerMenu->isVisible())
            return;

        // The base class places the menu first, and its result is then moved to the strip's inner
        // edge, overlapping it by g. With a height of 1000 and a 300-pixel menu, g is 6: a bottom
        // strip gives 888 + 6 - 300 = 594, so the menu ends at 894. For a top strip it starts at
        // 112 - 6 = 106.
        const int mw = burgerMenu->getWidth(), mh = burgerMenu->getHeight();
        const int g = juce::roundToInt (0.02f * (float) mh);
        const float t = getTransparentBackgroundHeight(), m = getControlStripMarginFraction(), H = (float) getHeight();

        if (config.controlStripAtTop)
            burgerMenu->setTopLeftPosition (menuButton.getRight() - mw + g, juce::roundToInt ((t + m) * H) - g);
        else
            burgerMenu->setTopLeftPosition (burgerMenu->getX(), juce::roundToInt ((1.0f - t - m) * H) + g - mh);
    }

    void connectComponents() override
    {
        connectSlider (mainKnobAttachment, mainKnob, "Amp-Gain");
        connectSlider (outputFaderAttachment, outputFader, "Output-Volume");
        connectSlider (inputFaderAttachment, inputFader, "Input-Volume");
    }

    void setLambdas() override
    {
        // Decides by the menu's visibility at the time of the click. The mouse-down handlers
        // therefore leave the burger menu alone when this button is pressed; if they closed it
        // first, the click would open it again.
        menuButton.onClick = [this]
        {
            if (burgerMenu != nullptr && burgerMenu->isVisible())
                hideBurgerDropDownMenu();
            else
                showBurgerDropDownMenu();
        };

        // Keeps the burger menu and the impulse-response list from being open together.
        irComboBox.beforePopupShown = [this] { hideBurgerDropDownMenu(); };
        // The box covers the cabinet button, so the button gets no mouse events of its own. Hover
        // is passed on by hand, and the extra hover step runs only while a custom response is
        // selected.
        irComboBox.onMouseEnter = [this]
        {
            if (cabMenuButton.cabState == CabinetChoice::customIr)
                cabMenuButton.additionalOnMouseEnter();
            cabMenuButton.isHovered = true;
            cabMenuButton.repaint();
        };
        irComboBox.onMouseExitOrDown = [this]
        {
            if (cabMenuButton.cabState == CabinetChoice::customIr)
                cabMenuButton.additionalOnMouseExit();
            cabMenuButton.isHovered = false;
            cabMenuButton.repaint();
        };

        // The load button's toggle state is the one record the custom row's three buttons consult.
        // updateCabMenuComponents() changes that state and then repaints the row.
        const auto isLoadIrOn = [this] { return cabDropDownMenu.loadIrButton.getToggleState(); };
        customIrItem.previousButton.isCustomIrModeOn = isLoadIrOn;
        customIrItem.nextButton.isCustomIrModeOn = isLoadIrOn;
        customIrItem.irButton.isCustomIrModeOn = isLoadIrOn;

        for (auto* popup : { &fileTooLargePopup, &unsupportedFilePopup, &irErrorPopup })
            wirePopupWithoutMode (*popup);

        // The attachment also moves the knob when the host automates the gain, so the lamp colour
        // follows automation as well as dragging.
        mainKnob.onValueChangeExtra = [this] { setPowerLedColor ((float) (mainKnob.getValue() / mainKnob.getMaximum())); };

        setCabinetLambdas();
    }

    void onVeilClickedExtra() override
    {
        // Each window is hidden before its close handler runs, and windows that are not open get
        // no close call.
        if (gateSettingsWindow != nullptr && gateSettingsWindow->isVisible())
        {
            gateSettingsWindow->setVisible (false);
            gateSettingsWindow->onWindowClose();
        }

        for (auto* popup : { &fileTooLargePopup, &unsupportedFilePopup, &irErrorPopup })
            if (popup->isVisible())
            {
                popup->setVisible (false);
                popup->onWindowClose();
            }
    }

    void addAlwaysVisibleComponents() override
    {
        setAccessibilityProperties();

        for (auto* label : { &inputLabel, &outputLabel })
        {
            label->setColour (juce::Label::textColourId, (*colourScheme)[77]);
            addAndMakeVisible (label);
        }

        addAndMakeVisible (menuButton);
        addAndMakeVisible (cabMenuButton);
        addAndMakeVisible (mainKnob);
        // Added hidden: the labels are handed to their sliders through valueLabel below, and no
        // bounds are given here because placement sizes them.
        addChildComponent (mainKnobValueLabel);
        mainKnob.valueLabel = &mainKnobValueLabel;

        for (auto* label : { &mainKnobValueLabel, &inputFaderValueLabel, &outputFaderValueLabel })
        {
            label->numDecimals = 1;
            label->stripTrailingZero = false;
        }
        // A drag of 600 pixels covers the knob's whole range; a larger number gives finer control.
        mainKnob.setMouseDragSensitivity (600);

        for (auto* meter : { &inputMeterL, &inputMeterR, &outputMeterL, &outputMeterR })
            addAndMakeVisible (meter);

        addAndMakeVisible (inputFader);
        addAndMakeVisible (outputFader);
        addChildComponent (inputFaderValueLabel);
        addChildComponent (outputFaderValueLabel);
        inputFader.valueLabel = &inputFaderValueLabel;
        outputFader.valueLabel = &outputFaderValueLabel;
        // Above a fader in a top strip there is too little room: the fader begins at about 0.042
        // of the height, while the label and its gap need about 0.055.
        inputFader.placeLabelBelow = outputFader.placeLabelBelow = config.controlStripAtTop;

        // Closes only the impulse-response list. The burger menu is left to onClick, which toggles
        // it when the mouse is released.
        menuButton.additionalOnMouseDown = [this] { closeComboPopupIfShowing(); };
        // The sliders and the tuner button share this handler, so starting to use one of them
        // dismisses whichever menu is open.
        const auto closeMenus = [this]
        {
            hideBurgerDropDownMenu();
            closeComboPopupIfShowing();
        };
        inputFader.additionalOnMouseDown = closeMenus;
        outputFader.additionalOnMouseDown = closeMenus;
        mainKnob.additionalOnMouseDown = closeMenus;
        if (auto* tuner = dynamic_cast<TunerButton*> (tunerButton.get()))
            tuner->additionalOnMouseDown = closeMenus;
    }

    void addPopupComponents() override
    {
        // All of these are added hidden and become visible on demand. Their order in front of the
        // veil is settled later by arrangeStackingOrder().
        if (gateSettingsWindow != nullptr)
            addChildComponent (*gateSettingsWindow);

        addChildComponent (irErrorPopup);
        addChildComponent (fileTooLargePopup);
        addChildComponent (unsupportedFilePopup);
    }

    void setWebsiteNewsUpdateIndicator (bool visible) override
    {
        menuButton.showNotification = visible;
        menuButton.repaint();

        // The menu may not exist or may be of another type; the dot on the menu button is then the
        // only sign.
        if (auto* menu = dynamic_cast<KXBurgerDropDownMenu*> (burgerMenu.get()))
        {
            menu->productsButton.showDot = visible;
            menu->productsButton.repaint();
        }
    }

    void setRetinaValueForAllComponents() override
    {
        for (auto* c : imageAssetComponents)
            c->setIsRetina (isRetina);
    }

    void setDisplayScaleForAllComponents() override
    {
        // Sets the scale for the current width at once and marks the resized frames as out of
        // date.
        for (auto* c : imageAssetComponents)
            c->setUIScale (getWidth() / FamilyEditorRules::designWidth);
        toggleResamplingFinishedFlag (false);
    }

    void setBitmapSizeAndOffset() override {}

    int getControlParameterIndex (juce::Component& c) override
    {
        // The answer is -1 for a control that is not in the map and also for one whose parameter
        // the processor does not have.
        const auto found = controlParameterIds.find (&c);
        if (found == controlParameterIds.end())
            return -1;

        if (auto* parameter = processor.parameters.getParameter (found->second))
            return parameter->getParameterIndex();
        return -1;
    }

    /** Clicks anywhere in this editor (the core listens to the whole desktop): closes the menu and
        the impulse-response list when the click lands elsewhere. Clicks in another editor or window
        are not this editor's business. */
    void mouseDown (const juce::MouseEvent& e) override
    {
        auto* target = e.eventComponent;

        // The target must be this editor or one of its descendants. Anything else comes from
        // another window on the desktop and is ignored.
        if (target == nullptr || (target != this && ! isParentOf (target)))
            return;

        // A click on the menu itself or one of its direct children is left to the menu. The menu
        // button is excluded because its own onClick does the toggling.
        if (burgerMenu != nullptr && burgerMenu->isVisible() && target->getParentComponent() != burgerMenu.get()
            && target != burgerMenu.get() && target != &menuButton)
            hideBurgerDropDownMenu();

        // The open list is recognised by an ancestor named "menu"; a component inside it that
        // lacks such an ancestor would close the list when clicked.
        if (isComboPopupShowing() && findParentComponentByName (target, "menu") == nullptr)
            irComboBox.hidePopup();
    }

    //==============================================================================
    // Power switch and lamps.
    bool isPowerOn() const
    {
        auto* value = processor.parameters.getRawParameterValue ("Bypass");
        auto* parameter = processor.parameters.getParameter ("Bypass");
        return parameter != nullptr && value != nullptr && parameter->convertTo0to1 (value->load()) > 0.5f;
    }

    void onPowerButtonClick()
    {
        const bool on = isPowerOn();

        // The step counters are kept, so reversing in mid-fade continues from the present
        // brightness: switched off at step 20, the lamp falls from 20 and not from full.
        if (on || config.fadeLedsOnPowerOff)
        {
            powerLedRising = ledBackgroundRising = on;
            powerLedFading = ledBackgroundFading = true;
            return;
        }

        // Without a fade on switch-off the lamps go dark at once. The counters return to zero so
        // that the next switch-on fades up from the start.
        powerLedFading = ledBackgroundFading = false;
        powerLedStep = ledBackgroundStep = 0;
        setPowerLedAlpha (0.0f);
        if (config.fadeLedBackground && ledBackgroundRef != nullptr)
            ledBackgroundRef->setAlpha (0.0f);
    }

    // Puts the lamps straight into their final state, so an editor opened with the power on does
    // not begin with a fade. The lower limit on the maximum guards the division against zero.
    void initLEDImageState()
    {
        setPowerLedColor ((float) (mainKnob.getValue() / juce::jmax (1.0e-9, mainKnob.getMaximum())));
        const bool on = isPowerOn();
        setPowerLedAlpha (on ? 1.0f : 0.0f);
        if (config.fadeLedBackground && ledBackgroundRef != nullptr)
            ledBackgroundRef->setAlpha (on ? 1.0f : 0.0f);
        refreshPedalLedState();
        powerLedFading = ledBackgroundFading = false;
        // A falling fade counts down from its own number of steps, so the lit state is stored as
        // that number: the first fade-out then begins at full brightness.
        powerLedStep = on ? config.powerLedFadeOutSteps : 0;
        ledBackgroundStep = on ? config.ledBackgroundFadeSteps : 0;
    }

    // Copies each pedal switch's toggle state to its lamp. The first lamp can be set to ignore the
    // power switch through pedalLampNeedsPower; the second needs the power on in either case.
    void refreshPedalLedState()
    {
        const bool on = isPowerOn();

        if (config.hasPedalLamp && config.pedalLampFollowsSwitch)
            if (auto* lamp = dynamic_cast<PedalLampIndicator*> (pedalLampRef.getComponent()))
                if (auto* button = dynamic_cast<juce::Button*> (pedalSwitchRef.getComponent()))
                {
                    lamp->isOn = config.pedalLampNeedsPower ? (on && button->getToggleState()) : button->getToggleState();
                    lamp->repaint();
                }

        if (config.hasPedal2Lamp && config.pedal2LampFollowsSwitch)
            if (auto* lamp = dynamic_cast<PedalLampIndicator*> (pedal2LampRef.getComponent()))
                if (auto* button = dynamic_cast<juce::Button*> (pedal2SwitchRef.getComponent()))
                {
                    lamp->isOn = on && button->getToggleState();
                    lamp->repaint();
                }
    }

    /** Applies the processor's compiled-in accessibility texts; this product ships none, so
        nothing happens. */
    void setAccessibilityProperties() { setAccessibilityProperties (processor.resourceTable); }

    /** Applies the texts of the table's "accessibility_properties.xml" to the controls they name. */
    void setAccessibilityProperties (const ResourceTable& table)
    {
        if (table.isEmpty())
            return;

        // Without an entry for that file, or with an empty one, the controls keep the properties
        // they already have. The lookup by name below may return null for a name neither the
        // editor nor the skin knows.
        const KorvaneDigital::Accessibility::AccessibilityPropertiesLoader loader (table.namedResourceList, table.namedResourceListSize,
                                                                                  table.getNamedResource,
                                                                                  table.getNamedResourceOriginalFilename);
        const auto entries = loader.loadAccessibilityProperties ("accessibility_properties.xml");
        if (entries.empty())
            return;

        KorvaneDigital::Accessibility::setAccessibilityProperties (entries, [this] (const juce::String& name)
                                                                   { return findAccessibleComponent (name); });
    }

    /** The control of that name: the editor's own toolbar controls first, then the skin's; null
        when neither has one. */
    juce::Component* findAccessibleComponent (const juce::String& name)
    {
        // Entries may be null, since the base class's optional buttons need not exist; the loop
        // skips those.
        juce::Component* own[] { &menuButton, &cabMenuButton, &irComboBox, &inputFader, &outputFader, tunerButton.get(),
                                 startRecordingButton.get(), stopRecordingButton.get(), recordingFolderButton.get(), metronomeButton.get() };
        for (auto* c : own)
            if (c != nullptr && c->getName() == name)
                return c;

        return processor.getUILoader().getComponent (name);
    }

    static juce::Component* findParentComponentByName (juce::Component* c, const juce::String& name)
    {
        // The search starts with c itself, so a component with the wanted name counts as its own
        // match.
        for (; c != nullptr; c = c->getParentComponent())
            if (c->getName() == name)
                return c;
        return nullptr;
    }

    void connectSlider (std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>& attachment, juce::Slider& slider,
                        const juce::String& parameterId)
    {
        // A product without this parameter leaves its slider unattached instead of failing.
        if (processor.parameters.getParameter (parameterId) == nullptr)
            return;
        // The new attachment is complete before it replaces the old one, whose destruction then
        // ends the earlier link to the slider.
        auto fresh = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (processor.parameters, parameterId, slider);
        attachment = std::move (fresh);
    }

    /** Lays a label out at the design size and draws it scaled into target. */
    void placeLabel (juce::Label& label, juce::Rectangle<float> target, float scale)
    {
        if (scale <= 0.0f)
            return;

        // Text is laid out at design size and shrunk by a transform, so its proportions stay
        // nearly the same at each editor size. For an editor of 1215 by 866 the target is about
        // 24.7 high; divided by the scale of 0.5 this gives a font height near 49.4 and bounds of
        // 148 by 49.
        label.setFont ((*fontTable)[1].withHeight (target.getHeight() / scale));
        const juce::Rectangle<int> designBounds (0, 0, juce::roundToInt (target.getWidth() / scale), juce::roundToInt (target.getHeight() / scale));
        if (label.getBounds() != designBounds)
            label.setBounds (designBounds);
        label.setTransform (Nimbleworks::ComponentResizer::getRectTransform (designBounds.toFloat(), target));
    }

    //==============================================================================
    // Cabinet and custom impulse-response choice.
    void updateIrButtonIcon()
    {
        const int choice = processor.cabIrValue.load();
        juce::Logger::writeToLog ("Updating IR button icon");
        juce::Logger::writeToLog ("Cab IR value: " + juce::String (choice));
        cabMenuButton.cabState = choice;
        cabMenuButton.repaint();
        updateCabMenuComponents (panelButtonForChoice (choice));
    }

    // Maps a stored choice to the button that stands for it. A second or third cabinet the product
    // does not offer gives null, and values outside the named ones fall to the load button along
    // with the custom choice.
    juce::Button* panelButtonForChoice (int choice)
    {
        switch (choice)
        {
            case CabinetChoice::firstCab: return cabDropDownMenu.cabButtons[0];
            case CabinetChoice::noCab: return &cabDropDownMenu.noCabButton;
            case CabinetChoice::secondCab: return config.numberOfCabs >= 2 ? cabDropDownMenu.cabButtons[1] : nullptr;
            case CabinetChoice::thirdCab: return config.numberOfCabs == 3 ? cabDropDownMenu.cabButtons[2] : nullptr;
            default: return &cabDropDownMenu.loadIrButton;
        }
    }

    // Makes the buttons behave as one group: the selected one is on and all others are off, and
    // null turns them all off. No notification is sent, so this does not count as a user's choice.
    void updateCabMenuComponents (juce::Button* selected)
    {
        for (auto* button : cabDropDownMenu.allButtons())
            button->setToggleState (button == selected, juce::dontSendNotification);

        customIrItem.repaint();
        customIrItem.previousButton.repaint();
        customIrItem.nextButton.repaint();
    }

    void fetchIRNamesInDirectory()
    {
        const juce::String path (processor.getCustomIRPath());
        // With no custom path, the folder and names found earlier are kept.
        if (path.isEmpty())
            return;

        const juce::File file (path);
        customIrItem.irButton.setButtonText (file.getFileName());
        // When the file is missing, its name still appears on the button, but the flag keeps the
        // file section out of the menu. The list is read again only if the file exists.
        customIrFileExists = file.existsAsFile();

        if (customIrFileExists)
        {
            irFolder = file.getParentDirectory().getFullPathName();
            irNames = CabinetChoice::listWavFiles (file.getParentDirectory());
        }
    }

    /** Refills the box. Not while its pop-up is open (the open menu shows the box's items): the
        refill then waits for the pop-up to close. */
    void setupCabIrComboBox()
    {
        // comboNeedsRebuild overrides the wait: onFileChosen() sets it so that a newly chosen file
        // is listed even while the pop-up is open.
        if (! comboNeedsRebuild && isComboPopupShowing())
        {
            comboRebuildDeferred = true;
            return;
        }

        comboNeedsRebuild = false;
        comboRebuildDeferred = false;
        irComboBox.clear (juce::dontSendNotification);
        irComboBox.addCustomItem (CabinetChoice::panelItem, cabDropDownMenu, "Dropdown", false, 0.1f);
        // Cleared together with the box, so an id from the old contents cannot be resolved against
        // names that are no longer shown.
        listedIrFolder.clear();
        listedIrNames.clear();
        addExternalDropdownSection();
        irComboBox.getRootMenu()->addSectionHeader ("SEPARATOR");
        irComboBox.addCustomItem (CabinetChoice::noCabItem, cabDropDownMenu.noCabButton, "No Cab", false, 0.1f);
    }

    void addExternalDropdownSection()
    {
        if (juce::String (processor.getCustomIRPath()).isEmpty() || ! customIrFileExists)
            return;

        const auto title = irFolder.fromLastOccurrenceOf (juce::File::getSeparatorString(), false, false);
        irSubMenu.clear();
        const auto current = customIrItem.irButton.getButtonText();

        // Ids start at 4 and follow the list's order, so the third file gets 6. The file now in
        // use is marked with an asterisk, which is part of the menu text and not of the stored
        // name.
        for (int i = 0; i < irNames.size(); ++i)
            irSubMenu.addItem (i + CabinetChoice::firstFileItem, irNames[i] + (irNames[i] == current ? "*" : ""), true, false);
        // A snapshot of exactly what the menu shows. onComboBoxChange() resolves ids against it,
        // because irNames may be refreshed while the menu is still open.
        listedIrFolder = irFolder;
        listedIrNames = irNames;

        irComboBox.getRootMenu()->addSubMenu (title, irSubMenu, true);
        customIrItem.setEnabled (customIrFileExists);
        irComboBox.addCustomItem (CabinetChoice::customRowItem, customIrItem, "Custom IR", false, 0.1f);
    }

    int getSubmenuIdForIR() const
    {
        return CabinetChoice::itemIdForFile (irNames, juce::File (juce::String (processor.getCustomIRPath())).getFileName());
    }

    // Makes path the custom response and brings the interface into line. With the path already in
    // use it skips the load and only selects the custom choice. keepComboBox leaves the box's
    // items as they are, which stepping with the arrows needs while the list is open.
    void loadExternalIR (const juce::String& path, bool keepComboBox)
    {
        juce::Logger::writeToLog ("Loading external IR (base editor): " + path);
        // The old path is compared before setCustomIRPath() replaces it. If the old file no longer
        // exists, the folder counts as changed and its list is looked up again.
        const juce::File current (juce::String (processor.getCustomIRPath()));
        const bool isNew = current.getFullPathName() != path;
        bool folderChanged = true;
        if (current.existsAsFile())
            folderChanged = current.getParentDirectory() != juce::File (path).getParentDirectory();

        bool loaded = false;
        if (isNew)
        {
            // Remembered before the attempt, so that checkCustomIRErrors() can name this file even
            // though the processor keeps its previous path on failure.
            lastRequestedIrPath = path;
            loaded = processor.setCustomIRPath (path);
        }

        if (folderChanged)
            fetchIRNamesInDirectory();
        if (! keepComboBox)
            setupCabIrComboBox();

        // After a failed load the previous cabinet choice stays in force; the message appears when
        // the timer finds the processor's error flag.
        if (! loaded && isNew)
            return;

        if (loaded)
            processor.notifyHostOfStateChange();

        cabMenuButton.cabState = CabinetChoice::customIr;
        cabMenuButton.repaint();
        selectPanelChoice (CabinetChoice::customIr);
        setCabinetChoice (CabinetChoice::customIr);
        // The id depends on the current names and needs a matching item in the box, so it is
        // looked up after the list and the box have been refreshed.
        irComboBox.setSelectedId (getSubmenuIdForIR(), juce::dontSendNotification);
        customIrItem.irButton.setButtonText (juce::File (path).getFileName());
        customIrItem.irButton.setToggleState (true, juce::dontSendNotification);
    }

    void stepThroughFolder (bool forward)
    {
        if (irNames.isEmpty())
            return;

        updateCabMenuComponents (&cabDropDownMenu.loadIrButton);
        // The button's text tells which file is current. If it is not in the list the index is -1,
        // and stepping starts at the first file going forward or the last going back.
        const int i = irNames.indexOf (customIrItem.irButton.getButtonText());
        const int next = CabinetChoice::stepIndex (i, irNames.size(), forward);
        // The box is not refilled here, as its list is open under the mouse. onMouseLeftAfterArrow
        // does that once the pointer leaves the row.
        loadExternalIR (irFolder + juce::File::getSeparatorString() + irNames[next], true);
    }

    // Switches to a built-in cabinet or to none. The pop-up closes first, then the processor,
    // button icon, panel and combo box are set in turn. The built-in cabinets share the panel's id
    // 1, while "No Cab" selects id 3.
    void chooseEmbeddedCabinet (int value, juce::Button* clicked)
    {
        closeComboPopupIfShowing();
        setCabinetChoice (value);
        cabMenuButton.cabState = value;
        cabMenuButton.repaint();
        selectPanelChoice (value);
        irComboBox.setSelectedId (CabinetChoice::itemIdForChoice (value), juce::dontSendNotification);
        customIrItem.irButton.setToggleState (false, juce::dontSendNotification);
        updateCabMenuComponents (clicked);
    }

    void openCustomIrFileBrowser()
    {
        const juce::String path (processor.getCustomIRPath());
        const auto start = path.isNotEmpty() ? juce::File (path) : juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
        // Kept as a member because an asynchronous chooser must stay alive until its callback has
        // run.
        fileChooser = std::make_unique<juce::FileChooser> ("Choose a file to open...", start, "*.wav", true, false, this);

        // The dialog can stay open longer than the editor, so the completion checks the pointer
        // before using it.
        juce::Component::SafePointer<TonewickEditorBase> safeThis (this);
        fileChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                                  [safeThis] (const juce::FileChooser& chooser)
                                  {
                                      if (safeThis != nullptr)
                                          safeThis->onFileChosen (chooser.getResult());
                                  });
    }

    /** What the file chooser's completion does with its result (an empty file when cancelled). */
    void onFileChosen (const juce::File& file)
    {
        if (file == juce::File())
        {
            // Pressing the load button has already shown the custom choice in the panel, so
            // cancelling must return the controls to what the processor still uses.
            const int choice = processor.cabIrValue.load();
            updateIrButtonIcon();
            customIrItem.irButton.setToggleState (choice == CabinetChoice::customIr, juce::dontSendNotification);
            irComboBox.setSelectedId (choice == CabinetChoice::customIr ? getSubmenuIdForIR() : CabinetChoice::itemIdForChoice (choice),
                                      juce::dontSendNotification);
            return;
        }

        // Read by its content, as the loader reads it: an AIFF file named .wav is still an AIFF.
        if (ImpulseResponseFileReader::canDecode (file))
        {
            // Forces the refill in setupCabIrComboBox() even if the pop-up is open.
            comboNeedsRebuild = true;
            loadExternalIR (file.getFullPathName(), false);
            return;
        }

        // The reason goes below the message: a 64-bit WAV or a text file renamed .wav is not
        // merely "unsupported".
        unsupportedFilePopup.setMessage ("Unsupported file type", ImpulseResponseFileReader::read (file).message);
        // Made visible first, because placement skips hidden pop-ups and would otherwise leave
        // this one without bounds.
        unsupportedFilePopup.setVisible (true);
        unsupportedFilePopup.onWindowOpen();
        placeComponents();
    }

    void onComboBoxChange()
    {
        // The ids of the panel and of "No Cab" match neither branch; their own buttons carry out
        // those choices.
        const int id = irComboBox.getSelectedId();

        if (id == CabinetChoice::customRowItem && customIrFileExists)
        {
            updateCabMenuComponents (&cabDropDownMenu.loadIrButton);
            loadExternalIR (juce::String (processor.getCustomIRPath()), false);
            customIrItem.irButton.setToggleState (true, juce::dontSendNotification);
            irComboBox.setSelectedId (getSubmenuIdForIR(), juce::dontSendNotification);
        }
        else if (id >= CabinetChoice::firstFileItem && id - CabinetChoice::firstFileItem < listedIrNames.size())
        {
            // The file the menu showed, even when the folder changed while the menu was open.
            const auto name = listedIrNames[id - CabinetChoice::firstFileItem];
            // Uses the folder from the same snapshot as the name, so that the two belong together:
            // id 6 is the third listed file in that folder.
            loadExternalIR (listedIrFolder + juce::File::getSeparatorString() + name, false);
            customIrItem.irButton.setButtonText (name);
            customIrItem.irButton.setToggleState (true, juce::dontSendNotification);
            updateCabMenuComponents (&cabDropDownMenu.loadIrButton);
        }
    }

    void checkCustomIRErrors()
    {
        // The processor keeps its previous response when a load fails: the message names the
        // file the user asked for.
        const auto failed = lastRequestedIrPath.isNotEmpty() ? lastRequestedIrPath : juce::String (processor.getCustomIRPath());
        const auto message = CabinetChoice::errorMessage (processor.customIrLoadError.load(), processor.customIrReadError.load(),
                                                          processor.customIrTooLongError.load(), juce::File (failed).getFileName());
        if (message.isEmpty())
            return;

        // The reason is read before the reset, and the reset clears the errors so that the next
        // tick does not open the same message again.
        showCustomIrErrorPopup (message, processor.getCustomIrErrorReason());
        processor.resetNeedsToDisplayCustomIrError();
    }

    void showCustomIrErrorPopup (const juce::String& message, const juce::String& reason = {})
    {
        irErrorPopup.setMessage (message, reason);
        irErrorPopup.setVisible (true);
        irErrorPopup.onWindowOpen();
        // Gives the pop-up its bounds now that it counts as visible.
        placeComponents();
    }

    // Reads the restored path's folder before refilling the box, and selects only after the
    // refill, since clearing the box also drops its selection.
    void refreshAfterStateRestore()
    {
        updateIrButtonIcon();
        fetchIRNamesInDirectory();
        setupCabIrComboBox();
        selectCurrentChoiceInComboBox();
    }

    /** A refill that waited for the pop-up to close, once it has. */
    void rebuildCabIrComboBoxIfDeferred()
    {
        // Polled by the timer, so a postponed refill follows within about one tick of the pop-up
        // closing.
        if (! comboRebuildDeferred || isComboPopupShowing())
            return;

        setupCabIrComboBox();
        selectCurrentChoiceInComboBox();
    }

    void selectCurrentChoiceInComboBox()
    {
        const int choice = processor.cabIrValue.load();
        int id = CabinetChoice::itemIdForChoice (choice);
        if (choice == CabinetChoice::customIr)
        {
            id = getSubmenuIdForIR();
            // An empty name list gives -1, which is no item; the custom row's id stands in for it.
            if (id == -1)
                id = CabinetChoice::customRowItem;
        }
        irComboBox.setSelectedId (id, juce::dontSendNotification);
    }

    // The list can be open either as JUCE's own pop-up or as the menu inside the editor, so both
    // have to be asked.
    bool isComboPopupShowing() const { return irComboBox.isPopupActive() || irComboBox.isInEditorMenuShowing(); }
    void closeComboPopupIfShowing()
    {
        if (isComboPopupShowing())
            irComboBox.hidePopup();
    }

    //==============================================================================
    // Meters.
    /** One peak update of a meter, then its clip flag (already read and cleared). */
    void updateMeter (LevelMeter<ColourScheme>& meter, const juce::var& peak, bool clipFlag)
    {
        const auto now = clock();

        // A meter that does not show a level ignores both the peak and the clip flag.
        if (meter.showLevel)
        {
            // The shown level falls by 5 % per update but jumps up at once: from 0.8 a peak of 0.5
            // shows 0.76, and a peak of 0.9 shows 0.9.
            meter.level = FamilyEditorRules::nextMeterLevel (meter.level, (float) peak);
            if (meter.clipped && FamilyEditorRules::clipMarkExpired (meter.clipTime, now))
                meter.clipped = false;
            meter.repaint();

            // Handled after the expiry test, so a new clip renews a mark that has just run out and
            // restarts its two seconds.
            if (clipFlag)
            {
                meter.clipped = true;
                meter.clipTime = now;
                meter.repaint();
            }
        }
    }

    /** Feeds the gate window's meter by the input and output meters' rule; a clip mark stays at
        least two seconds. Nothing moves while the gate is off. */
    virtual void onPostGatePeak (float peak, bool clipped)
    {
        // Stored before the early return, so the latest peak is known even without a gate
        // component or while the gate is off.
        lastPostGatePeak = peak;
        auto* gate = getGateSettingsComponent();

        if (gate == nullptr || ! gate->meter.isLit)
            return;

        auto& meter = gate->meter;
        meter.level = FamilyEditorRules::nextMeterLevel (meter.level, peak);

        if (meter.clipMark && juce::Time::currentTimeMillis() - meter.clipTimeMs >= 2000)
            meter.clipMark = false;

        if (gate->isVisible() || gateSettingsWindow->isVisible())
            meter.repaint();

        if (clipped)
            gate->checkAndTriggerGateClipping (true);
    }

    //==============================================================================
    TonewickProcessorBase& processor;
    // The keys are addresses used for lookup and are not followed.
    std::unordered_map<juce::Component*, juce::String> controlParameterIds;
    juce::Array<KXImageAssetComponent*> imageAssetComponents;
    OrbdialInfoPopupWindow fileTooLargePopup { "File too large" };
    OrbdialInfoPopupWindow unsupportedFilePopup { "Unsupported file type" };
    OrbdialInfoPopupWindow irErrorPopup { "Couldn't read file" };
    /** Shown over everything when the interface's files are damaged; null when they are fine. */
    std::unique_ptr<DamagedFilesNotice> damagedFilesNotice;
    std::unique_ptr<juce::FileChooser> fileChooser;
    bool standaloneSetupDone = false;
    BaseLookAndFeel<ColourScheme> defaultLookAndFeel;
    // These three are shared by all users in the process and freed with the last one, unlike the
    // look-and-feel above, which belongs to this editor.
    juce::SharedResourcePointer<ColourScheme> colourScheme;
    juce::SharedResourcePointer<Fonts> fontTable;
    juce::SharedResourcePointer<Names> nameTable;
    FloatPrecisionImage backgroundImage { getImageFromAssets ("Background") };
    TransparentBackgroundComponent transparentBackground;
    std::unique_ptr<BackgroundImageResampler> backgroundResampler;
    MicSelectorLookAndFeel<ColourScheme> micSelectorLookAndFeel;
    // Members are initialised in the order they are declared, so config has to stay above the
    // drop-down menu and the value labels that read it. The colour scheme must likewise stay above
    // the labels that take colours from it.
    Config config;
    CabIRDropDownMenu<ColourScheme, Names> cabDropDownMenu { juce::jlimit (1, 3, config.numberOfCabs) };
    VellumMicSelectorCombobox<ColourScheme> irComboBox;
    juce::String irFolder { "Custom IR" };
    juce::StringArray irNames;
    juce::PopupMenu irSubMenu;
    CustomIrDropdownItem<ColourScheme> customIrItem { "CUSTOM IR" };
    // True only if the custom file was on disk at the last lookup. It controls whether the menu
    // has a file section and whether its custom row responds.
    bool customIrFileExists = false;
    // The first flag forces a refill while the pop-up is open; the second records a refill that is
    // waiting for it to close.
    bool comboNeedsRebuild = false, comboRebuildDeferred = false;
    juce::String listedIrFolder;
    juce::StringArray listedIrNames;
    juce::String lastRequestedIrPath;
    MenuButton<ColourScheme> menuButton;
    MainKnob mainKnob { "DialWithRef0", 126 };
    KXSliderValueLabel mainKnobValueLabel { (*colourScheme)[79], (*colourScheme)[80], (*colourScheme)[81], 0.75f };
    CabMenuButton cabMenuButton;
    // Safe pointers to components of the product's skin: they turn null by themselves when a
    // component is deleted, and the lamp code checks for that before each use.
    juce::Component::SafePointer<juce::Component> pedalSwitchRef, pedal2SwitchRef, pedalLampRef, pedal2LampRef, powerLedRef, ledBackgroundRef;
    OrbdialLabel inputLabel { "Input Gain", "IN", juce::Justification::centredRight };
    OrbdialLabel outputLabel { "Output Gain", "OUT", juce::Justification::centredRight };
    LevelMeter<ColourScheme> inputMeterL { true }, outputMeterL { true }, inputMeterR { true }, outputMeterR { true };
    HorizontalFader inputFader { "Input Level" };
    HorizontalFader outputFader { "Output Level" };
    KXSliderValueLabel inputFaderValueLabel { (*colourScheme)[74], juce::Colours::black.withAlpha (0.0f),
                                              juce::Colours::black.withAlpha (config.valueLabelOutlineAlpha), 0.75f };
    KXSliderValueLabel outputFaderValueLabel { (*colourScheme)[74], juce::Colours::black.withAlpha (0.0f),
                                               juce::Colours::black.withAlpha (config.valueLabelOutlineAlpha), 0.75f };
    bool inputIsStereo = false, outputIsStereo = false;
    bool powerLedFading = false, powerLedRising = false;
    // The current position in the fade, which is kept between fades; the delay count is in timer
    // ticks and returns to zero when a fade ends.
    int powerLedStep = 0, powerLedDelayCount = 0;
    bool ledBackgroundFading = false, ledBackgroundRising = false;
    int ledBackgroundStep = 0;
    std::unique_ptr<ParameterListener> powerParameterListener;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> mainKnobAttachment, outputFaderAttachment, inputFaderAttachment;
    GuiStateListener::CallbackMap familyGuiStateUpdateFunctions;
    std::unique_ptr<GuiStateListener> familyGuiStateListener;
    float lastPostGatePeak = 0.0f;

    /** Milliseconds for the clip marks; tests replace it. */
    std::function<juce::int64()> clock = [] { return juce::Time::currentTimeMillis(); };

protected:
    static int primaryUserAreaHeight()
    {
        if (auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
            return display->userArea.getHeight();
        // Without a display the height is 0, and startWidth() then leaves the saved width
        // unchanged.
        return 0;
    }

    void readChannelLayout()
    {
        const auto& tree = processor.guiState;
        const bool mono = (bool) tree.getProperty (KorvaneProcessorBase::monoInputModeId, true);
        // Mono input mode wins over the number of channels, so two input channels in that mode
        // still show one meter. Missing properties are read as mono in and stereo out.
        inputIsStereo = ! mono && (int) tree.getProperty (KorvaneProcessorBase::numInputChannelsId, 1) > 1;
        outputIsStereo = (int) tree.getProperty (KorvaneProcessorBase::numOutputChannelsId, 2) > 1;
        inputMeterR.setVisible (inputIsStereo);
        outputMeterR.setVisible (outputIsStereo);
    }

    void requestResampledImages()
    {
        const double scale = getWidth() / FamilyEditorRules::designWidth;

        // There is no resampler during the constructor's first placement. A width whose frames are
        // already installed needs no new pass.
        if (backgroundResampler == nullptr || scale == backgroundResampler->getInstalledScale())
            return;

        for (auto* c : imageAssetComponents)
            c->setUIScale (scale);
        // Cleared before the request: the flags stay false while the request rests and the worker
        // runs, until install() sets them.
        toggleResamplingFinishedFlag (false);
        backgroundResampler->request (scale);
    }

    void setCabinetChoice (int value)
    {
        // The exchange stores the value and returns the old one in a single atomic step. The
        // processor is told of each selection, but the host is notified only when the value really
        // changed.
        const bool changed = processor.cabIrValue.exchange (value) != value;
        processor.onCabSelectionChanged (processor.cabIrValue.load());

        if (changed)
            processor.notifyHostOfStateChange();
    }

    void selectPanelChoice (int value)
    {
        cabDropDownMenu.selectedCabIndex = value;
        cabDropDownMenu.repaint();
        cabDropDownMenu.resized();
    }

    void setCabinetLambdas()
    {
        // The stored values do not follow the button positions, because 1 and 2 mean no cabinet
        // and a custom response: the second button stores 3 and the third stores 4. The panel is
        // built with at most three buttons, which matches this table.
        static const int embeddedValues[] { CabinetChoice::firstCab, CabinetChoice::secondCab, CabinetChoice::thirdCab };

        for (int i = 0; i < cabDropDownMenu.cabButtons.size(); ++i)
        {
            auto* button = cabDropDownMenu.cabButtons[i];
            const int value = embeddedValues[i];
            button->onClick = [this, value, button] { chooseEmbeddedCabinet (value, button); };
        }

        cabDropDownMenu.noCabButton.onClick = [this] { chooseEmbeddedCabinet (CabinetChoice::noCab, &cabDropDownMenu.noCabButton); };
        cabDropDownMenu.loadIrButton.onClick = [this]
        {
            closeComboPopupIfShowing();
            // Returns at once, as the chooser is asynchronous. The panel shows the custom choice
            // while the dialog is open, but the processor's choice stays unchanged until a file is
            // loaded.
            openCustomIrFileBrowser();
            selectPanelChoice (CabinetChoice::customIr);
            updateCabMenuComponents (&cabDropDownMenu.loadIrButton);
        };

        customIrItem.previousButton.onClick = [this] { stepThroughFolder (false); };
        customIrItem.nextButton.onClick = [this] { stepThroughFolder (true); };
        // Stepping leaves the box's items as they were, so when the pointer leaves the arrows the
        // list is closed, refilled with the asterisk at the new file, and opened again. Closing
        // comes first because setupCabIrComboBox() postpones a refill while the pop-up is showing.
        customIrItem.onMouseLeftAfterArrow = [this]
        {
            closeComboPopupIfShowing();
            setupCabIrComboBox();
            irComboBox.setSelectedId (getSubmenuIdForIR(), juce::dontSendNotification);
            juce::Component::SafePointer<TonewickEditorBase> safeThis (this);
            // Reopened from a later message, after the current mouse event has been dealt with. By
            // then the editor or the box may be gone or hidden, so both are checked.
            juce::MessageManager::callAsync ([safeThis]
                                             {
                                                 if (safeThis != nullptr && safeThis->irComboBox.isShowing())
                                                     safeThis->irComboBox.showPopup();
                                             });
        };

        irComboBox.onChange = [this] { onComboBoxChange(); };
    }

    void stepPowerLedFade()
    {
        if (! powerLedFading)
            return;

        // Rising and falling fades have separate delays; until the count reaches the one in use,
        // the lamp keeps its brightness.
        const int delay = powerLedRising ? config.powerLedFadeInDelay : config.powerLedFadeOutDelay;
        if (powerLedDelayCount < delay)
        {
            ++powerLedDelayCount;
            return;
        }

        // The falling branch compares the old step and then lowers it, so step 1 becomes 0 and
        // ends the fade. Starting from 0 it reaches -1, which the limit on the alpha below turns
        // into 0.
        if (powerLedRising)
        {
            if (++powerLedStep >= config.powerLedFadeInSteps)
            {
                powerLedFading = false;
                powerLedDelayCount = 0;
            }
        }
        else if (powerLedStep-- <= 1)
        {
            powerLedFading = false;
            powerLedDelayCount = 0;
        }

        // At step 8 of 32 the alpha is 0.25. With a step count of 0 or less the division is
        // skipped and the alpha is 0.
        const int steps = powerLedRising ? config.powerLedFadeInSteps : config.powerLedFadeOutSteps;
        setPowerLedAlpha (juce::jlimit (0.0f, 1.0f, steps > 0 ? (float) powerLedStep / (float) steps : 0.0f));
    }

    void stepLedBackgroundFade()
    {
        if (! config.fadeLedBackground || ! ledBackgroundFading)
            return;

        // Counts like the power lamp but has no delay. Its alpha stays at 0 for the first half: of
        // 47 steps, step 23 still gives 0, step 24 about 0.02 and step 47 gives 1.
        if (ledBackgroundRising)
        {
            if (++ledBackgroundStep >= config.ledBackgroundFadeSteps)
                ledBackgroundFading = false;
        }
        else if (ledBackgroundStep-- <= 1)
            ledBackgroundFading = false;

        if (ledBackgroundRef != nullptr)
            ledBackgroundRef->setAlpha (FamilyEditorRules::ledBackgroundAlpha (ledBackgroundStep, config.ledBackgroundFadeSteps));
    }

    void arrangeStackingOrder()
    {
        // The veil goes to the front first and then serves as the reference for the order of the
        // rest.
        veil.toFront (false);

        juce::Component* behindVeil[] { &inputFader, &outputFader, &cabMenuButton, &menuButton, tunerButton.get(), startRecordingButton.get(),
                                        stopRecordingButton.get(), recordingFolderButton.get(), metronomeButton.get(), &cabDropDownMenu,
                                        &irComboBox };
        // Each control is put directly behind the veil, so later entries end up above earlier
        // ones. The combo box comes last and therefore lies over the cabinet button whose bounds
        // it shares. Controls that belong to another parent are skipped.
        for (auto* c : behindVeil)
            if (c != nullptr && c->getParentComponent() == this)
                c->toBehind (&veil);

        juce::Component* onTop[] { gateSettingsWindow.get(), &irErrorPopup, &fileTooLargePopup, &unsupportedFilePopup, aboutWindow.get(),
                                   preferencesWindow.get(), tabbedSettingsWindow.get(), recordingPopup.get(), confirmDeletePopup.get(),
                                   unsavedTakePopup.get(), infoPopup.get(), metronomePopup.get(), metronomeTrainerPopup.get(), tunerPopup.get(),
                                   settingsNotice.get(), refusedStateNotice.get() };
        // Each call moves its window above the previous ones, so the array runs from lowest to
        // highest. The damaged-files notice follows the loop and covers them all.
        for (auto* c : onTop)
            if (c != nullptr && c->getParentComponent() == this)
                c->toFront (false);

        if (damagedFilesNotice != nullptr)
            damagedFilesNotice->toFront (false);
    }

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TonewickEditorBase)
};
