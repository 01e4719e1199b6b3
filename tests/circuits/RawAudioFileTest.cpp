#include "RawAudioFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

using namespace tonewick::circuits;

namespace
{
std::string temporaryPath (const char* name)
{
    return ::testing::TempDir() + name;
}
} // namespace

TEST (RawAudioFileTest, RoundTripKeepsEverySample)
{
    const auto path = temporaryPath ("round_trip.f32");
    const std::vector<float> samples { 0.0f, -1.0f, 0.25f, 1e-30f, 3.5f };
    writeRawFloats (path, samples);
    EXPECT_EQ (readRawFloats (path), samples);
    std::remove (path.c_str());
}

TEST (RawAudioFileTest, TruncatedOrMissingFilesAreRefused)
{
    const auto path = temporaryPath ("truncated.f32");
    {
        std::ofstream out (path, std::ios::binary);
        out.write ("\x00\x00\x80\x3f\x00\x00", 6); // one sample and half of another
    }
    EXPECT_THROW (readRawFloats (path), std::runtime_error);
    std::remove (path.c_str());
    EXPECT_THROW (readRawFloats (temporaryPath ("does_not_exist.f32")), std::runtime_error);
}
