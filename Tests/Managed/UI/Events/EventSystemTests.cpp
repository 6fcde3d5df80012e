/*
 * Drives the event system by hand and compares what its parts did: which system is current, how an
 * input module is chosen, how the selection changes and how raycast hits are sorted. A call to
 * Update stands for one frame. Modules and recorders append to one shared event list that grows
 * until it is cleared, so an expected text often includes the events of earlier steps. The
 * remaining cases call the static helpers of the input modules directly and read the type
 * descriptions that decide which fields are stored.
 */
#include "Managed/TarvoEngine/Camera.h"
#include "Managed/UI/Events/EventSystem.h"
#include "Managed/UI/Events/GraphicRaycaster.h"
#include "Managed/UI/Events/InputModuleBase.h"
#include "Managed/UI/Events/StandaloneInputModule.h"
#include "Managed/UI/Rendering/MaskableGraphic.h"
#include "Managed/UI/Rendering/StencilMasking.h"
#include "Tests/Managed/UI/UITestWorld.h"

#include <cmath>
#include <limits>

using namespace UITest;

TEST_F(UIFixture, TheFirstEnabledSystemStaysCurrentUntilItIsDisabled)
{
    qv::Ref<EventSystem> first = Add<EventSystem>(Make("first"));
    qv::Ref<EventSystem> second = Add<EventSystem>(Make("second"));
    EXPECT_EQ(EventSystem::get_current().get(), first.get());
    // Disabling the current system does not promote the second one, although that is enabled. It
    // becomes current only by being enabled again while the place is free.
    first->set_enabled(false);
    EXPECT_TRUE(EventSystem::get_current().IsNull());
    second->set_enabled(false);
    second->set_enabled(true);
    EXPECT_EQ(EventSystem::get_current().get(), second.get());
}

TEST_F(UIFixture, TheEarlierModuleThatWantsActivationIsChosenAndProcessesFromTheNextFrame)
{
    ObjectRef go = Make("system");
    qv::Ref<EventSystem> system = Add<EventSystem>(go);
    qv::Ref<NotingModule> a = Add<NotingModule>(go);
    qv::Ref<NotingModule> b = Add<NotingModule>(go);
    a->label = "a";
    b->label = "b";
    // Activation uses up this frame: a is activated but not processed until the next Update.
    system->Update();
    EXPECT_EQ(EventsText(), "a activate");
    system->Update();
    EXPECT_EQ(EventsText(), "a activate, a process");
    // Both modules are ticked in each Update, current or not, so b has 2 ticks after two frames
    // without ever being activated.
    EXPECT_EQ(b->ticks, 2);
    // Nobody wants activation: the current module keeps processing.
    a->wants = b->wants = false;
    system->Update();
    EXPECT_EQ(EventsText(), "a activate, a process, a process");
    // A disabled module drops out; none wants activation, so the first supported one is taken.
    Events().clear();
    a->set_enabled(false);
    system->ChangeInputModule(nullptr);
    system->Update();
    // The old module is deactivated before the new one is activated, and b gets no process call in
    // the frame that activates it.
    EXPECT_EQ(EventsText(), "a deactivate, b activate");
}

TEST_F(UIFixture, ASelectionChangeSendsDeselectThenSelectWithOneRecordAndRefusesReentry)
{
    qv::Ref<EventSystem> system = Add<EventSystem>(Make("system"));
    ObjectRef a = Make("a");
    ObjectRef b = Make("b");
    qv::Ref<Recorder> ra = Add<Recorder>(a);
    Add<Recorder>(b);
    // The record is tied to this system, so setting the selection through the record below changes
    // the system's own selection.
    qv::Ref<UIEventData> record = qv::New<UIEventData>(system);
    qv::Ref<UIEventData> seen;
    // Tries to select null from inside the deselect event, while the change from a to b is still
    // under way. The inner request must only be logged and refused; the outer change still ends on
    // b.
    std::function<void(Recorder&, const char*, qv::Ref<UIEventData>)> hook =
        [&](Recorder&, const char* event, qv::Ref<UIEventData> e)
    {
        seen = e;
        if (std::string(event) == "deselect")
            e->SetSelectedObject(nullptr);
    };
    system->SelectObject(a, record);
    // Selecting the object that is already selected sends nothing, so the text holds a single
    // select.
    system->SelectObject(a, record);
    EXPECT_EQ(EventsText(), "a select");
    // Installed only after the first selection, so the hook sees the deselect that the change to b
    // causes.
    ra->hook = &hook;
    record->SetSelectedObject(b);
    EXPECT_EQ(EventsText(), "a select, a deselect, b select");
    // Only a has the hook, so this shows that the caller's own record reached the deselect
    // handler, not a copy.
    EXPECT_EQ(seen.get(), record.get());
    EXPECT_EQ(system->get_currentSelectedGameObject().get(), b.get());
    ASSERT_EQ(LogLines().size(), 1u);
    EXPECT_EQ(LogLines()[0], "0 Attempting to select null while already selecting an object.");
    EXPECT_FALSE(system->IsSelecting());
    // The recorder points at a local function object, so the pointer is cleared before that object
    // goes out of scope.
    ra->hook = nullptr;
}

