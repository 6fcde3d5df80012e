// Procedural materials, their inputs and textures: the stored forms (old data with the maximum
// size, the loading behaviour in the flags, no mip setting; the corrections every transfer makes to
// the script-change bit, prototype name, input flags, kit types and formats; byte layouts) and the
// input values scripts set (rounded, clamped, replaced, and what they mark).
#include "Runtime/Procedural/ProceduralMaterial.h"
#include "Runtime/Procedural/ProceduralModule.h"
#include "Runtime/Procedural/ProceduralTexture.h"
#include "Runtime/Procedural/SubstanceArchive.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Common/ScopedGlobal.h"
#include "Tests/Common/StoredFormTestSupport.h"
#include "Tests/Runtime/Textures/TextureTestSupport.h"

#include <cfloat>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
// The three constants exist for their initializers, which run before the first test and add the
// class lists the suite needs to create objects and read their stored forms.
const bool s_TextureClasses = AddSuiteClassList(&RegisterTextureClasses);
const bool s_ShaderClasses = AddSuiteClassList(&RegisterShaderRuntimeClasses);
const bool s_ProceduralClasses = AddSuiteClassList(&RegisterProceduralClasses);

// A material as older data stored it: only the fields a case names.
struct OldMaterial
{
    // The cases below fill these members by position, so their order matters: {2, true, 10, 0,
    // false, 0} is version 2 with a maximum size of 10, no flags and no stored behaviour.
    int version = 6;
    bool hasMaximumSize = false;
    int32_t maximumSize = 0;
    uint32_t flags = 0;
    bool hasLoadingBehavior = false;
    int32_t loadingBehavior = 0;

    // Gives the record the type name of the real class, so that its bytes and type tree can be
    // read into a ProceduralMaterial.
    static const char* GetTypeString() { return "ProceduralMaterial"; }
    template <typename TF> void Transfer(TF& transfer)
    {
        // A field that is switched off is left out of the bytes and also out of the type tree
        // built from the same object. The reader therefore meets a missing field and not a stored
        // zero, and those two have different results.
        transfer.SetVersion(version);
        if (hasMaximumSize)
            transfer.Transfer(maximumSize, "m_MaximumSize");
        transfer.Transfer(flags, "m_Flags");
        if (hasLoadingBehavior)
            transfer.Transfer(loadingBehavior, "m_LoadingBehavior");
    }
};

// A stored set as a plain list, so it can hold repeats.
struct StoredSet
{
    // A std::set would sort the values and drop repeats before they were written. The list keeps
    // them as given, while the type string makes the stored form look like a set.
    std::vector<uint32_t> values;
    static const char* GetTypeString() { return "set"; }
    template <typename TF> void Transfer(TF& transfer) { transfer.TransferSTLStyleArray(values, 0); }
};

// An input stored with such a list of altered outputs.
struct ListedInput : SubstanceInput
{
    // Stored under the name alteredTexturesUID in place of the real set, which this record leaves
    // out.
    StoredSet altered;
    template <typename TF> void Transfer(TF& transfer)
    {
        // The fields go out one by one in a fixed order, so that the bytes can be read back as a
        // plain SubstanceInput. A field added to or moved in the stored form of the input has to
        // be changed here as well.
        transfer.Transfer(name, "name");
        transfer.Transfer(label, "label");
        transfer.Transfer(group, "group");
        transfer.Transfer(visibleIf, "visibleIf");
        transfer.Transfer(type, "type");
        transfer.Transfer(value, "value");
        transfer.Transfer(internalType, "internalType");
        transfer.Transfer(internalIndex, "internalIndex");
        transfer.Transfer(internalIdentifier, "internalIdentifier");
        transfer.Transfer(componentLabels, "componentLabels");
        transfer.Transfer(minimum, "minimum");
        transfer.Transfer(maximum, "maximum");
        transfer.Transfer(step, "step");
        transfer.Transfer(flags, "flags");
        transfer.Transfer(altered, "alteredTexturesUID");
        transfer.Transfer(enumValues, "enumValues");
    }
};

class ProceduralStoredForm : public TextureTest
{
  protected:
    // The name is more than a label: a transfer copies it into the prototype name when that is
    // empty, which is why "Bricks" turns up in later expectations.
    ProceduralMaterial* NewMaterial(const char* name = "Bricks")
    {
        auto* material = New<ProceduralMaterial>();
        material->SetName(name);
        return material;
    }
};

