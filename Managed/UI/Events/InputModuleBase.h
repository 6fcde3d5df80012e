#pragma once
// The base of the UI input modules, components on an event system's object: the link to the event
// system, the input source read, the cached records, and the helpers for raycast results, move
// directions and pointer enter/exit bookkeeping.
#include "Managed/UI/Events/EventRecords.h"
#include "Managed/UI/Events/EventSystem.h"
#include "Managed/UI/Events/InputSource.h"
#include "Managed/UI/Events/RaycasterBase.h"
#include "Managed/UI/Events/UIBehaviourBase.h"

namespace TarvoEngine::UI
{
#define TARVO_UI_INPUT_MODULE_FIELDS(F)                                                                                \
    F(protected_nonserialized, qv::Ref<RaycastResultList>, m_RaycastResults, qv::New<RaycastResultList>())             \
    F(private_nonserialized, qv::Ref<MoveEventData>, m_MoveEventData, )                                                \
    F(private_nonserialized, qv::Ref<EventSystem>, m_EventSystem, )                                                    \
    F(private_nonserialized, qv::Ref<UIEventData>, m_UIEventData, )                                                    \
    F(private_nonserialized, qv::Ref<InputSource>, m_InputOverride, )                                                  \
    F(private_nonserialized, qv::Ref<InputSource>, m_DefaultInput, )
class InputModuleBase : public UIBehaviourBase
{
    QV_CLASS(InputModuleBase, UIBehaviourBase)
    QV_FIELDS(InputModuleBase, TARVO_UI_INPUT_MODULE_FIELDS)
  public:
    static constexpr float kDefaultDeadZone = 0.6f;

    // The override when one is set; else the first plain InputSource of this object (a subclass does
    // not count), added when there is none, kept from then on.
    qv::Ref<InputSource> GetInput();
    qv::Ref<EventSystem> GetEventSystem() const { return m_EventSystem; }

    virtual void ProcessFrame() = 0;
    virtual qv::Ref<MoveEventData> GetMoveEventData(float x, float y, float deadZone);
    virtual qv::Ref<UIEventData> GetUIEventData();
    virtual bool IsPointerOverObject(int32_t pointerId);
    virtual bool WantsActivation();
    virtual void OnDeactivate() {}
    virtual void OnActivate() {}
    virtual void TickModule() {}
    virtual bool IsSupported() { return true; }
    void OnEnable() override;
    void OnDisable() override;

    // The first hit with an object; the all-zero record when none has one.
    static RaycastResult FirstValidRaycast(qv::Ref<RaycastResultList> results);
    static NavDirection MoveDirectionOf(float x, float y) { return MoveDirectionOf(x, y, kDefaultDeadZone); }
    static NavDirection MoveDirectionOf(float x, float y, float deadZone);
    // The nearest object that is, or is an ancestor of, both; null when either is null or the
    // hierarchies never meet.
    static qv::Ref<TarvoEngine::GameObject> CommonRoot(qv::Ref<TarvoEngine::GameObject> a,
                                                       qv::Ref<TarvoEngine::GameObject> b);
    // Exit to what the pointer left and enter to what it reached, below their common root.
    void UpdateEnterAndExit(qv::Ref<PointerEvent> pointer, qv::Ref<TarvoEngine::GameObject> newTarget);
};
#undef TARVO_UI_INPUT_MODULE_FIELDS
} // namespace TarvoEngine::UI
