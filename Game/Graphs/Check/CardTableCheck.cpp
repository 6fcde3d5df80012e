/*
 * The keypad's Solved event drives the save, while Update waits for one frame number and then
 * describes the table by reading the area and the keypad directly. Each slot's box is projected to
 * the screen to give its rectangle. The two paths share no state, so the report comes whether or
 * not the keypad was solved.
 */
#include "Game/Graphs/Check/CardTableCheck.h"

#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Managed/TarvoEngine/Camera.h"
#include "Managed/TarvoEngine/Device.h"
#include "Platform/Qorvex/Reflection.h"

#include <algorithm>
#include <cstdio>
#include <string>

QV_DEFINE_TYPE(Game::CardTableCheck, "", "CardTableCheck")
{
    t.Method<&CardTableCheck::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&CardTableCheck::Update>("Update", qv::kMethodAttrPrivate);
}

namespace Game
{
namespace
{
void CardTableLog(const std::string& text)
{
    GraphRuntime::LogInfo(System::String::FromUtf8("card table check: " + text));
}

// The screen rectangle of the box's eight corners on the main camera.
std::string CardTableRectText(const qv::Ref<TarvoEngine::BoxCollider>& box)
{
    qv::Ref<TarvoEngine::Camera> camera = TarvoEngine::Camera::get_main();
    if (!qv::IsLive(camera.get()) || !qv::IsLive(box.get()))
        return "none";
    const TarvoEngine::Vector3 half = box->get_size() * 0.5f;
    // The bounds start inverted, far outside normal screen coordinates, so the first corner
    // replaces all four and the later ones only widen them.
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (int corner = 0; corner < 8; ++corner)
    {
        // The three low bits of the counter pick the side on each axis: corner 5 is binary 101,
        // which gives +x, -y, +z.
        const TarvoEngine::Vector3 local{box->get_center().x + ((corner & 1) ? half.x : -half.x),
                                         box->get_center().y + ((corner & 2) ? half.y : -half.y),
                                         box->get_center().z + ((corner & 4) ? half.z : -half.z)};
        // The corner goes from box space to world space and then to the screen, so the object's
        // rotation and scale count. For a turned box the result is the upright rectangle around
        // it, not its outline.
        const TarvoEngine::Vector3 p = camera->WorldToScreenPoint(box->get_transform()->TransformPoint(local));
        x0 = std::min(x0, p.x);
        y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x);
        y1 = std::max(y1, p.y);
    }
    char text[64];
    std::snprintf(text, sizeof text, "%.0f %.0f %.0f %.0f", double(x0), double(y0), double(x1), double(y1));
    return text;
}
} // namespace

void CardTableCheck::Start()
{
    // The keypad's handler uses this node directly, so it is made before the subscription.
    m_Save = qv::New<SaveProgressAndCheckpointNode>();
    if (qv::IsLive(keypad.get()))
        keypad->add_Solved(qv::MakeDelegate<PuzzleItem::Handler, &CardTableCheck::OnKeypadSolved>(this));
}

void CardTableCheck::OnKeypadSolved(qv::Ref<System::Object>, qv::Ref<System::EventArgs>)
{
    CardTableLog("keypad solved");
    m_Save->In(checkpoint);
}

void CardTableCheck::Update()
{
    if (TarvoEngine::Time::get_frameCount() != reportFrame)
        return;
    // The area is tested in the loop condition, so without one the slot lines are left out but the
    // keypad line below is still logged.
    for (int32_t i = 0; qv::IsLive(area.get()) && i < PuzzleItemTarotCardArea::kSlotCount; ++i)
    {
        qv::Ref<PuzzleItemTarotCardArea::Slot> slot = area->GetSlot(i);
        if (slot.IsNull())
            continue;
        const std::string card =
            qv::IsLive(slot->occupant.get()) ? slot->occupant->get_gameObject()->get_name()->ToUtf8() : "-";
        // Slots are numbered from 1 in the log: GetSlot(0) is reported as "slot 1".
        CardTableLog("slot " + std::to_string(i + 1) + " " + card + " screen " + CardTableRectText(slot->bounds));
    }
    if (qv::IsLive(keypad.get()))
        CardTableLog(std::string("keypad ") + (keypad->get_IsSolved() ? "solved" : "unsolved"));
}
} // namespace Game
