/*
 * Drives the input modules, the selection and the ordering of hits for an event system.
 * UpdateModules fills m_Modules, which Update and TickModules then walk; Update does its work only
 * for the instance held in s_Current, which OnEnable claims when it is free and OnDisable gives
 * up. Selection changes run through SelectObject behind m_SelectionGuard. RaycastAllRaycasters
 * lets the active raycasters append to one list, then sorts it with CompareRaycasts through a
 * delegate shared by all instances.
 */
#include "Managed/UI/Events/EventSystem.h"

#include "Managed/TarvoEngine/AttributeHelperEngine.h"
#include "Managed/TarvoEngine/Attributes.h"
#include "Managed/TarvoEngine/Camera.h"
#include "Managed/TarvoEngine/Debug.h"
#include "Managed/TarvoEngine/Material.h"
#include "Managed/UI/Core/UILiterals.h"
#include "Managed/UI/Events/EventDispatch.h"
#include "Managed/UI/Events/InputModuleBase.h"
#include "Platform/ClassLibrary/System/Collections/Generic/Comparers.h"
#include "Platform/ClassLibrary/System/Delegates.h"
#include "Platform/Qorvex/Reflection.h"

#include <string>

QV_DEFINE_TYPE(TarvoEngine::UI::EventSystem, "TarvoEngine.UI", "EventSystem")
{
    using E = TarvoEngine::UI::EventSystem;
    for (const char* field : {"m_FirstSelected", "m_SendNavigationEvents", "m_DragThreshold"})
        t.FieldAttr(field, &TarvoEngine::SerializeField::s_Type);
    // Data saved under the former name m_Selected still loads into this field.
    t.FieldAttr("m_FirstSelected", &TarvoEngine::Serialization::FormerlySerializedAsAttribute::s_Type, "m_Selected");
    t.Method<&E::Update>("Update", qv::kMethodAttrFamily);
    t.Method<&E::OnApplicationFocus>("OnApplicationFocus", qv::kMethodAttrFamily);
    t.StaticField("s_Current", &E::Statics::s_Current, qv::kFieldAttrPrivate);
    t.StaticField("s_RaycastComparer", &E::Statics::s_RaycastComparer, qv::kFieldAttrPrivate);
}

