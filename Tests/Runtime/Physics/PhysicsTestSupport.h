#pragma once
// Shared set-up of the physics module's suite: the physics classes join the engine's class list (so
// the class init callbacks start the kit once for the whole run), a physics manager installed in
// its manager slot for one test, and transfer helpers.
#include "Platform/PhysX/PxScene.h"
#include "Runtime/FileSystem/MemoryRangeCacher.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/ObjectTransfer.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PhysicsSDK.h"
#include "Runtime/Serialization/TransferStream.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"
#include "Runtime/Serialization/VersionTolerantReader.h"
#include "Tests/Common/ObjectTestSupport.h"

#include <gtest/gtest.h>

using PhysicsBytes = LabelVector<uint8_t>;

// A physics manager in the manager table for one test; the previous occupant comes back after.
class PhysicsManagerTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        m_Previous = GetManagerByIndex(kPhysicsManager);
        manager = static_cast<PhysicsManager*>(
            Object::Produce(TypeOf<PhysicsManager>(), 0, kMemBaseObject, kCreateObjectDefault));
        ASSERT_NE(manager, nullptr);
        SetManagerByIndex(kPhysicsManager, manager);
    }
    void TearDown() override
    {
        for (Object* o : loose)
            DestroySingleObject(o);
        if (manager != nullptr)
            DestroySingleObject(manager);
        SetManagerByIndex(kPhysicsManager, m_Previous);
        // The scene outlives the test: its settings go back to the start-up ones.
        if (physx::PxScene* scene = GetPhysicsSDK().scene)
        {
            scene->setGravity(physx::PxVec3(0, -9.81f, 0));
            scene->setBounceThresholdVelocity(2.0f);
        }
    }

    PhysicsManager* manager = nullptr;
    std::vector<Object*> loose;

  private:
    Object* m_Previous = nullptr;
};

template <typename T> PhysicsBytes WriteStream(T& object)
{
    PhysicsBytes bytes;
    BinaryStreamWriter writer(0, bytes);
    object.TransferBinaryStreamWriter(writer);
    return bytes;
}

template <typename T> void ReadStream(T& object, const PhysicsBytes& bytes)
{
    BinaryStreamReader reader(0);
    MemoryRangeCacher source(bytes.data(), bytes.size(), "test");
    reader.GetCursor().Begin(source, 0, bytes.size());
    object.TransferBinaryStreamReader(reader);
    EXPECT_FALSE(reader.GetCursor().IsOutOfBounds());
    EXPECT_EQ(bytes.size(), reader.GetCursor().GetPosition());
}

// Writes a layout record (the stored side of a version-tolerant read) with its type tree.
template <typename Layout> PhysicsBytes WriteLayout(Layout& layout, const char* className, TypeTree& tree)
{
    GenerateTypeTree(layout, className, tree, 0);
    PhysicsBytes bytes;
    BinaryStreamWriter writer(0, bytes);
    writer.TransferRoot(layout, className);
    return bytes;
}

template <typename T> void ReadTolerant(T& object, const TypeTree& stored, const PhysicsBytes& bytes)
{
    MemoryRangeCacher source(bytes.data(), bytes.size(), "test");
    VersionTolerantReader reader(0, TypeTreeIterator(&stored, 0), source, 0, bytes.size());
    object.TransferVersionTolerantReader(reader);
    EXPECT_FALSE(reader.GetCursor().IsOutOfBounds());
}
