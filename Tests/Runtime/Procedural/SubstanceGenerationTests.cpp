// Materials linked and generated on the worker's path: the pixels uploaded against the recipes,
// the chains and the device textures reused, readable copies, script changes regenerating only the
// outputs they alter, the linker runs (packages pushed once per prototype, saved links reused),
// bad packages, sizes and baked data failing with one error each, and stored pixels read back.
#include "Runtime/Images/ImageBuffer.h"
#include "Runtime/Images/TextureFormat.h"
#include "Runtime/Procedural/ProceduralModule.h"
#include "Runtime/Procedural/SubstanceLinking.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/ScopedGlobal.h"
#include "Tests/Runtime/Procedural/ProceduralTestSupport.h"
#include "Tests/Runtime/Shaders/MaterialTestSupport.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
using namespace proceduraltest;

// Each search restarts one character after the last hit, so overlapping matches count separately:
// "aa" in "aaa" gives 2. The callers expect exactly 1, which catches a missing message as well as
// a repeated one.
int CountOf(const std::string& text, const std::string& what)
{
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// The fixture's worker is off, so nothing is computed until Drain alternates Update and
// RunWorkerBatch. This lets the test look at the material both before and after its generation.
TEST_F(ProceduralTest, TheFirstGenerationUploadsEveryOutputsWholeChainAsTheRecipeGivesIt)
{
    System();
    const substance::Package package = TestPackage(8, 7);
    ProceduralMaterial* material = NewMaterial(NewArchive(package), package);
    // The after-load step run inside NewMaterial has already counted one request. It stays pending
    // because no batch has run yet, and the count must be back at 0 after Drain.
    EXPECT_EQ(1, material->m_PendingRequests);
    Drain();
    EXPECT_EQ(0u, material->m_Flags & kProceduralFailed);
    EXPECT_EQ(0, material->m_PendingRequests);
    // An ASSERT, because the last check of the test reads through this pointer.
    ASSERT_NE(nullptr, material->m_Link);
    for (size_t i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(i);
        ProceduralTexture* texture = Output(material, i);
        const TextureUploadCall* upload = LastUpload(texture);
        ASSERT_NE(nullptr, upload);
        // 256 x 128 with the whole chain: 9 levels.
        EXPECT_EQ(256, upload->width);
        EXPECT_EQ(128, upload->height);
        // The wider side sets the count: 256 halves to 1 in eight steps, which makes nine levels,
        // while the height reaches 1 a level earlier and stays there (2 x 1, then 1 x 1).
        EXPECT_EQ(9, upload->mipCount);
        EXPECT_EQ(kTexFormatRGBA32, upload->format);
        EXPECT_EQ(GetMipChainSize(256, 128, kTexFormatRGBA32, 9), upload->bytes.size());
        // The expected bytes hold level 0, 256 * 128 * 4 = 131072 of them, and CountOff compares
        // just that many, so the smaller levels are checked by the total size above and not by
        // their pixels. The recipe is chosen by the package UID because the linked UID is a
        // different number after linking.
        EXPECT_EQ(0, CountOff(upload->bytes, ExpectedLevel0(*material, texture->GetPackageUID())));
        EXPECT_EQ(kProceduralUploadGenerated, texture->m_UploadState);
        EXPECT_EQ(9, texture->m_TextureParameters.mipLevels);
        EXPECT_TRUE(texture->m_BakedData.empty()) << "not readable";
        EXPECT_EQ(1u, DeleteCount(texture)) << "the placeholder's device texture made way once";
        EXPECT_NE(texture->GetLinkedUID(), texture->GetPackageUID()) << "re-formatted at linking";
    }
    EXPECT_EQ(0, material->m_Link->pendingMaterials) << "counted down by the first upload";
}

// The steps build on each other: every count is compared with a baseline taken after the first
// generation, so the increments add up over the test, and a step put in the middle shifts the
// expectations after it.
TEST_F(ProceduralTest, AScriptChangeRegeneratesTheOutputsItAltersIntoTheSameDeviceTextureUntilTheSizeChanges)
{
    System();
    const substance::Package package = TestPackage(6, 6);
    ProceduralMaterial* material = NewMaterial(NewArchive(package), package);
    Drain();
    ProceduralTexture* gradient = Output(material, 0);
    ProceduralTexture* noise = Output(material, 1);
    // Taken after the first Drain, so the placeholder and first generated uploads are already
    // included and what follows measures regeneration alone.
    const size_t gradientUploads = UploadCount(gradient), noiseUploads = UploadCount(noise);
    const size_t gradientDeletes = DeleteCount(gradient);

    const float from[4] = {0.0f, 1.0f, 0.5f, 1.0f};
    material->SetInputValue("from", from);
    material->RebuildTextures();
    Drain();
    EXPECT_EQ(gradientUploads + 1, UploadCount(gradient));
    // TestPackage makes the noise output as a copy of the gradient's description, so both name the
    // same two colour inputs, and TestInputs lists both outputs as altered by "from".
    EXPECT_EQ(noiseUploads + 1, UploadCount(noise)) << "noise reads 'from' too";
    EXPECT_EQ(gradientDeletes, DeleteCount(gradient)) << "same size, mips and format: the device texture is kept";
    EXPECT_EQ(0, CountOff(LastUpload(gradient)->bytes, ExpectedLevel0(*material, kGradientUID)));

    const float cells[4] = {9, 0, 0, 0};
    material->SetInputValue("cells", cells);
    material->RebuildTextures();
    Drain();
    EXPECT_EQ(gradientUploads + 1, UploadCount(gradient)) << "cells alter the noise only";
    EXPECT_EQ(noiseUploads + 2, UploadCount(noise));
    EXPECT_EQ(0, CountOff(LastUpload(noise)->bytes, ExpectedLevel0(*material, kNoiseUID)));

    // The values are base-2 logarithms: 2^5 x 2^4 is 32 x 16, with six levels (32, 16, 8, 4, 2, 1
    // wide). TestInputs marks this input as altering each output, whatever the recipe reads.
    const float size[4] = {5, 4, 0, 0};
    material->SetInputValue("$outputsize", size);
    material->RebuildTextures();
    Drain();
    EXPECT_EQ(gradientDeletes + 1, DeleteCount(gradient)) << "a new size makes a new device texture";
    EXPECT_EQ(32, LastUpload(gradient)->width);
    EXPECT_EQ(16, LastUpload(gradient)->height);
    EXPECT_EQ(6, LastUpload(gradient)->mipCount);
    EXPECT_EQ(0, CountOff(LastUpload(gradient)->bytes, ExpectedLevel0(*material, kGradientUID)));

    // Nothing changed: no computation, no upload.
    const size_t uploads = m_Device.uploads.size();
    // The counter already holds the work of the steps above, so it is compared with its value here
    // and not with zero. Checking it beside the uploads also catches an output that was computed
    // and then not uploaded.
    const uint64_t computed = substance::GetCounters().computedOutputs;
    material->RebuildTextures();
    Drain();
    EXPECT_EQ(uploads, m_Device.uploads.size());
    EXPECT_EQ(computed, substance::GetCounters().computedOutputs);
    EXPECT_EQ(0, material->m_PendingRequests);
}

// The material is made readable through its flags before its after-load step, so the first
// generation already stores the copies.
TEST_F(ProceduralTest, AReadableMaterialKeepsLevelZeroOfEachRGBA32Output)
{
    System();
    const substance::Package package = TestPackage(5, 3);
    ProceduralMaterial* material = NewMaterial(NewArchive(package), package, "Tiles", kProceduralReadable);
    Drain();
    for (size_t i = 0; i < 2; ++i)
    {
        ProceduralTexture* texture = Output(material, i);
        // 32 * 8 * 4 = 1024 bytes, exactly one level.
        EXPECT_EQ(size_t(32 * 8 * 4), texture->m_BakedData.size()) << i;
        EXPECT_EQ(0, CountOff(texture->m_BakedData, ExpectedLevel0(*material, texture->GetPackageUID()))) << i;
        EXPECT_EQ(32, texture->m_BakedParameters.width);
        EXPECT_EQ(8, texture->m_BakedParameters.height);
        // The parameters describe the whole chain of six levels although the stored bytes cover
        // level 0 alone, so the length of m_BakedData must not be worked out from mipLevels here.
        EXPECT_EQ(6, texture->m_BakedParameters.mipLevels);
        EXPECT_EQ(kTexFormatRGBA32, texture->m_BakedParameters.textureFormat);
    }
}

// The first part puts two materials into one batch, the second part puts them into separate
// batches. Where Drain stands relative to the NewMaterial calls decides which of the two is
// tested.
TEST_F(ProceduralTest, PackagesArePushedOncePerPrototypeAndSavedLinksAreReused)
{
    struct Case
    {
        const char* what;
        const char* second; // the second material's prototype
        bool renamed;       // its package was pushed again (its UIDs collided)
    };
    // Each case gets a system and an archive of its own, so no link or saved data from the first
    // can serve the second.
    for (const Case& c :
         {Case{"two prototypes of one package", "Walls", false}, Case{"two materials of one prototype", "Tiles", true}})
    {
        SCOPED_TRACE(c.what);
        System();
        const substance::Package package = TestPackage(4, 4);
        SubstanceArchive* archive = NewArchive(package);
        ProceduralMaterial* first = NewMaterial(archive, package, "Tiles");
        // Made before Drain runs, so both materials wait for linking at the same time and go into
        // the same batch.
        ProceduralMaterial* second = NewMaterial(archive, package, c.second);
        Drain();
        ASSERT_NE(nullptr, first->m_Link);
        EXPECT_EQ(first->m_Link, second->m_Link) << "linked in one batch, one link";
        EXPECT_EQ(int32_t(kGradientUID), first->m_Outputs[0].linkedUIDBeforeShuffle);
        // One comparison serves both cases: the "Walls" material must keep the package's UID 10,
        // while the second "Tiles" material must have been given some other number.
        EXPECT_EQ(c.renamed, int32_t(kGradientUID) != second->m_Outputs[0].linkedUIDBeforeShuffle);
        for (ProceduralMaterial* material : {first, second})
            for (size_t i = 0; i < 2; ++i)
            {
                // The pixels are checked in both cases because a renamed output still has to find
                // its way back to the right texture: a mix-up of UIDs would show the gradient
                // where the noise belongs.
                const TextureUploadCall* upload = LastUpload(Output(material, i));
                ASSERT_NE(nullptr, upload);
                EXPECT_EQ(0, CountOff(upload->bytes, ExpectedLevel0(*material, Output(material, i)->GetPackageUID())));
            }
        // Objects go before the system, since their links release engine handles of its context.
        for (Object* object : m_Objects)
            DestroySingleObject(object);
        // Without this the next case, and the fixture's destructor after it, would destroy the
        // same objects again.
        m_Objects.clear();
        DestroySubstanceSystem();
    }

    // A material that keeps its link saves it in the archive; the next one of its prototype takes it.
    System();
    const substance::Package package = TestPackage(4, 4);
    SubstanceArchive* archive = NewArchive(package);
    // Drained before the second material exists, so the two cannot share a batch and the second
    // has to find the saved data in the archive.
    ProceduralMaterial* first = NewMaterial(archive, package, "Tiles", kProceduralKeepLinkedData);
    Drain();
    const SharedBinaryData* saved = archive->GetPackage()->FindLinkedData("Tiles");
    ASSERT_NE(nullptr, saved);
    // This and the comparison for the second material are of pointers: equal bytes from another
    // linker run would not pass.
    EXPECT_EQ(saved, first->m_Link->linkedData);
    ProceduralMaterial* second = NewMaterial(archive, package, "Tiles", kProceduralKeepLinkedData);
    Drain();
    ASSERT_NE(nullptr, second->m_Link);
    // Each material has a link object of its own here, unlike in the batch above; what they share
    // is the linked data.
    EXPECT_NE(first->m_Link, second->m_Link);
    EXPECT_EQ(saved, second->m_Link->linkedData) << "reused, not linked again";
    EXPECT_EQ(0, CountOff(LastUpload(Output(second, 0))->bytes, ExpectedLevel0(*second, kGradientUID)));
}

// The cases use one system in turn, so each also shows that the failure before it left nothing
// pending.
TEST_F(ProceduralTest, BadPackagesSizesAndBakedDataFailWithOneErrorEachAndNoCrash)
{
    System();
    substance::Package package = TestPackage(4, 4);
    std::vector<uint8_t> bytes = substance::WritePackage(package);
    substance::Package unknownType = package;
    // Input 3 is "cells" in TestPackage's order; the rest of the package stays valid, so its type
    // is what gets it refused.
    unknownType.inputs[3].type = 11;
    std::vector<uint8_t> unknownBytes = substance::WritePackage(unknownType);
    // The expected outcome of one bad input. `fails` tells a package that cannot be linked, which
    // marks the material as failed, from a size refused when the computation starts, which leaves
    // that flag clear.
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
        float log2Size; // "$outputsize" set on the material
        const char* error;
        bool fails;
    };
    const Case cases[] = {
        {"truncated package", std::vector<uint8_t>(bytes.begin(), bytes.begin() + std::ptrdiff_t(bytes.size() / 2)), 4,
         "Failed to pack substance (substanceLinkerHandlePushAssemblyMemory)", true},
        {"unknown kit type", unknownBytes, 4, "Failed to pack substance (substanceLinkerHandlePushAssemblyMemory)",
         true},
        {"2^31 x 2^31 output", bytes, 31, "Failed to start substance computation Material(Tiles) Error Code (6)",
         false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto* archive = New<SubstanceArchive>();
        archive->SetPackageData(c.bytes);
        // Made anew for each case, so the count covers this case's messages alone.
        ConsoleCapture console;
        // Put together by hand because NewMaterial ends with the after-load step, and the size has
        // to be set before that. It has just the gradient texture, so one output is enough to
        // bring out each error.
        auto* material = New<ProceduralMaterial>();
        material->SetName("Tiles");
        material->m_PrototypeName = "Tiles";
        material->m_SubstancePackage.SetInstanceID(archive->GetInstanceID());
        material->m_Inputs = TestInputs(package);
        // Input 2 is "$outputsize"; both exponents are set, so 31 asks for 2^31 x 2^31. The
        // packages' own value is 4, and the two package cases leave it at that.
        material->m_Inputs[2].value.scalar[0] = material->m_Inputs[2].value.scalar[1] = c.log2Size;
        auto* texture = New<ProceduralTexture>();
        // Both 32-bit halves start as the package's UID, 10, giving 0xA0000000A. The cast has to
        // come before the shift, since shifting a 32-bit value by 32 is undefined.
        texture->m_SubstanceTextureUID = uint64_t(kGradientUID) << 32 | kGradientUID;
        texture->OnAfterLoad(0);
        material->m_Textures.emplace_back(texture);
        material->OnAfterLoad(0);
        Drain();
        EXPECT_EQ(1, CountOf(console.Text(), c.error)) << console.Text();
        EXPECT_EQ(c.fails, (material->m_Flags & kProceduralFailed) != 0);
        // Whichever way the case fails, the texture keeps its placeholder and the request is still
        // counted down, so nothing waits for a result that will not come.
        EXPECT_EQ(kProceduralUploadPlaceholder, texture->m_UploadState);
        EXPECT_EQ(0, material->m_PendingRequests);
    }

    // Baked data shorter than its size says: the placeholder, one error.
    ConsoleCapture console;
    auto* texture = New<ProceduralTexture>();
    texture->SetName("Short");
    // Width, height, levels and format: one 8 x 8 level at four bytes a pixel takes 256 bytes, and
    // the data below has 255.
    texture->m_BakedParameters = {8, 8, 1, kTexFormatRGBA32};
    texture->m_BakedData.assign(8 * 8 * 4 - 1, 0x7F);
    texture->OnAfterLoad(0);
    EXPECT_EQ(kProceduralUploadPlaceholder, texture->m_UploadState);
    // The parameters are reset along with the refusal, so the texture no longer claims a size it
    // has no data for.
    EXPECT_EQ(0, texture->m_BakedParameters.width);
    EXPECT_EQ(1, CountOf(console.Text(), "ProceduralTexture(Short): baked data of 8 x 8")) << console.Text();
    const TextureUploadCall* upload = LastUpload(texture);
    ASSERT_NE(nullptr, upload);
    EXPECT_EQ(1, upload->width);
}
} // namespace