TEST_F(UIFixture, HitsAreOrderedByCameraDepthThenGraphicDepthThenDistanceThenInsertion)
{
    ObjectRef front = Make("front");
    ObjectRef back = Make("back");
    qv::Ref<TarvoEngine::Camera> near = Add<TarvoEngine::Camera>(Make("near camera"));
    qv::Ref<TarvoEngine::Camera> far = Add<TarvoEngine::Camera>(Make("far camera"));
    near->set_depth(1);
    far->set_depth(0);
    qv::Ref<ListRaycaster> r0 = Add<ListRaycaster>(Make("r0"));
    qv::Ref<ListRaycaster> r1 = Add<ListRaycaster>(Make("r1"));
    r0->camera = far;
    r1->camera = near;
    // Builds a hit with every other field zero, so that only the raycaster, depth, distance and
    // index can decide a comparison.
    auto hit = [](qv::Ref<ListRaycaster> r, int32_t depth, float distance, float index)
    {
        RaycastResult h{};
        h.m_Raycaster = r;
        h.m_Depth = depth;
        h.m_Distance = distance;
        h.m_Index = index;
        return h;
    };
    // Plain float comparison finds NaN neither smaller nor larger than any number, which would
    // give a sort contradictory answers. The comparer therefore needs a fixed place for it.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        RaycastResult lhs, rhs;
        int32_t expected;
    };
    // A result of -1 puts lhs first and 1 puts rhs first. In the second row the hit at graphic
    // depth 0 and distance 9 still beats one at depth 9 and distance 0, because its camera has
    // depth 1 against 0. In the fourth, distance 1 beats 2 although its index is 5 against 0.
    const Case cases[] = {
        {hit(r0, 0, 0, 0), hit(r1, 0, 0, 1), 1},         // camera depth 1 first, whatever else
        {hit(r1, 0, 9, 0), hit(r0, 9, 0, 1), -1},        //
        {hit(r0, 7, 5, 1), hit(r0, 3, 1, 0), -1},        // graphic depth 7 before 3
        {hit(r0, 3, 1, 5), hit(r0, 3, 2, 0), -1},        // then the nearer
        {hit(r0, 3, 1, 0), hit(r0, 3, 1, 1), -1},        // full ties keep insertion order
        {hit(r0, 3, 1, 1), hit(r0, 3, 1, 0), 1},         //
        {hit(r0, 3, nan, 1), hit(r0, 3, -1e30f, 0), -1}, // NaN counts as smaller than every number
        {hit(r0, 3, nan, 1), hit(r0, 3, nan, 0), 1},     // two NaNs are equal: insertion decides
    };
    for (const Case& c : cases)
        EXPECT_EQ(EventSystem::CompareRaycasts(c.lhs, c.rhs), c.expected)
            << c.lhs.m_Depth << "/" << c.lhs.m_Distance << " against " << c.rhs.m_Depth << "/" << c.rhs.m_Distance;

    // Through the registry: r1's camera is in front, so its hit comes first though added later.
    r0->AddTarget(back);
    r1->AddTarget(front);
    qv::Ref<EventSystem> system = Add<EventSystem>(Make("system"));
    qv::Ref<RaycastResultList> results = qv::New<RaycastResultList>();
    system->RaycastAllRaycasters(qv::New<PointerEvent>(system), results);
    ASSERT_EQ(results->Count(), 2);
    EXPECT_EQ((*results)[0].m_GameObject.get(), front.get());
    // The index records the order of insertion and is not renumbered by the sort: the hit from r0
    // was added first and keeps 0 though it now stands second.
    EXPECT_EQ((*results)[1].m_Index, 0.0f);
    // A raycaster that reports no priority sorts behind one that reports 0.
    r1->camera = far;
    // Both raycasters now use the far camera, so camera depth no longer separates their hits.
    r0->hasPriority = true;
    system->RaycastAllRaycasters(qv::New<PointerEvent>(system), results);
    EXPECT_EQ((*results)[0].m_GameObject.get(), back.get());
}