TEST_F(ProceduralStoredForm, OldMaterialDataLoadsByItsVersionAndFlags)
{
    struct Case
    {
        const char* what;
        OldMaterial stored;
        int32_t width, height, loadingBehavior;
        uint32_t flags;
    };
    // The maximum size sets both width and height, and only in the old version. For the flags,
    // 0x00020001 yields behaviour 1 with nothing left over; a stored behaviour of 3 wins over
    // flags of 0x1, which are cleared all the same; 0x1000 says nothing about the behaviour and is
    // kept.
    const Case cases[] = {
        {"version 2 maximum size", {2, true, 10, 0, false, 0}, 10, 10, 0, 0},
        {"version 2 without it keeps the size", {2, false, 0, 0, false, 0}, 7, 5, 0, 0},
        {"version 6 ignores a maximum size", {6, true, 10, 0, false, 0}, 7, 5, 0, 0},
        {"flags hold the behaviour", {6, false, 0, 0x00020001, false, 0}, 7, 5, 1, 0},
        {"a stored behaviour replaces it", {6, false, 0, 0x1, true, 3}, 7, 5, 3, 0},
        {"other bits stay", {6, false, 0, 0x1000, true, 4}, 7, 5, 4, 0x1000},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        OldMaterial stored = c.stored;
        TypeTree tree;
        GenerateTypeTree(stored, "ProceduralMaterial", tree, 0);
        ProceduralMaterial* material = NewMaterial();
        // Values that differ from the stored ones and from the expected mip setting, so the checks
        // can tell a field the read left alone from one it set.
        material->m_Width = 7;
        material->m_Height = 5;
        material->m_GenerateMipmaps = false;
        // Tolerant reading goes by the old record's own tree, which is how fields that were not
        // stored can be recognised.
        ReadStoredForm(WriteStoredRecord(stored, "ProceduralMaterial"), *material, StoredReadKind::Tolerant, &tree);
        EXPECT_EQ(c.width, material->m_Width);
        EXPECT_EQ(c.height, material->m_Height);
        EXPECT_EQ(c.loadingBehavior, material->m_LoadingBehavior);
        EXPECT_EQ(c.flags, material->m_Flags);
        EXPECT_TRUE(material->m_GenerateMipmaps) << "no stored mip setting means true";
        // The old record has no prototype name, so the read falls back on the name of the object.
        EXPECT_STREQ("Bricks", material->m_PrototypeName.c_str());
    }
}

