/*
 * Tests the text asset, its registration beside the script asset, and the animation binding for
 * the enabled flag of script behaviours. The round-trip test writes an asset once and reads the
 * same content through the plain, the byte-swapped and the version-tolerant reader. The binding
 * tests first convert between floats and the flag, then follow a binding through its slot in the
 * table of kinds. That table outlives a single test, so a test that fills a slot empties it again
 * before it ends.
 */
#include "Runtime/FileSystem/MemoryRangeCacher.h"
#include "Runtime/Modules/AnimationBinding.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Objects/NativeClassRegistration.h"
#include "Runtime/Objects/ObjectTransfer.h"
#include "Runtime/Scripting/GameBehaviourPropertyBinding.h"
#include "Runtime/Scripting/GameScript.h"
#include "Runtime/Scripting/TextAsset.h"
#include "Runtime/Serialization/TransferStream.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/ScopedGlobal.h"
#include "Tests/Runtime/Scripting/ScriptAssets/ScriptAssetTestTypes.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

// The native class at global scope, not the managed ScriptAssetTest::GameBehaviour. A declaration
// is enough because it is only used as a template argument for type lookups.
class GameBehaviour;

namespace
{
using Bytes = LabelVector<uint8_t>;

class TextAssetTest : public ScriptAssetFixture
{
  protected:
    // Records the object before returning it, so TearDown owns its destruction. A test must not
    // destroy the result itself, or it would be destroyed twice.
    TextAsset* Make()
    {
        made.push_back(Object::Produce(TypeOf<TextAsset>(), 0, kMemTextAsset, kCreateObjectDefault));
        return static_cast<TextAsset*>(made.back());
    }
    // GoogleTest also runs this after a failed ASSERT, so objects made before an early exit are
    // still destroyed.
    void TearDown() override
    {
        for (Object* o : made)
            DestroySingleObject(o);
    }
    std::vector<Object*> made;
};

// Stored data that has only the text.
struct TextOnlyAsset
{
    core::string name = core::string("notes");
    core::string script = core::string("only text");
    static const char* GetTypeString() { return "TextAsset"; }
    // One template both generates the stored type tree and writes the bytes, which keeps the two
    // in step.
    template <typename TF> void Transfer(TF& t)
    {
        t.Transfer(name, "m_Name");
        t.Transfer(script, "m_Script");
    }
};
} // namespace

TEST_F(TextAssetTest, ClassesAreCompletedInTheirFixedPlaces)
{
    const ClassTableSnapshot& engine = GetEngineClassTableSnapshot();
    // Taken before the classes are completed again, so the comparison further down shows that the
    // indices did not move.
    const uint32_t indices[] = {TypeOf<TextAsset>()->runtimeTypeIndex, TypeOf<GameScript>()->runtimeTypeIndex};
    RegisterScriptAssetClasses(); // completing again changes nothing
    for (const TypeRecord* t : {TypeOf<TextAsset>(), TypeOf<GameScript>()})
    {
        EXPECT_NE(nullptr, t->factory) << t->className;
        EXPECT_EQ(t, FindTypeByName(t->className));
        EXPECT_EQ(1u, engine.indices.count(t->className)) << "registered with the engine's own classes";
    }
    EXPECT_EQ(indices[0], TypeOf<TextAsset>()->runtimeTypeIndex);
    EXPECT_EQ(indices[1], TypeOf<GameScript>()->runtimeTypeIndex);
    EXPECT_EQ(indices[0] + 1, indices[1]) << "the script asset is the text asset's only subclass";
    EXPECT_EQ(49, TypeOf<TextAsset>()->persistentTypeID);
    EXPECT_EQ(TypeOf<NamedObject>(), TypeOf<TextAsset>()->base);
    EXPECT_EQ(115, TypeOf<GameScript>()->persistentTypeID);
    EXPECT_EQ(TypeOf<TextAsset>(), TypeOf<GameScript>()->base);

    TextAsset* t = Make();
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(t) % 16);
    EXPECT_TRUE(t->GetScriptClassName().empty());

    // Has to exist before the refused call, because the message is searched for in its text
    // afterwards.
    ConsoleCapture capture;
    EXPECT_FALSE(CompleteNativeClass({&TypeContainer<GameBehaviour>::rtti, TypeOf<NamedObject>(), "GameBehaviour", "",
                                      114, 8, nullptr, false, false, nullptr, nullptr, nullptr}))
        << "a class must be completed with the identity it was registered with";
    EXPECT_NE(std::string::npos, capture.Text().find("Class 'GameBehaviour' (ID 114) is not registered"));
}

