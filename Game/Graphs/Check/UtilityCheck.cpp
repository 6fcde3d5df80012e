/*
 * Waits by polling: the first Update at or past the armed frame sets the flag and still returns
 * true, and the next clears it and returns false. The caller must stop there, as a further call
 * would set the flag again.
 */
#include "Game/Graphs/Check/UtilityCheck.h"

#include "Managed/TarvoEngine/Device.h"
#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_TYPE(Game::CheckFrameNode, "", "CheckFrameNode") {}

namespace Game
{
void CheckFrameNode::At(int32_t frame)
{
    m_Frame = frame;
    m_Reached = false;
}

bool CheckFrameNode::Update()
{
    if (m_Reached)
    {
        m_Reached = false;
        return false;
    }
    m_Reached = TarvoEngine::Time::get_frameCount() >= m_Frame;
    return true;
}
} // namespace Game
