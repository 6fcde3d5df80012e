/*
 * Adds two inventory items at a set frame and logs how the HUD reacts. Information arrives in two
 * ways: Start subscribes handlers to the inventory, receiver and pickup events, while LateUpdate
 * polls the widgets and compares them with the values kept from its previous pass. Both end in
 * Log, which appends the frame count.
 */
#include "Game/Graphs/Check/HudCheck.h"

#include "Game/Core/GameController.h"
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Managed/TarvoEngine/Device.h"
#include "Platform/ClassLibrary/System/Math.h"
#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_TYPE(Game::HudCheck, "", "HudCheck")
{
    t.Method<&HudCheck::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&HudCheck::Update>("Update", qv::kMethodAttrPrivate);
    t.Method<&HudCheck::LateUpdate>("LateUpdate", qv::kMethodAttrPrivate);
}

namespace Game
{
void HudCheck::Log(qv::Ref<System::String> what)
{
    GraphRuntime::LogInfo(System::String::Concat(what, QV_STR(u" at frame "),
                                                 System::Convert::ToString(TarvoEngine::Time::get_frameCount())));
}

// The receiver, camera controller and inventory manager are used without a test and must be set;
// the pickup and the collection piece are optional, and their events are hooked only when live.
void HudCheck::Start()
{
    cameraController->SetTarget(target, true, nullptr);
    qv::Ref<InventoryManager> manager = InventoryManager::get_Instance();
    manager->add_ItemExamined(qv::MakeDelegate<InventoryManager::ExamineHandler, &HudCheck::OnExamined>(this));
    manager->add_ExitExamined(qv::MakeDelegate<InventoryManager::ExamineHandler, &HudCheck::OnExitExamined>(this));
    receiver->add_ItemDropped(qv::MakeDelegate<PuzzleItemReceiveInventory::ItemHandler, &HudCheck::OnDropped>(this));
    if (qv::IsLive(pickup.get()))
        pickup->add_PickedUp(qv::MakeDelegate<InventoryItemPickup::Handler, &HudCheck::OnPickedUp>(this));
    if (qv::IsLive(collectionPiece.get()))
        collectionPiece->add_MessageDismissed(
            qv::MakeDelegate<InventoryCollectionPickup::Handler, &HudCheck::OnCollectionDismissed>(this));
}

void HudCheck::Update()
{
    // Equality makes this a single run: the items are added once, on exactly this frame.
    if (TarvoEngine::Time::get_frameCount() != addFrame)
        return;
    // What the controller's focus does: the face is current and the camera has arrived at it. Not
    // at Start: the controller's Start takes its camera controller and with it the main view's face.
    if (qv::Ref<GameController> controller = GameController::get_Instance(); qv::IsLive(controller.get()))
        controller->SetCurrentFace(face);
    face->Enter();
    face->OnCameraArrived();
    // Only the red item carries a callback, so "item prompt dismissed" can come from this item
    // alone.
    InventoryManager::AddItem(red, qv::MakeDelegate<HUD::Callback, &HudCheck::OnDismissed>(this), false);
    InventoryManager::AddItem(blue, nullptr, true);
    Log(QV_STR(u"items added"));
}

// Polling sees one state per frame, so a prompt that opens and closes between two passes leaves no
// line. The stored flags start as false, so a widget already active on the first pass is logged as
// shown.
void HudCheck::LateUpdate()
{
    const bool promptShown = prompt->get_gameObject()->get_activeSelf();
    if (promptShown != m_PromptShown)
        Log(promptShown ? QV_STR(u"item prompt shown") : QV_STR(u"item prompt closed"));
    m_PromptShown = promptShown;
    const bool backShown = backButton->get_activeSelf();
    if (backShown != m_BackShown)
        Log(backShown ? QV_STR(u"back button shown") : QV_STR(u"back button hidden"));
    m_BackShown = backShown;
    // -1 stands for a hidden icon. Going from hidden to 0.5 logs 0.5; hiding it stores -1 without
    // a line; showing it again at 0.5 logs 0.5 once more, because the stored value is -1 by then.
    const float alpha = dragIcon->get_gameObject()->get_activeSelf() ? dragIcon->get_Alpha() : -1.0f;
    if (alpha != m_IconAlpha && alpha >= 0.0f)
        Log(System::String::Concat(QV_STR(u"drag icon alpha "), System::Convert::ToString(alpha)));
    m_IconAlpha = alpha;
    // The flag is set on the first pass that finds the clip playing, so later rings are not
    // logged.
    if (!m_BellHeard && qv::IsLive(bell.get()) && bell->IsPlaying(bellClip))
    {
        m_BellHeard = true;
        qv::Ref<AnimationSaver> saver = bell->get_gameObject()->GetComponent<AnimationSaver>();
        // A missing saver and a saver without an entry for this clip both give null, and both are
        // logged as "bell rings unsaved".
        qv::Ref<SavedAnimationEntry> entry = qv::IsLive(saver.get()) ? saver->Find(bellClip) : nullptr;
        Log(entry.IsNull() ? QV_STR(u"bell rings unsaved")
                           : (entry->Forward ? QV_STR(u"bell rings forward") : QV_STR(u"bell rings backward")));
    }
}

void HudCheck::OnDismissed()
{
    Log(QV_STR(u"item prompt dismissed"));
}

void HudCheck::OnExamined(qv::Ref<System::Object>, qv::Ref<InventoryEventArgs> e)
{
    Log(System::String::Concat(QV_STR(u"ItemExamined "), e->Item->get_name()));
}

void HudCheck::OnExitExamined(qv::Ref<System::Object>, qv::Ref<InventoryEventArgs> e)
{
    Log(System::String::Concat(QV_STR(u"ExitExamined "), e->Item->get_name()));
}

void HudCheck::OnDropped(qv::Ref<TarvoEngine::GameObject> item)
{
    Log(System::String::Concat(QV_STR(u"item dropped "), item->get_name()));
}
} // namespace Game

namespace Game
{
void HudCheck::OnPickedUp(qv::Ref<System::Object>, qv::Ref<System::EventArgs>)
{
    Log(QV_STR(u"PickedUp"));
}

void HudCheck::OnCollectionDismissed(qv::Ref<System::Object>, qv::Ref<System::EventArgs>)
{
    Log(QV_STR(u"collection dismissed"));
}
} // namespace Game