namespace
{
// The times are fed in by hand, so the result does not depend on a clock. Each step is drained
// before the next, which keeps a rebuild still waiting from hiding whether a step asked for one.
TEST_F(ProceduralTest, AnimationSetsTimeAtItsUpdateRateAndWhenTimeGoesBack)
{
    System();
    const substance::Package package = TestPackage(2, 2);
    ProceduralMaterial* material = NewMaterial(NewArchive(package), package, "Tiles", kProceduralAnimated);
    Drain();
    EXPECT_EQ(std::vector<int32_t>{material->GetInstanceID()}, GetSubstanceSystem()->GetAnimated());
    // The steps below are worked out for this rate, so with another one they would mean nothing
    // and the test stops here.
    ASSERT_EQ(42, material->m_AnimationUpdateRate);
    struct Step
    {
        int hundredths; // the game time in 0.01 s
        bool sets;      // "$time" set and the outputs rebuilt
    };
    // Rate 42: past the last update by more than 0.042 s, or back in time.
    const Step steps[] = {{1, false}, {4, false}, {5, true},  {9, false}, {10, true}, {14, false},
                          {15, true}, {3, true},  {7, false}, {8, true},  {8, false}};
    // The distance is measured from the last time that was set, not from the last call. After 0.05
    // is set, 0.09 is 0.04 past it and does nothing, and 0.10 is 0.05 past it and sets. From 0.15
    // the step back to 0.03 sets at once and becomes the new reference, so 0.07 is too near, 0.08
    // sets, and a second 0.08 does nothing.
    for (const Step& step : steps)
    {
        const float time = float(step.hundredths) * 0.01f;
        // Copied as a value, since UpdateAnimation may overwrite the input it comes from.
        const float before = material->FindInput("$time")->value.scalar[0];
        const int32_t pending = material->m_PendingRequests;
        material->UpdateAnimation(time);
        EXPECT_EQ(step.sets ? time : before, material->FindInput("$time")->value.scalar[0]) << step.hundredths;
        // The request is counted inside UpdateAnimation itself, before any system update.
        EXPECT_EQ(pending + (step.sets ? 1 : 0), material->m_PendingRequests) << step.hundredths;
        Drain();
    }
    material->m_AnimationUpdateRate = 0;
    // Nearly five seconds past the last set time, far beyond what the rate of 42 needed, so the
    // rate of 0 is what holds it back.
    material->UpdateAnimation(5.0f);
    EXPECT_NE(5.0f, material->FindInput("$time")->value.scalar[0]) << "rate 0 never animates";
}

// Both materials are generated first and one is frozen afterwards, so each has generated textures
// when the reload reaches it.
TEST_F(ProceduralTest, ReloadingAllTexturesRegeneratesGeneratedOutputsAndSkipsFrozenMaterialsWithOneError)
{
    System();
    const substance::Package package = TestPackage(3, 3);
    SubstanceArchive* archive = NewArchive(package);
    ProceduralMaterial* material = NewMaterial(archive, package);
    ProceduralMaterial* frozen = NewMaterial(archive, package, "Walls");
    Drain();
    // Just the flag is set, which is enough to show that the reload goes by it.
    frozen->m_Flags |= kProceduralFrozen;
    const size_t uploads = UploadCount(Output(material, 0)), deletes = DeleteCount(Output(material, 0));
    const size_t frozenUploads = UploadCount(Output(frozen, 0));
    ConsoleCapture console;
    // Two reloads, so that the checks can tell work repeated each time (two more deletes and
    // uploads) from the message about the frozen material, which appears once over both.
    for (int i = 0; i < 2; ++i)
        Texture::ReloadAllTextures(true, true, false); // through the installed reload
    // Unlike a rebuild at an unchanged size, which keeps the device texture, each reload deletes
    // it and uploads a new one.
    EXPECT_EQ(deletes + 2, DeleteCount(Output(material, 0)));
    EXPECT_EQ(uploads + 2, UploadCount(Output(material, 0)));
    EXPECT_EQ(0, CountOff(LastUpload(Output(material, 0))->bytes, ExpectedLevel0(*material, kGradientUID)));
    EXPECT_NE(0u, material->m_Flags & kProceduralReloaded);
    EXPECT_EQ(frozenUploads, UploadCount(Output(frozen, 0)));
    EXPECT_EQ(1, CountOf(console.Text(), "ProceduralMaterial Walls has been frozen with FreezeAndReleaseSourceData()"))
        << console.Text();
    // No Drain follows the reloads: they finish the generation before they return, and the upload
    // checks above rely on that.
    EXPECT_FALSE(GetSubstanceSystem()->IsProcessing());
}

// Two separate parts: a texture with stored data and no material, then a material whose size is
// fixed in its link until a script changes it.
TEST_F(ProceduralTest, ValidBakedDataIsUploadedAtLoadAndAFixedSizeChangedByScriptLinksAgain)
{
    System();
    auto* baked = New<ProceduralTexture>();
    // The chain of a 4 x 2 image is 4 x 2, 2 x 1 and 1 x 1, so three levels are the whole of it.
    baked->m_BakedParameters = {4, 2, 3, kTexFormatRGBA32};
    baked->m_BakedData.assign(size_t(GetMipChainSize(4, 2, kTexFormatRGBA32, 3)), 0x3C);
    baked->OnAfterLoad(0);
    EXPECT_EQ(kProceduralUploadBaked, baked->m_UploadState);
    const TextureUploadCall* upload = LastUpload(baked);
    ASSERT_NE(nullptr, upload);
    EXPECT_EQ(4, upload->width);
    EXPECT_EQ(3, upload->mipCount);
    EXPECT_EQ(std::vector<uint8_t>(upload->bytes.size(), 0x3C), upload->bytes);
    EXPECT_TRUE(baked->m_BakedData.empty()) << "handed to the device";

    const substance::Package package = TestPackage(3, 3);
    ProceduralMaterial* material = NewMaterial(NewArchive(package), package, "Tiles", kProceduralFixedSizeAndSeed);
    Drain();
    ASSERT_NE(nullptr, material->m_Link);
    EXPECT_EQ(8, LastUpload(Output(material, 0))->width);
    EXPECT_EQ(UINT32_MAX, material->FindInput("$outputsize")->internalIndex) << "built into the link";
    const float size[4] = {2, 1, 0, 0};
    // The link was made for 8 x 8 and has no size input to set, so the new value cannot reach it.
    // Setting it therefore drops the link and the fixed-size flag at once, and the rebuild below
    // has to link before it can compute.
    material->SetInputValue("$outputsize", size);
    EXPECT_EQ(nullptr, material->m_Link) << "released";
    EXPECT_EQ(0u, material->m_Flags & kProceduralFixedSizeAndSeed);
    material->RebuildTextures();
    Drain();
    ASSERT_NE(nullptr, material->m_Link) << "linked again";
    // 2^2 x 2^1 gives 4 x 2, so the new link uses the script's size and not the package's 8 x 8.
    EXPECT_EQ(4, LastUpload(Output(material, 0))->width);
    EXPECT_EQ(2, LastUpload(Output(material, 0))->height);
    EXPECT_EQ(0, CountOff(LastUpload(Output(material, 0))->bytes, ExpectedLevel0(*material, kGradientUID)));
}
} // namespace

