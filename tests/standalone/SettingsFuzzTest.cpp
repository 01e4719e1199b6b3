// The application's start on generated settings files: each value the application reads (the
// saved sound, the device set-up, the input's mute, the window's place, the last state file, and
// keys it does not know) replaced by hostile text of its kind, and the whole file re-encoded,
// cut short or damaged. Every case must be read or refused, told, within a second (of processor
// time) and 300 MB.
// TONEWICK_SETTINGS_FUZZ_CASES sets the number of cases (a few dozen by default, so the normal
// run stays within seconds; the test script runs it under AddressSanitizer with more),
// TONEWICK_SETTINGS_FUZZ_SEED the first seed, TONEWICK_SETTINGS_FUZZ_CASE=<n> replays case n.

#include "ApplicationStart.h"
#include "common/FuzzSupport.h"
#include "common/PeakMemory.h"
#include "common/XmlTestTexts.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <functional>

namespace
{
constexpr size_t maximumSettingsBytes = 32u * 1024u * 1024u;
constexpr std::int64_t memoryBound = 300 * 1024 * 1024;
constexpr double secondsBound = 1.0;

const char* const hostileNumbers[] {
    "", " ", "abc", "nan", "-nan", "inf", "-inf", "1e400", "-1e400", "1e-400", "99999999999", "-99999999999", "2147483648",
    "-2147483649", "4294967295", "18446744073709551616", "0x10", "1,5", "12abc", "--1", "+", ".", "e5", "1e", "0", "-1", "1",
    "true", "yes", "\xc3\xa9", "1\n2",
};

juce::String randomText (juce::Random& random, int maximumLength, const char* alphabet)
{
    const auto length = random.nextInt (maximumLength + 1);
    const auto size = (int) std::strlen (alphabet);
    juce::String text;
    text.preallocateBytes ((size_t) length);

    for (int i = 0; i < length; ++i)
        text += juce::String::charToString ((juce::juce_wchar) (juce::uint8) alphabet[random.nextInt (size)]);

    return text;
}

/** Any code point but NUL and the surrogates, as a text editor may put in a file. */
juce::String randomUnicode (juce::Random& random, int maximumLength)
{
    juce::String text;
    const auto length = random.nextInt (maximumLength + 1);

    for (int i = 0; i < length; ++i)
    {
        auto c = (juce::juce_wchar) (1 + random.nextInt (random.nextBool() ? 127 : 0x10fffe));
        if (c >= 0xd800 && c <= 0xdfff)
            c = '?';
        text += juce::String::charToString (c);
    }

    return text;
}

juce::String hostileNumber (juce::Random& random)
{
    switch (random.nextInt (4))
    {
        case 0: return randomText (random, 400, "0123456789");
        case 1: return juce::String (random.nextDouble() * std::pow (10.0, random.nextInt (700) - 350), 17);
        default: return juce::String::fromUTF8 (hostileNumbers[random.nextInt ((int) std::size (hostileNumbers))]);
    }
}

/** JUCE's base-64 block form with a count that lies, characters of any kind, or a real block of
    damaged or foreign bytes. */
juce::String hostileBase64 (juce::Random& random, const juce::String& real)
{
    const char* counts[] { "-1", "3000000000", "4294967295", "2000000000", "2147483647", "2147483648", "9223372036854775807",
                           "99999999999999999999", "0", "", "+4", " 4", "4 " };
    const char* base64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/.=";

    switch (random.nextInt (6))
    {
        case 0: return juce::String (counts[random.nextInt ((int) std::size (counts))]) + "." + randomText (random, 64, base64);
        case 1:
        {
            const auto characters = randomText (random, 4096, base64);
            const auto carried = characters.length() * 6 / 8;
            return juce::String (juce::jmax (0, carried + random.nextInt (5) - 2)) + "." + characters;
        }
        case 2: return randomUnicode (random, 200);
        case 3:
        {
            // The real saved sound with bytes changed or cut: the product's state reader's turn.
            juce::MemoryBlock bytes;
            bytes.fromBase64Encoding (real);
            if (bytes.getSize() > 0 && random.nextBool())
                for (int i = 0; i < 1 + random.nextInt (16); ++i)
                    static_cast<char*> (bytes.getData())[random.nextInt ((int) bytes.getSize())] = (char) random.nextInt (256);
            else
                bytes.setSize ((size_t) random.nextInt ((int) bytes.getSize() + 1));
            return bytes.toBase64Encoding();
        }
        case 4:
        {
            const auto text = test_support::nestedElements (1 + random.nextInt (3000), "TonewickState");
            return test_support::binaryXmlContainerOf (text).toBase64Encoding();
        }
        default: return real.substring (0, random.nextInt (real.length() + 1)) + randomText (random, 8, base64);
    }
}

/** The device set-up's XML with values of every kind of damage, or XML a device manager never wrote. */
juce::String hostileDeviceSetup (juce::Random& random, const juce::String& real)
{
    switch (random.nextInt (5))
    {
        case 0:
        {
            juce::XmlElement setup ("DEVICESETUP");
            for (const auto* name : { "deviceType", "audioOutputDeviceName", "audioInputDeviceName", "audioDeviceRate",
                                      "audioDeviceBufferSize", "audioDeviceInChans", "audioDeviceOutChans" })
                if (random.nextBool())
                    setup.setAttribute (name, random.nextBool() ? hostileNumber (random) : randomUnicode (random, 300));
            for (int i = random.nextInt (3) == 0 ? random.nextInt (2000) : 0; --i >= 0;)
                setup.createNewChildElement ("MIDIINPUT")->setAttribute ("name", randomUnicode (random, 20));
            return setup.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
        }
        case 1: return juce::String (test_support::nestedElements (1 + random.nextInt (5000), "DEVICESETUP"));
        case 2: return "<!DOCTYPE DEVICESETUP SYSTEM \"/etc/passwd\"><DEVICESETUP/>";
        case 3: return "<DEVICESETUP audioDeviceInChans=\"" + juce::String::repeatedString ("1", random.nextInt (100000)) + "\"/>";
        default: return real.substring (0, random.nextInt (real.length() + 1));
    }
}

/** The time the whole process has run on the processor, every thread of it. */
double processorSeconds()
{
    timespec now {};
    ::clock_gettime (CLOCK_PROCESS_CPUTIME_ID, &now);
    return (double) now.tv_sec + 1.0e-9 * (double) now.tv_nsec;
}

struct Case
{
    juce::String description;
    juce::MemoryBlock file;
};

Case makeCase (juce::Random& random, const juce::StringPairArray& written)
{
    auto values = written;
    juce::StringArray changed;

    const auto changeValue = [&]
    {
        const char* keys[] { "filterState", "audioSetup", "shouldMuteInput", "windowX", "windowY", "windowFrame", "lastStateFile",
                             "unknownKey" };
        const juce::String key = keys[random.nextInt ((int) std::size (keys))];
        juce::String value;

        if (key == "filterState")
            value = hostileBase64 (random, written["filterState"]);
        else if (key == "audioSetup")
            value = hostileDeviceSetup (random, written["audioSetup"]);
        else if (key == "windowFrame")
            value = hostileNumber (random) + " " + hostileNumber (random) + " " + hostileNumber (random) + " " + hostileNumber (random);
        else if (key == "lastStateFile")
            value = random.nextBool() ? "/dev/zero" : randomUnicode (random, 5000);
        else
            value = random.nextInt (4) == 0 ? randomUnicode (random, 100) : hostileNumber (random);

        values.set (key, value);
        changed.add (key + "=" + value.substring (0, 60).quoted());
    };

    for (int i = 0; i < 1 + random.nextInt (3); ++i)
        changeValue();

    auto file = standalone_test::settingsFileOf (values);
    const auto text = juce::String::fromUTF8 (static_cast<const char*> (file.getData()), (int) file.getSize());

    switch (random.nextInt (8))
    {
        case 0:
        {
            const auto unitBytes = random.nextBool() ? 2 : 4;
            const auto bigEndian = random.nextBool(), withMark = random.nextBool();
            file = test_support::wideText (text, unitBytes, bigEndian, withMark);
            changed.add ("in UTF-" + juce::String (unitBytes * 8) + (bigEndian ? " BE" : " LE") + (withMark ? " with its mark" : ""));
            break;
        }
        case 1:
            file.setSize ((size_t) random.nextInt ((int) file.getSize()));
            changed.add ("cut at byte " + juce::String ((int) file.getSize()));
            break;
        case 2:
            for (int i = 0; i < 1 + random.nextInt (8); ++i)
                static_cast<char*> (file.getData())[random.nextInt ((int) file.getSize())] = (char) random.nextInt (256);
            changed.add ("bytes changed");
            break;
        default: break;
    }

    return { changed.joinIntoString (", "), std::move (file) };
}
} // namespace

