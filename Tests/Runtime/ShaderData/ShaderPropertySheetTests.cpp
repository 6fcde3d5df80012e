/*
 * Exercises a shader property sheet from outside: typed descriptor groups over one shared value
 * block, colour conversion on store and read, size limits, texture companion vectors, hashes, flat
 * buffers and copies. Fixture tests start with an empty sheet, turn names into IDs, and reach
 * values by an index within one type group. Literal indexes such as GetFloat(0) therefore depend
 * on the order in which a test stores its properties. Checks on raw value bytes sit beside checks
 * on the getters, because the two differ once a gamma colour is converted.
 */
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/ShaderData/FastPropertyName.h"
#include "Runtime/ShaderData/ShaderPropertySheet.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/ScopedGlobal.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
// Returns 1 for linear and the function below returns 0 for gamma; plain functions, because the
// setter takes a function pointer.
int SheetLinearSource()
{
    return 1;
}
int SheetGammaSource()
{
    return 0;
}

// Must be a named local: a temporary would be destroyed at the end of its own statement, before
// the sheet calls it is meant to cover.
struct ScopedColorSpace : ScopedGlobal<int (*)()>
{
    explicit ScopedColorSpace(bool linear)
        : ScopedGlobal(&SetActiveColorSpaceSource, linear ? &SheetLinearSource : &SheetGammaSource, nullptr)
    {
    }
};

// One sheet per test; freed through its reference count.
struct SheetTest : ::testing::Test
{
    // GoogleTest constructs a new fixture for each test, so this initializer gives each one an
    // empty sheet and indexes start at 0 again.
    ShaderPropertySheet* sheet = CreateShaderPropertySheet(kMemShader);
    ~SheetTest() override { sheet->Release(); }
    // Static, so the captureless fill lambda in the copy test can call it without a fixture
    // object.
    static int32_t ID(const char* name) { return PropertyIDFromName(name); }
    // The name must already exist as a vector: FindProperty answers -1 otherwise, and that goes
    // unchecked into GetVector.
    Vector4f Vector(const char* name) { return sheet->GetVector(sheet->FindProperty(ID(name), kShaderPropVector)); }
};
} // namespace

TEST_F(SheetTest, TypesAreGroupedWhileValuesAppend)
{
    sheet->SetVector(ID("_SheetVec"), Vector4f(1, 2, 3, 4), 0);
    sheet->GetOrAddTexture(ID("_SheetTex"));
    // Taken after the vector and the texture with its companions are stored, so it is the offset
    // the next appended value must get.
    const size_t before = sheet->GetValueBytesSize();
    sheet->SetFloat(ID("_SheetFloat"), 0, 7.5f);

    // The float group comes first, its value goes to the end of the block.
    EXPECT_EQ(ID("_SheetFloat"), sheet->GetName(kShaderPropFloat, 0));
    // The descriptor packs flag bits beside the offset, so the mask is needed before comparing
    // with a byte count.
    EXPECT_EQ(before, sheet->GetDescriptor(kShaderPropFloat, 0) & kShaderPropDescOffsetMask);
    EXPECT_EQ(7.5f, sheet->GetFloat(0));
    EXPECT_EQ(Vector4f(1, 2, 3, 4), Vector("_SheetVec"));
    Vector4f looked;
    EXPECT_TRUE(sheet->LookupVector(ID("_SheetVec"), looked));
    EXPECT_EQ(Vector4f(1, 2, 3, 4), looked);
    // Still index 0 although a float was inserted in front: the index counts within the vector
    // group, not over the whole sheet.
    EXPECT_EQ(0, sheet->FindProperty(ID("_SheetVec"), kShaderPropVector));
    // A lookup with the wrong type misses even though the name exists.
    EXPECT_EQ(-1, sheet->FindProperty(ID("_SheetVec"), kShaderPropFloat));
    // Never set by name here; adding the texture created it.
    EXPECT_TRUE(sheet->HasProperty(ID("_SheetTex_ST")));
    EXPECT_FALSE(sheet->HasProperty(ID("_SheetMissing")));

    // Sixteen different values, so a transposed or shifted copy could not pass the 64-byte
    // comparison below.
    Matrix4x4f m;
    for (int i = 0; i < 16; ++i)
        m.GetPtr()[i] = static_cast<float>(i);
    sheet->SetMatrix(ID("_SheetMatrix"), m, 0);
    sheet->SetBuffer(ID("_SheetBuffer"), 42, 0);
    EXPECT_EQ(0, memcmp(m.GetPtr(), sheet->GetMatrixData(0), 64));
    EXPECT_EQ(42, sheet->GetBuffer(0));
    EXPECT_EQ(1, sheet->GetCount(kShaderPropTexture));
}