namespace
{
// The outputs of the frames in between are not checked, as they depend on timing. What must hold
// under any timing is that the work ends, the request counts return to 0 and the last upload shows
// the last values.
TEST_F(ProceduralTest, StressScriptChangesRegenerateOnTheWorkerWhileTheMainThreadUpdates)
{
    // Called directly because the fixture's System() creates the system with its worker off.
    CreateSubstanceSystem(true);
    SubstanceSystem& system = *GetSubstanceSystem();
    const substance::Package package = TestPackage(4, 4);
    SubstanceArchive* archive = NewArchive(package);
    std::vector<ProceduralMaterial*> materials;
    const char* prototypes[] = {"A", "B", "C", "D"};
    for (const char* prototype : prototypes)
        materials.push_back(NewMaterial(archive, package, prototype));
    for (int frame = 0; frame < 300; ++frame)
    {
        // The four materials take turns, 75 changes each.
        ProceduralMaterial* material = materials[size_t(frame) % materials.size()];
        // A material's turns are four frames apart, and 4 is no multiple of 17, 5 or 7, so each
        // turn changes red, blue and the cells. The colours stay within 0 to 1. The last turn of
        // "A" is frame 296: red 7/16, blue 1/4 and 4 cells.
        const float from[4] = {float(frame % 17) / 16.0f, 0.5f, float(frame % 5) / 4.0f, 1.0f};
        material->SetInputValue("from", from);
        const float cells[4] = {float(2 + frame % 7), 0, 0, 0};
        material->SetInputValue("cells", cells);
        material->RebuildTextures();
        // One update a frame and no waiting, so a material can be changed again while the worker
        // is still busy with its earlier values.
        system.Update(false);
    }
    // Drain would not do here: it runs batches on the calling thread, while this system has a
    // worker of its own.
    system.WaitForCompletion();
    EXPECT_FALSE(system.IsProcessing());
    for (ProceduralMaterial* material : materials)
    {
        EXPECT_EQ(0, material->m_PendingRequests) << material->GetName();
        for (size_t i = 0; i < 2; ++i)
        {
            const TextureUploadCall* upload = LastUpload(Output(material, i));
            ASSERT_NE(nullptr, upload);
            EXPECT_EQ(0, CountOff(upload->bytes, ExpectedLevel0(*material, Output(material, i)->GetPackageUID())))
                << material->GetName() << " " << i << ": the last upload is of the last values";
        }
    }
}
} // namespace

