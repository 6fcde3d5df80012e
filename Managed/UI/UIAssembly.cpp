/*
 * Enters the UI library's types into the reflection assembly "TarvoEngine.UI.dll". One function
 * does the work in two passes: a hand-written table of type descriptors covers the classes,
 * interfaces, generic definitions and traits-described types, and a macro list then adds the event
 * receiver interfaces. Both passes register into the same assembly object, which is returned to
 * the caller. The many includes are there because the table takes the address of a descriptor
 * declared in each area of the library.
 */
#include "Managed/UI/UIAssembly.h"

#include "Managed/UI/Controls/Selectable.h"
#include "Managed/UI/Controls/SelectableStates.h"
#include "Managed/UI/Core/CanvasRebuildRegistry.h"
#include "Managed/UI/Core/IndexedList.h"
#include "Managed/UI/Core/RecyclePool.h"
#include "Managed/UI/Core/Tweens.h"
#include "Managed/UI/Events/EventDispatch.h"
#include "Managed/UI/Events/EventRecords.h"
#include "Managed/UI/Events/EventSystem.h"
#include "Managed/UI/Events/GraphicRaycaster.h"
#include "Managed/UI/Events/InputModuleBase.h"
#include "Managed/UI/Events/InputSource.h"
#include "Managed/UI/Events/PointerInputModuleBase.h"
#include "Managed/UI/Events/RaycasterBase.h"
#include "Managed/UI/Events/StandaloneInputModule.h"
#include "Managed/UI/Events/UIBehaviourBase.h"
#include "Managed/UI/Layout/LayoutRebuildRequest.h"
#include "Managed/UI/Rendering/CanvasGraphicTable.h"
#include "Managed/UI/Rendering/Graphic.h"
#include "Managed/UI/Rendering/Image.h"
#include "Managed/UI/Rendering/MaskQueries.h"
#include "Managed/UI/Rendering/MaskableGraphic.h"
#include "Managed/UI/Rendering/ModifierInterfaces.h"
#include "Managed/UI/Rendering/RectClipperRegistry.h"
#include "Managed/UI/Rendering/RectClipping.h"
#include "Managed/UI/Rendering/StencilMasking.h"
#include "Managed/UI/Rendering/VertexHelper.h"

