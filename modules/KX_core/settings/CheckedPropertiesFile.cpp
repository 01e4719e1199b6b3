#include "KX_core/settings/CheckedPropertiesFile.h"

#include "atomic_file/AtomicFileWriter.h"
#include "bounded_xml/BoundedXml.h"

namespace kx
{
namespace
{
// JUCE's names for the XML form.
constexpr const char* fileTag = CheckedPropertiesFile::documentTag;
constexpr const char* valueTag = "VALUE";
constexpr const char* nameAttribute = "name";
constexpr const char* valueAttribute = "val";

juce::PropertiesFile::Options withoutJuceSaving (juce::PropertiesFile::Options options)
{
    // The base class has no file: its own timer would only fail to save.
    options.millisecondsBeforeSaving = -1;
    return options;
}

kx::xml::Limits limitsFor (size_t maximumBytes)
{
    kx::xml::Limits limits;
    limits.maximumBytes = maximumBytes;
    return limits;
}
} // namespace

CheckedPropertiesFile::CheckedPropertiesFile (const juce::File& fileToUse, const Options& options, size_t maximumBytesToRead)
    : juce::PropertiesFile (juce::File(), withoutJuceSaving (options)),
      file (fileToUse),
      maximumBytes (maximumBytesToRead),
      doNotSave (options.doNotSave)
{
    load();
}

CheckedPropertiesFile::~CheckedPropertiesFile()
{
    saveIfNeeded();
}

void CheckedPropertiesFile::load()
{
    if (! file.existsAsFile())
        return;

    kx::xml::Verdict verdict;
    const auto root = kx::xml::parseFile (file, limitsFor (maximumBytes), verdict);

    if (root == nullptr || ! root->hasTagName (fileTag))
    {
        readProblem = root == nullptr ? verdict.reason : "not a settings file";
        return;
    }

    auto& properties = getAllProperties();

    for (auto* e : root->getChildWithTagNameIterator (valueTag))
    {
        const auto name = e->getStringAttribute (nameAttribute);

        if (name.isEmpty())
            continue;

        // As JUCE keeps such a value: the XML inside, written on one line.
        if (auto* inside = e->getFirstChildElement())
            properties.set (name, inside->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()));
        else
            properties.set (name, e->getStringAttribute (valueAttribute));
    }
}

bool CheckedPropertiesFile::saveIfNeeded()
{
    const juce::ScopedLock held (getLock());
    return ! needsToBeSaved() || save();
}

bool CheckedPropertiesFile::save()
{
    return ! doNotSave && write().wasOk();
}

juce::Result CheckedPropertiesFile::write()
{
    const juce::ScopedLock held (getLock());

    if (file == juce::File())
        return juce::Result::fail ("no settings file");

    if (const auto made = file.getParentDirectory().createDirectory(); made.failed())
        return made;

    // JUCE's layout, so any reader of it reads the file; every value is an attribute, so no value
    // is parsed on the way out (an XML value is read back as the same text).
    juce::XmlElement document (fileTag);
    const auto& properties = getAllProperties();

    for (int i = 0; i < properties.size(); ++i)
    {
        auto* e = document.createNewChildElement (valueTag);
        e->setAttribute (nameAttribute, properties.getAllKeys()[i]);
        e->setAttribute (valueAttribute, properties.getAllValues()[i]);
    }

    const auto written = replaceFileAtomically (file, document.toString());

    if (written.wasOk())
        setNeedsToBeSaved (false);

    return written;
}
} // namespace kx
