#pragma once
// Channel groups: a head unit (the group's fader) with a chain of added units below it; child
// groups and channels feed the last unit of the chain.
#include "Platform/FMOD/FMODCommon.h"

namespace FMOD
{
class ChannelGroup
{
  public:
    // Not for the master group (it belongs to the kit). Child groups move to the master group; the
    // units of the chain are disconnected, not released.
    FMOD_RESULT release();
    FMOD_RESULT getSystemObject(System** system);
    FMOD_RESULT setVolume(float volume); // finite, >= 0
    FMOD_RESULT getVolume(float* volume);
    FMOD_RESULT setPaused(bool paused);
    FMOD_RESULT getPaused(bool* paused);
    FMOD_RESULT setMute(bool mute);
    FMOD_RESULT getMute(bool* mute);
    // Makes `group` a child of this group (moving it from its parent).
    FMOD_RESULT addGroup(ChannelGroup* group);
    FMOD_RESULT getNumGroups(int* count);
    FMOD_RESULT getGroup(int index, ChannelGroup** group);
    FMOD_RESULT getParentGroup(ChannelGroup** group);
    // Inserts the unit directly below the head (moving it from where it was connected).
    FMOD_RESULT addDSP(DSP* dsp, DSPConnection** connection);
    FMOD_RESULT getDSPHead(DSP** dsp);
    FMOD_RESULT getName(char* name, int nameLength);
    FMOD_RESULT setUserData(void* userData);
    FMOD_RESULT getUserData(void** userData);

  protected:
    ChannelGroup() = default;
    ~ChannelGroup() = default;
    ChannelGroup(const ChannelGroup&) = delete;
    ChannelGroup& operator=(const ChannelGroup&) = delete;
};
} // namespace FMOD
