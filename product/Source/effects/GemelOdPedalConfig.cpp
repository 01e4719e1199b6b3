/*
 * Picks the compiled-in pedal model for a host sample rate and supplies the voicing bands. The
 * rate lookup pairs the chosen bytes with the rate they were trained at, while the two plain
 * getters describe the model that goes with getTrainingSampleRate().
 */
#include "effects/GemelOdPedalConfig.h"

#include "BinaryData.h"

#include <cmath>

namespace TonewickGemel
{
namespace
{
kx::PedalModelJson model (const char* data, int size, double trainingRate) noexcept
{
    // A null pointer or an empty size gives a default-constructed result, so a rate is never
    // paired with missing data.
    if (data == nullptr || size <= 0)
        return {};
    return { data, size, trainingRate };
}

// Strictly under 1 Hz apart: 44100.5 matches 44100, 44101 does not.
bool near (double rate, double target) noexcept { return std::abs (rate - target) < 1.0; }
} // namespace

const char* GemelOdPedalConfig::getModelJsonData() const
{
    return BinaryData::Brightdrive_Pedal_v3_Gain02_EQv2_json;
}

int GemelOdPedalConfig::getModelJsonSize() const
{
    return BinaryData::Brightdrive_Pedal_v3_Gain02_EQv2_json != nullptr ? BinaryData::Brightdrive_Pedal_v3_Gain02_EQv2_jsonSize : 0;
}

kx::PedalModelJson GemelOdPedalConfig::getModelJsonDataForSampleRate (double hostRate) const
{
    using namespace BinaryData;

    if (near (hostRate, 44100.0))
        return model (Brightdrive_Pedal_v3_Gain02_EQv2_441_json, Brightdrive_Pedal_v3_Gain02_EQv2_441_jsonSize, 44100.0);
    if (near (hostRate, 48000.0))
        return model (Brightdrive_Pedal_v3_Gain02_EQv2_48_json, Brightdrive_Pedal_v3_Gain02_EQv2_48_jsonSize, 48000.0);
    // The rate handed back stays 88200 even for a 176400 host, since it describes the model and
    // not the host.
    if (near (hostRate, 88200.0) || near (hostRate, 176400.0))
        return model (Brightdrive_Pedal_v3_Gain02_EQv2_882_json, Brightdrive_Pedal_v3_Gain02_EQv2_882_jsonSize, 88200.0);
    if (near (hostRate, 192000.0))
        return model (Brightdrive_Pedal_v3_Gain02_EQv2_json, Brightdrive_Pedal_v3_Gain02_EQv2_jsonSize, 96000.0);
    // 96000 ends here too; its model is reached through getModelJsonData().
    return {};
}

std::array<kx::VoicingBand, GemelOdPedalConfig::numVoicingBands> GemelOdPedalConfig::getVoicingBands() const
{
    using kx::FilterType;
    return { {
        { FilterType::peak, 108.0f, -0.26f, 0.7071068f },
        { FilterType::bypass, 1000.0f, 0.0f, 0.707f },
        { FilterType::peak, 240.0f, -0.33f, 0.2828427f },
        { FilterType::highShelf, 884.0f, 0.44f, 0.3761808f },
        { FilterType::bypass, 1000.0f, 0.0f, 0.707f },
    } };
}
} // namespace TonewickGemel
