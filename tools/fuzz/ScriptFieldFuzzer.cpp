// libFuzzer target: mutated stored script fields go through the stream reader, the byte-swapping
// reader and the version-tolerant reader into instances of the serialization suite's classes.
// Any crash, hang or huge allocation is a failure.
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/NativeClassRegistration.h"
#include "Runtime/Objects/ObjectModel.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Tests/Runtime/Scripting/Serialization/ScriptFieldFuzzing.h"
#include "Tests/Runtime/Scripting/Serialization/SerializationTestTypes.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{
void WriteSeeds(const char* dir)
{
    int k = 0;
    for (const std::vector<uint8_t>& seed : SerTest::ScriptFieldFuzzSeeds())
        if (FILE* f = fopen((std::string(dir) + "/script-field-seed" + std::to_string(k++)).c_str(), "wb"))
        {
            fwrite(seed.data(), 1, seed.size(), f);
            fclose(f);
        }
}
} // namespace

// The engine's registries and the managed runtime live for the process, referenced from memory the
// leak checker does not scan (the collector's heap, the engine allocator's spans): no leak report.
extern "C" const char* __asan_default_options()
{
    return "detect_leaks=0";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool once = []
    {
        // The engine's start-up (the object model's own, not through the static initialisers, which
        // would run it a second time), then the classes and the scripting world.
        GetMemoryManager().InitializeMainThread();
        ObjectModelStaticInit();
        RegisterAllNativeClasses();
        AssignRuntimeTypeIndices(*GetTypeRegistry());
        GetMessageHandler().Initialize(GetTypeRegistry(), TypeOf<Object>());
        InitializeManagerContextTypes();
        CallTypeInitCallbacks(*GetTypeRegistry());
        SerTest::EnsureSerializationWorld();
        if (const char* dir = getenv("TARVO_FUZZ_WRITE_SEEDS"))
            WriteSeeds(dir);
        return true;
    }();
    (void)once;
    SerTest::FuzzScriptFieldsOnce(data, size);
    return 0;
}