namespace TarvoEngine::UI
{
namespace
{
int32_t Order(int32_t a, int32_t b)
{
    // Comparing instead of subtracting avoids overflow: GraphicRaycaster can return the lowest int
    // as a priority, and that minus 1 doesn't fit. Callers pass rhs first when the greater value
    // should come first.
    return a < b ? -1 : (a > b ? 1 : 0);
}
} // namespace

void EventSystem::StaticConstructorBody(Statics& s)
{
    s.s_RaycastComparer = qv::MakeDelegate<System::Comparison<RaycastResult>, &EventSystem::CompareRaycasts>();
}

void EventSystem::UpdateModules()
{
    get_gameObject()->GetComponents<InputModuleBase>(m_Modules);
    // Walking backwards keeps RemoveAt from shifting entries not yet checked: in [A, B, C] with B
    // inactive, C moves to index 1 only after it was looked at.
    for (int32_t i = m_Modules->Count() - 1; i >= 0; --i)
    {
        qv::Ref<InputModuleBase> m = (*m_Modules)[i];
        if (m == nullptr || !m->IsActive())
            m_Modules->RemoveAt(i);
    }
}

void EventSystem::SelectObject(qv::Ref<TarvoEngine::GameObject> selected, qv::Ref<UIEventData> eventData)
{
    // The guard is set while deselect and select handlers run, so a call made from one of them is
    // logged and dropped, not queued.
    if (m_SelectionGuard)
    {
        const std::string name = selected == nullptr ? std::string("null") : selected->get_name()->ToUtf8();
        TarvoEngine::Debug::LogError(System::String::FromUtf8(std::string(Literals::kReentrantSelectionPrefix) + name +
                                                              Literals::kReentrantSelectionSuffix),
                                     this);
        return;
    }
    m_SelectionGuard = true;
    // This early exit has to clear the guard as well, or every later selection would be refused.
    if (selected == m_CurrentSelected)
    {
        m_SelectionGuard = false;
        return;
    }
    // The field changes between the two calls, so a deselect handler still reads the old object as
    // the current selection and a select handler already reads the new one.
    EventDispatch::Execute(m_CurrentSelected, eventData, EventDispatch::DeselectCall());
    m_CurrentSelected = selected;
    EventDispatch::Execute(m_CurrentSelected, eventData, EventDispatch::SelectCall());
    m_SelectionGuard = false;
}

qv::Ref<UIEventData> EventSystem::GetDummyEventData()
{
    // Made on first need and handed out again afterwards, so callers share one record.
    if (m_DummyEventData.IsNull())
        m_DummyEventData = qv::New<UIEventData>(qv::Ref<EventSystem>(this));
    return m_DummyEventData;
}

void EventSystem::RaycastAllRaycasters(qv::Ref<PointerEvent> pointer, qv::Ref<RaycastResultList> results)
{
    // Raycasters only append, and GraphicRaycaster takes a hit's index from the list's count.
    // Clearing once here lets indexes run on across raycasters: after three hits numbered 0 to 2
    // the next one gets 3.
    results->Clear();
    qv::Ref<RaycasterList> raycasters = RaycasterRegistry::GetRaycasters();
    for (int32_t i = 0; i < raycasters->Count(); ++i)
    {
        qv::Ref<RaycasterBase> r = (*raycasters)[i];
        if (r == nullptr || !r->IsActive())
            continue;
        r->Raycast(pointer, results);
    }
    results->Sort(S().s_RaycastComparer);
}

int32_t EventSystem::CompareRaycasts(RaycastResult lhs, RaycastResult rhs)
{
    // Hits of one raycaster share its camera and priorities, so these keys are compared only
    // between different raycasters.
    if (lhs.m_Raycaster != rhs.m_Raycaster)
    {
        qv::Ref<TarvoEngine::Camera> lc = lhs.m_Raycaster == nullptr ? nullptr : lhs.m_Raycaster->GetEventCamera();
        qv::Ref<TarvoEngine::Camera> rc = rhs.m_Raycaster == nullptr ? nullptr : rhs.m_Raycaster->GetEventCamera();
        if (lc != nullptr && rc != nullptr)
        {
            const float ld = lc->get_depth();
            const float rd = rc->get_depth();
            // The camera with the greater depth comes first: depths 0 and 1 give 1, which puts rhs
            // ahead. With a camera missing on either side, the priorities below decide instead.
            if (ld != rd)
                return ld < rd ? 1 : -1;
        }
        if (lhs.m_Raycaster != nullptr && rhs.m_Raycaster != nullptr)
        {
            if (const int32_t c =
                    Order(rhs.m_Raycaster->get_sortOrderPriority(), lhs.m_Raycaster->get_sortOrderPriority()))
                return c;
            if (const int32_t c =
                    Order(rhs.m_Raycaster->get_renderOrderPriority(), lhs.m_Raycaster->get_renderOrderPriority()))
                return c;
        }
    }
    if (lhs.m_SortingLayer != rhs.m_SortingLayer)
    {
        // Layer IDs don't follow the layers' order, so they are turned into layer values before
        // comparing.
        const int32_t lv = TarvoEngine::SortingLayer::GetLayerValueFromID(lhs.m_SortingLayer);
        const int32_t rv = TarvoEngine::SortingLayer::GetLayerValueFromID(rhs.m_SortingLayer);
        if (const int32_t c = Order(rv, lv))
            return c;
    }
    // The swapped arguments put the greater order first: lhs 2 and rhs 5 give Order(5, 2) = 1, so
    // rhs leads. Depth works the same way, while distance and index below run from small to large.
    if (const int32_t c = Order(rhs.m_SortingOrder, lhs.m_SortingOrder))
        return c;
    if (const int32_t c = Order(rhs.m_Depth, lhs.m_Depth))
        return c;
    // The class library's float order: NaN below every number, equal to another NaN.
    if (const int32_t c = qv::DefaultOrder<float>::Compare(lhs.m_Distance, rhs.m_Distance))
        return c;
    return qv::DefaultOrder<float>::Compare(lhs.m_Index, rhs.m_Index);
}

bool EventSystem::IsPointerOverObject(int32_t pointerId)
{
    return m_CurrentModule != nullptr && m_CurrentModule->IsPointerOverObject(pointerId);
}

void EventSystem::TickModules()
{
    // Every living module in the list is ticked, not just the current one.
    for (int32_t i = 0; i < m_Modules->Count(); ++i)
        if (qv::Ref<InputModuleBase> m = (*m_Modules)[i]; m != nullptr)
            m->TickModule();
}

void EventSystem::ChangeInputModule(qv::Ref<InputModuleBase> module)
{
    if (module == m_CurrentModule)
        return;
    // The old module is deactivated before the new one is activated, and m_CurrentModule still
    // names the old one during both calls. A null module just leaves none current.
    if (m_CurrentModule != nullptr)
        m_CurrentModule->OnDeactivate();
    if (module != nullptr)
        module->OnActivate();
    m_CurrentModule = module;
}

void EventSystem::OnEnable()
{
    UIBehaviourBase::OnEnable();
    // A system enabled while another is current doesn't displace it; its Update returns early
    // until it becomes current.
    if (S().s_Current == nullptr)
        S().s_Current = this;
}

void EventSystem::OnDisable()
{
    if (m_CurrentModule != nullptr)
    {
        m_CurrentModule->OnDeactivate();
        m_CurrentModule = nullptr;
    }
    if (S().s_Current.get() == this)
        S().s_Current = nullptr;
    UIBehaviourBase::OnDisable();
}

void EventSystem::Update()
{
    if (S().s_Current != qv::Ref<EventSystem>(this))
        return;
    // All modules tick before any is asked whether it wants activation, so the answer can rest on
    // this frame's input.
    TickModules();
    bool changed = false;
    // Modules destroyed since the last UpdateModules are skipped here too.
    for (int32_t i = 0; i < m_Modules->Count(); ++i)
    {
        qv::Ref<InputModuleBase> m = (*m_Modules)[i];
        if (m == nullptr)
            continue;
        // The first willing module in list order wins, and the break applies even if it is already
        // current, so a later one can't take over in the same frame.
        if (m->IsSupported() && m->WantsActivation())
        {
            if (m != m_CurrentModule)
            {
                ChangeInputModule(m);
                changed = true;
            }
            break;
        }
    }
    // With no current module, the first supported one is taken even though it didn't ask for
    // activation.
    if (m_CurrentModule == nullptr)
    {
        for (int32_t i = 0; i < m_Modules->Count(); ++i)
        {
            qv::Ref<InputModuleBase> m = (*m_Modules)[i];
            if (m != nullptr && m->IsSupported())
            {
                ChangeInputModule(m);
                changed = true;
                break;
            }
        }
    }
    // A module activated in this frame doesn't process until the next Update.
    if (!changed && m_CurrentModule != nullptr)
        m_CurrentModule->ProcessFrame();
}

qv::Ref<System::String> EventSystem::ToString()
{
    qv::Ref<System::Object> selected = m_CurrentSelected;
    qv::Ref<System::String> text =
        System::String::Concat(qv::Ref<System::Object>(System::String::FromUtf16(Literals::kSelectedLabel)), selected);
    text = System::String::Concat(qv::Ref<System::Object>(text),
                                  qv::Ref<System::Object>(System::String::FromUtf16(u"\n\n\n")));
    qv::Ref<System::Object> module = m_CurrentModule;
    if (module.IsNull())
        module = System::String::FromUtf16(Literals::kNoModule);
    else
        module = m_CurrentModule->ToString();
    return System::String::Concat(qv::Ref<System::Object>(text), module);
}

void UIEventData::SetSelectedObject(qv::Ref<TarvoEngine::GameObject> selected)
{
    // SelectObject's guard applies here too, so a call from a handler of a running change is only
    // logged.
    m_System->SelectObject(selected, this);
}
} // namespace TarvoEngine::UI
