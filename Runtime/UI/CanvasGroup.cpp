/*
 * Fades UI subtrees by multiplying group alphas, and tells the subtree when that product may have
 * changed. Changes made through SetAlpha, enabling, disabling, loading or a moved transform meet
 * in NotifyChanged, which broadcasts down from the group's own transform. Nothing is cached here:
 * GetInheritedAlpha walks the transforms and parent canvases anew on each call. The file-wide
 * g_QuietLoad silences the broadcast during some loads.
 */
#include "Runtime/UI/CanvasGroup.h"

#include "Runtime/Objects/MessageIdentifiers.h"
#include "Runtime/Objects/ObjectTransfer.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/UI/Canvas.h"

#include <cmath>

namespace canvas_group_detail
{
constexpr uint32_t kLoadedFromFile = 1;
constexpr uint32_t kCreatedByCode = 4;

// "Below 0 gives 0, above 1 gives 1" would let NaN through: NaN stores 0.
float ClampAlpha(float alpha)
{
    // Written as a negated "greater than" because any comparison with NaN is false, so NaN lands
    // here along with 0 and the negatives.
    if (!(alpha > 0.0f))
        return 0.0f;
    return alpha > 1.0f ? 1.0f : alpha;
}

void OnTransformTreeChangedMessage(void* receiver, int, MessageData&)
{
    CanvasGroup* group = static_cast<CanvasGroup*>(receiver);
    if (group->GetEnabled())
        group->NotifyChanged();
}

// Set while a load's own entry into the update lists must not broadcast.
bool g_QuietLoad = false;
} // namespace canvas_group_detail

template <typename TransferFunction> void CanvasGroup::Transfer(TransferFunction& transfer)
{
    Behaviour::Transfer(transfer);
    if constexpr (!TransferFunction::IsRemapPPtrTransfer())
    {
        // The order of these calls is the stored layout, so it must match the field list in
        // GetTypeString's comment. The closing align pads after the three bools.
        transfer.Transfer(m_Alpha, "m_Alpha");
        transfer.Transfer(m_Interactable, "m_Interactable");
        transfer.Transfer(m_BlocksRaycasts, "m_BlocksRaycasts");
        transfer.Transfer(m_IgnoreParentGroups, "m_IgnoreParentGroups");
        transfer.Align();
    }
}

TARVO_IMPLEMENT_TRANSFERS(CanvasGroup)

void CanvasGroup::InitializeClass()
{
    MessageHandler& handler = GetMessageHandler();
    handler.RegisterMessageCallback(TypeOf<CanvasGroup>(), kOnTransformParentChanged,
                                    &canvas_group_detail::OnTransformTreeChangedMessage, nullptr);
    handler.RegisterMessageCallback(TypeOf<CanvasGroup>(), kOnTransformChildrenChanged,
                                    &canvas_group_detail::OnTransformTreeChangedMessage, nullptr);
}

void CanvasGroup::SetAlpha(float alpha)
{
    if (alpha == m_Alpha)
        return;
    m_Alpha = canvas_group_detail::ClampAlpha(alpha);
    if (GetEnabled())
        NotifyChanged();
}

void CanvasGroup::NotifyChanged()
{
    if (canvas_group_detail::g_QuietLoad)
        return;
    GameObject* go = GetGameObjectPtr();
    if (go == nullptr || !go->IsActive())
        return;
    BroadcastMessageToHierarchy(*go->QueryTransform(), kOnCanvasGroupChanged);
}

void CanvasGroup::OnAfterLoad(uint32_t mode)
{
    using namespace canvas_group_detail;
    // Quiet needs both bits: mode 5 is quiet, mode 1 or 4 alone is not.
    const bool quiet = (mode & kLoadedFromFile) != 0 && (mode & kCreatedByCode) != 0;
    const bool wasQuiet = g_QuietLoad;
    // Or-ing in the old value and restoring it afterwards keeps an outer quiet load quiet when
    // another group loads inside it.
    g_QuietLoad = wasQuiet || quiet;
    Behaviour::OnAfterLoad(mode);
    g_QuietLoad = wasQuiet;
    if (!quiet)
        NotifyChanged();
}

void CanvasGroup::CheckConsistency()
{
    Behaviour::CheckConsistency();
    // Loaded data reaches m_Alpha without passing through SetAlpha, so the 0..1 range is enforced
    // here too.
    m_Alpha = canvas_group_detail::ClampAlpha(m_Alpha);
}

void CanvasGroup::AddToManager()
{
    NotifyChanged();
}

void CanvasGroup::RemoveFromManager()
{
    NotifyChanged();
}

float GetGroupAlpha(Transform* from, Transform* stop, float base)
{
    float result = 1.0f;
    for (Transform* t = from; t != nullptr && t != stop; t = t->GetParent())
    {
        GameObject* go = t->GetGameObjectPtr();
        CanvasGroup* group = go != nullptr ? go->QueryComponent<CanvasGroup>() : nullptr;
        // A disabled group is skipped entirely: neither its alpha nor its ignore flag counts.
        if (group == nullptr || !group->GetEnabled())
            continue;
        // With 0.5 on the element, 0.8 above it and base 1 the result is 0.4; if the lower group
        // ignores its parents it is 0.5.
        result *= group->GetAlpha();
        if (group->GetIgnoreParentGroups())
            return result;
    }
    return result * base;
}

float GetInheritedAlpha(Canvas& canvas)
{
    Canvas* parent = canvas.GetParentCanvas();
    if (parent == nullptr)
        return GetGroupAlpha(&canvas.GetTransform(), nullptr, 1.0f);
    // The parent's transform ends this walk but starts the parent's own, so a group sitting on the
    // parent canvas is counted exactly once.
    return GetGroupAlpha(&canvas.GetTransform(), &parent->GetTransform(), GetInheritedAlpha(*parent));
}
