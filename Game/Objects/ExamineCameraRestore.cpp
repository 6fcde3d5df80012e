/*
 * Puts the main camera back where it was once the examining of one particular item ends. Start
 * subscribes two handlers to the inventory manager, and OnDestroy takes them off again. Both
 * handlers hear of other items too, so each asks IsOwnItem first; RecordPose then fills the saved
 * pose, and RestorePose writes it back to the camera.
 */
#include "Game/Objects/ExamineCameraRestore.h"

#include "Managed/TarvoEngine/AttributeHelperEngine.h"
#include "Managed/TarvoEngine/Attributes.h"
#include "Managed/TarvoEngine/Camera.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_TYPE(Game::ExamineCameraRestore, "", "ExamineCameraRestore")
{
    t.Method<&ExamineCameraRestore::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&ExamineCameraRestore::OnDestroy>("OnDestroy", qv::kMethodAttrPrivate);
    t.Method<&ExamineCameraRestore::RecordPose>("RecordPose");
    t.Method<&ExamineCameraRestore::RestorePose>("RestorePose");
    t.Method<&ExamineCameraRestore::IsOwnItem>("IsOwnItem");
}
QV_DEFINE_TYPE(Game::FrameRateDisplay, "", "FrameRateDisplay")
{
    t.Attr(&TarvoEngine::ComponentMenuAttribute::s_Type, "Utilities/HUDFPS");
}

namespace Game
{
void ExamineCameraRestore::Start()
{
    // Kept in a field so that OnDestroy unsubscribes from this same instance. Without a live
    // manager here, the component stays unsubscribed for good.
    m_Manager = InventoryManager::get_Instance();
    if (!qv::IsLive(m_Manager.get()))
        return;
    // The delegates are stored because OnDestroy has to hand the same ones back for removal.
    m_Record = qv::MakeDelegate<InventoryManager::ExamineHandler, &ExamineCameraRestore::RecordPose>(this);
    m_Restore = qv::MakeDelegate<InventoryManager::ExamineHandler, &ExamineCameraRestore::RestorePose>(this);
    m_Manager->add_ItemExamined(m_Record);
    m_Manager->add_ExitExamined(m_Restore);
}

void ExamineCameraRestore::OnDestroy()
{
    // The manager may be destroyed first, for instance when a scene is torn down; then there is
    // nothing to unsubscribe from.
    if (qv::IsLive(m_Manager.get()))
    {
        if (!m_Record.IsNull())
            m_Manager->remove_ItemExamined(m_Record);
        if (!m_Restore.IsNull())
            m_Manager->remove_ExitExamined(m_Restore);
    }
    m_Manager = nullptr;
}

bool ExamineCameraRestore::IsOwnItem(qv::Ref<TarvoEngine::Component> component, qv::Ref<TarvoEngine::GameObject> item)
{
    if (!qv::IsLive(item.get()))
        return false;
    qv::Ref<InventoryItem> inventoryItem = item->GetComponent<InventoryItem>();
    // The renderer must be live before the comparison below: otherwise an item without one would
    // match an object without one, null against null.
    if (!qv::IsLive(inventoryItem.get()) || !qv::IsLive(inventoryItem->Renderer.get()))
        return false;
    return inventoryItem->Renderer == component->get_gameObject()->GetComponent<InventoryItemRenderer>();
}

void ExamineCameraRestore::RecordPose(qv::Ref<System::Object>, qv::Ref<InventoryEventArgs> args)
{
    if (args.IsNull() || !IsOwnItem(this, args->Item))
        return;
    qv::Ref<TarvoEngine::Camera> camera = TarvoEngine::Camera::get_main();
    if (!qv::IsLive(camera.get()))
        return;
    // Set only once a camera was found, so the flag vouches for the pose stored next to it.
    // Examining the item again overwrites the pose.
    Saved = true;
    SavedPosition = camera->get_transform()->get_position();
    SavedRotation = camera->get_transform()->get_rotation();
}

void ExamineCameraRestore::RestorePose(qv::Ref<System::Object>, qv::Ref<InventoryEventArgs> args)
{
    // Without the Saved test, an exit with no recording before it would move the camera to the
    // fields' default pose.
    if (args.IsNull() || !Saved || !IsOwnItem(this, args->Item))
        return;
    qv::Ref<TarvoEngine::Camera> camera = TarvoEngine::Camera::get_main();
    if (!qv::IsLive(camera.get()))
        return;
    camera->get_transform()->set_position(SavedPosition);
    camera->get_transform()->set_rotation(SavedRotation);
}
} // namespace Game
