// The avatar asset's stored form: a humanoid constant written and read back field for field, under
// the old field names, and hostile constants refused with one error naming the asset.
#include "Runtime/Animation/Avatar.h"
#include "Runtime/FileSystem/MemoryRangeCacher.h"
#include "Runtime/Objects/ObjectTransfer.h"
#include "Runtime/Serialization/SerializedFileWriter.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"
#include "Runtime/Serialization/VersionTolerantReader.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/ObjectTestSupport.h"
#include "Tests/Runtime/Animation/Kinetra/KinetraHumanoid.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
using Bytes = LabelVector<uint8_t>;

// Keeps each avatar made through NewAvatar in a list and destroys them all in TearDown, so tests
// hold plain pointers and do not free them.
class AvatarAssetTest : public ::testing::Test
{
  protected:
    void TearDown() override
    {
        for (Object* o : m_Objects)
            DestroySingleObject(o);
    }
    Avatar* NewAvatar(const char* name)
    {
        auto* a = static_cast<Avatar*>(Object::Produce(TypeOf<Avatar>(), 0, kMemBaseObject, kCreateObjectDefault));
        a->SetName(name);
        m_Objects.push_back(a);
        return a;
    }
    // A humanoid with fingers built in the avatar's allocator by the runtime's create functions,
    // then changed by `edit` before the constant is made.
    Avatar* NewHumanoidAvatar(const char* name, const std::function<void(kinetra_test::Humanoid&)>& edit = {})
    {
        Avatar* a = NewAvatar(name);
        kinetra_test::Humanoid h({.fingers = true}, a->GetAllocator());
        // Entry 0 keeps its defaults. The others get a different limit in each lane and a
        // convention that cycles with the index, so swapped lanes or shifted entries show after a
        // read. Entry 6, for example, gets 6 % 4 = 2 and a y limit of -0.6.
        for (uint32_t i = 1; i < h.skeleton->NodeCount(); ++i)
        {
            h.skeleton->m_AxesArray[i].m_LimitMin = {-0.5f, -0.6f, -0.7f, 0};
            h.skeleton->m_AxesArray[i].m_Convention = int32_t(i % 4);
        }
        h.human->m_HumanScale = 0.9f;
        // Comes after the values above, so it can override them, and before the constant is
        // created, so the constant is built from the edited parts. An empty function is skipped.
        if (edit)
            edit(h);
        // The root translation of 1 in y and the root motion index -1 are values the read-back
        // test looks for.
        math::xform rootX;
        rootX.t = {0, 1, 0, 0};
        a->SetAvatarConstant(kinetra::CreateAvatarConstant(h.skeleton, h.reference, nullptr, h.human, nullptr, -1,
                                                           rootX, a->GetAllocator()));
        return a;
    }
    static Bytes Write(Avatar& a)
    {
        Bytes bytes;
        BinaryStreamWriter writer(0, bytes);
        a.TransferBinaryStreamWriter(writer);
        return bytes;
    }
    // The written bytes without m_AvatarSize (each allocator's own block use) after the 6-letter
    // name "Walker".
    static Bytes Content(Avatar& a)
    {
        // The name takes 4 bytes of length, 6 letters and 2 of padding, which puts the size at
        // offset 12. That offset holds only for names of 5 to 8 letters.
        Bytes bytes = Write(a);
        memset(bytes.data() + 12, 0, 4);
        return bytes;
    }
    // True only if the cursor stayed in bounds and stopped exactly at the end, so unread bytes
    // count as failure too. It says nothing of the constant: one refused for its values still
    // gives true.
    static bool Read(const Bytes& bytes, Avatar& a)
    {
        BinaryStreamReader reader(0);
        MemoryRangeCacher source(bytes.empty() ? nullptr : bytes.data(), bytes.size(), "test");
        reader.GetCursor().Begin(source, 0, bytes.size());
        a.TransferBinaryStreamReader(reader);
        return !reader.GetCursor().IsOutOfBounds() && reader.GetCursor().End() == bytes.size();
    }
    static TypeTree TreeOf(Avatar& a)
    {
        TypeTree tree;
        GenerateTypeTree(a, tree, 0);
        return tree;
    }
    // Reads by the layout in the given tree, so fields are found by the names the tree gives them.
    // The tree must describe these very bytes.
    static void ReadTolerant(const Bytes& bytes, const TypeTree& stored, Avatar& a)
    {
        MemoryRangeCacher source(bytes.empty() ? nullptr : bytes.data(), bytes.size(), "test");
        VersionTolerantReader reader(0, TypeTreeIterator(&stored, 0), source, 0, bytes.size());
        a.TransferVersionTolerantReader(reader);
        reader.End();
    }
    std::vector<Object*> m_Objects;
};
} // namespace

