#pragma once
// Shared set-up of the 2D physics suite: the module's classes join the suite's class list (their
// start-up makes the world holder once for the run), and each test gets a manager in the module
// slot, a settings object and a time manager in the manager table, the tuning block back as it
// was, and game objects that go away after it.
#include "Runtime/FileSystem/MemoryRangeCacher.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ObjectTransfer.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Serialization/SerializedFileWriter.h"
#include "Runtime/Serialization/TransferStream.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"
#include "Runtime/Serialization/VersionTolerantReader.h"
#include "Tests/Common/ObjectScopes.h"
#include "Tests/Common/ScopedGlobal.h"

#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <vector>

using Bytes2D = LabelVector<uint8_t>;

// The thirteen tuning values, saved and put back.
struct TuningBlock2D
{
    float values[13];
    static TuningBlock2D Read();
    void Write() const;
};

class Physics2DTest : public ::testing::Test
{
  protected:
    Physics2DTest();
    ~Physics2DTest() override;

    // A root game object (or a child of `parent`) at a world position; active unless asked.
    GameObject* MakeObject(const char* name, GameObject* parent = nullptr, const Vector3f& position = Vector3f(),
                           bool active = true);
    // A game object with a rigid body of that type (set before the body is made).
    Rigidbody2D* MakeBody(const char* name, int32_t bodyType = 0, GameObject* parent = nullptr,
                          const Vector3f& position = Vector3f(), int32_t interpolate = 0);
    Object* Loose(Object* o)
    {
        m_Loose.push_back(o->GetInstanceID());
        return o;
    }
    template <typename T> T* Produce()
    {
        auto* o = static_cast<T*>(Object::Produce(TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
        o->ResetDefaults();
        Loose(o);
        return o;
    }
    b2World& World() const { return *GetPhysics2DWorld(); }

    std::unique_ptr<Physics2DManager> manager;
    Physics2DSettings* settings = nullptr;
    TimeManager* time = nullptr;

  private:
    TuningBlock2D m_Tuning;
    std::optional<ScopedGlobal<IPhysics2D*>> m_Module;
    std::optional<ScopedManager> m_SettingsSlot;
    std::optional<ScopedManager> m_TimeSlot;
    std::vector<int32_t> m_Objects;
    std::vector<int32_t> m_Loose;
};

// Transfers of engine objects through their own entry points. Layout records (the stored side
// of an older file) go through the plain templates.
Bytes2D WriteStream2D(Object& object);
// False when the read failed or did not end at the end of the bytes.
bool ReadStream2D(const Bytes2D& bytes, Object& object);
bool ReadSwapped2D(const Bytes2D& bytes, Object& object);
TypeTree TreeOf2D(Object& object);
bool ReadTolerant2D(const Bytes2D& bytes, const TypeTree& stored, Object& object);
// The bytes a big-endian writer would have made of `model`'s layout.
Bytes2D BigEndianCopy2D(Object& model, const Bytes2D& bytes);

template <typename Layout> Bytes2D WriteLayout2D(Layout& layout, TypeTree& tree)
{
    GenerateTypeTree(layout, Layout::GetTypeString(), tree, 0);
    Bytes2D bytes;
    BinaryStreamWriter writer(0, bytes);
    writer.TransferRoot(layout, Layout::GetTypeString());
    return bytes;
}

// The instance IDs the PPtr remap visits, in order.
std::vector<int32_t> RemappedIDs2D(Object& object);

// The meta flags of the first child of the root named `name` (0 when there is none).
uint32_t FieldMetaFlags2D(const TypeTree& tree, const char* name, const char** type = nullptr);
