// Image inputs: the worker asks the main thread for an input texture's pixels and the recipe that
// reads them follows them (an unreadable or missing texture reads as opaque red); the handle's
// users lose their image pixels when its budget is released; and the request path under load and
// while the system goes down.
#include "Runtime/Images/ImageBuffer.h"
#include "Runtime/Images/TextureFormat.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Runtime/Procedural/ProceduralTestSupport.h"

#include <atomic>
#include <cstring>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace
{
using namespace proceduraltest;

constexpr uint32_t kImageUID = 20, kImageOutputUID = 12;
constexpr int kSide = 8;

// One output that shows the image input at the input's own size (log2 3: 8 x 8).
substance::Package ImagePackage()
{
    substance::Package package;
    package.inputs = {{kImageUID, kSubstanceInputImage, "pattern", {0, 0, 0, 0}}};
    substance::PackageOutput output;
    output.uid = kImageOutputUID;
    output.recipe = substance::Recipe::kImage;
    output.name = "image";
    output.log2Width = output.log2Height = 3;
    output.colourA = kImageUID;
    package.outputs = {output};
    return package;
}

// Level 0 of the texture as the recipe sees it: rows flipped to top first.
std::vector<uint8_t> FlippedLevel0(Texture2D& texture)
{
    ImageReference level;
    EXPECT_TRUE(texture.GetImageReference(level, 0, 0));
    std::vector<uint8_t> bytes;
    for (int y = level.GetHeight(); y-- > 0;)
        bytes.insert(bytes.end(), level.GetRowPtr(y), level.GetRowPtr(y) + level.GetWidth() * 4);
    return bytes;
}

class ImageInputTest : public ProceduralTest
{
  protected:
    // A material whose image input reads `input` (null: none), loaded as loading makes it.
    ProceduralMaterial* NewImageMaterialReading(Texture2D* input)
    {
        const substance::Package package = ImagePackage();
        SubstanceArchive* archive = NewArchive(package);
        auto* material = New<ProceduralMaterial>();
        material->SetName("Pattern");
        material->m_PrototypeName = "Pattern";
        material->m_SubstancePackage.SetInstanceID(archive->GetInstanceID());
        material->m_Inputs = TestInputs(package);
        material->m_Inputs[0].value.texture.SetInstanceID(input != nullptr ? input->GetInstanceID() : 0);
        auto* texture = New<ProceduralTexture>();
        texture->m_SubstanceTextureUID = uint64_t(kImageOutputUID) << 32 | kImageOutputUID;
        texture->m_Format = 1;
        texture->m_AlphaSourceIsGrayscale = false;
        texture->m_SubstanceMaterial.SetInstanceID(material->GetInstanceID());
        texture->OnAfterLoad(0);
        material->m_Textures.emplace_back(texture);
        material->OnAfterLoad(0);
        return material;
    }
    std::vector<uint8_t> Level0(ProceduralMaterial* material)
    {
        const TextureUploadCall* upload = LastUpload(Output(material, 0));
        if (upload == nullptr)
            return {};
        return std::vector<uint8_t>(upload->bytes.begin(), upload->bytes.begin() + kSide * kSide * 4);
    }
};

std::vector<uint8_t> Red()
{
    std::vector<uint8_t> bytes;
    for (int i = 0; i < kSide * kSide; ++i)
        bytes.insert(bytes.end(), {255, 0, 0, 255});
    return bytes;
}

TEST_F(ImageInputTest, AnImageInputsPixelsComeFromItsTextureAndAnUnreadableOneIsOpaqueRedWithOneMessage)
{
    enum Input
    {
        kReadable,
        kNormalMap,
        kMissing,
        kNotInMemory,
    };
    struct Case
    {
        const char* name;
        Input input;
        const char* message; // the one error, or null for none
    };
    const Case cases[] = {
        {"readable", kReadable, nullptr},
        {"normal map", kNormalMap, nullptr},
        {"missing", kMissing, nullptr},
        {"not in memory", kNotInMemory,
         "ProceduralMaterial(Pattern): Unexpected error (Texture input is not in RAM), try a reimport"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        System();
        Texture2D* input = nullptr;
        if (c.input == kReadable || c.input == kNormalMap)
            input = NewPatterned(kSide, kSide, false);
        else if (c.input == kNotInMemory)
            input = New();
        if (c.input == kNormalMap)
            input->SetUsageMode(3);
        ConsoleCapture console;
        ProceduralMaterial* material = NewImageMaterialReading(input);
        ASSERT_EQ(1u, material->m_ImageInputs.size());
        EXPECT_EQ(input != nullptr ? input->GetInstanceID() : 0, material->m_ImageInputs[0].textureID);
        Drain();
        EXPECT_EQ(0u, material->m_Flags & kProceduralFailed);
        std::vector<uint8_t> expected = Red();
        if (input != nullptr && input->GetCPUImage() != nullptr)
        {
            expected = FlippedLevel0(*input);
            if (input->GetUsageMode() == 3)
            {
                ImageBuffer unpacked(kSide, kSide, kTexFormatRGBA32);
                std::memcpy(unpacked.GetImageData(), expected.data(), expected.size());
                UnpackNormalMapImage(unpacked);
                expected.assign(unpacked.GetImageData(), unpacked.GetImageData() + expected.size());
            }
        }
        EXPECT_EQ(expected, Level0(material));
        if (c.message != nullptr)
        {
            EXPECT_EQ(1u, console.Count(c.message)) << console.Text();
            EXPECT_EQ(1u, console.Count("ProceduralMaterial(")) << console.Text();
        }
        else
            EXPECT_EQ("", console.Text());

        // The recipe follows the texture's pixels when they change and the material is rebuilt.
        if (input != nullptr && input->GetCPUImage() != nullptr && input->GetUsageMode() != 3)
        {
            ImageReference level;
            ASSERT_TRUE(input->GetImageReference(level, 0, 0));
            level.GetRowPtr(0)[0] = 200; // texel (0, 0): the last row the recipe sees
            material->m_Inputs[0].flags |= kSubstanceInputChanged;
            material->RebuildTextures();
            Drain();
            EXPECT_EQ(FlippedLevel0(*input), Level0(material));
        }
        for (Object* object : m_Objects)
            DestroySingleObject(object);
        m_Objects.clear();
        DestroySubstanceSystem();
    }
}

TEST_F(ImageInputTest, ReleasingALinksBudgetFreesTheImagePixelsOfEveryMaterialUsingItsHandle)
{
    System();
    Texture2D* input = NewPatterned(kSide, kSide, false);
    ProceduralMaterial* a = NewImageMaterialReading(input);
    ProceduralMaterial* b = NewImageMaterialReading(input);
    Drain();
    ASSERT_NE(nullptr, a->m_Link);
    ASSERT_NE(nullptr, a->m_Link->handle);
    ASSERT_EQ(a->m_Link, b->m_Link) << "one package, one prototype: linked together";
    SubstanceSystem& system = *GetSubstanceSystem();
    EXPECT_EQ((std::set<int32_t>{a->GetInstanceID(), b->GetInstanceID()}), system.GetLinkUsers(a->m_Link->handle));
    for (ProceduralMaterial* material : {a, b})
        material->m_ImageInputs[0].pixels.reset(new ImageBuffer(2, 2, kTexFormatRGBA32));
    system.QueueSubstance(*a, SubstanceSystem::kQueueRelease);
    EXPECT_EQ(nullptr, a->m_ImageInputs[0].pixels);
    EXPECT_EQ(nullptr, b->m_ImageInputs[0].pixels) << "b uses the same handle";
    SubstanceHandle* handle = a->m_Link->handle;
    a->ReleaseLink();
    EXPECT_EQ(std::set<int32_t>{b->GetInstanceID()}, system.GetLinkUsers(handle));
    Drain();
}

TEST_F(ImageInputTest, StressTheWorkerWaitsForImageInputsWhileTheMainThreadAnswersAndWhileTheSystemGoesDown)
{
    Texture2D* input = NewPatterned(kSide, kSide, false);
    // The real worker, answered by the main thread's updates while the image changes.
    {
        CreateSubstanceSystem(true);
        SubstanceSystem& system = *GetSubstanceSystem();
        std::vector<ProceduralMaterial*> materials = {NewImageMaterialReading(input), NewImageMaterialReading(input)};
        ImageReference level;
        ASSERT_TRUE(input->GetImageReference(level, 0, 0));
        for (int frame = 0; frame < 200; ++frame)
        {
            level.GetRowPtr(frame % kSide)[0] = uint8_t(frame);
            materials[size_t(frame) % 2]->m_Inputs[0].flags |= kSubstanceInputChanged;
            materials[size_t(frame) % 2]->RebuildTextures();
            system.Update(false);
        }
        system.WaitForCompletion();
        for (ProceduralMaterial* material : materials)
        {
            material->m_Inputs[0].flags |= kSubstanceInputChanged;
            material->RebuildTextures();
        }
        system.WaitForCompletion();
        for (ProceduralMaterial* material : materials)
        {
            EXPECT_EQ(0, material->m_PendingRequests);
            EXPECT_EQ(FlippedLevel0(*input), Level0(material)) << "the last generation read the last pixels";
        }
        for (ProceduralMaterial* material : materials)
            material->ReleaseLink();
        DestroySubstanceSystem();
    }
    // A waiting requester is woken by the shut-down (it gives up), or answered if the main
    // thread's update came first; it never stays blocked.
    for (int round = 0; round < 50; ++round)
    {
        SubstanceSystem system(false);
        std::atomic<int> answered{-1};
        ImageBuffer destination;
        std::thread requester([&]
                              { answered = system.RequestImageInput(0, input->GetInstanceID(), destination) ? 1 : 0; });
        if (round % 2 == 0)
            while (!system.HasImageInputRequest() && answered < 0)
                std::this_thread::yield();
        if (round % 4 == 0)
            system.ServiceImageInputRequest();
        system.Shutdown();
        requester.join();
        if (round % 4 == 0)
            EXPECT_EQ(1, answered.load()) << round;
        else
            EXPECT_EQ(0, answered.load()) << round;
    }
    // The real worker blocked on a request when the system is destroyed.
    for (int round = 0; round < 10; ++round)
    {
        CreateSubstanceSystem(true);
        SubstanceSystem& system = *GetSubstanceSystem();
        ProceduralMaterial* material = NewImageMaterialReading(input);
        for (int i = 0; i < 10000 && !system.HasImageInputRequest(); ++i)
        {
            // Hand over the linking and the generation without answering the image request.
            system.Update(true);
            std::this_thread::yield();
        }
        DestroySubstanceSystem();
        material->ReleaseLink();
    }
}
} // namespace
