#include "edition/GemelRoomReverbConfig.h"

#include "BinaryData.h"

namespace TonewickGemel
{
GemelRoomReverbConfig::GemelRoomReverbConfig()
{
    // Looked up by name: a table built without the room leaves the response empty, and the
    // module then stays dry.
    irData = BinaryData::getNamedResource ("Amb_Ribbonet_EQv2_IR_wav", irSize);
}
} // namespace TonewickGemel