TEST_F(SheetTest, GammaColoursInLinearSpace)
{
    ScopedColorSpace linear(true);
    sheet->SetFloat(ID("_GammaHalf"), kShaderPropFlagGammaColor, 0.5f);
    sheet->SetFloat(ID("_GammaOne"), kShaderPropFlagGammaColor, 1.0f);
    sheet->SetFloat(ID("_GammaTwo"), kShaderPropFlagGammaColor, 2.0f);
    float stored;
    // Reads the block directly, since GetFloat converts back to gamma and would hide what was
    // stored.
    memcpy(&stored, sheet->GetValueBytes(kShaderPropFloat, 0), 4);
    // The piecewise sRGB curve: ((0.5 + 0.055) / 1.055)^2.4 is about 0.2140. A plain 0.5^2.2 gives
    // about 0.2176 and would miss the tolerance.
    EXPECT_NEAR(0.2140f, stored, 1e-4f);
    EXPECT_NEAR(0.5f, sheet->GetFloat(0), 1e-6f);
    memcpy(&stored, sheet->GetValueBytes(kShaderPropFloat, 1), 4);
    EXPECT_EQ(1.0f, stored);
    memcpy(&stored, sheet->GetValueBytes(kShaderPropFloat, 2), 4);
    // Above 1 the expected curve is a plain power: 2^2.2 is about 4.595, where the sRGB formula
    // would give about 4.954.
    EXPECT_NEAR(powf(2.0f, 2.2f), stored, 1e-5f);
    EXPECT_NEAR(2.0f, sheet->GetFloat(2), 1e-5f);

    // The flag stays: a later store without it still converts.
    sheet->SetFloat(ID("_GammaHalf"), 0, 0.5f);
    // Index 0 again, because storing to an existing name overwrites its value in place.
    memcpy(&stored, sheet->GetValueBytes(kShaderPropFloat, 0), 4);
    EXPECT_NEAR(0.2140f, stored, 1e-4f);

    sheet->SetVector(ID("_GammaColor"), Vector4f(0.5f, 0.5f, 0.5f, 0.5f), kShaderPropFlagGammaColor);
    Vector4f raw;
    memcpy(&raw.x, sheet->GetValueBytes(kShaderPropVector, 0), 16);
    EXPECT_NEAR(0.2140f, raw.x, 1e-4f);
    // Alpha is not a colour channel: w keeps exactly 0.5 while x is converted.
    EXPECT_EQ(0.5f, raw.w);
    EXPECT_NEAR(0.5f, Vector("_GammaColor").z, 1e-6f);

    Vector4f looked;
    ASSERT_TRUE(sheet->LookupVector(ID("_GammaColor"), looked));
    EXPECT_NEAR(0.5f, looked.x, 1e-6f);
    EXPECT_EQ(0.5f, looked.w);
    EXPECT_FALSE(sheet->LookupVector(ID("_GammaHalf"), looked)); // a float, not a vector

    // The property is new, so the passed vector supplies the other components and 0.5 replaces
    // component 3. The result (0.5, 0, 0, 0.5) is then converted except for w.
    sheet->SetVectorComponent(ID("_GammaComponent"), 3, Vector4f(0.5f, 0, 0, 0), kShaderPropFlagGammaColor, 0.5f);
    memcpy(&raw.x, sheet->GetValueBytes(kShaderPropVector, 1), 16);
    EXPECT_NEAR(0.2140f, raw.x, 1e-4f);
    EXPECT_EQ(0.5f, raw.w);
}

