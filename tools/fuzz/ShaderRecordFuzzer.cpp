// libFuzzer target: mutated shader records through the stream, swapped and version-tolerant
// readers with their program blobs, and raw program blobs through the entry reader. Any crash,
// hang or huge allocation is a failure.
#include "Runtime/ShaderData/ShaderAssetRecord.h"
#include "Tests/Runtime/ShaderData/ShaderRecordFuzzBody.h"

#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool once = []
    {
        // The OpenGL ES 3 renderer: its platform's entry is expanded.
        SetShaderBlobRenderer(11);
        if (const char* dir = getenv("TARVO_FUZZ_WRITE_SEEDS"))
        {
            int k = 0;
            for (const auto& seed : MakeShaderFuzzSeeds())
                if (FILE* f = fopen((std::string(dir) + "/shader-seed" + std::to_string(k++)).c_str(), "wb"))
                {
                    fwrite(seed.data(), 1, seed.size(), f);
                    fclose(f);
                }
        }
        return true;
    }();
    (void)once;
    FuzzShaderRecordInput(data, size);
    return 0;
}
