// Feeds the program's XML reader generated and mutated texts (overlong and broken UTF-8, byte-order
// marks, NULs, line ends, references, comments, CDATA, instructions, document types, deep nesting,
// padding after the root) through the entry points that read outside XML: JUCE's binary container
// as a host state arrives, the processor's setStateInformation, the settings files (Settings.xml
// and the standalone's .settings) and a string as a held value is read. Built and run under
// AddressSanitizer and UndefinedBehaviorSanitizer in CI (build-asan).
//
// Whatever the reader accepts must be no deeper than the limit, and, where JUCE's own parser
// reads the text safely (valid UTF-8, shallow, names in ASCII), the tree must be the one JUCE
// builds: the test, and only the test, runs JUCE's parser on it to compare.
//
// TONEWICK_XML_FUZZ_SEED picks the run, TONEWICK_XML_FUZZ_CASES the number of texts (the default
// keeps the run within seconds), TONEWICK_XML_FUZZ_CASE=<n> replays text n alone.

#include <gtest/gtest.h>

#include "KX_core/settings/CheckedPropertiesFile.h"
#include "KX_core/settings/SettingsFileGuard.h"
#include "KX_core/settings/SettingsManager.h"
#include "TonewickProcessor.h"
#include "Tonewick_core/cabinet/ImpulseResponseFileReader.h"
#include "bounded_xml/BoundedXml.h"
#include "common/FuzzSupport.h"
#include "common/ProcessorTestSupport.h"
#include "common/TestWavImages.h"
#include "common/XmlTestTexts.h"
#include "settings/SettingsTestSupport.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <iostream>
#include <random>
#include <string>
#include <vector>

namespace
{
using test_support::binaryXmlContainerOf;
using test_support::nestedElements;
using kx::xml::Limits;
using kx::xml::Problem;
using fuzz_support::environmentNumber;

constexpr int fuzzDepth = 6;

// Pieces the generator strings together: markup, damage and every encoding trick in between.
const char* const markup[] = { "<a>", "</a>", "<b x=\"1\">", "</b>", "<c/>", "<d y='2' z=\"3\"/>", "<e>", "</e>", "< f/>",
                               "<a b=\"", "\"", "'", " k='v'", "<", ">", "/>", "</", "=", " ", "\n", "\r\n", "\r", "\t",
                               "text", "x", "&lt;", "&gt;", "&amp;", "&quot;", "&apos;", "&#65;", "&#x42;", "&#x1F600;", "&#13;",
                               "&#0;", "&#xD800;", "&#x110000;", "&#1114111;", "&AMP;", "&nbsp;", "&", ";", "&#", "&#x",
                               "<!--", "-->", "<!-- c -->", "<![CDATA[", "]]>", "<![CDATA[<a>&amp;]]>", "<?", "?>", "<?p x?>",
                               "<?xml version=\"1.0\"?>", "<!DOCTYPE a>", "<!DOCTYPE a [<!ENTITY e \"<a/>\">]>", "<!", "&e;" };

const char* const encodings[] = { "\xc3\xa9", "\xe2\x82\xac", "\xf0\x9f\x98\x80", "\xc2\xa0", "\xef\xbb\xbf",
                                  "\xc0\xbc", "\xc0\xbe", "\xc0\xa2", "\xc0\xa7", "\xc0\xa6", "\xe0\x80\xbc", "\xf0\x80\x80\xbc",
                                  "\xc1\xbf", "\xed\xa0\x80", "\xed\xbf\xbf", "\xf4\x90\x80\x80", "\xf8\x88\x80\x80\x80",
                                  "\xff", "\xfe", "\x80", "\xbf", "\xc3", "\xe2\x82", "\xf0\x9f\x98", "" /* a NUL */ };

class Generator
{
public:
    explicit Generator (std::uint64_t seed) : random (seed) {}

    std::string next (const std::vector<std::string>& seeds)
    {
        switch (pick (8))
        {
            case 0:  return mutate (seeds[(size_t) pick ((int) seeds.size())]);
            case 1:  return mutate (mutate (seeds[(size_t) pick ((int) seeds.size())]));
            case 2:  return deep();
            case 3:  return padded (pieces (pick (30) + 1));
            default: return "<a>" + pieces (pick (40) + 1) + (pick (2) == 0 ? "</a>" : "");
        }
    }

private:
    int pick (int count) { return (int) (random() % (std::uint64_t) count); }

