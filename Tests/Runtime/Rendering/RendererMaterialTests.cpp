/*
 * Checks how script calls read and write a renderer's material slots. The tests go through the
 * script natives and then look at the renderer itself, so a returned pointer and the stored
 * instance ID must agree. A read that asks for an own material puts a copy in the slot, and later
 * reads of either sort then return that copy. The fixture keeps the IDs of the materials made and
 * destroys them at the end.
 */
#include "RenderingTestSupport.h"
#include "Runtime/Rendering/RendererScriptNatives.h"
#include "Runtime/Shaders/Material.h"

#include <cstring>
#include <vector>

namespace
{
class RendererMaterialTest : public RendererTest
{
  protected:
    // The destructor body runs before the members go, so the materials are destroyed while the
    // playing flag set here is still in force.
    RendererMaterialTest() : m_Playing(&SetGamePlaying, true, IsGamePlaying()) {}
    ~RendererMaterialTest() override
    {
        for (int32_t id : m_Materials)
            DestroySingleObject(InstanceIDToObjectNoLoad(id));
    }
    Material* NewMaterial(const char* name)
    {
        Material* m = Material::CreateMaterial(nullptr, 0);
        m->SetName(name);
        m_Materials.push_back(m->GetInstanceID());
        return m;
    }
    // Copies the renderer made, destroyed with the test.
    Material* Track(Material* m)
    {
        if (m != nullptr)
            m_Materials.push_back(m->GetInstanceID());
        return m;
    }

  private:
    ScopedGlobal<bool> m_Playing;
    std::vector<int32_t> m_Materials;
};

TEST_F(RendererMaterialTest, MaterialIsCopiedOnceAndThenShared)
{
    TestRenderer* r = MakeRenderer();
    Material* rock = NewMaterial("Rock");
    SetRendererMaterialFromScript(*r, rock->GetInstanceID());
    EXPECT_EQ(GetRendererMaterialForScript(*r, false), rock);
    // The copy takes the place of the shared material in the slot, which is why the plain read
    // further down returns it too and no longer returns rock.
    Material* first = Track(GetRendererMaterialForScript(*r, true));
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first, rock);
    EXPECT_STREQ(first->GetName(), "Rock (Instance)");
    EXPECT_EQ(first->GetOwnerRendererID(), r->GetInstanceID());
    EXPECT_EQ(GetRendererMaterialForScript(*r, true), first);
    EXPECT_EQ(GetRendererMaterialForScript(*r, false), first);
    EXPECT_EQ(r->GetMaterialCount(), 1);
}

TEST_F(RendererMaterialTest, SharedMaterialsInstantiateNoneAndMaterialsAll)
{
    TestRenderer* r = MakeRenderer();
    Material* a = NewMaterial("A");
    Material* b = NewMaterial("B");
    Material* c = NewMaterial("C");
    dynamic_array<int32_t> ids(kMemTempAlloc);
    ids.push_back(a->GetInstanceID());
    // C goes in before B, so the slot order differs from the creation order and a result sorted by
    // creation would be noticed.
    ids.push_back(c->GetInstanceID());
    ids.push_back(b->GetInstanceID());
    ASSERT_TRUE(SetRendererMaterialsFromScript(*r, &ids));
    dynamic_array<Material*> shared(kMemTempAlloc);
    GetRendererMaterialsForScript(*r, false, shared);
    ASSERT_EQ(shared.size(), 3u);
    EXPECT_EQ(shared[0], a);
    EXPECT_EQ(shared[1], c);
    EXPECT_EQ(shared[2], b);
    EXPECT_EQ(r->GetMaterialID(0), a->GetInstanceID());
    dynamic_array<Material*> own(kMemTempAlloc);
    GetRendererMaterialsForScript(*r, true, own);
    ASSERT_EQ(own.size(), 3u);
    for (Material* m : own)
        Track(m);
    EXPECT_STREQ(own[0]->GetName(), "A (Instance)");
    EXPECT_STREQ(own[1]->GetName(), "C (Instance)");
    EXPECT_STREQ(own[2]->GetName(), "B (Instance)");
    EXPECT_EQ(r->GetMaterialID(2), own[2]->GetInstanceID());
}

TEST_F(RendererMaterialTest, NullMaterialArrayIsRefusedAndChangesNothing)
{
    TestRenderer* r = MakeRenderer();
    r->SetMaterialCount(2);
    // No material with ID 77 is made here; the slot just stores the number, which is enough to
    // show that the refused call wrote nothing.
    r->SetMaterial(1, 77);
    EXPECT_FALSE(SetRendererMaterialsFromScript(*r, nullptr));
    EXPECT_STREQ(kMaterialArrayIsNullMessage, "material array is null");
    EXPECT_EQ(r->GetMaterialCount(), 2);
    EXPECT_EQ(r->GetMaterialID(1), 77);
}

TEST_F(RendererMaterialTest, SettingOneMaterialKeepsALongerList)
{
    TestRenderer* r = MakeRenderer();
    // With no slots, the single-material setter has to make slot 0 first. With three it writes
    // slot 0 and must not shrink the list.
    r->SetMaterialCount(0);
    SetRendererMaterialFromScript(*r, 5);
    EXPECT_EQ(r->GetMaterialCount(), 1);
    r->SetMaterialCount(3);
    SetRendererMaterialFromScript(*r, 6);
    EXPECT_EQ(r->GetMaterialCount(), 3);
    EXPECT_EQ(r->GetMaterialID(0), 6);
    EXPECT_EQ(GetRendererMaterialForScript(*r, false), nullptr); // dangling
}
} // namespace
