/*
 * Registers three compiled-in impulse responses; the order of the calls decides which cabinet
 * choice each one serves.
 */
#include "cabinet/GemelCabConfig.h"

#include "BinaryData.h"

GemelCabConfig::GemelCabConfig()
{
    addIR (BinaryData::Gemel_IR_v5_EQv2_MatchedCab_wav, BinaryData::Gemel_IR_v5_EQv2_MatchedCab_wavSize)
        .addIR (BinaryData::Gemel_Alt_Cab_wav, BinaryData::Gemel_Alt_Cab_wavSize)
        .addIR (BinaryData::Gemel_IR_v4_EQv3_BigCab_wav, BinaryData::Gemel_IR_v4_EQv3_BigCab_wavSize);
}