TEST_F(ProceduralStoredForm, AMaterialRoundTripsUnderEveryKindWithTheCorrectionsOfEachTransfer)
{
    ProceduralMaterial* material = NewMaterial();
    material->m_Width = 10;
    material->m_Height = 11;
    material->m_GenerateMipmaps = false;
    material->m_Flags = kProceduralReadable | kProceduralScriptChanged;
    material->m_LoadingBehavior = 4;
    material->m_AnimationUpdateRate = 30;
    // The first and last bytes of the hash are set, so that one cut short in the stored form would
    // be noticed at its end.
    material->m_Hash.bytes[0] = 0xAB;
    material->m_Hash.bytes[15] = 0xCD;
    SubstanceInput input;
    input.name = "$time";
    input.label = "Time";
    input.internalType = 0;
    input.value.scalar[0] = 0.5f;
    input.componentLabels = {"t"};
    input.enumValues = {{2, "two"}};
    input.alteredTexturesUID = {5, 3};
    // Already contains 0x8, the bit every read adds, so these flags come back just as they were
    // written.
    input.flags = 0x18;
    material->m_Inputs = {input};
    material->m_Textures = {PPtr<ProceduralTexture>(0)};

    // The type tree does not depend on the inputs or textures held.
    ProceduralMaterial* empty = NewMaterial("Empty");
    // Building a tree runs the object's transfer with its corrections, so even this step changes
    // the object: `empty` gets its prototype name from it below.
    const TypeTree tree = StoredTypeTree(*material, "ProceduralMaterial");
    EXPECT_TRUE(TypeTreeEqual(tree, StoredTypeTree(*empty, "ProceduralMaterial")));
    EXPECT_STREQ("Empty", empty->m_PrototypeName.c_str()) << "an empty prototype name takes the object's";

    // Writing writes the script-change bit and then clears it.
    material->m_Flags |= kProceduralScriptChanged;
    const std::vector<uint8_t> bytes = WriteStoredForm(*material);
    EXPECT_EQ(uint32_t(kProceduralReadable), material->m_Flags);
    const uint32_t stored = kProceduralReadable | kProceduralScriptChanged;
    // Looks for the four bytes of the two combined flags anywhere in the record, which shows that
    // the script-change bit was still set when the flags went out.
    EXPECT_NE(bytes.end(), std::search(bytes.begin(), bytes.end(), reinterpret_cast<const uint8_t*>(&stored),
                                       reinterpret_cast<const uint8_t*>(&stored) + 4));
    // The bit is gone by the second write, so this record holds the readable flag alone and suits
    // the round trip.
    std::vector<uint8_t> again = WriteStoredForm(*material);
    ExpectStoredRoundTrip(
        again, tree, [&] { return NewMaterial("Other"); },
        [](ProceduralMaterial& read)
        {
            EXPECT_EQ(10, read.m_Width);
            EXPECT_EQ(11, read.m_Height);
            EXPECT_FALSE(read.m_GenerateMipmaps);
            EXPECT_EQ(uint32_t(kProceduralReadable), read.m_Flags);
            EXPECT_EQ(4, read.m_LoadingBehavior);
            EXPECT_EQ(30, read.m_AnimationUpdateRate);
            EXPECT_EQ(0xCD, read.m_Hash.bytes[15]);
            // The object read into is called "Other", so this also shows that a stored prototype
            // name is kept and not replaced by the object's own.
            EXPECT_STREQ("Bricks", read.m_PrototypeName.c_str());
            ASSERT_EQ(1u, read.m_Inputs.size());
            const SubstanceInput& in = read.m_Inputs[0];
            EXPECT_STREQ("$time", in.name.c_str());
            EXPECT_EQ(0.5f, in.value.scalar[0]);
            EXPECT_EQ((std::set<uint32_t>{3, 5}), in.alteredTexturesUID);
            EXPECT_STREQ("two", in.enumValues.at(0).text.c_str());
            EXPECT_EQ(1u, read.m_Textures.size());
        });
}

TEST_F(ProceduralStoredForm, ReadInputsArePushedNextTimeAndKeepKnownKitTypesOnly)
{
    struct Case
    {
        uint32_t storedFlags;
        int32_t storedType;
        uint32_t flags;
        int32_t type;
    };
    // Reading drops 0x4 and adds 0x8: 0x4 becomes 0x8, and 0x13 becomes 0x1B. Kit types 0 to 10
    // are kept as the edge rows show, while 11 and -1, just outside that range, both become 6.
    const Case cases[] = {
        {0x4, 3, 0x8, 3}, {0x13, 10, 0x1B, 10}, {0x18, 0, 0x18, 0}, {0x0, 11, 0x8, 6}, {0x0, -1, 0x8, 6},
    };
    for (const Case& c : cases)
        for (StoredReadKind kind : {StoredReadKind::Stream, StoredReadKind::Swapped, StoredReadKind::Tolerant})
        {
            SCOPED_TRACE(testing::Message() << c.storedFlags << " " << c.storedType << " kind " << int(kind));
            ListedInput stored;
            stored.flags = c.storedFlags;
            stored.internalType = c.storedType;
            // Neither sorted nor free of repeats; the loaded set must come out as 3 and 5.
            stored.altered.values = {5, 3, 5};
            TypeTree tree;
            GenerateTypeTree(stored, "SubstanceInput", tree, 0);
            std::vector<uint8_t> bytes = WriteStoredRecord(stored, "SubstanceInput");
            if (kind == StoredReadKind::Swapped)
            {
                // Turns the record's bytes round in place with the help of its tree, which gives
                // the input for the read in the other byte order.
                ASSERT_TRUE(SwapObjectBytes(tree, bytes.data(), bytes.size()));
            }
            SubstanceInput read;
            ReadStoredRecord(bytes, read, "SubstanceInput", kind, &tree);
            EXPECT_EQ(c.flags, read.flags);
            EXPECT_EQ(c.type, read.internalType);
            EXPECT_EQ((std::set<uint32_t>{3, 5}), read.alteredTexturesUID);
            // Written back as count 2, then 3 and 5, at the end before the empty choices.
            const std::vector<uint8_t> written = WriteStoredRecord(read, "SubstanceInput");
            ASSERT_GE(written.size(), 16u);
            uint32_t tail[4];
            std::memcpy(tail, written.data() + written.size() - 16, 16);
            // The last sixteen bytes are four 32-bit values: the count 2, the numbers 3 and 5, and
            // the count 0 of the choices. A repeat that survived the read would make the first of
            // them 3.
            EXPECT_EQ(2u, tail[0]);
            EXPECT_EQ(3u, tail[1]);
            EXPECT_EQ(5u, tail[2]);
            EXPECT_EQ(0u, tail[3]);
        }
}

