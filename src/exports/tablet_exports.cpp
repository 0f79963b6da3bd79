// Tablet input.
#include "io/tablet.h"
#include "tavwork.h"

using namespace tav;

extern "C" {

// Passes tablet setup and reading to the io namespace, and decodes single packet fields here.
// Those readers fetch a packet by index through PacketAt and return 0 when it gives null.
int32_t TAV_InitTablet(void* window) { return io::InitTablet(window); }
int32_t TAV_SetTabletOrigin(void) { return io::SetTabletOrigin(); }
void TAV_CloseTablet(void) { io::CloseTablet(); }
void TAV_ResetTabletPressure(void) { io::ResetTabletPressure(); }
int32_t TAV_ReadTabletPackets(void) { return io::ReadTabletPackets(); }
int32_t TAV_ReadTabletPressure(int32_t index) { return io::ReadTabletPressure(index); }
int32_t TAV_ReadRawTabletPressure(int32_t index) { return io::ReadRawTabletPressure(index); }
int32_t TAV_IsPacketInvert(int32_t index)
{
    const platform::TabletPacket* packet = io::PacketAt(index);
    // Tests one status bit and reduces it to 0 or 1: status 0x11 gives 1, status 0x01 gives 0.
    return packet && (packet->status & 0x10u) ? 1 : 0;
}
int32_t TAV_PacketStatus(int32_t index)
{
    const platform::TabletPacket* packet = io::PacketAt(index);
    return packet ? static_cast<int32_t>(packet->status) : 0;
}
int32_t TAV_ReadTabletX(int32_t index)
{
    const platform::TabletPacket* packet = io::PacketAt(index);
    // The result is relative to the stored origin, so 0 can mean either a packet at the origin or
    // no packet.
    return packet ? io::FromOrigin(packet->x, io::tabletOriginX) : 0;
}
int32_t TAV_ReadTabletY(int32_t index)
{
    const platform::TabletPacket* packet = io::PacketAt(index);
    return packet ? io::FromOrigin(packet->y, io::tabletOriginY) : 0;
}

} // extern "C"
