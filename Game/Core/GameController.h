#pragma once
// The game controller: the one instance (set by its Awake), the counter of the holders that keep
// the player's input blocked (delays, animations, focus and fades; every block taken is given back
// exactly once) and the camera side's touch receiver (the one on the main camera's object, until
// the camera controller lands).
#include "Game/Core/GameController.api.h"
#include "Managed/TarvoEngine/GameObject.h"
#include "Managed/TarvoEngine/Transform.h"

namespace Game
{
class TouchReceiver;
#define GAME_GAME_CONTROLLER_FIELDS(F)                                                                                 \
    F(public, qv::Ref<TarvoEngine::Transform>, mainCamera, )                                                           \
    F(private_nonserialized, int32_t, m_InputBlocks, )
class GameController final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(GameController, TarvoEngine::GameBehaviour)
    QV_FIELDS(GameController, GAME_GAME_CONTROLLER_FIELDS)
    QV_API_Game_GameController

        void
        Awake();
    void OnDestroy();

    void BlockInput();
    // A give-back without a block is reported as an error and leaves the counter at zero.
    void UnblockInput();
    bool IsInputBlocked() const { return m_InputBlocks > 0; }
    int32_t InputBlockCount() const { return m_InputBlocks; }
    // The receiver that drives the camera: the TouchReceiver on mainCamera's object, else null.
    qv::Ref<TouchReceiver> get_CameraTouchReceiver();
};
#undef GAME_GAME_CONTROLLER_FIELDS
} // namespace Game