TEST_F(SheetTest, GammaSpaceConvertsNothing)
{
    // With the source answering gamma, the flag has no effect on the value, hence exact
    // comparisons for both the raw bytes and the getter.
    ScopedColorSpace gamma(false);
    sheet->SetFloat(ID("_GammaHalf"), kShaderPropFlagGammaColor, 0.5f);
    float stored;
    memcpy(&stored, sheet->GetValueBytes(kShaderPropFloat, 0), 4);
    EXPECT_EQ(0.5f, stored);
    EXPECT_EQ(0.5f, sheet->GetFloat(0));
}

TEST_F(SheetTest, ArraysAreCappedWithWarnings)
{
    std::vector<float> values(2000, 3.0f);
    {
        // Scoped to its own block so that this capture ends before the next one starts.
        ConsoleCapture console;
        sheet->SetArray(ID("_SheetArray"), kShaderPropFloat, values.data(), 2000);
        EXPECT_NE(
            std::string::npos,
            console.Text().find("Property (_SheetArray) exceeds maximum allowed array size (2000). Cap to (1023)."));
    }
    EXPECT_EQ(1023, sheet->GetArraySize(kShaderPropFloat, 0));

    // Null data still creates the array, and its size of 10 binds later stores.
    sheet->SetArray(ID("_SmallArray"), kShaderPropVector, nullptr, 10);
    {
        ConsoleCapture console;
        // The count is in elements, so 1023 vectors need 4092 floats. 1023 itself is within the
        // general cap, so just the previous size can cause the warning.
        std::vector<float> big(1023 * 4, 1.0f);
        sheet->SetArray(ID("_SmallArray"), kShaderPropVector, big.data(), 1023);
        EXPECT_NE(std::string::npos,
                  console.Text().find(
                      "Property (_SmallArray) exceeds previous array size (1023 vs 10). Cap to previous size."));
    }
    EXPECT_EQ(10, sheet->GetArraySize(kShaderPropVector, 0));
    // Capping shortens the store but does not drop it: the first elements are written.
    EXPECT_EQ(Vector4f(1, 1, 1, 1), sheet->GetVector(0));

    // A count of zero adds no property through either call, rather than an array of size 0.
    sheet->SetArray(ID("_EmptyArray"), kShaderPropFloat, values.data(), 0);
    sheet->AddArray(ID("_EmptyArray"), kShaderPropFloat, 0);
    EXPECT_FALSE(sheet->HasProperty(ID("_EmptyArray")));
}