TEST_F(AvatarAssetTest, HumanoidConstantReadsBackFieldForField)
{
    Avatar* made = NewHumanoidAvatar("Walker");
    ASSERT_TRUE(made->IsHuman());
    const Bytes bytes = Write(*made);
    const Bytes content = Content(*made);
    // Starts with an empty name, so the name checked below can only have come from the bytes.
    Avatar* read = NewAvatar("");
    ASSERT_TRUE(Read(bytes, *read));
    const kinetra::AvatarConstant* c = read->GetAvatarConstant();
    ASSERT_NE(c, nullptr);
    EXPECT_STREQ(read->GetName(), "Walker");
    // Written again, the same bytes: every field came back.
    EXPECT_EQ(Content(*read), content);
    const kinetra::AvatarConstant* m = made->GetAvatarConstant();
    ASSERT_EQ(c->m_AvatarSkeleton->NodeCount(), m->m_AvatarSkeleton->NodeCount());
    EXPECT_EQ(c->m_AvatarSkeleton->m_ID[7], m->m_AvatarSkeleton->m_ID[7]);
    EXPECT_EQ(c->m_AvatarSkeleton->m_Node[5].m_ParentId, m->m_AvatarSkeleton->m_Node[5].m_ParentId);
    EXPECT_EQ(c->m_AvatarSkeleton->m_AxesArray[6].m_Convention, 2);
    EXPECT_EQ(c->m_AvatarSkeleton->m_AxesArray[6].m_LimitMin.y, -0.6f);
    EXPECT_EQ(c->m_AvatarSkeleton->m_AxesArray[4].m_BoneLength, m->m_AvatarSkeleton->m_AxesArray[4].m_BoneLength);
    EXPECT_EQ((*c->m_AvatarSkeletonPose)[2].t.x, (*m->m_AvatarSkeletonPose)[2].t.x);
    EXPECT_EQ(c->m_Human->m_BoneIndex[kinetra::human::kHead], m->m_Human->m_BoneIndex[kinetra::human::kHead]);
    EXPECT_EQ(c->m_Human->m_BoneMass[3], m->m_Human->m_BoneMass[3]);
    EXPECT_EQ(c->m_Human->m_HumanScale, 0.9f);
    EXPECT_TRUE(c->m_Human->m_LeftHandPresent);
    EXPECT_EQ(c->m_Human->m_RightHandBones->m_HandBoneIndex[14], m->m_Human->m_RightHandBones->m_HandBoneIndex[14]);
    EXPECT_EQ(c->m_HumanSkeletonIndexArray.size(), m->m_HumanSkeletonIndexArray.size());
    EXPECT_EQ(c->m_HumanSkeletonReverseIndexArray[9], 9);
    EXPECT_EQ(c->m_RootMotionBoneIndex, -1);
    EXPECT_EQ(c->m_RootMotionBoneX.t.y, 1.0f);
    // The reader made its own blocks: nothing points into the writer's.
    EXPECT_NE(c->m_AvatarSkeleton.Get(), m->m_AvatarSkeleton.Get());

    // Through the type tree, and under the old names of the two renamed fields.
    TypeTree tree = TreeOf(*made);
    Avatar* tolerant = NewAvatar("");
    ReadTolerant(bytes, tree, *tolerant);
    ASSERT_NE(tolerant->GetAvatarConstant(), nullptr);
    EXPECT_EQ(Content(*tolerant), content);
    // Only names in the tree change. The bytes stay as written, so the read succeeds only if the
    // old names are still accepted.
    int renamed = 0;
    for (size_t i = 0; i < tree.m_Nodes.size(); ++i)
    {
        const char* name = tree.GetString(tree.m_Nodes[i].m_NameStrOffset);
        if (strcmp(name, "m_AvatarSkeleton") == 0)
            tree.SetName(int(i), "m_Skeleton"), ++renamed;
        else if (strcmp(name, "m_AvatarSkeletonPose") == 0)
            tree.SetName(int(i), "m_SkeletonPose"), ++renamed;
    }
    // Without this count the read below could pass on a tree in which nothing had been renamed.
    EXPECT_EQ(renamed, 2);
    Avatar* old = NewAvatar("");
    ReadTolerant(bytes, tree, *old);
    ASSERT_NE(old->GetAvatarConstant(), nullptr);
    EXPECT_EQ(Content(*old), content);
}