TEST_F(ProceduralStoredForm, ATextureKeepsFormatsZeroToThreeAndPadsItsBakedData)
{
    ProceduralTexture* fresh = New<ProceduralTexture>();
    EXPECT_EQ(64, fresh->m_BakedParameters.textureFormat);
    EXPECT_EQ(64, fresh->m_TextureParameters.textureFormat);
    EXPECT_FALSE(fresh->ClassFlag());
    const TypeTree tree = StoredTypeTree(*fresh, "ProceduralTexture");
    ExpectStoredRoundTrip(
        WriteStoredForm(*fresh), tree, [&] { return New<ProceduralTexture>(); },
        [](ProceduralTexture& read)
        {
            EXPECT_EQ(64, read.m_BakedParameters.textureFormat);
            EXPECT_EQ(64, read.m_TextureParameters.textureFormat);
        });

    // Formats outside 0 to 3 load as 0, tested with 7 above the range and -1 below it; both ends
    // of the range stay as they are.
    for (const auto& [stored, loaded] : {std::pair{7, 0}, {-1, 0}, {3, 3}, {0, 0}})
    {
        SCOPED_TRACE(stored);
        ProceduralTexture* texture = New<ProceduralTexture>();
        texture->m_Format = stored;
        // The writer writes what it holds, then corrects it.
        std::vector<uint8_t> bytes = WriteStoredForm(*texture);
        EXPECT_EQ(loaded, texture->m_Format);
        texture->m_Format = stored;
        // The bytes still hold the uncorrected format, because the writer changed its object only
        // afterwards. The correction checked here is thus the reader's own.
        ProceduralTexture* read = New<ProceduralTexture>();
        ReadStoredForm(bytes, *read, StoredReadKind::Stream);
        EXPECT_EQ(loaded, read->m_Format);
    }

    ProceduralTexture* baked = New<ProceduralTexture>();
    baked->SetName("t");
    // The upper half, 5, is the package UID and the lower half, 7, the linked UID, as the checks
    // after the round trip confirm.
    baked->m_SubstanceTextureUID = 0x0000000500000007ull;
    baked->m_BakedData = {1, 2, 3, 4, 5};
    baked->m_BakedParameters = {1, 1, 1, 4};
    const std::vector<uint8_t> bytes = WriteStoredForm(*baked);
    // Name "t" (4 + 1 + 3), material reference (12), then the UID unaligned at byte 20.
    uint64_t uid;
    // Byte 20 is not a multiple of eight, so the value is copied out and not read through a
    // uint64_t pointer.
    std::memcpy(&uid, bytes.data() + 20, 8);
    EXPECT_EQ(baked->m_SubstanceTextureUID, uid);
    // The length 5, the five data bytes and three zeros, which fill the block up to twelve bytes
    // so that the next field starts on a multiple of four.
    const uint8_t expected[] = {5, 0, 0, 0, 1, 2, 3, 4, 5, 0, 0, 0};
    EXPECT_NE(bytes.end(), std::search(bytes.begin(), bytes.end(), std::begin(expected), std::end(expected)));
    ExpectStoredRoundTrip(
        bytes, tree, [&] { return New<ProceduralTexture>(); },
        [](ProceduralTexture& read)
        {
            EXPECT_EQ((std::vector<uint8_t>{1, 2, 3, 4, 5}), read.m_BakedData);
            EXPECT_EQ(5u, read.GetPackageUID());
            EXPECT_EQ(7u, read.GetLinkedUID());
            EXPECT_EQ(4, read.m_BakedParameters.textureFormat);
        });
}
} // namespace