TEST_F(TextAssetTest, TextAndPathRoundTripThroughEveryReader)
{
    // The explicit length keeps all four bytes; without it the string would stop at the embedded
    // zero and hold just "a".
    const std::string binary("a\0b\xff", 4);
    // The lengths 5, 0, 4 and 301 cover text that needs three bytes of padding, no content at all,
    // and an exact multiple of four.
    for (const std::string& text : {std::string("hello"), std::string(), binary, std::string(301, 't')})
    {
        SCOPED_TRACE(text.size());
        TextAsset* source = Make();
        source->SetName("story");
        EXPECT_TRUE(source->SetScriptText(core::string(text.data(), text.size())));
        source->SetPathName("Assets/story.txt");
        Bytes bytes;
        BinaryStreamWriter writer(0, bytes);
        source->TransferBinaryStreamWriter(writer);
        // Name, then the text, then the path, each aligned.
        const size_t scriptAt = 4 + ((5 + 3) & ~size_t(3));
        // scriptAt is 12: four bytes of name length, then "story" padded from 5 to 8.
        int32_t length;
        memcpy(&length, bytes.data() + scriptAt, 4);
        EXPECT_EQ(int32_t(text.size()), length);
        // For "hello" this is 12 + 4 + 8 = 24, for the empty text 16, and for 301 characters 12 +
        // 4 + 304 = 320.
        const size_t pathAt = scriptAt + 4 + ((text.size() + 3) & ~size_t(3));
        // The path has 16 characters and needs no padding, so "hello" gives 44 bytes in total.
        // This is an ASSERT because the offsets are used to index the buffer below.
        ASSERT_EQ(pathAt + 4 + 16, bytes.size());

        auto expectSame = [&](const TextAsset& t)
        {
            // Built from pointer and size, so the comparison runs past an embedded zero.
            EXPECT_EQ(text, std::string(t.GetScript().c_str(), t.GetScript().size()));
            EXPECT_STREQ("Assets/story.txt", t.GetPathName().c_str());
            EXPECT_STREQ("story", t.GetName());
        };
        TextAsset* plain = Make();
        BinaryStreamReader reader(0);
        MemoryRangeCacher readerSource(bytes.data(), bytes.size(), "test");
        reader.GetCursor().Begin(readerSource, 0, bytes.size());
        plain->TransferBinaryStreamReader(reader);
        expectSame(*plain);

        // Works on a copy, since the version-tolerant reader below needs the bytes in their
        // original order.
        Bytes big = bytes;
        // Only the three length fields change with byte order; characters are single bytes. A
        // length stored as 05 00 00 00 becomes 00 00 00 05 by swapping the outer and then the
        // inner pair.
        for (size_t at : {size_t(0), scriptAt, pathAt})
        {
            std::swap(big[at], big[at + 3]);
            std::swap(big[at + 1], big[at + 2]);
        }
        TextAsset* swapped = Make();
        SwappedBinaryStreamReader swappedReader(0);
        MemoryRangeCacher swappedSource(big.data(), big.size(), "test");
        swappedReader.GetCursor().Begin(swappedSource, 0, big.size());
        swapped->TransferSwappedBinaryStreamReader(swappedReader);
        expectSame(*swapped);

        // The tree comes from the asset that wrote the bytes, so here the stored layout and the
        // current one agree.
        TypeTree tree;
        TypeTreeBuilder builder(tree, 0);
        source->TransferTypeTreeBuilder(builder);
        TextAsset* tolerant = Make();
        MemoryRangeCacher tolerantSource(bytes.data(), bytes.size(), "test");
        VersionTolerantReader tolerantReader(0, TypeTreeIterator(&tree, 0), tolerantSource, 0, bytes.size());
        tolerant->TransferVersionTolerantReader(tolerantReader);
        expectSame(*tolerant);
    }
}

