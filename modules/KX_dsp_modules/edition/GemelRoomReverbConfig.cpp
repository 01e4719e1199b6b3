#include "KX_dsp_modules/edition/GemelRoomReverbConfig.h"

// Defined by the build when it has the compiled-in resource table.
#if TONEWICK_HAS_BINARY_DATA
 #include "BinaryData.h"
#endif

namespace TonewickGemel
{
GemelRoomReverbConfig::GemelRoomReverbConfig()
{
#if TONEWICK_HAS_BINARY_DATA
    // Looked up by name, so a table built without the room leaves the response empty rather
    // than failing the build.
    irData = BinaryData::getNamedResource ("Amb_Ribbonet_EQv2_IR_wav", irSize);
#endif
}
} // namespace TonewickGemel