// The value block's offsets have 20 bits: an addition past 1 MiB is refused, naming the property.
TEST_F(SheetTest, ValueBlockNeverPassesOneMebibyte)
{
    // 16 matrix arrays of 1023 elements take 16 * 65472 bytes, just below 1 MiB.
    for (int i = 0; i < 16; ++i)
        sheet->AddArray(ID(("_Big" + std::to_string(i)).c_str()), kShaderPropMatrix, 1023);
    // The matrices take 1047552 bytes, which leaves 1024. 252 floats use 1008 of them, so exactly
    // 16 remain.
    sheet->AddArray(ID("_BigFloats"), kShaderPropFloat, 252);
    EXPECT_EQ(size_t(kShaderPropMaxValueBytes) - 16, sheet->GetValueBytesSize());
    ConsoleCapture console;
    // The last 16 bytes still take a vector.
    sheet->SetVector(ID("_LastVector"), Vector4f(1, 1, 1, 1), 0);
    // Filling the block to the last byte is allowed; the limit is inclusive.
    EXPECT_EQ(size_t(kShaderPropMaxValueBytes), sheet->GetValueBytesSize());
    EXPECT_EQ(Vector4f(1, 1, 1, 1), sheet->GetVector(0));
    sheet->AddArray(ID("_OneTooManyArray"), kShaderPropMatrix, 1023);
    // Refusal shows in the result as -1, where success gives an offset of 0 or more.
    EXPECT_EQ(-1, sheet->AddTextureProperty(ID("_OneTooManyTex"), nullptr));
    EXPECT_NE(std::string::npos, console.Text().find("Property (_OneTooManyArray) cannot be added"));
    EXPECT_NE(std::string::npos, console.Text().find("Property (_OneTooManyTex) cannot be added"));
    EXPECT_LE(sheet->GetValueBytesSize(), size_t(kShaderPropMaxValueBytes));
    // A refused array must leave no descriptor behind, or later lookups would find a name without
    // a value.
    EXPECT_FALSE(sheet->HasProperty(ID("_OneTooManyArray")));
}

TEST_F(SheetTest, NewTextureGetsCompanions)
{
    const TexturePropertyDefault def = {"bump", kTexDim2D};
    const int offset = sheet->AddTextureProperty(ID("_MainTex"), &def);
    ASSERT_GE(offset, 0);
    const TexturePropertyValue& v = sheet->GetTextureValue(0);
    EXPECT_EQ(0, v.textureID);
    EXPECT_EQ(kTexDim2D, v.requiredDimension);
    // The default name is kept as a property ID, not as text.
    EXPECT_EQ(ID("bump"), v.defaultName);
    EXPECT_EQ(Vector4f(1, 1, 0, 0), Vector("_MainTex_ST"));
    EXPECT_EQ(Vector4f(1, 1, 1, 1), Vector("_MainTex_TexelSize"));
    EXPECT_EQ(Vector4f(1, 1, 0, 0), Vector("_MainTex_HDR"));
    const int st = sheet->FindProperty(ID("_MainTex_ST"), kShaderPropVector);
    // The companion fields hold indexes within the vector group, the same kind FindProperty
    // returns, not byte offsets.
    EXPECT_EQ(st, v.stCompanion);
    EXPECT_TRUE(sheet->GetDescriptor(kShaderPropVector, st) & kShaderPropDescCompanion);
    EXPECT_TRUE(sheet->GetDescriptor(kShaderPropVector, v.texelSizeCompanion) & kShaderPropDescCompanion);

    // Companion positions stay valid when floats and vectors are added later.
    sheet->SetFloat(ID("_LateFloat"), 0, 1.0f);
    sheet->SetVector(ID("_LateVector"), Vector4f(9, 9, 9, 9), 0);
    // The x scale differs from 1 by about 5e-7. That counts as unchanged, so the stored vector
    // stays at exactly (1, 1, 0, 0).
    const float scale[2] = {1.0000005f, 1.0f}, offsetNone[2] = {0.0f, 0.0f};
    sheet->SetTextureScaleOffset(ID("_MainTex"), scale, offsetNone);
    EXPECT_EQ(Vector4f(1, 1, 0, 0), Vector("_MainTex_ST"));
    // Now y really changes, and the whole vector is written, including the tiny x difference that
    // was skipped before.
    const float scale2[2] = {1.0000005f, 2.0f};
    sheet->SetTextureScaleOffset(ID("_MainTex"), scale2, offsetNone);
    EXPECT_EQ(Vector4f(1.0000005f, 2.0f, 0, 0), Vector("_MainTex_ST"));
    // The vector is laid out as scale x, scale y, offset x, offset y, so component 2 is the x
    // offset.
    sheet->SetTextureScaleOffsetComponent(ID("_MainTex"), 2, 0.25f);
    EXPECT_EQ(Vector4f(1.0000005f, 2.0f, 0.25f, 0), Vector("_MainTex_ST"));
    // A stale companion index could have sent the scale and offset stores into this neighbour.
    EXPECT_EQ(Vector4f(9, 9, 9, 9), Vector("_LateVector"));
}

