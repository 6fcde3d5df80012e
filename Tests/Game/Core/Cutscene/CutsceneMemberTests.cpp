// Member paths on engine API properties (a light's intensity, one component of a transform's
// local position and of a camera's viewport rectangle), failures that write nothing (a missing
// middle member, a float into an int property), fields, overloads by index and the typed values.
#include "Managed/TarvoEngine/Camera.h"
#include "Managed/TarvoEngine/Light.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Tests/Game/Core/Cutscene/CutsceneTestSupport.h"

namespace GameTest
{
namespace
{
using Game::Cutscene;
using Game::CutsceneValue;
using TarvoEngine::Rect;
using TarvoEngine::Vector3;

// Checks both levels of member access: whole paths through SetMemberPath, which answers true or
// false, and single names through the static functions of Cutscene, which can raise.
class CutsceneMemberTest : public CutsceneFixture
{
  protected:
    // Runs one path write and returns its result. SetMemberPath takes the track as an argument, so
    // the track needs only its memberName and the cutscene can have no tracks at all. In the path
    // the type's name comes first, then the member, then optionally one component of it.
    bool Write(qv::Ref<System::Object> target, const char* path, float value)
    {
        qv::Ref<Game::CutsceneTrack> track = qv::New<Game::CutsceneTrack>();
        track->memberName = Text(path);
        qv::Ref<Cutscene> cutscene = MakeCutscene({});
        return cutscene->SetMemberPath(track, target, value);
    }
};

TEST_F(CutsceneMemberTest, APathWritesTheNamedPropertyOrOneComponentOfIt)
{
    qv::Ref<TarvoEngine::GameObject> go = Make("lit");
    qv::Ref<TarvoEngine::Light> light = Add<TarvoEngine::Light>(go);
    qv::Ref<TarvoEngine::Camera> camera = Add<TarvoEngine::Camera>(go);
    qv::Ref<TarvoEngine::Transform> transform = go->get_transform();
    // Three different values, so a write that disturbed a neighbouring component would show.
    transform->set_localPosition(Vector3{1.0f, 2.0f, 3.0f});
    camera->set_rect(Rect{0.1f, 0.2f, 0.5f, 0.6f});
    light->set_intensity(1.0f);

    EXPECT_TRUE(Write(light, "Light.intensity", 0.25f));
    EXPECT_FLOAT_EQ(light->get_intensity(), 0.25f);

    EXPECT_TRUE(Write(transform, "Transform.localPosition.x", 7.0f));
    // Only x moves: {1, 2, 3} becomes {7, 2, 3}, since the other two components are carried over
    // from the current value.
    EXPECT_EQ(transform->get_localPosition(), (Vector3{7.0f, 2.0f, 3.0f}));

    EXPECT_TRUE(Write(camera, "Camera.rect.width", 0.25f));
    const Rect r = camera->get_rect();
    EXPECT_FLOAT_EQ(r.get_x(), 0.1f);
    EXPECT_FLOAT_EQ(r.get_y(), 0.2f);
    EXPECT_FLOAT_EQ(r.get_width(), 0.25f);
    EXPECT_FLOAT_EQ(r.get_height(), 0.6f);

    // A component name that names none writes the struct back unchanged.
    EXPECT_TRUE(Write(transform, "Transform.localPosition.q", 9.0f));
    // The x of 7 is left from the earlier write; the 9 went nowhere.
    EXPECT_EQ(transform->get_localPosition(), (Vector3{7.0f, 2.0f, 3.0f}));
    // One element writes nothing and succeeds.
    EXPECT_TRUE(Write(light, "Light", 5.0f));
    EXPECT_FLOAT_EQ(light->get_intensity(), 0.25f);
}

TEST_F(CutsceneMemberTest, AFailingPathAnswersFalseAndWritesNothing)
{
    qv::Ref<TarvoEngine::GameObject> go = Make("cam");
    qv::Ref<TarvoEngine::Camera> camera = Add<TarvoEngine::Camera>(go);
    // A float of 0.5 forced into an int would give 0, so a mask that still reads 5 proves that
    // nothing was written.
    camera->set_cullingMask(5);
    go->get_transform()->set_localPosition(Vector3{1.0f, 2.0f, 3.0f});
    struct Case
    {
        const char* path;
        // Typed as the base object so that the table can mix a transform, a camera and null. The
        // last row has a valid path and fails only for its missing target.
        qv::Ref<System::Object> target;
    } cases[] = {
        {"Transform.missing.x", go->get_transform()},
        {"Camera.cullingMask", camera},
        {"Camera.rect.width", nullptr},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(Write(c.target, c.path, 0.5f)) << c.path;
    EXPECT_EQ(camera->get_cullingMask(), 5);
    EXPECT_EQ(go->get_transform()->get_localPosition(), (Vector3{1.0f, 2.0f, 3.0f}));
}

TEST_F(CutsceneMemberTest, FieldsAreReadAndWrittenWhenNoPropertyHasTheName)
{
    qv::Ref<CutsceneProbe> probe = Add<CutsceneProbe>(Make("probe"));
    EXPECT_TRUE(Write(probe, "CutsceneProbe.weight", 0.75f));
    EXPECT_FLOAT_EQ(probe->weight, 0.75f);
    // A new probe's count is 7, and the checks below rely on it to show that a refused write left
    // the field alone.
    EXPECT_EQ(qv::Unbox<int32_t>(Cutscene::GetMemberValue(probe, Text("count"))), 7);
    // An unknown name and a null target both read as null, without an exception.
    EXPECT_TRUE(Cutscene::GetMemberValue(probe, Text("nothing")).IsNull());
    EXPECT_TRUE(Cutscene::GetMemberValue(nullptr, Text("count")).IsNull());
    Cutscene::SetMemberValue(probe, Text("nothing"), qv::BoxOf(1.0f)); // no member: nothing, no error
    // Here the type mismatch is raised to the caller, whereas the same mismatch inside a path
    // write only makes it return false.
    EXPECT_NE(qv::Catch([&] { Cutscene::SetMemberValue(probe, Text("count"), qv::BoxOf(1.0f)); }), nullptr)
        << "a float into an int field is an argument error";
    EXPECT_EQ(probe->count, 7);
}

TEST_F(CutsceneMemberTest, FindMethodCountsTheNamesakesInTheTypesOrder)
{
    qv::Ref<CutsceneProbe> probe = Add<CutsceneProbe>(Make("probe"));
    // The index counts only methods with this name, in the order in which the probe's type
    // definition registers them: Hit(int32_t) is 0 and Hit(String) is 1. Swapping those
    // registrations would swap the results here.
    const qv::MethodInfo* first = Cutscene::FindMethod(probe, Text("Hit"), 0);
    const qv::MethodInfo* second = Cutscene::FindMethod(probe, Text("Hit"), 1);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->params[0], qv::TypeOf<int32_t>());
    EXPECT_EQ(second->params[0], qv::TypeOf<System::String>());
    // With two overloads the valid indexes are 0 and 1, and anything outside that range gives
    // null.
    EXPECT_EQ(Cutscene::FindMethod(probe, Text("Hit"), 2), nullptr);
    EXPECT_EQ(Cutscene::FindMethod(probe, Text("Hit"), -1), nullptr);
    // An engine API property's accessors are methods of their class too.
    qv::Ref<TarvoEngine::Light> light = Add<TarvoEngine::Light>(Make("light"));
    EXPECT_NE(Cutscene::FindMethod(light, Text("set_intensity"), 0), nullptr);
}

TEST_F(CutsceneMemberTest, AValueIsItsFirstSetKind)
{
    qv::Ref<CutsceneValue> value = qv::New<CutsceneValue>();
    EXPECT_TRUE(value->GetValue().IsNull());
    EXPECT_TRUE(value->GetValueType().IsNull());
    qv::Ref<TarvoEngine::GameObject> go = Make("object");
    value->SetValue(go, qv::GetTypeObject(go->GetClass()));
    value->floatValue = 2.5f;
    // The flag is set by hand while the object stored above is still there, so two kinds are set
    // at once and the order of precedence decides.
    value->isFloat = true;
    EXPECT_FLOAT_EQ(qv::Unbox<float>(value->GetValue()), 2.5f) << "float comes before object";
    // Clears the flags but not the stored data: setting isObject again brings the same object
    // back.
    value->ClearKind();
    value->isObject = true;
    EXPECT_EQ(value->GetValue().get(), go.get());
    EXPECT_EQ(qv::ClassFromTypeObject(value->GetValueType()), go->GetClass());

    struct Case
    {
        qv::Ref<System::Object> boxed;
        const qv::TypeInfo* type;
        const qv::TypeInfo* answers; // GetValueType; null: nothing stored
    } cases[] = {
        {qv::BoxOf(true), qv::TypeOf<bool>(), qv::TypeOf<bool>()},
        {qv::BoxOf(int32_t(4)), qv::TypeOf<int32_t>(), qv::TypeOf<int32_t>()},
        {qv::BoxOf(1.5), qv::TypeOf<double>(), qv::TypeOf<float>()},
        {qv::BoxOf(Vector3{1, 2, 3}), qv::TypeOf<Vector3>(), qv::TypeOf<Vector3>()},
        {Text("words"), qv::TypeOf<System::String>(), qv::TypeOf<System::String>()},
        {qv::BoxOf(int64_t(4)), qv::TypeOf<int64_t>(), nullptr},
    };
    for (const Case& c : cases)
    {
        // A new value for each row, so a kind stored by an earlier row can't answer for a later
        // one.
        qv::Ref<CutsceneValue> v = qv::New<CutsceneValue>();
        v->SetValue(c.boxed, qv::GetTypeObject(c.type));
        // For the int64 row both sides are null, because that type isn't stored.
        EXPECT_EQ(qv::ClassFromTypeObject(v->GetValueType()), c.answers) << c.type->name;
        if (c.answers != nullptr)
        {
            // A double is stored as a float, so that row is compared with a boxed float. 1.5 is
            // exact in both types, so no rounding enters the comparison.
            EXPECT_TRUE(v->GetValue()->Equals(c.type == qv::TypeOf<double>() ? qv::BoxOf(1.5f) : c.boxed))
                << c.type->name;
        }
    }
    qv::Ref<CutsceneValue> kept = qv::New<CutsceneValue>();
    kept->SetValue(qv::BoxOf(true), qv::GetTypeObject(qv::TypeOf<bool>()));
    // The type says float but the value is null, so the bool stored before must stay the current
    // kind.
    kept->SetValue(nullptr, qv::GetTypeObject(qv::TypeOf<float>()));
    EXPECT_TRUE(kept->isBool) << "a null value changes nothing";
}
} // namespace
} // namespace GameTest
