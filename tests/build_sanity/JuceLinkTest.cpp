#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

// The codecs JUCE was configured for must be linked, not only declared.
TEST (JuceLink, BasicFormatsIncludeFlacAndOgg)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    EXPECT_NE (formats.findFormatForFileExtension ("wav"), nullptr);
    EXPECT_NE (formats.findFormatForFileExtension ("flac"), nullptr);
    EXPECT_NE (formats.findFormatForFileExtension ("ogg"), nullptr);
}