TEST_F(SheetTest, TextureReferencesAndCopies)
{
    // Setting by ID alone creates a bare texture: no companion vectors, and -1 in the companion
    // field.
    sheet->SetTextureID(ID("_BareTex"), 77, kTexDim2D, 3);
    EXPECT_FALSE(sheet->HasProperty(ID("_BareTex_ST")));
    EXPECT_EQ(77, sheet->GetTextureValue(0).textureID);
    EXPECT_EQ(-1, sheet->GetTextureValue(0).stCompanion);

    // Texel size is stored as (1/width, 1/height, width, height), and the dimension becomes 2D
    // without being passed.
    sheet->SetTextureIDAndSize(ID("_SizedTex"), 5, 64, 32, 1.0f / 64, 1.0f / 32);
    EXPECT_EQ(Vector4f(1.0f / 64, 1.0f / 32, 64, 32), Vector("_SizedTex_TexelSize"));
    EXPECT_EQ(kTexDim2D, sheet->GetTextureValue(1).dimension);
    // Texture ID 0 means no texture, so the passed size is ignored and the texel size goes back to
    // ones.
    sheet->SetTextureIDAndSize(ID("_SizedTex"), 0, 64, 32, 1.0f / 64, 1.0f / 32);
    EXPECT_EQ(Vector4f(1, 1, 1, 1), Vector("_SizedTex_TexelSize"));

    // The fourth member ends up in the texel size companion and the fifth in the HDR companion.
    const TextureReferenceRecord record = {9, kTexDimCube, 1, {0.5f, 0.25f, 2, 4}, {2, 1, 0, 0}};
    sheet->SetTextureReference(ID("_RefTex"), &record);
    EXPECT_EQ(Vector4f(2, 1, 0, 0), Vector("_RefTex_HDR"));
    EXPECT_EQ(kTexDimCube, sheet->GetTextureValue(2).dimension);

    ShaderPropertySheet* other = CreateShaderPropertySheet(kMemShader);
    // The target sheet is empty, so the companions must be created there and the copied value must
    // hold indexes valid in that sheet.
    other->CopyTextureFrom(*sheet, ID("_RefTex"));
    const TexturePropertyValue& copied = other->GetTextureValue(0);
    EXPECT_EQ(9, copied.textureID);
    EXPECT_EQ(Vector4f(0.5f, 0.25f, 2, 4), other->GetVector(copied.texelSizeCompanion));
    EXPECT_TRUE(other->GetDescriptor(kShaderPropVector, copied.hdrCompanion) & kShaderPropDescCompanion);
    other->Release();

    const int32_t extraBefore = sheet->GetTextureValue(2).extra;
    // Clears by texture ID, not by property: just the ID becomes 0, while the dimension and the
    // extra field survive.
    sheet->ClearTextureReferences(9);
    EXPECT_EQ(0, sheet->GetTextureValue(2).textureID);
    EXPECT_EQ(extraBefore, sheet->GetTextureValue(2).extra);
    EXPECT_EQ(kTexDimCube, sheet->GetTextureValue(2).dimension);
}

