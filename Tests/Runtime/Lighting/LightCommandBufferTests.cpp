// A light's command buffers: six events, each list in order with its pass mask; a record a job holds
// keeps the buffers it had while the light's private copy gets duplicates; a destroyed light lets go
// of its buffers at once, or with the last holder of its record.
#include "LightingTestSupport.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Graphics/RenderingCommandBuffer.h"
#include "Runtime/Lighting/Light.h"
#include "Tests/Common/ObjectTestSupport.h"

namespace
{
// The fixture holds one reference to every buffer it makes, so a count of 1 in a test means that
// no light and no record holds it any more.
class LightCommandBufferTest : public LightingTest
{
  protected:
    ~LightCommandBufferTest() override
    {
        for (RenderingCommandBuffer* b : m_Buffers)
            b->Release(kMemRenderer);
    }
    // The light has no game object and isn't added to m_Objects. A test either adds it there or
    // destroys it itself.
    Light* NewLooseLight()
    {
        auto* light = static_cast<Light*>(Object::Produce(TypeOf<Light>(), 0, kMemBaseObject, kCreateObjectDefault));
        light->ResetDefaults();
        return light;
    }
    RenderingCommandBuffer* NewBuffer(const char* name)
    {
        RenderingCommandBuffer* b = TARVO_NEW(RenderingCommandBuffer, kMemRenderer)(kMemRenderer, name);
        m_Buffers.push_back(b);
        return b;
    }
    std::vector<RenderingCommandBuffer*> m_Buffers;
};
} // namespace

TEST_F(LightCommandBufferTest, SixEventsInOrderWithTheirMasks)
{
    Light* light = NewLooseLight();
    m_Objects.push_back(light);
    EXPECT_EQ(light->GetCommandBufferCount(), 0);
    RenderingCommandBuffer* a = NewBuffer("a");
    RenderingCommandBuffer* b = NewBuffer("b");
    for (const int event : {-1, 6, 100})
        light->AddCommandBuffer(event, a, 1);
    light->AddCommandBuffer(0, nullptr, 1);
    EXPECT_EQ(light->GetCommandBufferCount(), 0) << "events outside 0-5 and null buffers are ignored";
    light->AddCommandBuffer(5, a, 3);
    light->AddCommandBuffer(5, b, 4);
    light->AddCommandBuffer(0, b, 1);
    EXPECT_EQ(light->GetCommandBufferCount(), 3);
    const CommandBufferEventLists& lists = *light->GetLightData().commandBuffers;
    EXPECT_EQ(lists.GetCommandBuffer(5, 0), a);
    EXPECT_EQ(lists.GetCommandBuffer(5, 1), b);
    EXPECT_EQ(lists.GetPassMask(5, 1), 4u);
    // Index 2 is one past the two buffers of event 5; a mask outside the list is 0.
    EXPECT_EQ(lists.GetPassMask(5, 2), 0u);
    EXPECT_EQ(a->GetRefCount(), 2) << "the light holds a reference";
    // Clears event 5 only, so `b` stays in event 0, and the count goes from 3 to 1.
    light->RemoveCommandBuffers(5);
    EXPECT_EQ(light->GetCommandBufferCount(), 1);
    EXPECT_EQ(a->GetRefCount(), 1);
    light->RemoveAllCommandBuffers();
    EXPECT_EQ(b->GetRefCount(), 1);
}

TEST_F(LightCommandBufferTest, AHeldRecordKeepsItsBuffersAndTheCopyGetsDuplicates)
{
    Light* light = NewLooseLight();
    m_Objects.push_back(light);
    RenderingCommandBuffer* a = NewBuffer("shadow pass");
    light->AddCommandBuffer(2, a, 7);
    // Acquiring shares the light's record, so the next write has to go to a private copy. That
    // copy holds duplicates, which is why removing them there leaves the count of `a` at 2: the
    // fixture's reference and the held record's.
    SharedLightData* held = light->AcquireLightData();
    light->RemoveCommandBuffers(2);
    EXPECT_EQ(light->GetCommandBufferCount(), 0);
    ASSERT_NE(held->commandBuffers, nullptr);
    EXPECT_EQ(held->commandBuffers->GetCommandBuffer(2, 0), a) << "the job's record is untouched";
    EXPECT_EQ(a->GetRefCount(), 2);

    light->AddCommandBuffer(3, a, 1);
    // The light owns its record alone after the first copy, so `a` itself went in above. Acquiring
    // shares that record again, and only the write that follows puts a duplicate in the light's
    // copy.
    SharedLightData* second = light->AcquireLightData();
    light->SetIntensity(3.0f); // any write copies the record
    const CommandBufferEventLists& mine = *light->GetLightData().commandBuffers;
    RenderingCommandBuffer* copy = mine.GetCommandBuffer(3, 0);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, a) << "the private record has a duplicate";
    EXPECT_EQ(copy->GetName(), core::string("shadow pass"));
    EXPECT_EQ(mine.GetPassMask(3, 0), 1u);
    EXPECT_EQ(second->commandBuffers->GetCommandBuffer(3, 0), a);
    held->Release();
    second->Release();
    // Each held record had one reference to `a`, so releasing both takes the count from 3 to 1.
    EXPECT_EQ(a->GetRefCount(), 1) << "released with the job's records";
}

TEST_F(LightCommandBufferTest, ADestroyedLightLetsGoOfItsBuffers)
{
    RenderingCommandBuffer* a = NewBuffer("a");
    {
        Light* light = NewLooseLight();
        light->AddCommandBuffer(1, a, 1);
        DestroySingleObject(light);
        EXPECT_EQ(a->GetRefCount(), 1) << "no holder: at once";
    }
    {
        Light* light = NewLooseLight();
        light->AddCommandBuffer(1, a, 1);
        SharedLightData* held = light->AcquireLightData();
        DestroySingleObject(light);
        EXPECT_EQ(held->commandBuffers->GetCommandBuffer(1, 0), a) << "a job's record is not emptied under it";
        // Until here the record outlives its light: the holder's reference keeps it and its buffer
        // list alive, and the last release drops the buffer too.
        held->Release();
        EXPECT_EQ(a->GetRefCount(), 1) << "with the last holder";
    }
}