TEST_F(TextAssetTest, TypeTreeAndDataWithTheTextOnly)
{
    TypeTree tree;
    TypeTreeBuilder builder(tree, 0);
    Make()->TransferTypeTreeBuilder(builder);
    TypeTreeIterator root(&tree, 0);
    EXPECT_STREQ("TextAsset", root.Type());
    // Skips the first child; the text is the second.
    TypeTreeIterator script = root.Children().Next();
    // Stops the test before a null iterator is dereferenced for its flags.
    ASSERT_FALSE(script.IsNull());
    EXPECT_STREQ("m_Script", script.Name());
    EXPECT_STREQ("string", script.Type());
    // The two alignment flags are masked out, so the check fixes the remaining bits only.
    EXPECT_EQ(0x4000001u, script->m_MetaFlag & ~uint32_t(kAlignBytesFlag | kAnyChildUsesAlignBytesFlag));
    TypeTreeIterator path = script.Next();
    EXPECT_STREQ("m_PathName", path.Name());
    EXPECT_EQ(1u, path->m_MetaFlag & ~uint32_t(kAlignBytesFlag | kAnyChildUsesAlignBytesFlag));
    EXPECT_TRUE(path.Next().IsNull());
    EXPECT_STREQ("char", root.FindByPath("m_Script.Array.data").Type());

    TextOnlyAsset stored;
    TypeTree storedTree;
    GenerateTypeTree(stored, "TextAsset", storedTree, 0);
    Bytes bytes;
    BinaryStreamWriter writer(0, bytes);
    writer.TransferRoot(stored, "TextAsset");
    TextAsset* t = Make();
    MemoryRangeCacher source(bytes.data(), bytes.size(), "test");
    // The reader gets the tree of the stored data, not that of the asset. It has no path field, so
    // the path of the new asset stays empty.
    VersionTolerantReader reader(0, TypeTreeIterator(&storedTree, 0), source, 0, bytes.size());
    t->TransferVersionTolerantReader(reader);
    EXPECT_STREQ("only text", t->GetScript().c_str());
    EXPECT_TRUE(t->GetPathName().empty());
}

// ---------------------------------------------------------------------------------------------
// The enabled-flag binding of script behaviours

TEST_F(TextAssetTest, EnabledBindingReadsAndWritesTheFlag)
{
    GameBehaviourPropertyBinding binding;
    ScriptedComponent* target = static_cast<ScriptedComponent*>(
        Object::Produce(TypeOf<ScriptedComponent>(), 0, kMemBaseObject, kCreateObjectDefault));
    // Not produced through Make, so it is added by hand for TearDown to destroy.
    made.push_back(target);
    // The flag is on when the absolute value exceeds 0.001: 0.0011 and -0.5 switch it on, while
    // 0.001 itself and 0.0005 leave it off.
    struct Case
    {
        float value;
        bool enabled;
    } cases[] = {{1.0f, true},     {0.0005f, false}, {-0.5f, true}, {0.001f, false},
                 {-0.001f, false}, {0.0011f, true},  {0.0f, false}, {-0.0011f, true}};
    for (const Case& c : cases)
    {
        binding.SetFloatValue(target, 0, c.value);
        EXPECT_EQ(c.enabled, target->GetEnabled()) << c.value;
        // Reading gives exactly 1 or 0, not the value written: after -0.5 it returns 1.
        EXPECT_EQ(c.enabled ? 1.0f : 0.0f, binding.GetFloatValue(target, 0)) << c.value;
    }
    // A written reference has no effect: 5 goes in and 0 comes back.
    binding.SetObjectReferenceValue(target, 0, 5);
    EXPECT_EQ(0, binding.GetObjectReferenceValue(target, 0));
    // An object without the flag accepts the write without effect and reads as 0, as does a null
    // target.
    TextAsset* notABehaviour = Make();
    binding.SetFloatValue(notABehaviour, 0, 1.0f);
    EXPECT_EQ(0.0f, binding.GetFloatValue(notABehaviour, 0));
    EXPECT_EQ(0.0f, binding.GetFloatValue(nullptr, 0));

    uint32_t attribute = 99;
    EXPECT_TRUE(binding.GenerateBinding("m_Enabled", false, attribute));
    EXPECT_FALSE(binding.GenerateBinding("m_Enabled", true, attribute)) << "object-reference curves are not bound";
    // Property names are case-sensitive.
    EXPECT_FALSE(binding.GenerateBinding("m_enabled", false, attribute));
    EXPECT_FALSE(binding.GenerateBinding(nullptr, false, attribute));
    int index = -1;
    // The value type is bool although the values travel as floats.
    EXPECT_EQ(TypeOf<bool>(), binding.GetValueType(attribute, false, index));
    EXPECT_EQ(nullptr, binding.GetValueType(attribute, true, index));
}

