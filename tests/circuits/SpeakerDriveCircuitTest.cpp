#include "SpeakerDriveCircuit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace tonewick::circuits;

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
