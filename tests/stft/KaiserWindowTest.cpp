/*
 * Checks the window's shape around its peak at length / 2, then that the squares of the
 * perfect-reconstruction variant, repeated every hop, add up to one.
 */
#include <gtest/gtest.h>
#include "stft/KaiserWindow.h"

#include <algorithm>

TEST (KaiserWindow, PeaksAtTheCentreAndFallsSymmetrically)
{
    for (int length : { 529, 576 })
    {
        const auto w = stft::KaiserWindow::make (length, 8.0f);
        const int centre = length / 2;
        EXPECT_FLOAT_EQ (w[(size_t) centre], 1.0f);
        EXPECT_EQ (std::max_element (w.begin(), w.end()) - w.begin(), centre);

        // At length 576 the centre is 288, so the pairs cover 1 to 575 and sample 0 has no
        // partner.
        for (int d = 1; d < centre; ++d)
        {
            ASSERT_NEAR (w[(size_t) (centre - d)], w[(size_t) (centre + d)], 1.0e-6f) << d;
            ASSERT_LT (w[(size_t) (centre + d)], w[(size_t) (centre + d - 1)]) << d;
        }
        EXPECT_GT (w.front(), 0.0f);
    }
}

TEST (KaiserWindow, SquaresOverlapToExactlyOneForEveryHop)
{
    struct Case { int length, hop; };
    for (const auto& c : { Case { 576, 96 }, Case { 529, 88 }, Case { 1152, 192 }, Case { 100, 30 }, Case { 64, 64 } })
    {
        const auto w = stft::KaiserWindow::makePerfectReconstruction (c.length, c.hop);
        for (int t = 0; t < c.hop; ++t)
        {
            double sum = 0.0;
            // The number of terms can vary with t: 529/88 sums seven at t = 0 and six elsewhere,
            // while 64/64 has just one.
            for (int n = t; n < c.length; n += c.hop)
                sum += (double) w[(size_t) n] * w[(size_t) n];
            ASSERT_NEAR (sum, 1.0, 1.0e-6) << c.length << "/" << c.hop << " at " << t;
        }
    }
}
