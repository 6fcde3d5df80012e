/*
 * Shows or hides the renderers of an object, and optionally of its children, while leaving
 * branches with their own controller to that controller. Start gathers the renderers and applies
 * the first state; SetVisible then walks the gathered list, passing the change to nested
 * controllers through OnParentVisibility and offering it to other objects as a message before
 * touching the renderer. Two flags carry the state: m_Shown is what was last applied, m_Requested
 * what the controller returns to when a parent shows it again.
 */
#include "Game/Camera/VisibilityController.h"

#include "Game/Objects/GameDebug.h"
#include "Game/Scripts/Scene/VisibilityMessage.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_TYPE(Game::VisibilityControllerState, "", "VisibilityControllerState") {}
QV_DEFINE_TYPE(Game::VisibilityController, "", "VisibilityController")
{
    t.Method<&VisibilityController::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&VisibilityController::SetVisible>("SetVisible");
    t.Method<&VisibilityController::get_IsVisible>("get_IsVisible");
}

namespace Game
{
// Fills two lists in step: entry i of m_Nested is the controller on the object of renderer i, or
// null. Every path that adds to one must add to the other, as SetVisible reads both by the same
// index.
void VisibilityController::CollectRenderers()
{
    m_Renderers->Clear();
    m_Nested->Clear();
    qv::Ref<TarvoEngine::GameObject> own = get_gameObject();
    if (!includeChildren)
    {
        qv::Ref<TarvoEngine::Renderer> renderer = own->GetComponent<TarvoEngine::Renderer>();
        if (!qv::IsLive(renderer.get()))
        {
            GameDebug::AssertWithContext(false, QV_STR(u"VisibilityController: no renderer"), this);
            GameDebug::Warn(System::String::Concat(QV_STR(u"VisibilityController: no renderer on "), own->get_name()),
                            this);
            return;
        }
        m_Renderers->Add(renderer);
        m_Nested->Add(nullptr);
        return;
    }
    qv::Ref<TarvoEngine::Transform> top = get_transform();
    qv::Ref<qv::Array<qv::Ref<TarvoEngine::Renderer>>> found =
        own->GetComponentsInChildren<TarvoEngine::Renderer>(true);
    for (int32_t i = 0; !found.IsNull() && i < found->Length(); ++i)
    {
        qv::Ref<TarvoEngine::Renderer> renderer = found->Data()[i];
        if (!qv::IsLive(renderer.get()))
            continue;
        // Owned by the nearest controller on the way up, the renderer's own object aside.
        bool owned = false;
        qv::Ref<TarvoEngine::Transform> t = renderer->get_transform();
        // Only objects strictly between the renderer and this one are searched. With this object
        // above B above C, and controllers here and on B, a renderer on C is left to B, while one
        // on B itself is listed here with B as its nested controller.
        if (t != top)
            for (t = t->get_parent(); qv::IsLive(t.get()) && t != top; t = t->get_parent())
                if (qv::IsLive(t->GetComponent<VisibilityController>().get()))
                {
                    owned = true;
                    break;
                }
        if (owned)
            continue;
        m_Renderers->Add(renderer);
        qv::Ref<VisibilityController> nested =
            renderer->get_gameObject() == own ? nullptr : renderer->GetComponent<VisibilityController>();
        m_Nested->Add(qv::IsLive(nested.get()) ? nested : nullptr);
    }
}

void VisibilityController::Start()
{
    CollectRenderers();
    SetVisible(IsEffectivelyVisible());
    // SetVisible has just set m_Requested to the effective state. Under a hidden parent that is
    // false, and the controller would not come back when the parent is shown.
    m_Requested = visible;
}

bool VisibilityController::IsEffectivelyVisible()
{
    // The answer comes from the visible settings up the hierarchy, not from m_Shown, so it does
    // not depend on whether the parent's Start ran first. The nearest controller above is asked
    // and asks further up itself; one that does not follow its parent ends the climb.
    if (m_EffectiveValid)
        return m_Effective;
    bool v = visible;
    if (followParent && v)
        for (qv::Ref<TarvoEngine::Transform> t = get_transform()->get_parent(); qv::IsLive(t.get());
             t = t->get_parent())
            if (qv::Ref<VisibilityController> parent = t->GetComponent<VisibilityController>();
                qv::IsLive(parent.get()))
            {
                v = parent->IsEffectivelyVisible() ? visible : false;
                break;
            }
    m_Effective = v;
    m_EffectiveValid = true;
    return v;
}

void VisibilityController::SetVisible(bool v)
{
    qv::Ref<VisibilityMessage> message = qv::New<VisibilityMessage>();
    message->visible = v;
    qv::Ref<System::String> name = VisibilityMessage::MessageName();
    const int32_t count = m_Renderers->get_Count();
    for (int32_t i = 0; i < count; ++i)
    {
        qv::Ref<TarvoEngine::Renderer> renderer = m_Renderers->get_Item(i);
        if (!qv::IsLive(renderer.get()))
            continue;
        // One message serves the whole walk, so the flag must be reset or one receiver's answer
        // would hold for the renderers after it.
        message->handled = false;
        if (qv::Ref<VisibilityController> nested = m_Nested->get_Item(i); qv::IsLive(nested.get()))
        {
            nested->OnParentVisibility(message);
            continue;
        }
        // A receiver that sets handled takes over the change, and the renderer's enabled flag is
        // then left alone.
        renderer->get_gameObject()->SendMessage(name, message, TarvoEngine::SendMessageOptions::DontRequireReceiver);
        if (!message->handled)
            renderer->set_enabled(v);
    }
    m_Requested = v;
    m_Shown = v;
}

void VisibilityController::OnParentVisibility(qv::Ref<VisibilityMessage> message)
{
    if (!message->visible && followParent)
    {
        // SetVisible overwrites m_Requested, so the wish is kept across the call. A controller
        // that wanted to be visible comes back with its parent; one hidden by its own request
        // stays hidden.
        const bool wanted = m_Requested;
        SetVisible(false);
        m_Requested = wanted;
    }
    else if (message->visible && m_Requested)
        SetVisible(true);
    message->handled = true;
}

void VisibilityController::SaveState(qv::Ref<SavedState> state)
{
    qv::Ref<VisibilityControllerState> record = qv::As<VisibilityControllerState>(state);
    if (record.IsNull())
        return;
    // The two differ while a parent hides this controller: shown is false, requested true.
    record->shown = m_Shown;
    record->requested = m_Requested;
}

void VisibilityController::LoadState(qv::Ref<SavedState> state, int32_t)
{
    qv::Ref<VisibilityControllerState> record = qv::As<VisibilityControllerState>(state);
    if (record.IsNull())
        return;
    // Order matters: SetVisible sets m_Requested to the shown value, so the saved request is put
    // back afterwards.
    SetVisible(record->shown);
    m_Requested = record->requested;
}
} // namespace Game
