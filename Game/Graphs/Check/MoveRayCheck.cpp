/*
 * Builds labelled log lines for graph nodes from object positions and cast results. A position can
 * be logged at once through LogPlace, or handed to Watch and logged later by Update, which calls
 * the same LogPlace and so gives the same format. The hit node keeps no state between calls.
 */
#include "Game/Graphs/Check/MoveRayCheck.h"

#include "Game/Graphs/Check/CheckLogNode.h"
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/GameObject.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Platform/ClassLibrary/System/Text/Number.h"
#include "Platform/Qorvex/Reflection.h"

#include <string>

QV_DEFINE_TYPE(Game::CheckPlaceLogNode, "", "CheckPlaceLogNode") {}
QV_DEFINE_TYPE(Game::CheckHitLogNode, "", "CheckHitLogNode") {}

namespace Game
{
namespace
{
std::string NumberText(float value)
{
    return System::Single::ToString(value)->ToUtf8();
}

// Joins label and value with one space: "door" and "no hit" give "door no hit". The label must not
// be null.
void LogCheckLine(const qv::Ref<System::String>& label, const std::string& value)
{
    GraphRuntime::LogInfo(System::String::FromUtf8(label->ToUtf8() + " " + value));
}
} // namespace

void CheckPlaceLogNode::LogPlace(qv::Ref<System::String> label, qv::Ref<TarvoEngine::GameObject> target)
{
    // The target must not be null here; Update tests its stored one before calling.
    qv::Ref<TarvoEngine::Transform> transform = target->get_transform();
    const TarvoEngine::Vector3 p = transform->get_position();
    LogCheckLine(label, "at frame " + std::to_string(TarvoEngine::Time::get_frameCount()) + ": " + NumberText(p.x) +
                            ", " + NumberText(p.y) + ", " + NumberText(p.z) + " turned " +
                            NumberText(transform->get_eulerAngles().y) + "; " + ScreenPixelsText(p));
}

void CheckPlaceLogNode::Watch(qv::Ref<System::String> label, qv::Ref<TarvoEngine::GameObject> target,
                              int32_t firstFrame, int32_t secondFrame)
{
    // Holds one watch at a time, so a second call replaces the first. A frame that has already
    // passed won't match again.
    m_Label = label;
    m_Target = target;
    m_FirstFrame = firstFrame;
    m_SecondFrame = secondFrame;
}

void CheckPlaceLogNode::Update()
{
    const int32_t frame = TarvoEngine::Time::get_frameCount();
    // Two equal frames give one line, not two, because both are tested in one condition.
    if (!m_Target.IsNull() && (frame == m_FirstFrame || frame == m_SecondFrame))
        LogPlace(m_Label, m_Target);
}

void CheckHitLogNode::LogHit(qv::Ref<System::String> label, qv::Ref<TarvoEngine::GameObject> hit, float distance)
{
    // A null object is still logged with its distance, as "LABEL null at 2.5", which keeps it
    // distinct from the "no hit" of LogMiss.
    LogCheckLine(label,
                 (hit.IsNull() ? std::string("null") : hit->get_name()->ToUtf8()) + " at " + NumberText(distance));
}

void CheckHitLogNode::LogMiss(qv::Ref<System::String> label)
{
    LogCheckLine(label, "no hit");
}
} // namespace Game