    std::string piece()
    {
        if (pick (4) == 0)
        {
            const auto* e = encodings[pick ((int) std::size (encodings))];
            return *e == 0 ? std::string (1, '\0') : std::string (e);
        }

        return markup[pick ((int) std::size (markup))];
    }

    std::string pieces (int count)
    {
        std::string text;

        for (int i = 0; i < count; ++i)
            text += piece();

        return text;
    }

    /** Nesting at the limit, one past it, far past it; with the overlong '<' or blanks after it. */
    std::string deep()
    {
        const int depths[] = { fuzzDepth - 1, fuzzDepth, fuzzDepth + 1, 64, 65, 1000 };
        const auto depth = depths[pick ((int) std::size (depths))];

        switch (pick (4))
        {
            case 0:  return nestedElements (depth);
            case 1:
            {
                std::string text = "<a>";
                for (int i = 0; i < depth; ++i)
                    text += pick (2) == 0 ? "\xc0\xbc" "b>" : "\xe0\x80\xbc" "b>";
                return text + "</a>" + std::string ((size_t) pick (2000), ' ');
            }
            case 2:  return nestedElements (depth / 2) + pieces (3) + nestedElements (depth - depth / 2);
            default: return "<a>" + nestedElements (depth, "b") + "</a>" + std::string ((size_t) pick (100), ' ') + nestedElements (depth);
        }
    }

    std::string padded (const std::string& inside)
    {
        const char* const pads[] = { " ", "\n", "\xc0\xbc", "<!-- -->", "\0", "x" };
        std::string text = "<a>" + inside + "</a>";
        const auto* pad = pads[pick ((int) std::size (pads))];
        const auto count = (size_t) pick (500);

        for (size_t i = 0; i < count; ++i)
            text += *pad == 0 ? std::string (1, '\0') : std::string (pad);

        return text;
    }

    std::string mutate (std::string text)
    {
        if (text.empty())
            return piece();

        const auto at = (size_t) pick ((int) text.size());

        switch (pick (6))
        {
            case 0:  text[at] = (char) (text[at] ^ (1 << pick (8))); break;
            case 1:  text.insert (at, piece()); break;
            case 2:  text.erase (at, (size_t) pick (8) + 1); break;
            case 3:  text.resize (at); break;
            case 4:  text.insert (at, text.substr (at, (size_t) pick (64))); break;
            default: text[at] = (char) pick (256); break;
        }

        return text;
    }

    std::mt19937_64 random;
};

int depthOf (const juce::XmlElement& element)
{
    int deepest = 0;

    for (auto* child : element.getChildIterator())
        if (! child->isTextElement())
            deepest = std::max (deepest, depthOf (*child));

    return deepest + 1;
}

bool namesAreAscii (const juce::XmlElement& element)
{
    const auto ascii = [] (const juce::String& s)
    {
        const auto bytes = s.toStdString();
        return std::all_of (bytes.begin(), bytes.end(), [] (char c) { return (unsigned char) c < 0x80; });
    };

    if (element.isTextElement())
        return true;

    if (! ascii (element.getTagName()))
        return false;

    for (int i = 0; i < element.getNumAttributes(); ++i)
        if (! ascii (element.getAttributeName (i)))
            return false;

    for (auto* child : element.getChildIterator())
        if (! namesAreAscii (*child))
            return false;

    return true;
}

std::vector<std::string> seedTexts()
{
    TonewickProcessor processor;
    const auto state = test_support::stateOf (processor);
    const auto* text = static_cast<const char*> (state.getData()) + 8;

    juce::XmlElement settings ("PROPERTIES");
    auto* value = settings.createNewChildElement ("VALUE");
    value->setAttribute ("name", "audioSetup");
    value->createNewChildElement ("DEVICESETUP")->setAttribute ("deviceType", "JACK");
    auto* plain = settings.createNewChildElement ("VALUE");
    plain->setAttribute ("name", "lastStateFile");
    plain->setAttribute ("val", "/home/\xc3\xa9t\xc3\xa9/a&b.state");

    return { std::string (text), settings.toString().toStdString(),
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<TonewickGemel a=\"1\" b=\"x &amp; y\">\r\n  <c>t\xe2\x82\xac</c>\r\n</TonewickGemel>",
             "<a v=\"&lt;&#x41;\"><!-- c --><b>x<![CDATA[<y>]]>z</b>\n  <c d='e'/>\r\n</a>" };
}
} // namespace

