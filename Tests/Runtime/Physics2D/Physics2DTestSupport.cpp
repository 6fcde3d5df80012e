/*
 * Sets up a 2D physics test, clears up after it, and carries objects through the binary transfer
 * paths so that tests can compare bytes and fields. The constructor saves the solver's tuning
 * globals first, then puts a manager, settings and a time manager in place. The destructor empties
 * those slots before the objects in them go, and finds what still exists by the instance IDs
 * recorded during the test. The free functions turn an object into bytes, read bytes back in
 * native, swapped or tolerant form, and build a type tree where the layout has to be known.
 */
#include "Tests/Runtime/Physics2D/Physics2DTestSupport.h"

#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics2D/Physics2DModule.h"
#include "Runtime/Physics2D/Solver/Common/SolverSettings.h"
#include "Runtime/Serialization/PPtrRemapper.h"
#include "Tests/Common/ObjectTestSupport.h"

#include <cstring>
#include <type_traits>

namespace
{
// The module's classes join the suite's class list: the settings' start-up makes the world holder.
const bool s_Physics2DClasses = AddSuiteClassList(&RegisterPhysics2DClasses);

// Read and Write both index this table, so slot i of a block belongs to the same solver global in
// both directions. The length 13 is repeated in the block and in both loops, and has to change in
// all of them together.
float* const kTuning2D[13] = {&b2_polygonRadius,        &b2_velocityThreshold,  &b2_maxLinearCorrection,
                              &b2_maxAngularCorrection, &b2_maxTranslation,     &b2_maxTranslationSquared,
                              &b2_maxRotation,          &b2_maxRotationSquared, &b2_baumgarte,
                              &b2_toiBaumgarte,         &b2_timeToSleep,        &b2_linearSleepTolerance,
                              &b2_angularSleepTolerance};
} // namespace

TuningBlock2D TuningBlock2D::Read()
{
    TuningBlock2D block;
    for (int i = 0; i < 13; ++i)
        block.values[i] = *kTuning2D[i];
    return block;
}

void TuningBlock2D::Write() const
{
    for (int i = 0; i < 13; ++i)
        *kTuning2D[i] = values[i];
}

// The tuning is read in the initialiser list, so the snapshot dates from before the body makes any
// settings object.
Physics2DTest::Physics2DTest() : m_Tuning(TuningBlock2D::Read())
{
    EXPECT_NE(GetPhysics2DWorld(), nullptr) << "the settings' class start-up makes the world";
    manager = std::make_unique<Physics2DManager>();
    // The last argument is evaluated before the new manager goes in, so it is the module that held
    // the slot until now.
    m_Module.emplace(&SetPhysics2DModule, manager.get(), GetPhysics2DModule());
    settings = Produce<Physics2DSettings>();
    m_SettingsSlot.emplace(kPhysics2DSettings, settings);
    // Made directly because Produce would also call ResetDefaults; Loose still records it for the
    // clean-up.
    time = static_cast<TimeManager*>(
        Loose(Object::Produce(TypeOf<TimeManager>(), 0, kMemBaseObject, kCreateObjectDefault)));
    m_TimeSlot.emplace(kTimeManager, time);
    time->SetFixedDeltaTime(0.02f);
}

Physics2DTest::~Physics2DTest()
{
    // Objects are looked up by ID, so one the test has already destroyed comes back null and is
    // skipped. The list holds roots; children go with their root's tree.
    for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
        if (Object* o = InstanceIDToObjectNoLoad(*it))
            DestroyGameObjectTree(static_cast<GameObject*>(o));
    // Both manager slots are emptied before the loop below destroys the settings and time objects
    // they refer to.
    m_TimeSlot.reset();
    m_SettingsSlot.reset();
    for (auto it = m_Loose.rbegin(); it != m_Loose.rend(); ++it)
        if (Object* o = InstanceIDToObjectNoLoad(*it))
            DestroySingleObject(o);
    // The module slot lets go of the manager before the manager itself is deleted.
    m_Module.reset();
    manager.reset();
    // The world goes back to its start-up state for the next test.
    if (PhysicsWorld2D* holder = GetPhysicsWorld2D())
    {
        holder->DestroyWorld();
        holder->CreateWorld(b2Vec2(0.0f, -9.81f));
    }
    // Comes last, so the saved values win over whatever the test or the steps above left in the
    // globals.
    m_Tuning.Write();
}

