#pragma once
// Small inventory-side behaviours. ExamineCameraRestore sits on an item's icon renderer: when that
// item is examined it records the main camera's pose, and when examining it ends it puts the camera
// back, so the room's view returns exactly. FrameRateDisplay keeps the settings of a frame-rate
// overlay that draws nothing (scenes refer to it).
#include "Game/Objects/InventoryManager.h"
#include "Game/Scripts/Saving/SaveableBehaviour.h"
#include "Managed/TarvoEngine/MathTypes.h"

namespace Game
{
#define GAME_EXAMINE_CAMERA_RESTORE_FIELDS(F)                                                                          \
    F(private_nonserialized, bool, Saved, )                                                                            \
    F(private_nonserialized, TarvoEngine::Vector3, SavedPosition, )                                                    \
    F(private_nonserialized, TarvoEngine::Quaternion, SavedRotation, TarvoEngine::Quaternion::get_identity())          \
    F(private_nonserialized, qv::Ref<InventoryManager>, m_Manager, )                                                   \
    F(private_nonserialized, qv::Ref<InventoryManager::ExamineHandler>, m_Record, )                                    \
    F(private_nonserialized, qv::Ref<InventoryManager::ExamineHandler>, m_Restore, )
class ExamineCameraRestore final : public SaveableBehaviour
{
    QV_CLASS(ExamineCameraRestore, SaveableBehaviour)
    QV_FIELDS(ExamineCameraRestore, GAME_EXAMINE_CAMERA_RESTORE_FIELDS)
  public:
    // Subscribes to the inventory's examine events (ItemExamined first).
    void Start();
    // A destroyed restorer is no longer called by the inventory.
    void OnDestroy();
    void RecordPose(qv::Ref<System::Object> sender, qv::Ref<InventoryEventArgs> args);
    // Only after a recording; the recording stays.
    void RestorePose(qv::Ref<System::Object> sender, qv::Ref<InventoryEventArgs> args);
    // Whether the item's renderer is the one on the component's object.
    static bool IsOwnItem(qv::Ref<TarvoEngine::Component> component, qv::Ref<TarvoEngine::GameObject> item);
    bool get_Saved() const { return Saved; }
};
#undef GAME_EXAMINE_CAMERA_RESTORE_FIELDS

#define GAME_FRAME_RATE_DISPLAY_FIELDS(F)                                                                              \
    F(public, TarvoEngine::Rect, StartRect, (TarvoEngine::Rect{10, 10, 75, 50}))                                       \
    F(public, bool, UpdateColor, true)                                                                                 \
    F(public, bool, AllowDrag, true)                                                                                   \
    F(public, float, Frequency, 0.5f)                                                                                  \
    F(public, int32_t, Decimals, 1)
class FrameRateDisplay final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(FrameRateDisplay, TarvoEngine::GameBehaviour)
    QV_FIELDS(FrameRateDisplay, GAME_FRAME_RATE_DISPLAY_FIELDS)
};
#undef GAME_FRAME_RATE_DISPLAY_FIELDS
} // namespace Game