// Every text through the reader's three forms (string, container, file): no crash, nothing
// deeper than the limit, the same verdict from each, and JUCE's tree wherever JUCE reads safely.
TEST (XmlReaderFuzz, AcceptedTextsAreShallowAndReadAsJuceReadsThem)
{
    const auto seed = (std::uint64_t) environmentNumber ("TONEWICK_XML_FUZZ_SEED", 0x786d6c);
    const auto cases = (int) environmentNumber ("TONEWICK_XML_FUZZ_CASES", 20000);
    const auto only = (int) environmentNumber ("TONEWICK_XML_FUZZ_CASE", -1);
    const auto seeds = seedTexts();
    const auto file = juce::File::createTempFile (".xml");

    Limits limits;
    limits.maximumDepth = fuzzDepth;
    limits.maximumBytes = 256 * 1024;

    Generator generator (seed);
    int accepted = 0, compared = 0;
    const auto started = std::chrono::steady_clock::now();

    for (int n = 0; n < cases; ++n)
    {
        const auto text = generator.next (seeds);

        if (only >= 0 && n != only)
            continue;

        SCOPED_TRACE ("case " + std::to_string (n) + ": " + ::testing::PrintToString (text.substr (0, 300)));

        kx::xml::Verdict fromBinary, fromString, fromFile;
        const auto container = binaryXmlContainerOf (text);
        const auto tree = kx::xml::parseBinary (container.getData(), container.getSize(), limits, fromBinary);
        const auto checked = kx::xml::check (text.data(), text.size(), limits);
        const auto stringTree = kx::xml::parse (juce::String::fromUTF8 (text.data(), (int) text.size()), limits, fromString);

        ASSERT_EQ (tree != nullptr, fromBinary.accepted());
        ASSERT_EQ (checked.problem, fromBinary.problem) << checked.reason << " / " << fromBinary.reason;

        // A string can hold no NUL and skips no byte-order mark: it reads as the binary form
        // does whenever the text has neither.
        if (text.find ('\0') == std::string::npos)
            ASSERT_EQ (fromString.problem, fromBinary.problem) << fromString.reason << " / " << fromBinary.reason;

        if (n % 10 == 0 && text.compare (0, 2, "\xfe\xff") != 0 && text.compare (0, 2, "\xff\xfe") != 0
            && text.compare (0, 3, "\xef\xbb\xbf") != 0)
        {
            ASSERT_TRUE (file.replaceWithData (text.data(), text.size()));
            const auto fileTree = kx::xml::parseFile (file, limits, fromFile);
            ASSERT_EQ (fromFile.problem, text.empty() ? Problem::empty : fromBinary.problem) << fromFile.reason;
            ASSERT_EQ (fileTree != nullptr && tree != nullptr && ! fileTree->isEquivalentTo (tree.get(), false), false);
        }

        if (tree == nullptr)
            continue;

        ++accepted;
        ASSERT_LE (depthOf (*tree), fuzzDepth);

        if (! namesAreAscii (*tree))
            continue;

        // The differential: JUCE's parser on the same text, which the reader found shallow and
        // in shortest-form UTF-8.
        ++compared;
        juce::XmlDocument document (juce::String::fromUTF8 (text.data(), (int) strnlen (text.data(), text.size())));
        const auto juces = document.getDocumentElement();
        ASSERT_NE (juces, nullptr) << document.getLastParseError();
        ASSERT_TRUE (juces->isEquivalentTo (tree.get(), false))
            << "JUCE: " << juces->toString().toStdString() << "\nours: " << tree->toString().toStdString();
    }

    file.deleteFile();
    const auto seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count();
    std::cout << cases << " texts, " << accepted << " accepted, " << compared << " compared with JUCE's parser, in " << seconds << " s\n";

    if (only < 0)
    {
        // The generator reaches the tree, not only the refusals.
        EXPECT_GT (accepted, cases / 20);
        EXPECT_GT (compared, cases / 40);
    }
}