TEST_F(SheetTest, HashesFlatCopiesAndDeepCopies)
{
    // An empty sheet hashes to 0 for both content and layout.
    sheet->ComputeHashes();
    EXPECT_EQ(0u, sheet->GetContentHash());
    EXPECT_EQ(0u, sheet->GetLayoutHash());

    sheet->SetFloat(ID("_FlatFloat"), 0, 3.0f);
    sheet->SetVector(ID("_FlatVector"), Vector4f(1, 2, 3, 4), 0);
    sheet->GetOrAddTexture(ID("_FlatTex"));
    sheet->ComputeHashes();
    const uint32_t content = sheet->GetContentHash();
    EXPECT_NE(0u, content);

    // Words rather than bytes, which gives the buffer 4-byte alignment; the size is rounded up and
    // then asserted to be a multiple of 4.
    std::vector<uint32_t> buffer((sheet->GetFlatSize() + 3) / 4);
    ASSERT_EQ(0u, sheet->GetFlatSize() % 4);
    sheet->WriteFlat(buffer.data());
    ShaderPropertySheet* view = CreateShaderPropertySheet(kMemShader);
    ASSERT_TRUE(view->ReadFlat(buffer.data(), sheet->GetFlatSize()));
    // Checked before ComputeHashes runs on the view, so the hashes must have travelled in the flat
    // data; recomputing them below must agree.
    EXPECT_EQ(content, view->GetContentHash());
    EXPECT_EQ(sheet->GetLayoutHash(), view->GetLayoutHash());
    EXPECT_EQ(3.0f, view->GetFloat(view->FindProperty(ID("_FlatFloat"), kShaderPropFloat)));
    EXPECT_EQ(Vector4f(1, 2, 3, 4), view->GetVector(view->FindProperty(ID("_FlatVector"), kShaderPropVector)));
    view->ComputeHashes();
    EXPECT_EQ(content, view->GetContentHash());

    // A copy of a view owns its memory.
    ShaderPropertySheet copy(*view, kMemShader);
    view->Release();
    // Zeroes the viewed memory in place. Had the copy still pointed into it, its recomputed hash
    // would change.
    buffer.assign(buffer.size(), 0);
    copy.ComputeHashes();
    EXPECT_EQ(content, copy.GetContentHash());
    sheet->SetFloat(ID("_FlatFloat"), 0, 4.0f);
    EXPECT_EQ(3.0f, copy.GetFloat(0));

    // Sizes that do not add up are refused.
    std::vector<uint32_t> bad(buffer.size(), 0);
    sheet->WriteFlat(bad.data());
    ShaderPropertySheet* refused = CreateShaderPropertySheet(kMemShader);
    // Correct content, but a size of 16 is too short for it.
    EXPECT_FALSE(refused->ReadFlat(bad.data(), 16));
    bad[5] = 0x7fffffff; // property count
    EXPECT_FALSE(refused->ReadFlat(bad.data(), bad.size() * 4));
    refused->Release();

    // Both the descriptors and the value bytes must be gone, not just the count.
    sheet->Clear(true);
    EXPECT_EQ(0, sheet->GetTotalCount());
    EXPECT_EQ(0u, sheet->GetValueBytesSize());
}

TEST(ShaderPropertySheetLookup, FindsEveryVectorOfGroupsOfAnySize)
{
    // The scan takes names four at a time: every position of groups around that width, with other
    // groups before and after the vectors.
    for (int count = 0; count <= 9; ++count)
    {
        ShaderPropertySheet* sheet = CreateShaderPropertySheet(kMemShader);
        sheet->SetFloat(PropertyIDFromName("_LookupFloat"), 0, 1.0f);
        // The texture brings companion vectors of its own, at least the _ST one, so the scanned
        // group is larger than count, even when count is 0.
        sheet->GetOrAddTexture(PropertyIDFromName("_LookupTex"));
        for (int i = 0; i < count; ++i)
        {
            const std::string name = "_LookupVec" + std::to_string(i);
            sheet->SetVector(PropertyIDFromName(name.c_str()), Vector4f(float(i), 1, 2, 3), 0);
        }
        for (int i = 0; i < count; ++i)
        {
            const std::string name = "_LookupVec" + std::to_string(i);
            // No stored vector starts with -1, so a lookup that reports success without writing
            // would be caught.
            Vector4f looked(-1, -1, -1, -1);
            ASSERT_TRUE(sheet->LookupVector(PropertyIDFromName(name.c_str()), looked)) << count << " " << i;
            EXPECT_EQ(Vector4f(float(i), 1, 2, 3), looked) << count << " " << i;
        }
        // A failed lookup must leave the output alone, so callers can preset a default.
        Vector4f untouched(5, 5, 5, 5);
        EXPECT_FALSE(sheet->LookupVector(PropertyIDFromName("_LookupFloat"), untouched)) << count;
        EXPECT_FALSE(sheet->LookupVector(PropertyIDFromName("_LookupMissing"), untouched)) << count;
        EXPECT_EQ(Vector4f(5, 5, 5, 5), untouched);
        sheet->Release();
    }
}