TEST_F(AvatarAssetTest, HostileConstantsAreRefusedWithOneError)
{
    // Each edit breaks one rule and leaves the rest valid: node 3 gets parent 12, though a parent
    // must come before its child; a human bone points to node 999; one lane of a pose rotation is
    // not a number.
    struct Case
    {
        const char* name;
        std::function<void(kinetra_test::Humanoid&)> edit;
    } cases[] = {
        {"ParentAfterChild", [](kinetra_test::Humanoid& h) { h.skeleton->m_Node[3].m_ParentId = 12; }},
        {"BoneIndex999", [](kinetra_test::Humanoid& h) { h.human->m_BoneIndex[kinetra::human::kSpine] = 999; }},
        {"NaNPoseLane", [](kinetra_test::Humanoid& h) { (*h.reference)[6].q.z = NAN; }},
    };
    for (const Case& c : cases)
    {
        Avatar* bad = NewHumanoidAvatar(c.name, c.edit);
        const Bytes bytes = Write(*bad);
        Avatar* read = NewAvatar("");
        // Starts after the avatar was built and written, so the captured text comes from the read
        // alone.
        ConsoleCapture console;
        // The stream is still consumed to its end. Only the constant is dropped, so data stored
        // behind it would stay readable.
        EXPECT_TRUE(Read(bytes, *read));
        EXPECT_EQ(read->GetAvatarConstant(), nullptr) << c.name;
        EXPECT_FALSE(read->IsHuman());
        const std::string text = console.Text();
        EXPECT_EQ(console.Count("corrupt avatar constant"), 1u) << text;
        // The reading avatar was made without a name, so the name in the message must come from
        // the stream.
        EXPECT_NE(text.find(std::string("Avatar ") + c.name), std::string::npos) << text;
    }
    // Cut short anywhere: one error and no constant.
    const Bytes good = Write(*NewHumanoidAvatar("Cut"));
    // For "Cut" the name takes 4 + 3 + 1 = 8 bytes and the size 4 more, so 20 bytes end 8 bytes
    // into what follows. The other lengths cut at a third, at half and just before the end.
    for (size_t length : {size_t(20), good.size() / 3, good.size() / 2, good.size() - 8})
    {
        Bytes truncated(good.begin(), good.begin() + std::ptrdiff_t(length));
        Avatar* read = NewAvatar("");
        ConsoleCapture console;
        EXPECT_FALSE(Read(truncated, *read)) << length;
        EXPECT_EQ(read->GetAvatarConstant(), nullptr) << length;
        EXPECT_EQ(console.Count("corrupt avatar constant"), 1u) << console.Text();
    }
}
