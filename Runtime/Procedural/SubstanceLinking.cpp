#include "Runtime/Procedural/SubstanceLinking.h"

uint32_t SubstanceKitFormat(int32_t engineFormat)
{
    switch (engineFormat)
    {
    case 10:
        return 1;
    case 12:
        return 17;
    case 32:
    case 33:
        return 7;
    case 34:
        return 11;
    default:
        return 0;
    }
}

int32_t SubstanceEngineFormat(uint32_t kitFormat)
{
    switch (kitFormat)
    {
    case 0:
        return 4;
    case 1:
        return 10;
    case 7:
        return 33;
    case 11:
        return 34;
    case 17:
        return 12;
    default:
        return -1;
    }
}

int ShuffleOutputs(SubstanceLinkerHandle* handle, std::vector<ProceduralOutputInfo>& outputs,
                   std::vector<SubstanceInput>& inputs)
{
    for (ProceduralOutputInfo& output : outputs)
    {
        const uint32_t u = output.LinkedUID();
        output.linkedUIDBeforeShuffle = int32_t(u);
        // Red, green, blue, alpha.
        SubstanceLinkerChannel rgba[4];
        int32_t levels = 0;
        if (output.usage == 3)
        {
            for (int c = 0; c < 3; ++c)
                rgba[c] = {u, 1, 1.0f, 0.0f};
            rgba[3] = {u, 0, 0.0f, 1.0f};
            levels = 1;
        }
        else if (output.usage == 4)
        {
            rgba[0] = {u, 0, 0.0f, 1.0f};
            rgba[1] = {u, 1, 1.0f, 0.0f};
            rgba[2] = {u, 2, 0.0f, 1.0f};
            rgba[3] = {u, 3, 0.0f, 1.0f};
            levels = 1;
        }
        else
        {
            const uint32_t alpha =
                output.alphaSource != 0 && output.AlphaSourceLinkedUID() != 0 ? output.AlphaSourceLinkedUID() : u;
            for (uint32_t c = 0; c < 3; ++c)
                rgba[c] = {u, c, 0.0f, 1.0f};
            rgba[3] = {alpha, output.alphaSourceIsGrayscale ? 0u : 3u, 0.0f, 1.0f};
            if (output.alphaSourceIsInverted)
            {
                rgba[3].levelA = 1.0f;
                rgba[3].levelB = 0.0f;
                levels = 1;
            }
        }
        SubstanceLinkerOutputDesc desc = {};
        // Engine format 5 takes its channels in the order alpha, red, green, blue.
        const int order[4] = {output.engineFormat == 5 ? 3 : 0, output.engineFormat == 5 ? 0 : 1,
                              output.engineFormat == 5 ? 1 : 2, output.engineFormat == 5 ? 2 : 3};
        for (int i = 0; i < 4; ++i)
            desc.channels[i] = rgba[order[i]];
        desc.levels = levels;
        uint32_t created = 0;
        const int code = substanceLinkerHandleCreateOutputEx(handle, &created, SubstanceKitFormat(output.engineFormat),
                                                             uint32_t(output.mipmaps), 2, &desc);
        if (code != 0)
            return code;
        output.SetLinkedUID(created);
        if (output.alphaSource != 0)
            for (SubstanceInput& input : inputs)
                if (input.alteredTexturesUID.count(output.AlphaSourcePackageUID()) != 0)
                    input.alteredTexturesUID.insert(output.PackageUID());
    }
    return 0;
}