GameObject* Physics2DTest::MakeObject(const char* name, GameObject* parent, const Vector3f& position, bool active)
{
    // Created inactive, so that parent and position are in place before activation. The position
    // is a world position and is set once the parent is known.
    GameObject* go = MakeGameObject(name, false);
    Transform* t = go->QueryTransform();
    if (parent != nullptr)
        t->SetParent(parent->QueryTransform(), 0);
    else
        m_Objects.push_back(go->GetInstanceID());
    t->SetPosition(position);
    if (active)
        go->Activate();
    return go;
}

Rigidbody2D* Physics2DTest::MakeBody(const char* name, int32_t bodyType, GameObject* parent, const Vector3f& position,
                                     int32_t interpolate)
{
    // Kept inactive while the type and interpolation fields are written directly, so Activate
    // already finds them set.
    GameObject* go = MakeObject(name, parent, position, false);
    auto* body = static_cast<Rigidbody2D*>(AddComponent(*go, TypeOf<Rigidbody2D>()));
    body->m_BodyType = bodyType;
    body->m_Interpolate = interpolate;
    go->Activate();
    return body;
}

Bytes2D WriteStream2D(Object& object)
{
    Bytes2D bytes;
    BinaryStreamWriter writer(0, bytes);
    object.TransferBinaryStreamWriter(writer);
    return bytes;
}

template <typename Reader> bool ReadStreamKind2D(const Bytes2D& bytes, Object& object, uint32_t flags)
{
    Reader reader(flags);
    MemoryRangeCacher source(bytes.empty() ? nullptr : bytes.data(), bytes.size(), "test");
    reader.GetCursor().Begin(source, 0, bytes.size());
    if constexpr (std::is_same_v<Reader, BinaryStreamReader>)
        object.TransferBinaryStreamReader(reader);
    else
        object.TransferSwappedBinaryStreamReader(reader);
    // Both conditions count: an object that stops after 12 of 16 bytes stays in bounds but fails
    // on the end position.
    const bool ok = !reader.GetCursor().IsOutOfBounds();
    return reader.GetCursor().End() == bytes.size() && ok;
}

bool ReadStream2D(const Bytes2D& bytes, Object& object)
{
    return ReadStreamKind2D<BinaryStreamReader>(bytes, object, 0);
}

bool ReadSwapped2D(const Bytes2D& bytes, Object& object)
{
    return ReadStreamKind2D<SwappedBinaryStreamReader>(bytes, object, kSwapEndianess);
}

TypeTree TreeOf2D(Object& object)
{
    TypeTree tree;
    GenerateTypeTree(object, tree, 0);
    return tree;
}

bool ReadTolerant2D(const Bytes2D& bytes, const TypeTree& stored, Object& object)
{
    MemoryRangeCacher source(bytes.empty() ? nullptr : bytes.data(), bytes.size(), "test");
    // Here `stored` describes the bytes, which may differ from the object's present layout. The
    // result rests on the bounds check alone; the end position is not compared.
    VersionTolerantReader reader(0, TypeTreeIterator(&stored, 0), source, 0, bytes.size());
    object.TransferVersionTolerantReader(reader);
    const bool ok = !reader.GetCursor().IsOutOfBounds();
    reader.End();
    return ok;
}

Bytes2D BigEndianCopy2D(Object& model, const Bytes2D& bytes)
{
    Bytes2D swapped = bytes;
    // The model's tree decides which bytes are swapped together, so `bytes` must come from an
    // object of the same layout.
    const TypeTree tree = TreeOf2D(model);
    EXPECT_TRUE(SwapObjectBytes(tree, swapped.data(), swapped.size()));
    return swapped;
}

std::vector<int32_t> RemappedIDs2D(Object& object)
{
    // Hands every ID back unchanged, so the remap leaves the object's references as they were;
    // repeated IDs are recorded again.
    struct Recorder : GenerateIDFunctor
    {
        std::vector<int32_t> seen;
        int32_t GenerateInstanceID(int32_t instanceID, uint32_t) override
        {
            seen.push_back(instanceID);
            return instanceID;
        }
    } recorder;
    PPtrRemapper remapper(recorder, 0, false);
    object.TransferPPtrRemapper(remapper);
    return recorder.seen;
}

// Looks at direct children of the root, not deeper. When no name matches, `type` is left
// untouched, which lets a caller tell a missing field from one whose flags are 0.
uint32_t FieldMetaFlags2D(const TypeTree& tree, const char* name, const char** type)
{
    for (TypeTreeIterator child = TypeTreeIterator(&tree, 0).Children(); !child.IsNull(); child = child.Next())
        if (std::strcmp(child.Name(), name) == 0)
        {
            if (type != nullptr)
                *type = child.Type();
            return child->m_MetaFlag;
        }
    return 0;
}