// A sheet copied into again and again (a kept working copy) holds each source exactly, whatever it
// held before; a sheet viewing a flat buffer is copied into memory of its own, the buffer untouched.
TEST_F(SheetTest, CopiesOverWhatItHeldAndNeverIntoAView)
{
    struct Source
    {
        int floats;
        int vectors;
        bool texture;
    };
    // The order matters: shrink to nothing, grow past the first size, shrink again, then return to
    // the first shape with other values.
    const Source sources[] = {{3, 2, true}, {0, 0, false}, {6, 5, true}, {1, 0, false}, {3, 2, true}};
    const auto fill = [](ShaderPropertySheet& s, const Source& source, float base)
    {
        for (int i = 0; i < source.floats; ++i)
            s.SetFloat(ID(("_CopyFloat" + std::to_string(i)).c_str()), 0, base + static_cast<float>(i));
        for (int i = 0; i < source.vectors; ++i)
            s.SetVector(ID(("_CopyVector" + std::to_string(i)).c_str()), Vector4f(base, 1, 2, static_cast<float>(i)),
                        0);
        if (source.texture)
            s.SetTextureID(ID("_CopyTex"), 40 + source.floats, kTexDim2D, 0);
    };
    // Comparing flat bytes covers names, descriptors, values and hashes at once, so leftovers from
    // an earlier, larger source would show.
    const auto flat = [](const ShaderPropertySheet& s)
    {
        std::vector<uint8_t> bytes(s.GetFlatSize());
        s.WriteFlat(bytes.data());
        return bytes;
    };
    ShaderPropertySheet target(kMemShader);
    float base = 100.0f;
    for (const Source& source : sources)
    {
        ShaderPropertySheet* from = CreateShaderPropertySheet(kMemShader);
        fill(*from, source, base);
        base += 100.0f;
        // Computed before the assignment, so the target has to receive the hashes rather than work
        // them out.
        from->ComputeHashes();
        target = *from;
        EXPECT_EQ(flat(*from), flat(target)) << source.floats << " floats, " << source.vectors << " vectors";
        EXPECT_EQ(from->GetContentHash(), target.GetContentHash());
        EXPECT_EQ(from->GetLayoutHash(), target.GetLayoutHash());
        from->Release();
    }

    // The view and its source have the same layout, so the copy would fit the viewed buffer.
    const Source layout = {2, 1, false};
    fill(*sheet, layout, 1.0f);
    std::vector<uint8_t> buffer(sheet->GetFlatSize());
    sheet->WriteFlat(buffer.data());
    // Snapshot of the buffer, to prove that assigning to the view writes nothing through it.
    const std::vector<uint8_t> written = buffer;
    ShaderPropertySheet* view = CreateShaderPropertySheet(kMemShader);
    ASSERT_TRUE(view->ReadFlat(buffer.data(), buffer.size()));
    ShaderPropertySheet* from = CreateShaderPropertySheet(kMemShader);
    fill(*from, layout, 7.0f);
    *view = *from;
    EXPECT_EQ(written, buffer);
    EXPECT_EQ(flat(*from), flat(*view));
    // Wiping the old buffer shows that the former view now reads from its own memory.
    buffer.assign(buffer.size(), 0);
    EXPECT_EQ(flat(*from), flat(*view));
    from->Release();
    view->Release();
}