namespace TarvoEngine::UI
{
// Looks up or creates the assembly, registers the table's types one after another, then the
// receiver interfaces, and returns the assembly. A new UI type has to be added to the table here,
// unless it is a receiver interface named in TARVO_UI_EVENT_KINDS, which the second pass picks up
// without any edit in this function.
qv::Assembly* RegisterUIAssembly()
{
    // Asks for an existing assembly before creating one, so this also works when the assembly has
    // already been made under that name. The name is the lookup key and has to stay exactly as
    // written for other lookups to reach the same object.
    qv::Assembly* a = qv::GetOrCreateAssembly("TarvoEngine.UI.dll");
    // The table holds three forms of descriptor: a type's own s_Type member, the s_Type of
    // qv::TypeOfTraits for types that carry no such member, and separate g_...Def objects for
    // generic definitions. Each entry is the address of an existing object and so cannot be null,
    // which is why the loop dereferences t without a test.
    for (qv::TypeInfo* t : {&g_IndexedListDef,
                            &g_IdentityComparerDef,
                            &g_RecyclePoolDef,
                            &g_ListRecyclerDef,
                            &UIBehaviourBase::s_Type,
                            &qv::TypeOfTraits<NavDirection>::s_Type,
                            &qv::TypeOfTraits<ButtonFrameState>::s_Type,
                            &qv::TypeOfTraits<PointerButton>::s_Type,
                            &RaycastResult::s_Type,
                            &EventBase::s_Type,
                            &UIEventData::s_Type,
                            &MoveEventData::s_Type,
                            &PointerEvent::s_Type,
                            &RaycasterBase::s_Type,
                            &RaycasterRegistry::s_Type,
                            &PhysicsRaycastBindings::s_Type,
                            &IEventReceiver::s_Type,
                            &EventDispatch::s_Type,
                            &EventSystem::s_Type,
                            &InputSource::s_Type,
                            &InputModuleBase::s_Type,
                            &MouseButtonFrameData::s_Type,
                            &TrackedMouseButton::s_Type,
                            &MouseButtonsState::s_Type,
                            &PointerInputModuleBase::s_Type,
                            &StandaloneInputModule::s_Type,
                            &g_ElementEqualityComparerDef,
                            &qv::TypeOfTraits<CanvasUpdateStage>::s_Type,
                            &IRebuildable::s_Type,
                            &CanvasRebuildRegistry::s_Type,
                            &IRectClipper::s_Type,
                            &RectClipperRegistry::s_Type,
                            &IRectClippable::s_Type,
                            &ClipRectMath::s_Type,
                            &RectCornerClipper::s_Type,
                            &RectMask2D::s_Type,
                            &MaskQueries::s_Type,
                            &VertexHelper::s_Type,
                            &ILayoutSizeSource::s_Type,
                            &ILayoutDriver::s_Type,
                            &ILayoutGroupDriver::s_Type,
                            &ILayoutSelfDriver::s_Type,
                            &ILayoutExclusion::s_Type,
                            &LayoutRebuildRequest::s_Type,
                            &LayoutSizeQueries::s_Type,
                            &ColorTweenEvent::s_Type,
                            &FloatTweenEvent::s_Type,
                            &qv::TypeOfTraits<ColorTweenMode>::s_Type,
                            &ColorTween::s_Type,
                            &FloatTween::s_Type,
                            &g_TweenCoroutineRunnerDef,
                            &qv::TypeOfTraits<NavigationMode>::s_Type,
                            &StateColors::s_Type,
                            &StateTriggers::s_Type,
                            &Selectable::s_Type,
                            &Navigation::s_Type,
                            &SpriteState::s_Type,
                            &IMeshModifier::s_Type,
                            &IRenderMaterialModifier::s_Type,
                            &IStencilMaskable::s_Type,
                            &Graphic::s_Type,
                            &CanvasGraphicTable::s_Type,
                            &qv::TypeOfTraits<BlockerKind>::s_Type,
                            &GraphicRaycaster::s_Type,
                            &UIObjectUtil::s_Type,
                            &StencilMaterialEntry::s_Type,
                            &StencilMaterialCache::s_Type,
                            &Mask::s_Type,
                            &CullChangedEvent::s_Type,
                            &MaskableGraphic::s_Type,
                            &qv::TypeOfTraits<ImageKind>::s_Type,
                            &qv::TypeOfTraits<FillShape>::s_Type,
                            &qv::TypeOfTraits<FillStartHorizontal>::s_Type,
                            &qv::TypeOfTraits<FillStartVertical>::s_Type,
                            &qv::TypeOfTraits<FillStartQuarter>::s_Type,
                            &qv::TypeOfTraits<FillStartHalf>::s_Type,
                            &qv::TypeOfTraits<FillStartFull>::s_Type,
                            &Image::s_Type})
        qv::RegisterType(a, *t);
// TARVO_UI_EVENT_KINDS calls the macro it is given once for each event kind with five arguments.
// Only Interface is used here; the other four are accepted because the list passes them. The
// expansion refers to the local variable a and brings its own semicolon, so the line that expands
// the list has none. The macro is removed again right after its single use.
#define TARVO_UI_REGISTER_RECEIVER_(Kind, Interface, Operation, Record, Checked) qv::RegisterType(a, Interface::s_Type);
    TARVO_UI_EVENT_KINDS(TARVO_UI_REGISTER_RECEIVER_)
#undef TARVO_UI_REGISTER_RECEIVER_
    return a;
}
} // namespace TarvoEngine::UI
