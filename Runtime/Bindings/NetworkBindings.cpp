/*
 * Carries values between a script's BitStream and the engine's StatePacker. The hooks given to the
 * network module make a managed stream that holds the packer's address, and later set that address
 * to zero. In between, each Serialize native finds the packer through PackerOf and passes it a
 * value by reference, then stores the result back, so the same path serves reading and writing.
 * Once cleared, the stream raises an exception instead of reaching the packer.
 */
#include "Runtime/Bindings/NetworkBindings.h"

#include "Managed/TarvoEngine/BitStream.h"
#include "Managed/TarvoEngine/Network.h"
#include "Platform/Qorvex/String.h"
#include "Runtime/Bindings/BindingAdaptors.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Network/NetworkViewID.h"
#include "Runtime/Network/StatePacker.h"
#include "Runtime/Scripting/ScriptingChecks.h"

namespace
{
// A null stream and a cleared one raise the same exception. The reference is borrowed: the stream
// never owns the packer.
StatePacker& PackerOf(const qv::Ref<TarvoEngine::BitStream>& self)
{
    const intptr_t packer = self.IsNull() ? 0 : self->GetNativePacker();
    if (packer == 0)
        RaiseNullReferenceExceptionFormat("%s", "The BitStream is only valid inside OnSerializeNetworkView.");
    return *reinterpret_cast<StatePacker*>(packer);
}

void* MakeStream(StatePacker& packer)
{
    qv::Ref<TarvoEngine::BitStream> stream = qv::New<TarvoEngine::BitStream>();
    stream->SetNativePacker(reinterpret_cast<intptr_t>(&packer));
    return stream.get();
}

// A script may keep the stream after its callback; the zero makes PackerOf refuse it from then on.
void ClearStream(void* stream)
{
    static_cast<TarvoEngine::BitStream*>(stream)->SetNativePacker(0);
}

// The network manager's answer, or a disconnected peer's when the player runs without one.
template <typename R, typename... A> R Ask(R (NetworkManager::*member)(A...) const, R neutral, A... args)
{
    const NetworkManager* manager = GetNetworkManagerPtr();
    // The caller chooses the neutral value, since the right answer without a manager differs from
    // question to question.
    return manager != nullptr ? (manager->*member)(args...) : neutral;
}

qv::Ref<System::String> Text(const core::string& text)
{
    // The length is passed along, so a zero inside the text does not cut it short.
    return System::String::FromUtf8(std::string_view(text.c_str(), text.size()));
}

::NetworkViewID EngineViewID(const TarvoEngine::NetworkViewID& id)
{
    // The casts keep the bits: -1 becomes 4294967295 here and turns back into -1 in the view ID's
    // Serialize.
    return {static_cast<uint32_t>(id.m_LevelPrefix), static_cast<uint32_t>(id.m_ID), static_cast<uint32_t>(id.m_Type)};
}

qv::Ref<System::String> ViewIDText(const TarvoEngine::NetworkViewID& id)
{
    return Text(EngineViewID(id).ToString());
}
} // namespace

void InstallNetworkScriptingHooks()
{
    SetNetworkScriptingHooks({&MakeStream, &ClearStream});
}

void BitStream_Serializeb(qv::Ref<TarvoEngine::BitStream> self, int32_t& value)
{
    // Any nonzero value counts as true, and the script gets back exactly 0 or 1.
    bool bit = value != 0;
    PackerOf(self).Serialize(bit);
    value = bit ? 1 : 0;
}

void BitStream_Serializec(qv::Ref<TarvoEngine::BitStream> self, char16_t& value)
{
    // Only the low byte travels: 0x0141 is sent as 0x41. On the way back the cast to uint8_t stops
    // sign extension, so 0xE9 stays 0x00E9.
    char byte = static_cast<char>(value & 0xFF);
    PackerOf(self).Serialize(byte);
    value = static_cast<uint8_t>(byte);
}

void BitStream_Serializes(qv::Ref<TarvoEngine::BitStream> self, int16_t& value)
{
    // Shorts use the packer's 32-bit overload. Coming back, only the low 16 bits are kept: 70000
    // would read as 4464.
    int32_t wide = value;
    PackerOf(self).Serialize(wide);
    value = static_cast<int16_t>(wide);
}

void BitStream_Serializei(qv::Ref<TarvoEngine::BitStream> self, int32_t& value)
{
    PackerOf(self).Serialize(value);
}

void BitStream_Serializef(qv::Ref<TarvoEngine::BitStream> self, float& value, float maxDelta)
{
    PackerOf(self).Serialize(value, maxDelta);
}

void BitStream_INTERNAL_CALL_Serializeq(qv::Ref<TarvoEngine::BitStream> self, TarvoEngine::Quaternion& value,
                                        float maxDelta)
{
    // The packer works on the engine's type, so the value is copied over and all four parts are
    // written back afterwards.
    Quaternionf q(value.x, value.y, value.z, value.w);
    PackerOf(self).Serialize(q, maxDelta);
    value.x = q.x, value.y = q.y, value.z = q.z, value.w = q.w;
}

void BitStream_INTERNAL_CALL_Serializev(qv::Ref<TarvoEngine::BitStream> self, TarvoEngine::Vector3& value,
                                        float maxDelta)
{
    Vector3f v(value.x, value.y, value.z);
    PackerOf(self).Serialize(v, maxDelta);
    value.x = v.x, value.y = v.y, value.z = v.z;
}

void BitStream_INTERNAL_CALL_Serializen(qv::Ref<TarvoEngine::BitStream> self, TarvoEngine::NetworkViewID& value)
{
    ::NetworkViewID id = EngineViewID(value);
    PackerOf(self).Serialize(id);
    value.m_LevelPrefix = static_cast<int32_t>(id.levelPrefix), value.m_ID = static_cast<int32_t>(id.id),
    value.m_Type = static_cast<int32_t>(id.type);
}

bool BitStream_get_isReading(qv::Ref<TarvoEngine::BitStream> self)
{
    return PackerOf(self).IsReading();
}

bool BitStream_get_isWriting(qv::Ref<TarvoEngine::BitStream> self)
{
    // Defined as the opposite of reading, so exactly one of the two holds; both raise on a cleared
    // stream.
    return !PackerOf(self).IsReading();
}

// The tables generated from BitStream.api and Network.api.
#include "Managed/TarvoEngine/BitStream.natives.inc"
#include "Managed/TarvoEngine/Network.natives.inc"