TEST_F(TextAssetTest, EnabledBindingIsRegisteredOnlyWithAnAnimationModule)
{
    InitializeGameBehaviourPropertyBinding();
    EXPECT_EQ(nullptr, GetAnimationBinding(kGameBehaviourBindingKind)) << "no animation module";

    {
        // Only its address is used, as a non-null module pointer; nothing may be called through
        // it.
        int stand = 0;
        // Set for this block only; the last argument is the module to go back to.
        const ScopedGlobal<IAnimation*> module([](IAnimation* m) { SetAnimationModule(m); },
                                               reinterpret_cast<IAnimation*>(&stand), GetAnimationModule());
        InitializeGameBehaviourPropertyBinding();
        IAnimationBinding* registered = GetAnimationBinding(kGameBehaviourBindingKind);
        ASSERT_NE(nullptr, registered);
        EXPECT_EQ(TypeOf<GameBehaviour>(), GetAnimationBindingType(kGameBehaviourBindingKind));
        uint32_t attribute = 0;
        EXPECT_TRUE(registered->GenerateBinding("m_Enabled", false, attribute));
        InitializeGameBehaviourPropertyBinding();
        EXPECT_EQ(registered, GetAnimationBinding(kGameBehaviourBindingKind)) << "created once";
        // Runs while the module is still set, and clears both the binding and its type, as checked
        // after the block.
        CleanupGameBehaviourPropertyBinding();
    }
    EXPECT_EQ(nullptr, GetAnimationBinding(kGameBehaviourBindingKind));
    EXPECT_EQ(nullptr, GetAnimationBindingType(kGameBehaviourBindingKind));
}

TEST(AnimationBindingTable, KindsAreRangeCheckedAndKeptByTheirFirstBinding)
{
    GameBehaviourPropertyBinding a, b;
    ConsoleCapture capture;
    // Valid kinds run from 0 to kAnimationBindingKindCount - 1, so -1 and the count are the
    // nearest values outside. A null binding is refused even for a valid kind.
    EXPECT_FALSE(RegisterAnimationBinding(nullptr, -1, &a));
    EXPECT_FALSE(RegisterAnimationBinding(nullptr, kAnimationBindingKindCount, &a));
    EXPECT_FALSE(RegisterAnimationBinding(nullptr, 3, nullptr));
    EXPECT_EQ(nullptr, GetAnimationBinding(-1));
    EXPECT_EQ(nullptr, GetAnimationBinding(kAnimationBindingKindCount));

    ASSERT_TRUE(RegisterAnimationBinding(TypeOf<Behaviour>(), 3, &a));
    // The first binding keeps the kind; a second one is refused and logged, not swapped in.
    EXPECT_FALSE(RegisterAnimationBinding(TypeOf<Behaviour>(), 3, &b));
    EXPECT_NE(std::string::npos, capture.Text().find("Animation binding kind 3 is already registered."));
    EXPECT_EQ(&a, GetAnimationBinding(3));
    UnregisterAnimationBinding(3, &b);
    EXPECT_EQ(&a, GetAnimationBinding(3)) << "only the registered binding frees its kind";
    // The table holds a pointer to the local a, so the kind must be freed before the test returns.
    UnregisterAnimationBinding(3, &a);
    EXPECT_EQ(nullptr, GetAnimationBinding(3));
}
