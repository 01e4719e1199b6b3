#include "OverdrivePedalCircuit.h"
#include "SpeakerDriveCircuit.h"
#include "ValveAmpCircuit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace tonewick::circuits;

namespace
{
constexpr double twoPi = 6.283185307179586;

std::vector<float> sine (double frequency, double level, double rate, double seconds)
{
    std::vector<float> x (static_cast<size_t> (rate * seconds));
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = static_cast<float> (level * std::sin (twoPi * frequency * i / rate));
    return x;
}

// RMS over the second half, after the filters have settled.
double rms (const std::vector<float>& x)
{
    double sum = 0.0;
    for (size_t i = x.size() / 2; i < x.size(); ++i)
        sum += static_cast<double> (x[i]) * x[i];
    return std::sqrt (sum / static_cast<double> (x.size() - x.size() / 2));
}

} // namespace

TEST (ValveAmpCircuitTest, TriodeIsAsymmetricWithUnitSlopeAtRest)
{
    EXPECT_NEAR (ValveAmpCircuit::triode (0.0), 0.0, 1e-12);
    EXPECT_NEAR ((ValveAmpCircuit::triode (1e-6) - ValveAmpCircuit::triode (-1e-6)) / 2e-6, 1.0, 1e-6);
    // Grid conduction (positive) limits sooner than cut-off (negative).
    EXPECT_LT (ValveAmpCircuit::triode (4.0), -ValveAmpCircuit::triode (-4.0));
    EXPECT_LT (ValveAmpCircuit::triode (100.0), 1.0);
}

TEST (ValveAmpCircuitTest, GainPotRaisesTheLevel)
{
    const double rate = 96000.0;
    const auto input = sine (220.0, 0.2, rate, 0.25);
    double previousLevel = 0.0;
    for (const double gain : { 0.059, 0.2765, 0.494, 0.7115, 0.929 })
    {
        const auto output = ValveAmpCircuit (rate, gain).render (input);
        ASSERT_EQ (output.size(), input.size());
        const double level = rms (output);
        EXPECT_GT (level, previousLevel) << "gain " << gain;
        previousLevel = level;
    }
}

TEST (ValveAmpCircuitTest, OutputHasTheOppositePolarity)
{
    // A short positive click comes out as a negative one first.
    const double rate = 96000.0;
    std::vector<float> click (4800, 0.0f);
    for (int i = 100; i < 110; ++i)
        click[static_cast<size_t> (i)] = 0.01f;
    for (const double gain : { 0.059, 0.929 })
    {
        const auto out = ValveAmpCircuit (rate, gain).render (click);
        size_t loudest = 0;
        for (size_t i = 0; i < 300; ++i)
            if (std::abs (out[i]) > std::abs (out[loudest]))
                loudest = i;
        EXPECT_LT (out[loudest], 0.0f) << "gain " << gain;
    }
}

TEST (ValveAmpCircuitTest, SilenceStaysSilent)
{
    const std::vector<float> silence (9600, 0.0f);
    for (const auto v : ValveAmpCircuit (96000.0, 0.929).render (silence))
        ASSERT_EQ (v, 0.0f);
}

TEST (OverdrivePedalCircuitTest, DiodeFeedbackSolvesItsEquationAndLimits)
{
    constexpr double resistance = 151e3;
    const double a = 2.0 * 2.52e-9 * resistance;
    const double vt = 1.752 * 0.02585;
    double previous = -1.0;
    for (const double u : { 1e-4, 0.01, 0.1, 0.5, 1.0, 3.0, 30.0, 1000.0 })
    {
        const double v = OverdrivePedalCircuit::diodeFeedback (u, resistance);
        EXPECT_NEAR (v + a * std::sinh (v / vt), u, 1e-9 * std::max (1.0, u)) << "u " << u;
        EXPECT_DOUBLE_EQ (OverdrivePedalCircuit::diodeFeedback (-u, resistance), -v);
        EXPECT_GT (v, previous);
        EXPECT_LT (v, 0.7);
        previous = v;
    }
    // Small signals pass the feedback linearly, with the diodes' small-signal conductance.
    EXPECT_NEAR (OverdrivePedalCircuit::diodeFeedback (1e-4, resistance), 1e-4 / (1.0 + a / vt), 1e-9);
}

TEST (OverdrivePedalCircuitTest, SameSoundAtEveryTrainingRate)
{
    // The four pedal models learn one circuit: its response must not depend on the rate.
    double reference = 0.0;
    for (const double rate : { 96000.0, 44100.0, 48000.0, 88200.0 })
    {
        for (const double level : { 0.01, 0.3 })
        {
            const double out = rms (OverdrivePedalCircuit (rate).render (sine (1000.0, level, rate, 0.2)));
            if (rate == 96000.0 && level > 0.1)
                reference = out;
            if (level > 0.1)
                EXPECT_NEAR (20.0 * std::log10 (out / reference), 0.0, 0.1) << rate;
        }
    }
}

TEST (OverdrivePedalCircuitTest, ClipsHardPlayingMoreThanSoft)
{
    const double rate = 48000.0;
    const double soft = rms (OverdrivePedalCircuit (rate).render (sine (1000.0, 0.01, rate, 0.2)));
    const double hard = rms (OverdrivePedalCircuit (rate).render (sine (1000.0, 0.5, rate, 0.2)));
    EXPECT_LT (hard / soft, 0.5 * 50.0); // 34 dB more input, well under 34 dB more output
}

TEST (SpeakerDriveCircuitTest, IncrementIsTheStateEquationOverOneReferenceSample)
{
    for (const double drive : { -20.0, -1.0, 0.0, 0.5, 4.0, 60.0 })
        for (const double excursion : { -5.0, -1.0, 0.0, 2.0, 7.0 })
        {
            const double small = SpeakerDriveCircuit::derivative (drive, excursion) / SpeakerDriveCircuit::referenceRate;
            const double step = SpeakerDriveCircuit::incrementPerReferenceSample (drive, excursion);
            EXPECT_NEAR (step, small, 0.15 * std::abs (small) + 1e-9) << drive << ", " << excursion;
            // Away from the limit the state always moves back towards it.
            const double limit = 3.0 * std::tanh (drive / 3.0);
            if (std::abs (excursion - limit) > 1e-6)
                EXPECT_LT (step * (excursion - limit), 0.0);
        }
}

TEST (SpeakerDriveCircuitTest, HeldDriveSettlesOnTheSuspensionLimitAtEveryRate)
{
    for (const double rate : { 44100.0, 96000.0, 192000.0 })
    {
        for (const double drive : { 0.5, 10.0 })
        {
            const std::vector<float> held (static_cast<size_t> (rate * 0.05), static_cast<float> (drive));
            const auto s = SpeakerDriveCircuit::render (held, rate);
            EXPECT_NEAR (s.back(), 3.0 * std::tanh (drive / 3.0), 1e-3) << rate;
        }
    }
}

TEST (SpeakerDriveCircuitTest, FieldCoversTheMarginAndIsSeeded)
{
    const auto a = SpeakerDriveCircuit::sampleField (3000, 4);
    const auto b = SpeakerDriveCircuit::sampleField (3000, 4);
    ASSERT_EQ (a.size(), 3000u);
    float widest = 0.0f;
    for (size_t i = 0; i < a.size(); ++i)
    {
        EXPECT_EQ (a[i].increment, b[i].increment);
        widest = std::max (widest, std::abs (a[i].excursion));
    }
    EXPECT_GT (widest, 6.0f);
}
