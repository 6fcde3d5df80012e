// Reading the serialized fields of 100,000 script instances (a class with 20 mixed fields) from
// the object data of a file, against reading the same bytes into a plain C++ struct with a
// hand-written transfer through the same stream reader.
#include "Benchmarks/Common/BenchmarkSupport.h"
#include "Managed/TarvoEngine/SerializationTypes.h"
#include "Managed/TarvoEngine/TarvoEngineAssembly.h"
#include "Platform/ClassLibrary/System/ClassLibrary.h"
#include "Platform/Qorvex/Runtime.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/FileSystem/MemoryRangeCacher.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/NativeClassRegistration.h"
#include "Runtime/Objects/ObjectModel.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Scripting/GameScriptCache.h"
#include "Runtime/Scripting/RegistrationLists.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/Serialization/ManagedTransfer.h"
#include "Runtime/Scripting/TextAsset.h"
#include "Runtime/Serialization/BasicTypeTransfers.h"
#include "Runtime/Serialization/TransferStream.h"

#include <array>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <string>
#include <vector>

namespace ScriptFieldBench
{
// Builds 100,000 managed objects once, writes each through TransferManagedObject into one shared
// byte buffer, and then times two ways of reading that buffer back. Both benchmarks take the
// shared World from GetWorld and give a new BinaryStreamReader the recorded range of one instance
// at a time. One reads through the script cache into the existing managed objects, the other runs
// PlainTwenty::Transfer into native structs. The bytes come from the managed writer alone, so the
// hand-written transfer has to follow its field order and alignment exactly.
template <class T> using Arr = qv::Ref<qv::Array<T>>;
// clang-format off
#define SCRIPTFIELDBENCH_FIELDS(F)                                                                                     \
    F(public, int32_t, f0, )                                                                                           \
    F(public, float, f1, )                                                                                             \
    F(public, bool, f2, )                                                                                              \
    F(public, TarvoEngine::Vector3, f3, )                                                                              \
    F(public, int64_t, f4, )                                                                                           \
    F(public, double, f5, )                                                                                            \
    F(public, int16_t, f6, )                                                                                           \
    F(public, TarvoEngine::Quaternion, f7, )                                                                           \
    F(public, TarvoEngine::Color, f8, )                                                                                \
    F(public, uint32_t, f9, )                                                                                          \
    F(public, qv::Ref<System::String>, f10, )                                                                          \
    F(public, int32_t, f11, )                                                                                          \
    F(public, float, f12, )                                                                                            \
    F(public, uint8_t, f13, )                                                                                          \
    F(public, TarvoEngine::Vector2, f14, )                                                                             \
    F(public, Arr<int32_t>, f15, )                                                                                     \
    F(public, int32_t, f16, )                                                                                          \
    F(public, float, f17, )                                                                                            \
    F(public, TarvoEngine::Rect, f18, )                                                                                \
    F(public, uint64_t, f19, )
// clang-format on
class Twenty : public System::Object
{
    QV_CLASS(Twenty, System::Object)
    QV_FIELDS(Twenty, SCRIPTFIELDBENCH_FIELDS)
};

// The hand-written counterpart: the same fields as native values.
struct PlainTwenty
{
    int32_t f0;
    float f1;
    bool f2;
    Vector3f f3;
    int64_t f4;
    double f5;
    int16_t f6;
    Quaternionf f7;
    ColorRGBAf f8;
    uint32_t f9;
    core::string f10;
    int32_t f11;
    float f12;
    uint8_t f13;
    Vector2f f14;
    dynamic_array<int32_t> f15;
    int32_t f16;
    float f17;
    Rectf f18;
    uint64_t f19;

    static const char* GetTypeString() { return "Twenty"; }
    // Nothing in the stream names a field for this reader, so the order of the calls is the
    // format. A field added to the list above needs its member and its call here at the same
    // position, or every later field is read from the wrong bytes.
    template <class TF> void Transfer(TF& t)
    {
        t.Transfer(f0, "f0");
        t.Transfer(f1, "f1");
        t.Transfer(f2, "f2");
        // The fields up to here take 4 + 4 + 1 = 9 bytes, which is not a multiple of four. Without
        // this step f3 would start inside the padding that follows the bool.
        t.Align();
        t.Transfer(f3, "f3");
        t.Transfer(f4, "f4");
        t.Transfer(f5, "f5");
        t.Transfer(f6, "f6");
        // Skips the padding behind the two-byte f6 before the quaternion.
        t.Align();
        t.Transfer(f7, "f7");
        t.Transfer(f8, "f8");
        t.Transfer(f9, "f9");
        t.Transfer(f10, "f10");
        t.Transfer(f11, "f11");
        t.Transfer(f12, "f12");
        t.Transfer(f13, "f13");
        // The same for the single byte of f13.
        t.Align();
        t.Transfer(f14, "f14");
        t.Transfer(f15, "f15");
        t.Transfer(f16, "f16");
        t.Transfer(f17, "f17");
        t.Transfer(f18, "f18");
        t.Transfer(f19, "f19");
    }
};
} // namespace ScriptFieldBench