// The entry points themselves: a host's state, the settings files. Refused texts change nothing.
TEST (XmlReaderFuzz, EntryPointsTakeEveryTextWithoutHarm)
{
    const auto seed = (std::uint64_t) environmentNumber ("TONEWICK_XML_FUZZ_SEED", 0x786d6c) + 1;
    const auto cases = (int) environmentNumber ("TONEWICK_XML_FUZZ_CASES", 20000) / 100 + 20;
    auto seeds = seedTexts();

    RedirectedHome home;
    SettingsManager::deleteInstance();

    TonewickProcessor processor;
    processor.prepareToPlay (48000.0, 256);
    const auto saved = test_support::stateOf (processor);

    const auto settingsXml = SettingsManager::getDefaultSettingsFile();
    const auto dotSettings = home.getFolder().getChildFile ("fuzz.settings");
    juce::PropertiesFile::Options options;
    options.applicationName = "fuzz";

    constexpr int responseLength = 2400;
    juce::AudioBuffer<float> response (1, responseLength);
    for (int i = 0; i < responseLength; ++i)
        response.setSample (0, i, std::exp (-0.002f * (float) i) * std::sin (0.3f * (float) i));
    const auto responseWav = test_support::makeWavImage (response, 48000.0);

    // The state a host crashed on comes first.
    std::string crafted = "<TonewickState versionNumber=\"1.0.213\">";
    for (int i = 0; i < 50000; ++i)
        crafted += "\xc0\xbc" "b>";
    crafted += "</TonewickState>" + std::string (50000, ' ');

    Generator generator (seed);

    for (int n = 0; n < cases; ++n)
    {
        const auto text = n == 0 ? crafted : generator.next (seeds);
        SCOPED_TRACE ("case " + std::to_string (n) + ": " + ::testing::PrintToString (text.substr (0, 300)));

        const auto container = binaryXmlContainerOf (text);
        const auto result = processor.loadStateReportingResult (container.getData(), (int) container.getSize());

        if (result.failed())
            ASSERT_EQ (test_support::stateOf (processor), saved) << result.getErrorMessage();
        else
            processor.setStateInformation (saved.getData(), (int) saved.getSize());

        // The XML chunks of a response's WAV, embedded in a state and read as Load IR reads a file:
        // the samples load whatever the chunks hold.
        const auto wav = test_support::wavWithXmlChunks (responseWav, text);
        auto withResponse = test_support::stateXmlOf (processor);
        ASSERT_NE (withResponse, nullptr);
        withResponse->setAttribute ("customIrWavData", wav.toBase64Encoding());
        juce::MemoryBlock responseState;
        juce::AudioProcessor::copyXmlToBinary (*withResponse, responseState);
        processor.setStateInformation (responseState.getData(), (int) responseState.getSize());
        ASSERT_EQ (processor.getCustomImpulseResponse().getSamples().getNumSamples(), responseLength);
        processor.setStateInformation (saved.getData(), (int) saved.getSize());
        ASSERT_TRUE (ImpulseResponseFileReader::read (std::make_unique<juce::MemoryInputStream> (wav, false)).wasOk());

        // Settings.xml, read as the next start reads it.
        SettingsManager::deleteInstance();
        ASSERT_TRUE (settingsXml.getParentDirectory().createDirectory());
        ASSERT_TRUE (settingsXml.replaceWithData (text.data(), text.size()));
        SettingsManager::getInstance();
        SettingsManager::deleteInstance();

        // The standalone's .settings, through its guard and its reader, and every value in it
        // as the application reads the device set-up.
        ASSERT_TRUE (dotSettings.replaceWithData (text.data(), text.size()));
        kx::setAsideUnreadableSettingsFile (dotSettings, 1u << 20);
        {
            kx::CheckedPropertiesFile properties (dotSettings, options, 1u << 20);

            for (const auto& value : properties.getAllProperties().getAllValues())
            {
                kx::xml::Verdict verdict;
                if (const auto xml = kx::xml::parse (value, Limits {}, verdict))
                    ASSERT_LE (depthOf (*xml), Limits {}.maximumDepth);
            }
        }
        kx::refusedSettingsFileFor (dotSettings).deleteFile();
        dotSettings.deleteFile();
    }

    SettingsManager::deleteInstance();
}

// The state a host crashed on, through setStateInformation (which this reports the outcome of):
// refused, said why, nothing changed.
TEST (XmlReaderFuzz, TheOverlongStateIsRefusedWithItsReason)
{
    TonewickProcessor processor;
    processor.prepareToPlay (48000.0, 256);
    const auto saved = test_support::stateOf (processor);

    for (const auto repeats : { 50000, 1000000 })
    {
        std::string text = "<TonewickState versionNumber=\"1.0.213\">";
        for (int i = 0; i < repeats; ++i)
            text += "\xc0\xbc" "b>";
        text += "</TonewickState>" + std::string ((size_t) repeats, ' ');

        const auto container = binaryXmlContainerOf (text);
        const auto result = processor.loadStateReportingResult (container.getData(), (int) container.getSize());
        EXPECT_EQ (result.getErrorMessage(), "it is damaged text (not UTF-8 at byte 39)");
        EXPECT_EQ (test_support::stateOf (processor), saved);
    }
}
