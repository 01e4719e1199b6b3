/*
 * Opens a font in memory with FreeType and gives JUCE its glyphs one by one. create() accepts only
 * a face that can be scaled and has a positive height, and the constructor passes its names and
 * ascent to JUCE. loadGlyphIfPossible() then adds the outline, advance and kerning of a requested
 * character. All measures are divided by ascender minus descender, so they share one scale. Each
 * face holds a share of the FreeType library, which must outlive it.
 */
#include "KX_core/theme/EmbeddedTypeface.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <memory>
#include <mutex>

/** One FreeType library for every embedded face; it goes when the last face does. */
struct EmbeddedTypeface::Library
{
    Library()
    {
        if (FT_Init_FreeType (&library) != 0)
            library = nullptr;
    }

    ~Library()
    {
        if (library != nullptr)
            FT_Done_FreeType (library);
    }

    static std::shared_ptr<Library> getShared()
    {
        static std::mutex lock;
        // A weak pointer lets the library go with its last face; the next caller then makes a new
        // one. The lock keeps two threads from each making their own.
        static std::weak_ptr<Library> current;
        const std::scoped_lock guard (lock);

        auto shared = current.lock();
        if (shared == nullptr)
        {
            shared = std::make_shared<Library>();
            current = shared;
        }
        return shared;
    }

    FT_Library library = nullptr;

    JUCE_DECLARE_NON_COPYABLE (Library)
};

struct EmbeddedTypeface::Face
{
    std::shared_ptr<Library> library;
    FT_Face face = nullptr;

    // The destructor's body runs before the members are destroyed, so the face is closed while its
    // library still exists.
    ~Face()
    {
        if (face != nullptr)
            FT_Done_Face (face);
    }
};

namespace
{
/** The glyph's outline as a path, scaled so that ascent plus descent is 1, y pointing down. */
bool appendOutline (juce::Path& shape, const FT_Outline& outline, float scale)
{
    // FreeType's y points up, hence the minus: with a height of 1000 units, y = 500 becomes -0.5.
    const auto pointAt = [&] (int index) {
        return juce::Point<float> (scale * (float) outline.points[index].x, -scale * (float) outline.points[index].y);
    };
    const auto tagAt = [&] (int index) { return FT_CURVE_TAG (outline.tags[index]); };

    for (int contour = 0; contour < outline.n_contours; ++contour)
    {
        // FreeType stores the index of each contour's last point: with ends 3 and 7, the second
        // contour covers points 4 to 7.
        const int first = contour == 0 ? 0 : outline.contours[contour - 1] + 1;
        const int last = outline.contours[contour];

        for (int p = first; p <= last; ++p)
        {
            const auto point = pointAt (p);

            if (p == first)
            {
                if (tagAt (p) == FT_CURVE_TAG_CONIC)
                {
                    // A contour that starts off the curve starts at the midpoint to its last point
                    // (or at that point when it is on the curve).
                    auto start = pointAt (last);
                    if (tagAt (last) != FT_CURVE_TAG_ON)
                        start = (point + start) * 0.5f;
                    shape.startNewSubPath (start);
                }
                else
                {
                    shape.startNewSubPath (point);
                }
            }

            if (tagAt (p) == FT_CURVE_TAG_ON)
            {
                if (p != first)
                    shape.lineTo (point);
            }
            else if (tagAt (p) == FT_CURVE_TAG_CONIC)
            {
                // Two control points in a row imply a curve point halfway: (2, 4) and (6, 4) end
                // the curve at (4, 4), and the second one is then handled in its own turn. A next
                // point on the curve is used up here, so p skips it. After the last point the
                // contour wraps to its first.
                const int next = p == last ? first : p + 1;
                auto end = pointAt (next);

                if (tagAt (next) == FT_CURVE_TAG_CONIC)
                    end = (point + end) * 0.5f;
                else
                    ++p;

                shape.quadraticTo (point, end);
            }
            else if (tagAt (p) == FT_CURVE_TAG_CUBIC)
            {
                const int next1 = p + 1;
                const int next2 = p == last - 1 ? first : p + 2;

                // A cubic needs two control points and an end point, which may be the contour's
                // first. Testing p against last first keeps the tag reads inside the contour.
                if (p >= last || tagAt (next1) != FT_CURVE_TAG_CUBIC || tagAt (next2) != FT_CURVE_TAG_ON)
                    return false;

                shape.cubicTo (point, pointAt (next1), pointAt (next2));
                // With the loop's own step this moves past all three points.
                p += 2;
            }
        }

        shape.closeSubPath();
    }

    return true;
}
} // namespace

juce::Typeface::Ptr EmbeddedTypeface::create (const void* data, size_t size)
{
    if (data == nullptr || size == 0)
        return nullptr;

    auto face = std::make_unique<Face>();
    face->library = Library::getShared();

    if (face->library->library == nullptr
        || FT_New_Memory_Face (face->library->library, static_cast<const FT_Byte*> (data), (FT_Long) size, 0, &face->face) != 0)
    {
        // The null tells ~Face that there is nothing to close.
        face->face = nullptr;
        return nullptr;
    }

    // JUCE draws only scalable faces.
    if ((face->face->face_flags & FT_FACE_FLAG_SCALABLE) == 0 || face->face->ascender - face->face->descender <= 0)
        return nullptr;

    return new EmbeddedTypeface (std::move (face));
}

EmbeddedTypeface::EmbeddedTypeface (std::unique_ptr<Face> madeFace) : face (std::move (madeFace))
{
    const auto* ft = face->face;
    // An ascender of 800 and a descender of -200 give an ascent of 0.8. create() has ruled out a
    // height of zero.
    setCharacteristics (juce::String (juce::CharPointer_UTF8 (ft->family_name)), juce::String (juce::CharPointer_UTF8 (ft->style_name)),
                        (float) ft->ascender / (float) (ft->ascender - ft->descender), L' ');
}

EmbeddedTypeface::~EmbeddedTypeface() = default;

bool EmbeddedTypeface::loadGlyphIfPossible (juce::juce_wchar character)
{
    auto* ft = face->face;
    // A character the font lacks gives index 0, the font's missing-glyph shape, not a failure.
    const auto glyphIndex = FT_Get_Char_Index (ft, (FT_ULong) character);

    // FT_LOAD_NO_SCALE leaves the outline and metrics in font units, so no size has to be set on
    // the face.
    if (FT_Load_Glyph (ft, glyphIndex, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP | FT_LOAD_IGNORE_TRANSFORM | FT_LOAD_NO_HINTING) != 0
        || ft->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
        return false;

    const auto height = (float) (ft->ascender - ft->descender);
    juce::Path shape;

    if (! appendOutline (shape, ft->glyph->outline, 1.0f / height))
        return false;

    addGlyph (character, shape, (float) ft->glyph->metrics.horiAdvance / height);

    if ((ft->face_flags & FT_FACE_FLAG_KERNING) != 0)
    {
        FT_UInt rightGlyph = 0;
        // Tries every character of the font as the right-hand neighbour; FreeType sets rightGlyph
        // to 0 after the last one. Only pairs with a non-zero shift are stored.
        for (auto right = FT_Get_First_Char (ft, &rightGlyph); rightGlyph != 0; right = FT_Get_Next_Char (ft, right, &rightGlyph))
        {
            FT_Vector kerning {};
            if (FT_Get_Kerning (ft, glyphIndex, rightGlyph, FT_KERNING_UNSCALED, &kerning) == 0 && kerning.x != 0)
                addKerningPair (character, (juce::juce_wchar) right, (float) kerning.x / height);
        }
    }

    return true;
}
