// The cue receivers: rigid-body impulses and replacements, destroying with and without the children,
// overloads picked by a cue's method index, components switched by their enabled member (a
// renderer, a collider; a member of another type or none is logged, never raised), a spawn without
// a prefab (one warning, nothing made), and a cue destroying its cutscene's own object.
#include "Game/Core/Cutscene/CutsceneReceivers.h"
#include "Managed/TarvoEngine/Physics.h"
#include "Tests/Game/Core/Cutscene/CutsceneKitTestSupport.h"

namespace GameTest::CutsceneReceiverSuite
{
using TarvoEngine::Vector3;

// Runs the receivers both directly, as plain method calls, and through cues that a playing
// cutscene fires by method name and index.
class CutsceneReceiverTest : public CutsceneKitFixture
{
  protected:
    // Turns the vector into a container, so a failed comparison prints all three numbers.
    static std::vector<float> Components(Vector3 v) { return {v.x, v.y, v.z}; }
    // Builds a cue at time 0 for a chosen overload with a list of arguments. The base Cue fills in
    // arguments only for "Hit", so the array is always made here, in the order of the list.
    qv::Ref<Game::CutsceneCue> CueCalling(qv::Ref<TarvoEngine::GameObject> owner, qv::Ref<System::Object> receiver,
                                          const char* method, int32_t index,
                                          std::initializer_list<qv::Ref<System::Object>> args)
    {
        qv::Ref<Game::CutsceneCue> cue = Cue(owner, receiver, 0.0f, method, 0);
        cue->methodIndex = index;
        cue->arguments = Game::CutsceneValueArray::New(int32_t(args.size()));
        int32_t i = 0;
        for (const qv::Ref<System::Object>& a : args)
        {
            qv::Ref<Game::CutsceneValue> v = qv::New<Game::CutsceneValue>();
            // The type is taken from the argument's own class; a null argument has no class to
            // ask, so its type is passed as null too.
            v->SetValue(a, a.IsNull() ? nullptr : qv::GetTypeObject(a->GetClass()));
            cue->arguments->Data()[i++] = v;
        }
        return cue;
    }
};

TEST_F(CutsceneReceiverTest, TheBodyReceiversAddToAndReplaceTheirBodysVelocities)
{
    qv::Ref<TarvoEngine::GameObject> go = Make("body");
    go->AddComponent<TarvoEngine::BoxCollider>();
    qv::Ref<TarvoEngine::Rigidbody> body = Add<TarvoEngine::Rigidbody>(go);
    // A starting velocity other than zero tells adding from replacing: {1, 0, 0} plus {0, 5, 0} is
    // {1, 5, 0}, while a replacement would lose the 1.
    body->set_velocity(Vector3{1.0f, 0.0f, 0.0f});
    Add<Game::AddVelocity>(go)->AddToVelocity(Vector3{0.0f, 5.0f, 0.0f});
    EXPECT_EQ(Components(body->get_velocity()), (std::vector<float>{1.0f, 5.0f, 0.0f}));

    body->set_angularVelocity(Vector3{1.0f, 1.0f, 1.0f});
    qv::Ref<Game::SetTorque> torque = Add<Game::SetTorque>(go);
    // Replaces one component: y goes from 1 to 2, where adding would have given 3.
    torque->SetTorqueY(2.0f);
    EXPECT_EQ(Components(body->get_angularVelocity()), (std::vector<float>{1.0f, 2.0f, 1.0f}));
    Add<Game::AddTorque>(go)->AddToAngularVelocity(Vector3{1.0f, 0.0f, 0.0f});
    EXPECT_EQ(Components(body->get_angularVelocity()), (std::vector<float>{2.0f, 2.0f, 1.0f}));

    qv::Ref<Game::SetVelocity> velocity = Add<Game::SetVelocity>(go);
    // Sets z alone; the x and y reached by the addition above must stay.
    velocity->SetVelocityZ(4.0f);
    EXPECT_EQ(Components(body->get_velocity()), (std::vector<float>{1.0f, 5.0f, 4.0f}));
    velocity->SetVelocityVector(Vector3{0.0f, 0.0f, 0.0f});
    EXPECT_EQ(Components(body->get_velocity()), (std::vector<float>(3, 0.0f)));

    // Without a body nothing happens.
    qv::Ref<TarvoEngine::GameObject> loose = Make("loose");
    // There is nothing to compare here: these two calls pass by returning without a body to act
    // on.
    Add<Game::AddVelocity>(loose)->AddToVelocity(Vector3{1.0f, 1.0f, 1.0f});
    Add<Game::SetTorque>(loose)->SetTorqueX(1.0f);
}

TEST_F(CutsceneReceiverTest, DestroyObjectKeepsTheChildrenAtTheRootOnlyWhenAsked)
{
    for (bool detach : {true, false})
    {
        qv::Ref<TarvoEngine::GameObject> parent = Make("parent");
        qv::Ref<TarvoEngine::GameObject> child = Make("child");
        child->get_transform()->SetParent(parent->get_transform(), true);
        Add<Game::DestroyObject>(parent)->DestroyOwnObject(detach);
        // The destroy is delayed, so the objects are checked only after the delayed calls have
        // run.
        EndOfFrame();
        EXPECT_FALSE(qv::IsLive(parent.get())) << detach;
        // The child must survive exactly when it was detached, so the flag itself is the expected
        // value.
        EXPECT_EQ(qv::IsLive(child.get()), detach) << detach;
        // Without detaching, the child went with its parent and has no transform left to ask.
        if (detach)
        {
            EXPECT_TRUE(child->get_transform()->get_parent().IsNull());
        }
    }
}

TEST_F(CutsceneReceiverTest, ACuePicksTheOverloadAtItsMethodIndex)
{
    qv::Ref<TarvoEngine::GameObject> owner = Make("owner");
    qv::Ref<TarvoEngine::GameObject> other = Make("other");
    qv::Ref<Game::SetObjectActiveState> receiver = Add<Game::SetObjectActiveState>(owner);
    // Confirms that index 1 really is the overload with two parameters before the cue relies on
    // it, so a changed registration order fails here and not further down.
    const qv::MethodInfo* second = Game::Cutscene::FindMethod(receiver, Text("SetActive"), 1);
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(second->paramCount, 2u);
    qv::Ref<Game::Cutscene> cutscene = MakeCutscene({Track(nullptr, 0.0f, 1.0f)});
    cutscene->AddCue(CueCalling(owner, receiver, "SetActive", 1, {other, qv::BoxOf(false)}));
    cutscene->Play();
    // The clock has to move before Update is sent. One step of 1/60 passes the cue's time of 0 and
    // stays well inside the track, which runs from 0 to 1.
    s_Now += s_DeltaTime;
    Send(cutscene, "Update");
    EXPECT_FALSE(other->get_activeSelf());
    // The receiver sits on the owner, so an owner that is still active shows that the call reached
    // the object given as an argument.
    EXPECT_TRUE(owner->get_activeSelf());
    EXPECT_EQ(LogsWith("raised"), 0);
}

TEST_F(CutsceneReceiverTest, TheEnabledMemberIsFoundByNameOnAnyComponentType)
{
    qv::Ref<TarvoEngine::GameObject> go = Make("switched");
    qv::Ref<TarvoEngine::Renderer> renderer = RendererOn(go, 1);
    qv::Ref<TarvoEngine::BoxCollider> collider = go->AddComponent<TarvoEngine::BoxCollider>();
    qv::Ref<Game::SetComponentEnabledState> receiver = Add<Game::SetComponentEnabledState>(go);
    // SetEnabled with one argument acts on this field; the overload with two acts on the component
    // it is given.
    receiver->component = renderer;
    receiver->SetEnabled(false);
    EXPECT_FALSE(renderer->get_enabled());
    receiver->SetEnabled(collider, false);
    EXPECT_FALSE(collider->get_enabled());
    receiver->SetEnabled(collider, true);
    EXPECT_TRUE(collider->get_enabled());
    // Nothing has been logged so far, so the counts below belong to the failing calls alone.
    EXPECT_EQ(LogLines().size(), 0u);

    // A transform has no enabled member: logged, nothing changes; no component: its own message.
    receiver->SetEnabled(go->get_transform(), false);
    EXPECT_EQ(LogsWith(Game::Names::kCutsceneMemberNotSet), 1);
    receiver->component = nullptr;
    receiver->SetEnabled(true);
    EXPECT_EQ(LogsWith(Game::Names::kCutsceneNoComponent), 1);
    // An enabled member of another type counts as none, with its message and no exception.
    qv::Ref<CutsceneProbe> probe = Add<CutsceneProbe>(go);
    // The count field is an int and the value a bool. SetMember answers false here, where
    // Cutscene::SetMemberValue raises for a mismatched type.
    EXPECT_FALSE(Game::SetComponentEnabledState::SetMember(probe, Text("count"), qv::BoxOf(true)));
    EXPECT_EQ(probe->count, 7);
}

TEST_F(CutsceneReceiverTest, ASpawnWithoutAPrefabWarnsOnceAndMakesNothing)
{
    qv::Ref<TarvoEngine::GameObject> go = Make("spawner");
    go->get_transform()->set_position(Vector3{2.0f, 0.0f, 0.0f});
    qv::Ref<Game::SpawnObject> spawner = Add<Game::SpawnObject>(go);
    // This overload takes the prefab from the field, which isn't set yet; the next call passes
    // null outright. Together they may leave only one warning.
    spawner->Spawn();
    spawner->Spawn(nullptr);
    EXPECT_EQ(WarningsWith(Game::Names::kCutsceneNoPrefab), 1);

    qv::Ref<TarvoEngine::GameObject> prefab = Make("prefab");
    spawner->prefab = prefab;
    spawner->Spawn();
    // The copy is found by the "(Clone)" suffix on its name, which keeps the prefab itself from
    // matching.
    qv::Ref<TarvoEngine::GameObject> copy = TarvoEngine::GameObject::Find(Text("prefab(Clone)"));
    ASSERT_TRUE(qv::IsLive(copy.get()));
    // Only the spawner was moved to x = 2, so this position must come from it and not from the
    // prefab.
    EXPECT_EQ(copy->get_transform()->get_position().x, 2.0f);
    // The copy wasn't made through Make, so the test removes it itself.
    TarvoEngine::Object::DestroyImmediate(copy);
}

TEST_F(CutsceneReceiverTest, ACueDestroyingTheCutscenesOwnObjectEndsThePass)
{
    qv::Ref<Game::Cutscene> cutscene = MakeCutscene({Track(nullptr, 0.0f, 1.0f)});
    qv::Ref<TarvoEngine::GameObject> own = cutscene->get_gameObject();
    qv::Ref<Game::DestroyObject> receiver = Add<Game::DestroyObject>(own);
    // The cue gives the method as the string "DestroyObject", not as the DestroyOwnObject that the
    // C++ call above uses.
    cutscene->AddCue(CueCalling(own, receiver, "DestroyObject", 0, {qv::BoxOf(false)}));
    cutscene->Play();
    // Allows up to three frames and stops as soon as the object is gone, so Update is never sent
    // to a cutscene destroyed in an earlier round.
    for (int i = 0; i < 3 && qv::IsLive(own.get()); ++i)
    {
        s_Now += s_DeltaTime;
        Send(cutscene, "Update");
        EndOfFrame();
    }
    // The loop also ends when its three frames are used up, so this check decides whether the
    // destroy happened.
    EXPECT_FALSE(qv::IsLive(own.get()));
    EXPECT_EQ(LogsWith("raised"), 0);
}
} // namespace GameTest::CutsceneReceiverSuite
