#include "nimbleworks/packedassets/TypedAssets.h"

#include "audio_file_reading/AudioFileReading.h"
#include "bounded_xml/BoundedXml.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace nw::packedassets
{
namespace
{
// Generous for any impulse response or click sound, small enough that a corrupt header cannot
// ask for an absurd allocation.
constexpr int maxAudioChannels = 64;
constexpr juce::int64 maxAudioSamples = juce::int64 (1) << 28;
} // namespace

juce::MemoryBlock TypedAssets::getBlock (juce::StringRef name) const
{
    const auto bytes = source.getBytes (name.text.getAddress());

    if (! bytes || bytes->empty())
        return {};

    return { bytes->data(), bytes->size() };
}

juce::String TypedAssets::getString (juce::StringRef name) const
{
    const auto block = getBlock (name);
    return juce::String::fromUTF8 (static_cast<const char*> (block.getData()), (int) block.getSize());
}

juce::Image TypedAssets::getImage (juce::StringRef name) const
{
    const auto block = getBlock (name);

    if (block.isEmpty())
        return {};

    return juce::ImageFileFormat::loadFrom (block.getData(), block.getSize());
}

std::unique_ptr<juce::Drawable> TypedAssets::getDrawable (juce::StringRef name) const
{
    const auto block = getBlock (name);

    if (block.isEmpty())
        return nullptr;

    // Not juce::Drawable::createFromImageData: whatever is not an image it hands to JUCE's XML
    // parser, and an archive on the disk may hold anything.
    if (auto image = juce::ImageFileFormat::loadFrom (block.getData(), block.getSize()); image.isValid())
    {
        auto drawable = std::make_unique<juce::DrawableImage>();
        drawable->setImage (image);
        return drawable;
    }

    kx::xml::Verdict verdict;
    const auto svg = kx::xml::parse (juce::String::fromUTF8 (static_cast<const char*> (block.getData()), (int) block.getSize()),
                                     kx::xml::Limits {}, verdict);
    return svg != nullptr ? juce::Drawable::createFromSVG (*svg) : nullptr;
}

juce::Typeface::Ptr TypedAssets::getTypeface (juce::StringRef name) const
{
    const auto block = getBlock (name);

    if (block.isEmpty())
        return nullptr;

    return juce::Typeface::createSystemTypefaceFor (block.getData(), block.getSize());
}

TypedAssets::Audio TypedAssets::getAudio (juce::StringRef name) const
{
    const auto block = getBlock (name);
    Audio audio;

    if (block.isEmpty())
        return audio;

    // The archive may be damaged: its audio is read as any audio from outside.
    const auto reader = audio_file_reading::open (std::make_unique<juce::MemoryInputStream> (block, false),
                                                  { "the plug-in", "WAV, AIFF, FLAC and Ogg Vorbis" }).reader;

    if (reader == nullptr || reader->numChannels == 0 || (int) reader->numChannels > maxAudioChannels
        || reader->lengthInSamples < 0 || reader->lengthInSamples > maxAudioSamples)
        return audio;

    const auto length = (int) reader->lengthInSamples;
    audio.buffer.setSize ((int) reader->numChannels, length);

    if (! reader->read (&audio.buffer, 0, length, 0, true, true))
        return {};

    audio.sampleRate = reader->sampleRate;
    return audio;
}
} // namespace nw::packedassets
