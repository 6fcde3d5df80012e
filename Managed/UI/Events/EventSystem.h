#pragma once
// The component that runs UI input: each frame the current event system ticks the input modules of
// its object, chooses the active one and lets it process; it owns the selection (deselect, then
// select, one record per change, refused while a change is under way) and casts a pointer through
// every registered raycaster, ordering the hits.
#include "Managed/UI/Events/EventRecords.h"
#include "Managed/UI/Events/RaycasterBase.h"
#include "Managed/UI/Events/UIBehaviourBase.h"
#include "Platform/Qorvex/Statics.h"

namespace TarvoEngine::UI
{
class InputModuleBase;
using InputModuleList = System::Collections::Generic::List<qv::Ref<InputModuleBase>>;

#define TARVO_UI_EVENT_SYSTEM_FIELDS(F)                                                                                \
    F(private_nonserialized, qv::Ref<InputModuleList>, m_Modules, qv::New<InputModuleList>())                          \
    F(private_nonserialized, qv::Ref<InputModuleBase>, m_CurrentModule, )                                              \
    F(private, qv::Ref<TarvoEngine::GameObject>, m_FirstSelected, )                                                    \
    F(private, bool, m_SendNavigationEvents, true)                                                                     \
    F(private, int32_t, m_DragThreshold, 5)                                                                            \
    F(private_nonserialized, qv::Ref<TarvoEngine::GameObject>, m_CurrentSelected, )                                    \
    F(private_nonserialized, bool, m_Paused, )                                                                         \
    F(private_nonserialized, bool, m_SelectionGuard, )                                                                 \
    F(private_nonserialized, qv::Ref<UIEventData>, m_DummyEventData, )
#define TARVO_UI_EVENT_SYSTEM_STATICS(F)                                                                               \
    F(private, qv::Ref<EventSystem>, s_Current, )                                                                      \
    F(private, qv::Ref<System::Comparison<RaycastResult>>, s_RaycastComparer, )
class EventSystem : public UIBehaviourBase
{
    QV_CLASS(EventSystem, UIBehaviourBase)
    QV_FIELDS(EventSystem, TARVO_UI_EVENT_SYSTEM_FIELDS)
    QV_STATICS(EventSystem, TARVO_UI_EVENT_SYSTEM_STATICS)
  public:
    static void StaticConstructorBody(Statics& s);

    static qv::Ref<EventSystem> get_current() { return S().s_Current; }
    static void set_current(qv::Ref<EventSystem> value) { S().s_Current = value; }
    bool get_sendNavigationEvents() const { return m_SendNavigationEvents; }
    void set_sendNavigationEvents(bool value) { m_SendNavigationEvents = value; }
    int32_t get_pixelDragThreshold() const { return m_DragThreshold; }
    void set_pixelDragThreshold(int32_t value) { m_DragThreshold = value; }
    qv::Ref<TarvoEngine::GameObject> get_firstSelectedGameObject() const { return m_FirstSelected; }
    void set_firstSelectedGameObject(qv::Ref<TarvoEngine::GameObject> value) { m_FirstSelected = value; }
    qv::Ref<InputModuleBase> get_currentInputModule() const { return m_CurrentModule; }
    qv::Ref<TarvoEngine::GameObject> get_currentSelectedGameObject() const { return m_CurrentSelected; }
    [[deprecated("lastSelectedGameObject is no longer supported")]] qv::Ref<TarvoEngine::GameObject>
    GetLastSelectedObject() const
    {
        return nullptr;
    }
    bool IsSelecting() const { return m_SelectionGuard; }
    bool IsPaused() const { return m_Paused; }

    // The modules of this object that are alive and active, in component order.
    void UpdateModules();
    void SelectObject(qv::Ref<TarvoEngine::GameObject> selected, qv::Ref<UIEventData> eventData);
    void SelectObject(qv::Ref<TarvoEngine::GameObject> selected) { SelectObject(selected, GetDummyEventData()); }
    qv::Ref<UIEventData> GetDummyEventData();
    void RaycastAllRaycasters(qv::Ref<PointerEvent> pointer, qv::Ref<RaycastResultList> results);
    // Negative when lhs comes first; the insertion index settles every tie.
    static int32_t CompareRaycasts(RaycastResult lhs, RaycastResult rhs);
    bool IsPointerOverObject(int32_t pointerId);
    bool IsPointerOverObject() { return IsPointerOverObject(-1); }
    void TickModules();
    void ChangeInputModule(qv::Ref<InputModuleBase> module);

    void OnEnable() override;
    void OnDisable() override;
    void Update();
    void OnApplicationFocus(bool hasFocus) { m_Paused = !hasFocus; }
    qv::Ref<System::String> ToString() override;
};
#undef TARVO_UI_EVENT_SYSTEM_FIELDS
#undef TARVO_UI_EVENT_SYSTEM_STATICS
} // namespace TarvoEngine::UI

// The module list's element class, which includes this header first.
#include "Managed/UI/Events/InputModuleBase.h"