namespace
{
// The failure is injected into the kit by counting selections, so the test depends on the order in
// which records select their outputs and on each having two.
TEST_F(ProceduralTest, ASelectionFailureForTheSecondOfThreeRecordsRemovesOnlyIt)
{
    System();
    const substance::Package package = TestPackage(3, 3);
    SubstanceArchive* archive = NewArchive(package);
    // Records select from the last to the first, two outputs each: the third selection is the second
    // record's first.
    substance::FailSelection(3);
    ConsoleCapture console;
    // Three prototypes waiting together make three records of one batch. "C" makes selections 1
    // and 2, so number 3 falls to "B", and "A" follows after the failure.
    ProceduralMaterial* first = NewMaterial(archive, package, "A");
    ProceduralMaterial* second = NewMaterial(archive, package, "B");
    ProceduralMaterial* third = NewMaterial(archive, package, "C");
    Drain();
    // Cleared before the checks, because a failed ASSERT leaves the test early and must not leave
    // the failure set for later tests.
    substance::FailSelection(0);
    EXPECT_EQ(1, CountOf(console.Text(), "Failed to pack substance (Substance_Linker_Select_Select, 3)"))
        << console.Text();
    EXPECT_NE(0u, second->m_Flags & kProceduralFailed);
    EXPECT_EQ(nullptr, second->m_Link);
    EXPECT_EQ(kProceduralUploadPlaceholder, Output(second, 0)->m_UploadState);
    ASSERT_NE(nullptr, first->m_Link);
    // The same link object for both shows that the batch went on without the failed record instead
    // of being split or given up.
    EXPECT_EQ(first->m_Link, third->m_Link) << "the other two linked together";
    for (ProceduralMaterial* material : {first, third})
        for (size_t i = 0; i < 2; ++i)
            EXPECT_EQ(0, CountOff(LastUpload(Output(material, i))->bytes,
                                  ExpectedLevel0(*material, Output(material, i)->GetPackageUID())));
}
} // namespace

