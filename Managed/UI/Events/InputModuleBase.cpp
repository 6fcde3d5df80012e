/*
 * Keeps an input module registered with the event system on its own object and gives derived
 * modules the input source, event records and hover bookkeeping they share. Enabling looks up the
 * event system, and later calls rely on that link, so an override of OnEnable must still reach
 * this one. The event records are made on first use and handed out again afterwards.
 * UpdateEnterAndExit turns a change of the object under a pointer into exit and enter events along
 * the hierarchy, with CommonRoot marking where both paths stop.
 */
#include "Managed/UI/Events/InputModuleBase.h"

#include "Managed/TarvoEngine/Transform.h"
#include "Managed/UI/Events/EventDispatch.h"
#include "Platform/Qorvex/Reflection.h"

#include <cmath>

QV_DEFINE_ABSTRACT_TYPE(TarvoEngine::UI::InputModuleBase, "TarvoEngine.UI", "InputModuleBase") {}

namespace TarvoEngine::UI
{
using TarvoEngine::GameObject;
using TarvoEngine::Transform;

qv::Ref<InputSource> InputModuleBase::GetInput()
{
    // The override wins before the default is looked up, so no component is searched for or added
    // while one is set.
    if (m_InputOverride != nullptr)
        return m_InputOverride;
    if (m_DefaultInput == nullptr)
    {
        qv::Ref<qv::Array<qv::Ref<InputSource>>> sources = get_gameObject()->GetComponents<InputSource>();
        const int32_t n = sources.IsNull() ? 0 : sources->Length();
        for (int32_t i = 0; i < n; ++i)
        {
            qv::Ref<InputSource> s = sources->Data()[i];
            // The exact class is compared because GetComponents also yields subclasses, and one of
            // those must not become the default merely by sitting on the object.
            if (s != nullptr && s->GetClass() == &InputSource::s_Type)
            {
                m_DefaultInput = s;
                break;
            }
        }
        if (m_DefaultInput == nullptr)
            m_DefaultInput = get_gameObject()->AddComponent<InputSource>();
    }
    return m_DefaultInput;
}

// The same record is returned on every call, so its contents last only until the next call and a
// receiver must not keep it.
qv::Ref<MoveEventData> InputModuleBase::GetMoveEventData(float x, float y, float deadZone)
{
    if (m_MoveEventData.IsNull())
        m_MoveEventData = qv::New<MoveEventData>(m_EventSystem);
    // The used mark left by the previous event has to go before the record is sent again.
    m_MoveEventData->ClearUsed();
    m_MoveEventData->SetMoveVector(TarvoEngine::Vector2(x, y));
    m_MoveEventData->SetMoveDirection(MoveDirectionOf(x, y, deadZone));
    return m_MoveEventData;
}

qv::Ref<UIEventData> InputModuleBase::GetUIEventData()
{
    if (m_UIEventData.IsNull())
        m_UIEventData = qv::New<UIEventData>(m_EventSystem);
    m_UIEventData->ClearUsed();
    return m_UIEventData;
}

bool InputModuleBase::IsPointerOverObject(int32_t)
{
    return false;
}

bool InputModuleBase::WantsActivation()
{
    return get_enabled() && get_gameObject()->get_activeInHierarchy();
}

void InputModuleBase::OnEnable()
{
    UIBehaviourBase::OnEnable();
    m_EventSystem = GetComponent<EventSystem>();
    // A module without an event system on its object stays out of every event system's list.
    if (m_EventSystem != nullptr)
        m_EventSystem->UpdateModules();
}

// The event system refreshes its list before the base class finishes disabling, the reverse of the
// order in OnEnable.
void InputModuleBase::OnDisable()
{
    if (m_EventSystem != nullptr)
        m_EventSystem->UpdateModules();
    UIBehaviourBase::OnDisable();
}

// Takes the list in the order given and does no sorting, so the caller must supply the hits with
// the preferred one first.
RaycastResult InputModuleBase::FirstValidRaycast(qv::Ref<RaycastResultList> results)
{
    for (int32_t i = 0; i < results->Count(); ++i)
        if ((*results)[i].m_GameObject != nullptr)
            return (*results)[i];
    return RaycastResult();
}

NavDirection InputModuleBase::MoveDirectionOf(float x, float y, float deadZone)
{
    // Squared lengths avoid a square root. With a dead zone of 0.6 the limit is 0.36: (0.5, 0.3)
    // gives 0.34 and no direction, while (0.5, 0.4) gives 0.41 and goes on to Right.
    if (x * x + y * y < deadZone * deadZone)
        return NavDirection::None;
    // The larger axis decides. Equal sizes fall through to the vertical choice, so (1, 1) is Up
    // and (1, -1) is Down.
    if (std::fabs(x) > std::fabs(y))
        return x > 0.0f ? NavDirection::Right : NavDirection::Left;
    return y > 0.0f ? NavDirection::Up : NavDirection::Down;
}

qv::Ref<GameObject> InputModuleBase::CommonRoot(qv::Ref<GameObject> a, qv::Ref<GameObject> b)
{
    if (a == nullptr || b == nullptr)
        return nullptr;
    // For each ancestor of a, starting with a itself, the whole chain of b is walked, so the first
    // match is the deepest shared one. If a is the parent of b, the result is a.
    for (qv::Ref<Transform> ta = a->get_transform(); ta != nullptr; ta = ta->get_parent())
        for (qv::Ref<Transform> tb = b->get_transform(); tb != nullptr; tb = tb->get_parent())
            if (ta == tb)
                return ta->get_gameObject();
    return nullptr;
}

void InputModuleBase::UpdateEnterAndExit(qv::Ref<PointerEvent> pointer, qv::Ref<GameObject> newTarget)
{
    qv::Ref<GameObjectList> hovered = pointer->m_HoveredObjects;
    // With no new target, or nothing entered so far, there is no old path to compare, so
    // everything still in the hovered list gets its exit and the list is emptied.
    if (newTarget == nullptr || pointer->m_EnteredObject == nullptr)
    {
        for (int32_t i = 0; i < hovered->Count(); ++i)
            EventDispatch::Execute((*hovered)[i], pointer, EventDispatch::PointerExitCall());
        hovered->Clear();
        if (newTarget == nullptr)
        {
            pointer->m_EnteredObject = nullptr;
            return;
        }
    }
    // Staying on the same object sends nothing.
    if (pointer->m_EnteredObject == newTarget)
        return;
    // Moving from a button to a label under one panel exits the button and enters the label, while
    // the panel gets neither event. Without a common root both chains are walked to the top.
    qv::Ref<GameObject> root = CommonRoot(pointer->m_EnteredObject, newTarget);
    if (pointer->m_EnteredObject != nullptr)
    {
        qv::Ref<Transform> stop = root == nullptr ? nullptr : root->get_transform();
        for (qv::Ref<Transform> t = pointer->m_EnteredObject->get_transform(); t != nullptr; t = t->get_parent())
        {
            if (stop != nullptr && t == stop)
                break;
            qv::Ref<GameObject> go = t->get_gameObject();
            EventDispatch::Execute(go, pointer, EventDispatch::PointerExitCall());
            hovered->Remove(go);
        }
    }
    pointer->m_EnteredObject = newTarget;
    for (qv::Ref<Transform> t = newTarget->get_transform(); t != nullptr; t = t->get_parent())
    {
        qv::Ref<GameObject> go = t->get_gameObject();
        // When the new target is itself an ancestor of the old one, this stops at once: the
        // ancestor was already entered and is not entered again.
        if (go == root)
            break;
        EventDispatch::Execute(go, pointer, EventDispatch::PointerEnterCall());
        hovered->Add(go);
    }
}
} // namespace TarvoEngine::UI
