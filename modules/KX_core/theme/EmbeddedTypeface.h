#pragma once

#include <juce_graphics/juce_graphics.h>

/**
    A typeface read by FreeType straight from TrueType bytes compiled into the binary.

    JUCE's own memory typeface on Linux first lists every font file of the system (reading each
    one) and copies the bytes; this one does neither, so the interface's first text costs no scan.
    Its glyph outlines, advances and kerning are read the same way as JUCE's, so text looks the same.
*/
class EmbeddedTypeface : public juce::CustomTypeface
{
public:
    /** Null when FreeType cannot read the bytes. The bytes are not copied: they must outlive the
        typeface (static data). */
    static juce::Typeface::Ptr create (const void* data, size_t size);

    ~EmbeddedTypeface() override;

    bool loadGlyphIfPossible (juce::juce_wchar character) override;

private:
    struct Library;
    struct Face;

    explicit EmbeddedTypeface (std::unique_ptr<Face>);

    std::unique_ptr<Face> face;

    JUCE_DECLARE_NON_COPYABLE (EmbeddedTypeface)
};