namespace
{
using namespace proceduraltest;

// Reading a readable material's RGBA32 output back: straight into an image of its size, through the
// temporary copy into another format or size; refused (destination untouched) with the warning
// naming the material and the one error for a non-RAW output, a material that is not readable and
// stored data shorter than its size.
TEST_F(ProceduralTest, StoredPixelsAreReadBackOnlyFromRAWOutputsOfReadableMaterials)
{
    // What is altered before the read; each case changes one thing, so a refusal has one possible
    // cause.
    enum Change
    {
        kNone,
        kNotRaw,
        kNotReadable,
        kShortData,
        kOwnerGone
    };
    // A read and its expected result. A null `warning` means the read succeeds, while an empty one
    // means it is refused with the general error and no warning about the material.
    struct Case
    {
        const char* name;
        Change change;
        int format, width, height;
        const char* warning; // null: read back
    };
    const Case cases[] = {
        {"RGBA32 of its size", kNone, kTexFormatRGBA32, 32, 8, nullptr},
        {"ARGB32 of its size", kNone, kTexFormatARGB32, 32, 8, nullptr},
        {"a larger RGBA32 image", kNone, kTexFormatRGBA32, 40, 10, nullptr},
        {"an owner no longer there", kOwnerGone, kTexFormatRGBA32, 32, 8, nullptr},
        {"not RAW", kNotRaw, kTexFormatRGBA32, 32, 8,
         "Substance Tiles should be set to RAW in order to use GetPixels32 on its texture outputs."},
        {"not readable", kNotReadable, kTexFormatARGB32, 32, 8,
         "The isReadable property of Substance Tiles should be set to true in order to use GetPixels32"},
        {"short stored data", kShortData, kTexFormatRGBA32, 32, 8, ""},
    };
    System();
    const substance::Package package = TestPackage(5, 3);
    ProceduralMaterial* material = NewMaterial(NewArchive(package), package, "Tiles", kProceduralReadable);
    Drain();
    ProceduralTexture* texture = Output(material, 0);
    // A copy, because the loop puts these bytes back before each case and also compares the pixels
    // read with them.
    const std::vector<uint8_t> stored = texture->m_BakedData;
    ASSERT_EQ(size_t(32 * 8 * 4), stored.size());
    const int32_t owner = texture->m_OwnerID;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Format, owner, readable flag and data are all set anew in each case, so no case depends
        // on the ones before it and the table can be reordered.
        texture->m_Format = c.change == kNotRaw ? 2 : 1;
        texture->m_OwnerID = c.change == kOwnerGone ? 0 : owner;
        material->m_Flags = c.change == kNotReadable ? material->m_Flags & ~uint32_t(kProceduralReadable)
                                                     : material->m_Flags | kProceduralReadable;
        texture->m_BakedData = stored;
        // One byte short, 1023 of 1024, the smallest lack the size check has to notice.
        if (c.change == kShortData)
            texture->m_BakedData.pop_back();
        // Filled with a marker value, which shows afterwards whether a refused read wrote anything
        // and which pixels a larger image left alone.
        std::vector<uint8_t> pixels(size_t(c.width) * c.height * 4, 0xEE);
        ConsoleCapture console;
        const bool read =
            texture->ExtractImage(ImageReference(c.width, c.height, c.width * 4, c.format, pixels.data()), 0);
        if (c.warning != nullptr)
        {
            EXPECT_FALSE(read);
            EXPECT_EQ(std::vector<uint8_t>(pixels.size(), 0xEE), pixels);
            if (*c.warning != 0)
            {
                EXPECT_EQ(1u, console.Count(c.warning)) << console.Text();
            }
            EXPECT_EQ(1u, console.Count("Texture data not accessible.")) << console.Text();
            continue;
        }
        ASSERT_TRUE(read) << console.Text();
        EXPECT_EQ("", console.Text());
        int off = 0;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                for (int b = 0; b < 4; ++b)
                {
                    // ARGB32 holds alpha first; past the stored size the destination keeps its bytes.
                    const int from = c.format == kTexFormatARGB32 ? (b + 3) % 4 : b;
                    // The two sides have different row lengths. In the 40 x 10 image, pixel (3, 2)
                    // starts at byte (2 * 40 + 3) * 4 = 332 and comes from stored byte (2 * 32 +
                    // 3) * 4 = 268. Columns 32 to 39 and rows 8 and 9 must still hold 0xEE. For
                    // ARGB32, byte 0 is taken from stored byte 3 and byte 1 from byte 0.
                    const uint8_t want = x < 32 && y < 8 ? stored[size_t(y * 32 + x) * 4 + from] : 0xEE;
                    off += pixels[size_t(y * c.width + x) * 4 + b] != want;
                }
        EXPECT_EQ(0, off);
    }
    // The loop already restores the owner unless its last case is the one without an owner, so
    // this line matters once such a case ends the table.
    texture->m_OwnerID = owner;
}
} // namespace

