#pragma once

#include "nimbleworks/packedassets/PackedAssetSource.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace nw::packedassets
{
// An archive's assets as JUCE types. An absent or undecodable asset gives an empty value.
class TypedAssets
{
public:
    struct Audio
    {
        juce::AudioBuffer<float> buffer;
        double sampleRate = 0.0;
    };

    explicit TypedAssets (const PackedAssetSource& source) : source (source) {}

    juce::MemoryBlock getBlock (juce::StringRef name) const;
    juce::String getString (juce::StringRef name) const;
    juce::Image getImage (juce::StringRef name) const;
    std::unique_ptr<juce::Drawable> getDrawable (juce::StringRef name) const;
    juce::Typeface::Ptr getTypeface (juce::StringRef name) const;
    // Every sample of an audio file (any of JUCE's basic formats) and its sample rate.
    Audio getAudio (juce::StringRef name) const;

private:
    const PackedAssetSource& source;
};
} // namespace nw::packedassets