TEST (SettingsFuzz, EveryGeneratedSettingsFileIsReadOrRefusedWithinASecondAnd300MB)
{
    fuzz_support::reportRunningCaseOnDeath ("Settings fuzz");
    const auto cases = fuzz_support::environmentNumber ("TONEWICK_SETTINGS_FUZZ_CASES", 24);
    const auto firstSeed = fuzz_support::environmentNumber ("TONEWICK_SETTINGS_FUZZ_SEED", 1);
    const auto onlyCase = fuzz_support::environmentNumber ("TONEWICK_SETTINGS_FUZZ_CASE", -1);

    const auto folder = juce::File::createTempFile ("settings-fuzz");
    const auto written = standalone_test::startWithSettingsFile (folder, {}, maximumSettingsBytes).writtenAtQuit;
    ASSERT_TRUE (written.containsKey ("filterState"));

    int refused = 0, soundsRefused = 0;
    double slowest = 0.0, slowestOnTheWall = 0.0;
    std::int64_t mostMemory = 0;

    for (std::int64_t n = 0; n < cases; ++n)
    {
        if (onlyCase >= 0 && n != onlyCase)
            continue;

        juce::Random random (firstSeed + n);
        const auto c = makeCase (random, written);
        const auto trace = "case " + std::to_string (n) + ": " + c.description.toStdString();
        SCOPED_TRACE (trace);
        fuzz_support::setRunningCase (trace);

        // The processor's time, every thread of it: a busy machine (a sanitizer build beside other
        // jobs) stretches the clock on the wall, not the work a file makes.
        const test_support::PeakMemory memory;
        const auto started = processorSeconds();
        const auto wallStarted = std::chrono::steady_clock::now();
        const auto outcome = standalone_test::startWithSettingsFile (folder, c.file, maximumSettingsBytes);
        const auto seconds = processorSeconds() - started;
        slowestOnTheWall = juce::jmax (slowestOnTheWall, std::chrono::duration<double> (std::chrono::steady_clock::now() - wallStarted).count());

        // Read, or refused and told: a refused file is kept aside, a read one is written back.
        const auto options = standalone_test::settingsOptionsIn (folder);
        if (outcome.settingsRefusal.isNotEmpty())
        {
            ++refused;
            EXPECT_TRUE (outcome.settingsRefusal.contains ("could not be read")) << outcome.settingsRefusal;
        }
        else
        {
            EXPECT_TRUE (outcome.writtenAtQuit.containsKey ("filterState"));
        }

        soundsRefused += outcome.savedSoundRefusal.isNotEmpty() ? 1 : 0;
        slowest = juce::jmax (slowest, seconds);
        mostMemory = juce::jmax (mostMemory, memory.riseInBytes());
        EXPECT_LT (seconds, secondsBound);
        EXPECT_LT (memory.riseInBytes(), memoryBound);
    }

    std::cout << "[ fuzz     ] " << cases << " settings files: " << refused << " set aside, " << soundsRefused
              << " saved sounds refused; slowest start " << slowest << " s of processor time (" << slowestOnTheWall
              << " s on the wall), most memory " << (mostMemory >> 20) << " MB" << std::endl;
    folder.deleteRecursively();
}