TEST_F(UIFixture, TheRegistryHoldsEnabledRaycastersInEnableOrder)
{
    qv::Ref<ListRaycaster> a = Add<ListRaycaster>(Make("a"));
    Add<ListRaycaster>(Make("b"));
    auto order = []
    {
        std::string s;
        qv::Ref<RaycasterList> list = RaycasterRegistry::GetRaycasters();
        for (int32_t i = 0; i < list->Count(); ++i)
            s += (*list)[i]->get_gameObject()->get_name()->ToUtf8();
        return s;
    };
    EXPECT_EQ(order(), "ab");
    a->set_enabled(false);
    // Disabling plus an explicit removal, then enabling plus an explicit addition, must each take
    // effect once: the order goes from "ab" to "ba", never to "baa".
    RaycasterRegistry::RemoveRaycaster(a);
    a->set_enabled(true);
    RaycasterRegistry::AddRaycaster(a);
    EXPECT_EQ(order(), "ba");
}

TEST_F(UIFixture, MoveDirectionsKeepTheDeadZoneAndGiveTiesToTheVerticalAxis)
{
    struct Case
    {
        float x, y, deadZone;
        NavDirection expected;
    };
    // The dead zone applies to the length of the vector, not to each axis: (0.3, 0.3) has length
    // 0.42 and is inside 0.6, while (0.5, -0.5) has 0.71 and is outside. A length equal to the
    // dead zone is outside too, so (0, 0) with a zone of 0 still gives a direction: the tie goes
    // to the vertical axis, and a y that is not positive means Down.
    for (const Case& c : {Case{0.3f, 0.3f, 0.6f, NavDirection::None}, Case{0.6f, 0, 0.6f, NavDirection::Right},
                          Case{0.5f, -0.5f, 0.6f, NavDirection::Down}, Case{0, 0, 0, NavDirection::Down},
                          Case{-0.9f, 0.2f, 0.6f, NavDirection::Left}, Case{0.1f, 0.7f, 0.6f, NavDirection::Up}})
        EXPECT_EQ(InputModuleBase::MoveDirectionOf(c.x, c.y, c.deadZone), c.expected) << c.x << ", " << c.y;
}

TEST_F(UIFixture, TheCommonRootIsTheNearestSharedAncestor)
{
    ObjectRef root = Make("root");
    ObjectRef a = Make("a", root);
    ObjectRef a1 = Make("a1", a);
    ObjectRef b = Make("b", root);
    ObjectRef other = Make("other");
    EXPECT_EQ(InputModuleBase::CommonRoot(a1, b).get(), root.get());
    // An object counts as its own ancestor here, so a child and its parent share the parent.
    EXPECT_EQ(InputModuleBase::CommonRoot(a1, a).get(), a.get());
    EXPECT_EQ(InputModuleBase::CommonRoot(a, a).get(), a.get());
    // Separate hierarchies have no shared ancestor, and a null argument gives null as well.
    EXPECT_TRUE(InputModuleBase::CommonRoot(a, other).IsNull());
    EXPECT_TRUE(InputModuleBase::CommonRoot(a, nullptr).IsNull());
}

TEST_F(UIFixture, AnObjectWithOnlyAnInputSourceSubclassGetsAPlainOne)
{
    ObjectRef go = Make("system");
    Add<EventSystem>(go);
    qv::Ref<ScriptedInput> scripted = Add<ScriptedInput>(go);
    qv::Ref<NotingModule> module = Add<NotingModule>(go);
    qv::Ref<InputSource> input = module->GetInput();
    ASSERT_FALSE(input.IsNull());
    // Compares the exact class, since a subclass such as ScriptedInput would also pass as an
    // InputSource. A scripted source is therefore used only when it is set as the override.
    EXPECT_EQ(input->GetClass(), &InputSource::s_Type);
    EXPECT_EQ(module->GetInput().get(), input.get());
    // One scripted source plus the plain one that GetInput added. The second GetInput call
    // returned the same object and did not add a third.
    EXPECT_EQ(go->GetComponents<InputSource>()->Length(), 2);
    // The player's input has no mouse.
    EXPECT_FALSE(input->IsMousePresent());
    (void)scripted;
}

