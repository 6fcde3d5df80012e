#pragma once
// NetworkStateCheck, on the network-views scene's script object, which its network view observes:
// packs a level (a fifth of the passes it wrote, up to 3), whether it is odd and a vector (level,
// 0, 0) through OnSerializeNetworkView; the side reading prints each state that differs from the
// last: "NetworkStateCheck: received <level> <odd> <x>". It keeps the first stream it got: used in the
// next Update, the stream (no longer in its call) raises, printed once. The first state it reads
// prints its message info: "NetworkStateCheck: state of view <ID> from player <sender>[ timed]".
// A remote call of Called (the test peer's) prints "NetworkStateCheck: called <level> <text> by
// player <sender> for view <ID>[ timed]".
#include "Managed/TarvoEngine/BitStream.h"
#include "Managed/TarvoEngine/Network.h"
#include "Managed/TarvoEngine/Object.h"

#include <cstdint>

namespace PlayerCheck
{
#define TARVO_NETWORK_STATE_CHECK_FIELDS(F) F(private, qv::Ref<TarvoEngine::BitStream>, m_Kept, )
class NetworkStateCheck : public TarvoEngine::GameBehaviour
{
    QV_CLASS(NetworkStateCheck, TarvoEngine::GameBehaviour)
    QV_FIELDS(NetworkStateCheck, TARVO_NETWORK_STATE_CHECK_FIELDS)
  public:
    void Update();
    void OnSerializeNetworkView(qv::Ref<TarvoEngine::BitStream> stream, TarvoEngine::NetworkMessageInfo info);
    void Called(int32_t level, qv::Ref<System::String> text, TarvoEngine::NetworkMessageInfo info);

  private:
    int32_t m_Writes = 0;
    int32_t m_Level = -1;
    bool m_KeptChecked = false;
    bool m_InfoPrinted = false;
};
#undef TARVO_NETWORK_STATE_CHECK_FIELDS
} // namespace PlayerCheck