namespace
{
// Input values as scripts set them: kept, rounded, clamped or replaced, and what they mark.
class ProceduralInputs : public ProceduralStoredForm
{
  protected:
    // Puts a second input beside the one under test, so that a set which touches its neighbours
    // can be seen. The default behaviour 1 does not use the cache, which keeps the material's own
    // flags out of the simple cases.
    ProceduralMaterial* MaterialWith(const SubstanceInput& input, int32_t loadingBehavior = 1)
    {
        ProceduralMaterial* material = NewMaterial();
        SubstanceInput other;
        other.name = "other";
        other.flags = 0;
        material->m_Inputs = {input, other};
        // Clears the changed bit the input may come with, so that bits found after a set come from
        // that set.
        material->m_Inputs[0].flags &= ~uint32_t(kSubstanceInputChanged);
        material->m_LoadingBehavior = loadingBehavior;
        return material;
    }
};

SubstanceInput MakeInput(const char* name, int32_t internalType, uint32_t flags = 0, float minimum = -FLT_MAX,
                         float maximum = FLT_MAX)
{
    // The first component starts at 1, the value the "same" and "refused" cases compare against.
    // The default limits span the whole float range and take effect only with the clamped flag.
    SubstanceInput input;
    input.name = name;
    input.label = std::string(name) + " label";
    input.internalType = internalType;
    input.flags = flags;
    input.minimum = minimum;
    input.maximum = maximum;
    input.value.scalar[0] = 1.0f;
    return input;
}

TEST_F(ProceduralInputs, ValuesAreRoundedClampedOrReplacedAndOnlyChangesMark)
{
    // The first item is 4 and not the smallest, so falling back on the first can be told from
    // falling back on the lowest.
    SubstanceInput choice = MakeInput("pattern", 4);
    choice.type = 7;
    choice.enumValues = {{4, "four"}, {2, "two"}};
    struct Case
    {
        const char* what;
        SubstanceInput input;
        float given[4];
        float stored[4];
        bool marked;
    };
    // Integers come out as if 0.5 were added and the fraction cut off: 2.5 gives 3, and -0.7 gives
    // 0 by way of -0.2. Limits lose their fraction too, so -2.9 and 5.9 clamp to -2 and 5. 1e20
    // ends at 2147483520, the largest float below 2^31. An enumeration finds item 2 for 2.7 but
    // stores 2.7 unrounded.
    const Case cases[] = {
        {"the same floats", MakeInput("f", 3), {1, 0, 0, 0}, {1, 0, 0, 0}, false},
        {"a new float", MakeInput("f", 0), {0.25f, 9, 9, 9}, {0.25f, 0, 0, 0}, true},
        {"integer rounds half up", MakeInput("i", 4), {2.5f, 0, 0, 0}, {3, 0, 0, 0}, true},
        {"integer -0.7 becomes 0", MakeInput("i", 8), {-0.7f, 1.6f, 0, 0}, {0, 2, 0, 0}, true},
        {"clamped integer",
         MakeInput("i", 9, kSubstanceInputClamped, -2.9f, 5.9f),
         {9.4f, -7, 4.5f, 3},
         {5, -2, 5, 0},
         true},
        {"clamped float", MakeInput("f", 1, kSubstanceInputClamped, 0, 1), {-1, 2, 3, 3}, {0, 1, 0, 0}, true},
        {"unclamped integer beyond int32", MakeInput("i", 4), {1e20f, 0, 0, 0}, {2147483520.0f, 0, 0, 0}, true},
        {"an enumeration's item", choice, {2.7f, 0, 0, 0}, {2.7f, 0, 0, 0}, true},
        {"no such item takes the first", choice, {3, 0, 0, 0}, {4, 0, 0, 0}, true},
        {"no component count marks without compare", MakeInput("s", 6), {1, 0, 0, 0}, {1, 0, 0, 0}, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ProceduralMaterial* material = MaterialWith(c.input);
        material->SetInputValue(c.input.name.c_str(), c.given);
        const SubstanceInput& input = material->m_Inputs[0];
        // All four scalars are compared, so a component beyond the input's own count must keep its
        // old value: the one-component float given {0.25, 9, 9, 9} still has zeros behind it.
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(c.stored[i], input.value.scalar[i]) << i;
        EXPECT_EQ(c.marked, (input.flags & kSubstanceInputValueSet) != 0);
        EXPECT_EQ(0u, material->m_Inputs[1].flags) << "another input is left alone";
        EXPECT_EQ(0u, material->m_Flags);
    }
}

TEST_F(ProceduralInputs, WhatASetMarksBeyondTheInput)
{
    const float two[4] = {2, 0, 0, 0};
    // Found by label too; a texture input marks whatever it holds.
    ProceduralMaterial* material = MaterialWith(MakeInput("grain", 0));
    material->SetInputValue("grain label", two);
    EXPECT_EQ(2.0f, material->m_Inputs[0].value.scalar[0]);
    SubstanceInput texture = MakeInput("image", 5);
    texture.type = 8;
    material = MaterialWith(texture);
    // A value nobody has filled in; the texture input is marked all the same, since no comparison
    // stands in the way.
    SubstanceInputValue none;
    material->SetInput(material->m_Inputs[0], none);
    EXPECT_NE(0u, material->m_Inputs[0].flags & kSubstanceInputValueSet);

    // Behaviour 4: the material stops using its cache and recomputes everything.
    material = MaterialWith(MakeInput("grain", 0), 4);
    material->SetInputValue("grain", two);
    // An exact comparison, so neither of the two bits may be missing and no other may appear.
    EXPECT_EQ(uint32_t(kProceduralScriptChanged | kProceduralAllDirty), material->m_Flags);
    // The neighbour was not set by the script, but with everything to be computed again its value
    // has to be pushed once more as well.
    EXPECT_NE(0u, material->m_Inputs[1].flags & kSubstanceInputChanged);

    // A fixed seed changes the link: the material is linked again.
    material = MaterialWith(MakeInput("$randomseed", 4));
    material->m_Flags = kProceduralFixedSizeAndSeed;
    material->SetInputValue("$randomseed", two);
    EXPECT_EQ(0u, material->m_Flags & kProceduralFixedSizeAndSeed);

    // A failed material takes nothing; a 'BakeAndDiscard' one while playing warns.
    material = MaterialWith(MakeInput("grain", 0));
    material->m_Flags = kProceduralFailed;
    material->SetInputValue("grain", two);
    EXPECT_EQ(1.0f, material->m_Inputs[0].value.scalar[0]);
    material = MaterialWith(MakeInput("grain", 0), 3);
    ConsoleCapture console;
    {
        // The playing state is global and is put back at the end of this block, so that the checks
        // after it and later tests do not run as if in play.
        ScopedGlobal<bool> playing(&SetGamePlaying, true, IsGamePlaying());
        material->SetInputValue("grain", two);
    }
    // The refused set leaves the value at 1; the warning alone would not prove that.
    EXPECT_EQ(1.0f, material->m_Inputs[0].value.scalar[0]);
    EXPECT_NE(
        std::string::npos,
        console.Text().find("ProceduralMaterial Bricks is in 'BakeAndDiscard' mode and its inputs cannot be set."))
        << console.Text();
}
} // namespace

namespace
{
TEST_F(ProceduralStoredForm, AnArchiveSavesLinkedDataOncePerPrototypeWithItsSize)
{
    auto* archive = New<SubstanceArchive>();
    archive->SetName("Package");
    archive->SetPackageData({1, 2, 3, 4, 5});
    // Taken before any linked data is saved; the round trip covers just the package bytes.
    const TypeTree tree = StoredTypeTree(*archive, "SubstanceArchive");
    ExpectStoredRoundTrip(
        WriteStoredForm(*archive), tree, [&] { return New<SubstanceArchive>(); },
        [](SubstanceArchive& read)
        {
            ASSERT_NE(nullptr, read.GetPackage());
            EXPECT_EQ((std::vector<uint8_t>{1, 2, 3, 4, 5}), read.GetPackage()->bytes);
        });

    SubstancePackage* package = archive->GetPackage();
    ASSERT_NE(nullptr, package);
    // Three bytes against the size of 1 in the second save, so the size found later tells which of
    // the two calls was kept.
    const uint8_t linked[3] = {7, 8, 9};
    ConsoleCapture console;
    EXPECT_TRUE(package->SaveLinkedData("Bricks", linked, sizeof(linked)));
    // A second save under the same name answers false, logs the message and leaves the first data
    // in place.
    EXPECT_FALSE(package->SaveLinkedData("Bricks", linked, 1));
    EXPECT_NE(std::string::npos,
              console.Text().find("Trying to save linked substance data to a package that already has it"));
    const SharedBinaryData* saved = package->FindLinkedData("Bricks");
    ASSERT_NE(nullptr, saved);
    EXPECT_EQ(3u, saved->GetSize()) << "the size travels with the data";
    EXPECT_EQ(0, std::memcmp(saved->GetData(), linked, 3));
    // Names have to match in full; the beginning of a stored name finds nothing, and a miss is
    // answered with null.
    EXPECT_EQ(nullptr, package->FindLinkedData("Brick"));
}
} // namespace