TEST_F(UIFixture, ThePhysicsBindingsHoldThe3DAnd2DCasts)
{
    // A single shared instance: a test that swaps one of its casts must put the old one back, or
    // later tests would run with the replacement.
    qv::Ref<PhysicsRaycastBindings> bindings = PhysicsRaycastBindings::GetInstance();
    EXPECT_EQ(PhysicsRaycastBindings::GetInstance().get(), bindings.get());
    EXPECT_NE(bindings->m_Raycast3D, nullptr);
    EXPECT_NE(bindings->m_Raycast3DAll, nullptr);
    EXPECT_NE(bindings->m_Raycast2D, nullptr);
    EXPECT_NE(bindings->m_RayIntersectionAll2D, nullptr);
}

// The stored fields data may hold, with their former names.
TEST_F(UIFixture, TheStoredFieldsAreSerializedUnderTheirNamesAndFormerNames)
{
    // A null former name means that the field must carry no former-name attribute at all.
    struct Case
    {
        const qv::TypeInfo* type;
        const char* field;
        const char* former;
    };
    const Case cases[] = {
        {&EventSystem::s_Type, "m_FirstSelected", "m_Selected"},
        {&EventSystem::s_Type, "m_SendNavigationEvents", nullptr},
        {&EventSystem::s_Type, "m_DragThreshold", nullptr},
        {&StandaloneInputModule::s_Type, "m_HorizontalAxisName", nullptr},
        {&StandaloneInputModule::s_Type, "m_VerticalAxisName", nullptr},
        {&StandaloneInputModule::s_Type, "m_SubmitButtonName", nullptr},
        {&StandaloneInputModule::s_Type, "m_CancelButtonName", nullptr},
        {&StandaloneInputModule::s_Type, "m_MovesPerSecond", nullptr},
        {&StandaloneInputModule::s_Type, "m_FirstRepeatDelay", nullptr},
        {&StandaloneInputModule::s_Type, "m_ForceModuleActive", "m_AllowActivationOnMobileDevice"},
        {&Graphic::s_Type, "m_Material", "m_Mat"},
        {&Graphic::s_Type, "m_Color", nullptr},
        {&Graphic::s_Type, "m_RaycastTarget", nullptr},
        {&GraphicRaycaster::s_Type, "m_IgnoreReversed", "ignoreReversedGraphics"},
        {&GraphicRaycaster::s_Type, "m_Blockers", "blockingObjects"},
        {&GraphicRaycaster::s_Type, "m_BlockerMask", nullptr},
        {&Mask::s_Type, "m_RenderMaskGraphic", "m_ShowGraphic"},
        {&MaskableGraphic::s_Type, "m_OnCullChanged", nullptr},
    };
    for (const Case& c : cases)
    {
        // Runs before the lookup so that the type's fields are there to be found.
        qv::EnsureDescribed(c.type);
        const qv::FieldInfo* f = c.type->FindField(c.field);
        ASSERT_NE(f, nullptr) << c.field;
        EXPECT_EQ(f->flags & qv::kFieldAttrNotSerialized, 0u) << c.field;
        bool serialized = false;
        const char* former = nullptr;
        for (uint32_t i = 0; i < f->attributeCount; ++i)
        {
            const std::string name = f->attributes[i].type->name;
            serialized |= name == "SerializeField";
            if (name == "FormerlySerializedAsAttribute")
                former = f->attributes[i].text;
        }
        EXPECT_TRUE(serialized) << c.field;
        // Null becomes "-" on both sides, because a std::string cannot be built from a null
        // pointer. An unexpected former name then fails just as a missing one does.
        EXPECT_EQ(std::string(former ? former : "-"), std::string(c.former ? c.former : "-")) << c.field;
    }
    // Run-time state is not stored.
    for (const char* field : {"m_CurrentSelected", "m_Paused", "m_Modules"})
        EXPECT_NE(EventSystem::s_Type.FindField(field)->flags & qv::kFieldAttrNotSerialized, 0u) << field;
    // No EnsureDescribed call is made here: Graphic and MaskableGraphic are in the table above, so
    // its loop has already described them.
    for (const char* field : {"m_CanvasRenderer", "m_GeometryDirty", "m_ColorTweenRunner", "m_UseLegacyMeshPath"})
        EXPECT_NE(Graphic::s_Type.FindField(field)->flags & qv::kFieldAttrNotSerialized, 0u) << field;
    for (const char* field : {"m_RecalculateStencil", "m_StencilMaterial", "m_ClipParent", "m_AcceptsMasking",
                              "m_StencilDepth", "m_WorldCorners"})
        EXPECT_NE(MaskableGraphic::s_Type.FindField(field)->flags & qv::kFieldAttrNotSerialized, 0u) << field;
}
