#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace kx
{
/** The standalone application's settings file, as a juce::PropertiesFile for whatever takes one,
    but read with kx::xml and written whole with replaceFileAtomically: JUCE's PropertiesFile parses
    its file, and every value it saves, with XmlDocument, which must never read outside text.

    The base class is given no file, so its own reading and writing never run; save through this
    class (saveIfNeeded, save), never through a juce::PropertiesFile reference. The file is read in
    JUCE's XML form (<PROPERTIES><VALUE name=".." val=".."/> or with the value's XML inside); a
    file in any other form is not read, and the settings start from their defaults. */
class CheckedPropertiesFile : public juce::PropertiesFile
{
public:
    CheckedPropertiesFile (const juce::File& file, const Options& options, size_t maximumBytes);
    ~CheckedPropertiesFile() override;

    /** The document element of JUCE's XML form, the only one read. */
    static constexpr const char* documentTag = "PROPERTIES";

    const juce::File& getFile() const noexcept { return file; }

    /** Why the file was not read, for the user; empty when it was read or did not exist. */
    const juce::String& getReadProblem() const noexcept { return readProblem; }

    /** Both do nothing when the options say not to save, and return false. */
    bool saveIfNeeded();
    bool save();

    /** Writes the file whole, whatever the options say, and says why not when it cannot. The old
        file stays as it was when the new one cannot be written whole. */
    juce::Result write();

private:
    void load();

    const juce::File file;
    const size_t maximumBytes;
    const bool doNotSave;
    juce::String readProblem;
};
} // namespace kx
