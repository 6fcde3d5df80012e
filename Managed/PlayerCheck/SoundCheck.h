#pragma once
// SoundCheck, beside an AudioSource: reports each start of that source's sound ("SoundCheck: <object>
// plays at frame N"), so that a replay through the player shows which sounds a chain started and
// when. A start is a frame whose Update finds the source playing after one that found it silent.
#include "Managed/TarvoEngine/Object.h"

namespace PlayerCheck
{
#define TARVO_SOUND_CHECK_FIELDS(F) F(private, bool, m_Playing, )
class SoundCheck : public TarvoEngine::GameBehaviour
{
    QV_CLASS(SoundCheck, TarvoEngine::GameBehaviour)
    QV_FIELDS(SoundCheck, TARVO_SOUND_CHECK_FIELDS)
  public:
    void Update();
};
#undef TARVO_SOUND_CHECK_FIELDS
} // namespace PlayerCheck