namespace
{
using namespace proceduraltest;

// A clone shows its source's textures until its first rebuild, which gives it textures of its own
// (renamed, pointing its properties away from the source's at their first upload) generated from
// its own inputs, the source's left as they were; 'BakeAndDiscard' while playing keeps the source's.
TEST_F(ProceduralTest, AClonesFirstRebuildGivesItOwnTexturesGeneratedFromItsOwnInputs)
{
    // How the source loads, whether the game is playing when it is cloned, and what the clone's
    // first rebuild must lead to. `generated` is read only when the clone gets textures of its
    // own.
    struct Case
    {
        const char* name;
        int32_t behaviour;
        bool playing;
        bool ownTextures;
        bool generated; // the clone's textures (the source's too when generated at load)
    };
    const Case cases[] = {
        {"generated at load", 1, false, true, true},
        {"generated at load, playing", 1, true, true, true},
        {"on demand, playing", 0, true, true, true},
        {"baked and discarded, not playing", 3, false, true, false},
        {"baked and discarded, playing", 3, true, false, false},
    };
    System();
    const substance::Package package = TestPackage(4, 4);
    SubstanceArchive* archive = NewArchive(package);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ProceduralMaterial* source = NewMaterial(archive, package, "Tiles", kProceduralFixedSizeAndSeed, c.behaviour);
        Drain();
        // A mark to recognise: the clone must carry the same byte.
        source->m_Hash.bytes[0] = 0x5A;
        std::vector<ProceduralTexture*> originals = {Output(source, 0), Output(source, 1)};
        const size_t sourceUploads = UploadCount(originals[0]);

        // Set after the source has loaded and been drained, so the playing state affects the clone
        // and not the source. The old state returns at the end of each case.
        ScopedGlobal<bool> playing(&SetGamePlaying, c.playing, IsGamePlaying());
        ProceduralMaterial* clone = ProceduralMaterial::Clone(*source);
        ASSERT_NE(nullptr, clone);
        // Clone does not go through the fixture's New, so the clone is listed by hand for the
        // destructor to destroy.
        m_Objects.push_back(clone);
        EXPECT_EQ(source->m_Textures, clone->m_Textures) << "the source's until the first rebuild";
        // The mask has three flags and the expected value two, so this also checks that the
        // source's fixed-size flag was not carried over.
        EXPECT_EQ(kProceduralCloneSetup | kProceduralKeepLinkedData,
                  clone->m_Flags & (kProceduralCloneSetup | kProceduralKeepLinkedData | kProceduralFixedSizeAndSeed));
        EXPECT_EQ(0x5A, clone->m_Hash.bytes[0]) << "the same cache folder";
        EXPECT_EQ(source->m_Package, clone->m_Package);
        EXPECT_EQ(nullptr, clone->m_Link);
        EXPECT_EQ(source->GetInstanceID(), originals[0]->m_OwnerID);

        const float from[4] = {1.0f, 0.0f, 0.0f, 1.0f};
        clone->SetInputValue("from", from);
        clone->RebuildTextures();
        // Checked before Drain: the clone is set up within RebuildTextures, and its new textures
        // exist as soon as that returns.
        EXPECT_EQ(0u, clone->m_Flags & kProceduralCloneSetup);
        // The clone's textures are listed only where they are its own. In the case that shares
        // them they are the source's, already in the list, and would be destroyed twice.
        for (size_t i = 0; i < clone->m_Textures.size() && c.ownTextures; ++i)
            if (ProceduralTexture* texture = Output(clone, i))
                m_Objects.push_back(texture);
        Drain();
        if (!c.ownTextures)
        {
            EXPECT_EQ(source->m_Textures, clone->m_Textures);
            continue;
        }
        for (size_t i = 0; i < 2; ++i)
        {
            SCOPED_TRACE(i);
            ProceduralTexture* texture = Output(clone, i);
            ASSERT_NE(nullptr, texture);
            EXPECT_NE(originals[i], texture);
            EXPECT_EQ(clone->GetInstanceID(), texture->m_OwnerID);
            EXPECT_EQ(clone->GetInstanceID(), texture->m_SubstanceMaterial.GetInstanceID());
            EXPECT_EQ(std::string(originals[i]->GetName()) + " (Clone)", texture->GetName());
            // The device ID of the source's texture is kept, as this is what the clone's
            // properties still hold and have to be moved away from.
            EXPECT_EQ(originals[i]->GetTextureID().m_ID, texture->m_PropertyTextureID);
            EXPECT_EQ(originals[i]->GetPackageUID(), texture->GetPackageUID());
            EXPECT_EQ(source->GetInstanceID(), originals[i]->m_OwnerID) << "the source keeps its textures";
            EXPECT_EQ(originals[i]->GetInstanceID(), source->m_Textures[i].GetInstanceID());
            // Baked and discarded while not playing: the clone has textures of its own, but
            // nothing is generated into them.
            if (!c.generated)
            {
                EXPECT_EQ(kProceduralUploadPlaceholder, texture->m_UploadState);
                continue;
            }
            EXPECT_EQ(kProceduralUploadGenerated, texture->m_UploadState);
            EXPECT_EQ(0, texture->m_TextureFlags & kProceduralTextureRedirect) << "redirected at its upload";
            const TextureUploadCall* upload = LastUpload(texture);
            ASSERT_NE(nullptr, upload);
            EXPECT_EQ(0, CountOff(upload->bytes, ExpectedLevel0(*clone, texture->GetPackageUID())));
        }
        EXPECT_EQ(sourceUploads, UploadCount(originals[0])) << "the source is not regenerated";
        // With the other behaviours the source was not generated at load, so its last upload holds
        // no recipe pixels to compare.
        if (c.behaviour == 1)
        {
            EXPECT_EQ(0, CountOff(LastUpload(originals[0])->bytes, ExpectedLevel0(*source, kGradientUID)));
        }
        // Guards the checks above: if both sets of inputs gave the same pixels, a clone generated
        // from its source's values would pass unnoticed.
        EXPECT_NE(0, CountOff(ExpectedLevel0(*clone, kGradientUID), ExpectedLevel0(*source, kGradientUID)));
    }
}
} // namespace

