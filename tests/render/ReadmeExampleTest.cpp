#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

// The README shows what the main job prints for the bundled demo clip; a newcomer compares the two.
// The example's length and levels are what the current build renders (the timing is the machine's).

namespace
{
struct Printed
{
    juce::String length;
    double peak = 0.0, rms = 0.0;
    bool hasPeak = false, hasRms = false;
};

/** The "Length", "Peak" and "RMS" lines of a render report. */
Printed readReport (const juce::String& text)
{
    Printed printed;

    for (const auto& line : juce::StringArray::fromLines (text))
    {
        const auto trimmed = line.trim();

        if (trimmed.startsWith ("Length: "))
            printed.length = trimmed.fromFirstOccurrenceOf ("Length: ", false, false);
        else if (trimmed.startsWith ("Peak: "))
            printed.peak = trimmed.fromFirstOccurrenceOf ("Peak: ", false, false).getDoubleValue(), printed.hasPeak = true;
        else if (trimmed.startsWith ("RMS: "))
            printed.rms = trimmed.fromFirstOccurrenceOf ("RMS: ", false, false).getDoubleValue(), printed.hasRms = true;
    }

    return printed;
}
} // namespace

TEST (ReadmeExample, TheMainJobsPrintedLevelsAreWhatTheBuildRendersOfTheDemoClip)
{
    // Tests run in the source folder.
    const auto readme = juce::File::getCurrentWorkingDirectory().getChildFile ("README.md").loadFileAsString();
    const auto example = readme.fromFirstOccurrenceOf ("Installed ", false, false).upToFirstOccurrenceOf ("```", false, false);
    const auto shown = readReport (example);
    ASSERT_TRUE (shown.hasPeak && shown.hasRms) << "the README's example has no Peak and RMS lines";

    const auto output = juce::File::createTempFile (".wav");
    juce::ChildProcess tool;
    ASSERT_TRUE (tool.start (juce::StringArray { TONEWICK_RENDER_TOOL, "--plugin", TONEWICK_VST3_BUNDLE,
                                                 "assets/demo/demo-di.wav", output.getFullPathName() },
                             juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr));
    const auto printed = tool.readAllProcessOutput();
    tool.waitForProcessToFinish (60000);
    output.deleteFile();
    ASSERT_EQ (tool.getExitCode(), 0u) << printed;

    const auto rendered = readReport (printed);
    ASSERT_TRUE (rendered.hasPeak && rendered.hasRms) << printed;
    EXPECT_EQ (shown.length, rendered.length);
    // Two decimals are printed; FFT plans chosen on another machine may move the last one.
    EXPECT_NEAR (shown.peak, rendered.peak, 0.05) << printed;
    EXPECT_NEAR (shown.rms, rendered.rms, 0.05) << printed;
}
