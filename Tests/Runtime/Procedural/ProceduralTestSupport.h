#pragma once
// Procedural materials made as loading makes them: a package of the kit stand-in's format in an
// archive, output textures naming its outputs, a material with its inputs, and the system (worker
// off) run until nothing is pending. Pixels are checked against the recipes' formulas.
#include "Platform/Substance/SubstanceKit.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Procedural/ProceduralMaterial.h"
#include "Runtime/Procedural/ProceduralMaterialData.h"
#include "Runtime/Procedural/ProceduralTexture.h"
#include "Runtime/Procedural/SubstanceArchive.h"
#include "Runtime/Procedural/SubstanceSystem.h"
#include "Tests/Runtime/Textures/TextureTestSupport.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace proceduraltest
{
// Input and output UIDs of the test package.
constexpr uint32_t kFromUID = 1, kToUID = 2, kSizeUID = 3, kCellsUID = 4, kSeedUID = 5, kTimeUID = 6;
constexpr uint32_t kGradientUID = 10, kNoiseUID = 11;

inline substance::Package TestPackage(int log2Width = 8, int log2Height = 7)
{
    substance::Package package;
    package.inputs = {{kFromUID, kSubstanceInputFloat4, "from", {0.1f, 0.2f, 0.9f, 1.0f}},
                      {kToUID, kSubstanceInputFloat4, "to", {0.8f, 0.6f, 0.0f, 0.5f}},
                      {kSizeUID, kSubstanceInputInteger2, "$outputsize", {float(log2Width), float(log2Height), 0, 0}},
                      {kCellsUID, kSubstanceInputFloat, "cells", {5, 0, 0, 0}},
                      {kSeedUID, kSubstanceInputInteger, "seed", {7, 0, 0, 0}},
                      {kTimeUID, kSubstanceInputFloat, "$time", {0, 0, 0, 0}}}; // read by no recipe
    substance::PackageOutput gradient;
    gradient.uid = kGradientUID;
    gradient.recipe = substance::Recipe::kGradient;
    gradient.name = "gradient";
    gradient.colourA = kFromUID;
    gradient.colourB = kToUID;
    substance::PackageOutput noise = gradient;
    noise.uid = kNoiseUID;
    noise.recipe = substance::Recipe::kNoise;
    noise.name = "noise";
    noise.cells = kCellsUID;
    noise.seed = kSeedUID;
    package.outputs = {gradient, noise};
    return package;
}

// The material's inputs mirroring the package's: each altering the outputs that read it.
inline std::vector<SubstanceInput> TestInputs(const substance::Package& package)
{
    std::vector<SubstanceInput> inputs;
    for (const substance::PackageInput& in : package.inputs)
    {
        SubstanceInput input;
        input.name = in.name.c_str();
        input.internalType = int32_t(in.type);
        input.internalIdentifier = in.uid;
        for (int c = 0; c < 4; ++c)
            input.value.scalar[c] = in.value[c];
        for (const substance::PackageOutput& out : package.outputs)
            if (in.uid == kSizeUID || out.colourA == in.uid || out.colourB == in.uid || out.cells == in.uid ||
                out.seed == in.uid)
                input.alteredTexturesUID.insert(out.uid);
        inputs.push_back(input);
    }
    return inputs;
}

// Level 0 of a recipe as the stand-in's bytes, from the material's current input values.
inline std::vector<uint8_t> ExpectedLevel0(const ProceduralMaterial& material, uint32_t outputUID)
{
    auto value = [&](const char* name) -> const float*
    {
        for (const SubstanceInput& input : material.m_Inputs)
            if (input.name == name)
                return input.value.scalar;
        return nullptr;
    };
    substance::RecipeParameters p;
    p.recipe = outputUID == kGradientUID ? substance::Recipe::kGradient : substance::Recipe::kNoise;
    for (int c = 0; c < 4; ++c)
    {
        p.colourA[c] = value("from")[c];
        p.colourB[c] = value("to")[c];
    }
    p.cells = value("cells")[0];
    p.seed = int32_t(value("seed")[0]);
    const uint32_t width = 1u << int(value("$outputsize")[0]), height = 1u << int(value("$outputsize")[1]);
    std::vector<uint8_t> bytes;
    std::vector<float> row(size_t(width) * 4);
    for (uint32_t y = 0; y < height; ++y)
    {
        substance::EvaluateRecipeRow(p, width, height, y, row.data());
        for (float v : row)
            bytes.push_back(uint8_t(std::lround(std::fmin(std::fmax(v, 0.0f), 1.0f) * 255.0f)));
    }
    return bytes;
}

// Differences beyond 1 in 255 between `actual`'s first bytes and `expected`.
inline int CountOff(const std::vector<uint8_t>& actual, const std::vector<uint8_t>& expected)
{
    if (actual.size() < expected.size())
        return int(expected.size());
    int off = 0;
    for (size_t i = 0; i < expected.size(); ++i)
        off += std::abs(int(actual[i]) - int(expected[i])) > 1;
    return off;
}

// A link over a real engine handle (of the test package's gradient, in a context of its own),
// owned by the test: the materials' and records' releases never bring its count to zero, so it must
// outlive them (declare it before the system; clear the materials' pointers before it goes).
struct TestLink
{
    TestLink()
    {
        link.referenceCount = 1 << 20;
        const std::vector<unsigned char> bytes = substance::WritePackage(TestPackage(2, 2));
        SubstanceLinkerContext* linker = nullptr;
        SubstanceLinkerHandle* handle = nullptr;
        const unsigned char* linked = nullptr;
        size_t size = 0;
        EXPECT_EQ(0, substanceLinkerContextInit(&linker, kSubstanceLinkerAPIVersion, kSubstanceLinkerTarget));
        EXPECT_EQ(0, substanceLinkerHandleInit(&handle, linker));
        EXPECT_EQ(0, substanceLinkerHandlePushAssemblyMemory(handle, bytes.data(), bytes.size()));
        EXPECT_EQ(0, substanceLinkerHandleSelectOutputs(handle, Substance_Linker_Select_Select, kGradientUID));
        EXPECT_EQ(0, substanceLinkerHandleLink(handle, &linked, &size));
        EXPECT_EQ(0, substanceContextInit(&context, &SubstanceSystem::OnMalloc, &FreeOutput));
        EXPECT_EQ(0, substanceHandleInit(&link.handle, context, linked, size, nullptr));
        substanceLinkerHandleRelease(handle);
        substanceLinkerContextRelease(linker);
    }
    ~TestLink()
    {
        substanceHandleRelease(link.handle);
        substanceContextRelease(context);
    }
    TestLink(const TestLink&) = delete;
    TestLink& operator=(const TestLink&) = delete;
    static void FreeOutput(SubstanceHandle*, void*, uint32_t, SubstanceTextureResult* result)
    {
        FreeWithLabel(result->buffer, kMemSubstance);
    }
    SubstanceContext* context = nullptr;
    SubstanceLink link;
};

class ProceduralTest : public TextureTest
{
  protected:
    ~ProceduralTest() override
    {
        // Objects go before the system (their links release engine handles of its context).
        for (Object* object : m_Objects)
            DestroySingleObject(object);
        m_Objects.clear();
        DestroySubstanceSystem();
    }

    SubstanceSystem& System()
    {
        CreateSubstanceSystem(false);
        return *GetSubstanceSystem();
    }
    // Until the worker has run everything the updates handed it (the system's worker is off).
    static void Drain()
    {
        SubstanceSystem& system = *GetSubstanceSystem();
        for (int i = 0; i < 16 && system.IsProcessing(); ++i)
        {
            system.Update(false);
            system.RunWorkerBatch();
        }
        EXPECT_FALSE(system.IsProcessing());
    }

    SubstanceArchive* NewArchive(const substance::Package& package)
    {
        auto* archive = New<SubstanceArchive>();
        archive->SetPackageData(substance::WritePackage(package));
        return archive;
    }
    // A material of `archive` with one texture per package output (as loading makes it: the
    // textures loaded first, then the material's after-load step).
    ProceduralMaterial* NewMaterial(SubstanceArchive* archive, const substance::Package& package,
                                    const char* prototype = "Tiles", uint32_t flags = 0, int32_t behaviour = 1)
    {
        auto* material = New<ProceduralMaterial>();
        material->SetName(prototype);
        material->m_PrototypeName = prototype;
        material->m_SubstancePackage.SetInstanceID(archive != nullptr ? archive->GetInstanceID() : 0);
        material->m_Inputs = TestInputs(package);
        material->m_Flags = flags;
        material->m_LoadingBehavior = behaviour;
        for (const substance::PackageOutput& out : package.outputs)
        {
            auto* texture = New<ProceduralTexture>();
            texture->m_SubstanceTextureUID = uint64_t(out.uid) << 32 | out.uid;
            texture->m_Format = 1;                     // RAW
            texture->m_AlphaSourceIsGrayscale = false; // its own alpha
            texture->m_SubstanceMaterial.SetInstanceID(material->GetInstanceID());
            texture->OnAfterLoad(0);
            material->m_Textures.emplace_back(texture);
        }
        material->OnAfterLoad(0);
        return material;
    }
    ProceduralTexture* Output(ProceduralMaterial* material, size_t i) { return material->m_Textures[i]; }
    // The last upload of a texture's ID, or null.
    const TextureUploadCall* LastUpload(const Texture* texture) const
    {
        for (size_t i = m_Device.uploads.size(); i-- > 0;)
            if (m_Device.uploads[i].id == texture->GetTextureID().m_ID)
                return &m_Device.uploads[i];
        return nullptr;
    }
    size_t UploadCount(const Texture* texture) const
    {
        size_t n = 0;
        for (const TextureUploadCall& call : m_Device.uploads)
            n += call.id == texture->GetTextureID().m_ID;
        return n;
    }
    size_t DeleteCount(const Texture* texture) const
    {
        size_t n = 0;
        for (int32_t id : m_Device.deleted)
            n += id == texture->GetTextureID().m_ID;
        return n;
    }
};
} // namespace proceduraltest
