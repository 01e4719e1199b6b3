/*
 * Maps image keys and indices to compiled-in resources and decodes them through a shared image
 * cache. The three getters differ in how they find the resource name, then meet in loadCached,
 * which builds the cache key and supplies the decoder. tunerImageDecodes wraps those same getters,
 * so images decoded ahead of time land under the keys the display asks for later. The colour, font
 * and text tables are filled here too.
 */
#include "KX_core/tuner_display/TunerAssets.h"

#include "KX_core/assets/CachedImageDecode.h"
#include "KX_core/assets/RawData.h"
#include "KX_core/theme/KXFonts.h"

#include <map>

namespace
{
// The map is built on the first call, which C++ makes thread-safe, and is not modified afterwards,
// so background decodes can read it together.
const std::map<juce::String, const char*>& tunerImageResources()
{
    static const std::map<juce::String, const char*> resources {
        { "TunerBackground", "tuner_bg_jpg" },
        { "TunerArrow", "Arrow_red_56x64_png" },
        { "TunerMuteButton", "Mute_button_198x77px_png" },
        { "up_normal", "finetune_up_normal_png" },
        { "up_hover", "finetune_up_hover_png" },
        { "up_down", "finetune_up_down_png" },
        { "down_normal", "finetune_down_normal_png" },
        { "down_hover", "finetune_down_hover_png" },
        { "down_down", "finetune_down_down_png" },
        { "TunerDelete", "Delete_button_51x51_png" },
        { "TunerDropdown", "Dropdown_arrow_24x18_png" },
        { "TunerUpDownArrow", "Updown_arrow_24x18_png" },
        { "tuner_button_off", "tuner_button_off_png" },
        { "tuner_button_on", "tuner_button_on_png" },
    };
    return resources;
}

// The order is the note index, starting at E, and must match TunerComponent::noteNames: index 5 is
// A in both.
constexpr const char* noteResources[] = { "E_png",      "F_png", "Fsharp_png", "G_png",      "Gsharp_png", "A_png",
                                          "Asharp_png", "B_png", "C_png",      "Csharp_png", "D_png",      "Dsharp_png" };

// Lamp i stands for (i - 10) * 5 cents, so index 0 is -50, index 10 is the centre and index 12 is
// +10.
constexpr const char* diodeResources[] = {
    "Led_n10_100x77px_png", "Led_n9_107x72px_png", "Led_n8_110x71px_png", "Led_n7_110x68px_png", "Led_n6_108x66px_png",
    "Led_n5_108x65px_png",  "Led_n4_108x63px_png", "Led_n3_104x61px_png", "Led_n2_105x59px_png", "Led_n1_105x58px_png",
    "Led_0_104x56px_png",   "Led_1_105x58px_png",  "Led_2_104x59px_png",  "Led_3_105x61px_png",  "Led_4_105x63px_png",
    "Led_5_108x65px_png",   "Led_6_108x66px_png",  "Led_7_105x68px_png",  "Led_8_109x71px_png",  "Led_9_109x72px_png",
    "Led_10_100x77px_png"
};

// The tag is hashed along with the key to keep these images apart from same-named ones of other
// asset sets. The lambda keeps just the resourceName pointer, which is fine for the string
// literals passed here.
juce::Image loadCached (const juce::String& key, const char* resourceName)
{
    return getCachedOrDecode ((key + tunerAssetsTag).hashCode64(), [resourceName]
                              {
                                  const RawData resource (resourceName);

                                  // A resource without data gives an invalid image and never
                                  // reaches the decoder; callers test isValid().
                                  if (resource.data == nullptr || resource.size <= 0)
                                      return juce::Image();

                                  return juce::ImageFileFormat::loadFrom (resource.data, (size_t) resource.size);
                              });
}
} // namespace

juce::Image getTunerImageFromAssets (const juce::String& key)
{
    const auto& resources = tunerImageResources();
    const auto found = resources.find (key);
    return loadCached (key, found != resources.end() ? found->second : nullptr);
}

juce::Image getTunerNoteImageFromAssets (int index)
{
    // Indices -1 and 12 both fail this test and end as an invalid image. The key prefix keeps note
    // 3 and lamp 3 from sharing a cache entry.
    const auto valid = index >= 0 && index < (int) std::size (noteResources);
    return loadCached ("Tuner_Note_" + juce::String (index), valid ? noteResources[index] : nullptr);
}

juce::Image getTunerDiodeImageFromAssets (int index)
{
    const auto valid = index >= 0 && index < (int) std::size (diodeResources);
    return loadCached ("Tuner_Diode_" + juce::String (index), valid ? diodeResources[index] : nullptr);
}

TunerColors::TunerColors()
{
    // All four entries start out equal, so selected digits keep their colour and only the faint
    // highlight marks the selection.
    for (auto& colour : entries)
        colour = juce::Colour (178, 166, 145);
}

TunerFonts::TunerFonts() : entries { createFontFromResource ("tuner_digital_font_ttf") } {}

// The entries must stay in the order of the Entry enum, because operator[] uses the enum value as
// a plain index.
TunerComponentNames::TunerComponentNames()
    : entries { ComponentNameEntry { "Mute", "Mutes audio", "Mutes the audio while tuning the instrument" },
                ComponentNameEntry { "Tuner Pitch", "Tuner Pitch value", "Set referefence pitch for the tuner." },
                ComponentNameEntry { "Tuner", "Open tuner window", "Opens a floating tuner window." } }
{
}

std::vector<std::function<juce::Image()>> tunerImageDecodes()
{
    // The list holds 47 calls: 14 keyed images, 12 notes and 21 lamps.
    std::vector<std::function<juce::Image()>> decodes;
    for (const auto& entry : tunerImageResources())
        decodes.push_back ([key = entry.first] { return getTunerImageFromAssets (key); });
    // The index must be captured by value, since the calls run after this loop variable is gone.
    for (int i = 0; i < (int) std::size (noteResources); ++i)
        decodes.push_back ([i] { return getTunerNoteImageFromAssets (i); });
    for (int i = 0; i < (int) std::size (diodeResources); ++i)
        decodes.push_back ([i] { return getTunerDiodeImageFromAssets (i); });
    return decodes;
}