namespace
{
using namespace proceduraltest;

// A renderer's own copy of a procedural material over a shader that reads its outputs: the copy is
// a clone whose properties move to its own textures at their first upload; the source's stay.
TEST_F(ProceduralTest, ARenderersCopyIsACloneWhosePropertiesFollowItsOwnTextures)
{
    ScopedGraphicsCapsCopy caps;
    ScopedGlobal<GlslGpuProgramFactory> factory(&SetGlslGpuProgramFactory, &MakeFakeGlslProgram,
                                                GetGlslGpuProgramFactory());
    ScopedGlobal<int> blobRenderer(&SetShaderBlobRenderer, kGfxRendererOpenGLES3, GetShaderBlobRenderer());
    // The hook through which GetInstanceForRenderer can make a procedural clone; the dynamic_cast
    // below checks that it did.
    ScopedGlobal<Material::InstanceMaker> maker(&Material::SetInstanceMaker, &MakeProceduralMaterialInstance,
                                                Material::GetInstanceMaker());
    GetGraphicsCaps().supportedGpuProgramTypes[0] = 4;
    GetGraphicsCaps().supportedGpuProgramTypeCount = 1;
    GetGraphicsCaps().maxTextureUnits = 16;
    GetGraphicsCaps().activeTier = 0;
    TestShaderBuilder builder("Test/Procedural");
    // Three texture properties for a material of two outputs, so one output has to be followed in
    // two places.
    builder.Parsed().m_PropInfo.m_Props = {MakeShaderProperty("_MainTex", kSerializedPropTexture),
                                           MakeShaderProperty("_Noise", kSerializedPropTexture),
                                           MakeShaderProperty("_Detail", kSerializedPropTexture)};
    SerializedPass pass = MakeTestPass("P", nullptr);
    builder.AddProgramPair(pass, kGood);
    builder.AddSubShader({pass});
    Shader* shader = LoadShaderFromBytes(builder.Bytes());
    ASSERT_NE(nullptr, shader);

    System();
    const substance::Package package = TestPackage(3, 3);
    ProceduralMaterial* source = NewMaterial(NewArchive(package), package);
    Drain();
    source->SetShader(shader);
    ProceduralTexture* originals[2] = {Output(source, 0), Output(source, 1)};
    const int32_t names[3] = {PropID("_MainTex"), PropID("_Noise"), PropID("_Detail")};
    // With i % 2, "_MainTex" and "_Detail" get the gradient and "_Noise" the noise.
    for (int i = 0; i < 3; ++i)
    {
        TextureReferenceRecord record;
        GetTextureReference(*originals[i % 2], record); // the gradient read twice
        source->SetTexture(names[i], originals[i % 2]->GetInstanceID(), &record);
    }
    // Reads the device texture ID held in the property sheet, which can differ from the texture
    // object assigned; the loop at the end checks both, for the clone and for the source.
    auto textureID = [&](Material* material, int i)
    {
        const ShaderPropertySheet& sheet = material->GetSharedData()->properties;
        return sheet.GetTextureValue(sheet.FindProperty(names[i], kShaderPropTexture)).textureID;
    };

    Material* copy = Material::GetInstanceForRenderer(source, 777, true);
    auto* clone = dynamic_cast<ProceduralMaterial*>(copy);
    ASSERT_NE(nullptr, clone);
    m_Objects.push_back(clone);
    EXPECT_STREQ("Tiles (Instance)", clone->GetName());
    EXPECT_EQ(originals[0]->GetTextureID().m_ID, textureID(clone, 0)) << "the source's until generated";
    clone->RebuildTextures();
    // Listed after RebuildTextures, since before it these would still be the source's textures,
    // which are in the list already.
    for (size_t i = 0; i < 2; ++i)
        m_Objects.push_back(Output(clone, i));
    Drain();
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        ProceduralTexture* own = Output(clone, size_t(i % 2));
        // For i = 2 this is the gradient again: moving just the first property that holds the old
        // ID would leave "_Detail" on the source's texture.
        EXPECT_EQ(own->GetTextureID().m_ID, textureID(clone, i));
        EXPECT_EQ(own->GetInstanceID(), clone->GetTextureInstanceID(names[i]));
        EXPECT_EQ(originals[i % 2]->GetTextureID().m_ID, textureID(source, i));
        EXPECT_EQ(originals[i % 2]->GetInstanceID(), source->GetTextureInstanceID(names[i]));
    }
    // Cleaned up here and not in the fixture's destructor, which runs after the scoped globals
    // above have been put back. The materials go first because they use the shader, which is not
    // in the list and is destroyed by itself.
    for (Object* object : m_Objects)
        DestroySingleObject(object);
    m_Objects.clear();
    DestroySingleObject(shader);
    ReleaseDefaultRuntime();
}
} // namespace