using ScriptFieldBench::PlainTwenty;
using ScriptFieldBench::Twenty;

QV_DEFINE_TYPE_FULL(ScriptFieldBench::Twenty, "ScriptFieldBench", "Twenty", nullptr, 0u,
                    qv::kTypeAttrPublic | qv::kTypeAttrSerializable)
{
}

namespace
{
// Sizes the managed array, the plain vector and the loops of both benchmarks. Both item counts
// multiply by it too, which keeps the two rates comparable per instance.
constexpr int kInstanceCount = 100000;

// Called through the table below. The name has to agree with that table and with the name given to
// the manager in World's constructor.
qv::Assembly* RegisterBenchAssembly()
{
    qv::Assembly* a = qv::GetOrCreateAssembly("ScriptFieldBench.dll");
    qv::RegisterType(a, Twenty::s_Type);
    return a;
}
// Twenty derives from System::Object and has TarvoEngine fields, so its assembly is listed after
// those two. The array size is written by hand: a number above the count of entries would add a
// zeroed entry that size() still counts.
const std::array<ManagedAssemblyEntry, 3> kBenchAssemblies = {{
    {"mscorlib.dll", &qv::RegisterClassLibrary},
    {"TarvoEngine.dll", &RegisterTarvoEngineAssembly},
    {"ScriptFieldBench.dll", &RegisterBenchAssembly},
}};
// Holds a plain pointer into kBenchAssemblies and is itself passed on by address, so both objects
// have static storage.
const EngineRegistrationLists kBenchLists = {nullptr, 0, nullptr, 0, kBenchAssemblies.data(), kBenchAssemblies.size()};

// The whole fixture is made in the constructor, and the benchmarks then read it through the same
// indices: ranges[i] describes the bytes written from instances[i].
struct World
{
    GameScriptCache* cache = nullptr;
    qv::Ref<qv::Array<qv::Ref<Twenty>>> instances; // held by `handle`: static storage is not scanned
    int64_t handle = -1;
    LabelVector<uint8_t> file; // every instance's object data, back to back
    // Offset and length in `file` for each instance. They are stored because the length depends on
    // the name string and so is not one fixed stride.
    std::vector<std::pair<uint64_t, uint64_t>> ranges;

