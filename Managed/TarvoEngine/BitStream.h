#pragma once
// The stream a script's OnSerializeNetworkView reads or writes its state with: values cross the
// view's state packer (in the packer's direction), each float, vector and quaternion component
// only when it moved past the tolerance. A char crosses as its low byte (the packer's 8-bit char), a
// short and a player as an int, a view ID packed. Valid during that one call; the natives are in
// Runtime/Bindings/NetworkBindings.cpp.
#include "Managed/TarvoEngine/MathTypes.h"
#include "Managed/TarvoEngine/Network.h"
#include "Platform/Qorvex/Runtime.h"

#include <cstdint>

// The members of BitStream, from BitStream.api (after the value types they name).
#include "Managed/TarvoEngine/BitStream.api.h"

namespace TarvoEngine
{
#define TARVO_BITSTREAM_FIELDS(F) F(private, intptr_t, m_Ptr, )
class BitStream final : public System::Object
{
    QV_CLASS(BitStream, System::Object)
    QV_FIELDS(BitStream, TARVO_BITSTREAM_FIELDS)
  public:
    QV_API_TarvoEngine_BitStream

        // For the natives only: the packer the stream stands for, 0 outside the call.
        intptr_t
        GetNativePacker() const
    {
        return m_Ptr;
    }
    void SetNativePacker(intptr_t packer) { m_Ptr = packer; }

  private:
    // A bool crosses as one bit (an int of 0 or 1 to the native).
    void SerializeBool(bool& value)
    {
        int32_t bit = value ? 1 : 0;
        Serializeb(bit);
        value = bit != 0;
    }
};
} // namespace TarvoEngine