    World()
    {
        GetMemoryManager().InitializeMainThread();
        ObjectModelStaticInit();
        RegisterAllNativeClasses();
        RegisterScriptingNativeClasses();
        RegisterScriptAssetClasses();
        // Runs over the registry as it stands now, so the three registration calls above have to
        // come first.
        AssignRuntimeTypeIndices(*GetTypeRegistry());
        GetMessageHandler().Initialize(GetTypeRegistry(), TypeOf<Object>());
        InitializeManagerContextTypes();
        CallTypeInitCallbacks(*GetTypeRegistry());
        // The lists are set before the runtime is initialized below, so the bench assembly is
        // already known at that point.
        SetEngineRegistrationLists(&kBenchLists);
        const char* argv[] = {"tarvo_script_serialization_bench"};
        // Everything below needs a running runtime, and a constructor has no benchmark state to
        // report an error through, so a failed start ends the process.
        if (!InitializeScriptingRuntime("/tmp/Data/Managed", "/tmp/Data/Managed", 1, argv))
            std::abort();
        auto* manager = static_cast<ScriptRuntimeManager*>(
            Object::Produce(TypeOf<ScriptRuntimeManager>(), 0, kMemBaseObject, kCreateObjectDefault));
        // The names go in before OnAfterLoad, and the script cache is asked for only after it.
        manager->GetAssemblyNames().push_back(core::string("TarvoEngine.dll"));
        manager->GetAssemblyNames().push_back(core::string("ScriptFieldBench.dll"));
        manager->OnAfterLoad(0);
        cache = GetOrCreateScriptCache(&Twenty::s_Type, nullptr, 0);

        instances = qv::Array<qv::Ref<Twenty>>::New(kInstanceCount);
        // Taken before the loop, whose many allocations may start a collection. From here on an
        // object stored in the array is reachable through this handle.
        handle = ScriptingGCHandleNew(instances.get(), kScriptingGCHandleStrong);
        for (int i = 0; i < kInstanceCount; ++i)
        {
            qv::Ref<Twenty> t = qv::New<Twenty>();
            t->f0 = i;
            t->f1 = float(i) * 0.5f;
            t->f2 = (i & 1) != 0;
            t->f3 = {1, 2, float(i)};
            // Widened before the shift: 99,999 << 20 is 104,856,551,424, which does not fit in 32
            // bits.
            t->f4 = int64_t(i) << 20;
            t->f5 = i * 0.25;
            // Wraps for large indices, so negative values occur as well: 40,000 becomes -25,536.
            t->f6 = int16_t(i);
            t->f7 = {0, 0, 0, 1};
            t->f8 = {1, 0.5f, 0.25f, 1};
            t->f9 = uint32_t(i * 3);
            // The names repeat after 1000 instances, so instance 1007 gets "name 7". Their length
            // runs from six to eight characters.
            t->f10 = qv::Ref<System::String>(CreateScriptingString(("name " + std::to_string(i % 1000)).c_str()));
            t->f13 = uint8_t(i);
            t->f14 = {float(i), 2};
            t->f15 = qv::Array<int32_t>::New(4);
            t->f18 = {0, 0, 100, 50};
            t->f19 = uint64_t(i) * 7;
            instances->Data()[i] = t;
            // The range is the growth of the buffer during this write. It is closed after the
            // final Align, so the trailing padding belongs to this instance and the next one
            // starts aligned.
            const uint64_t start = file.size();
            BinaryStreamWriter writer(0, file, 0);
            TransferManagedObject(writer, t.get(), &Twenty::s_Type, cache);
            writer.Align();
            ranges.emplace_back(start, file.size() - start);
        }
    }
};

// The static is built on the first call, which both benchmarks make ahead of their timed loops. It
// also makes sure that the process-wide setup in the constructor runs once.
World& GetWorld()
{
    static World world;
    return world;
}

// Reads over objects that already exist, so creating the Twenty instances themselves is not part
// of the time.
void BM_ReadScriptInstances(benchmark::State& state)
{
    World& w = GetWorld();
    MemoryRangeCacher source(w.file.data(), w.file.size(), "bench.assets");
    for (auto _ : state)
        for (int i = 0; i < kInstanceCount; ++i)
        {
            BinaryStreamReader reader(0);
            // The cursor is confined to the bytes of one instance, and each Begin is paired with
            // an End before the reader goes away.
            reader.GetCursor().Begin(source, w.ranges[size_t(i)].first, w.ranges[size_t(i)].second);
            TransferManagedObject(reader, w.instances->Data()[i].get(), &Twenty::s_Type, w.cache);
            reader.GetCursor().End();
        }
    state.SetItemsProcessed(state.iterations() * kInstanceCount);
}
BENCHMARK(BM_ReadScriptInstances)->Unit(benchmark::kMillisecond);

// Baseline: the same bytes into plain structs with a hand-written transfer.
void BM_ReadPlainStructs(benchmark::State& state)
{
    World& w = GetWorld();
    MemoryRangeCacher source(w.file.data(), w.file.size(), "bench.assets");
    // Made outside the timing and filled again on every iteration, as the managed objects are.
    std::vector<PlainTwenty> plain(kInstanceCount);
    for (auto _ : state)
        for (int i = 0; i < kInstanceCount; ++i)
        {
            BinaryStreamReader reader(0);
            reader.GetCursor().Begin(source, w.ranges[size_t(i)].first, w.ranges[size_t(i)].second);
            plain[size_t(i)].Transfer(reader);
            reader.GetCursor().End();
        }
    // Nothing else looks at the structs, so this keeps the compiler from dropping the reads as
    // dead stores.
    benchmark::DoNotOptimize(plain.data());
    state.SetItemsProcessed(state.iterations() * kInstanceCount);
}
BENCHMARK(BM_ReadPlainStructs)->Unit(benchmark::kMillisecond);
} // namespace
