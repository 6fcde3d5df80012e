/*
 * Turns a run of raw bytes into one read of a script object, and produces the well-formed inputs
 * that mutation starts from. Both directions share one encoding of the first byte, class index * 3
 * + reader kind, so they have to change together. Reading makes a fresh instance of the chosen
 * class and passes it the remaining bytes; the tolerant reader also gets a type tree taken from a
 * second object. Seeding writes a filled object and puts the selector byte in front.
 */
#include "Tests/Runtime/Scripting/Serialization/ScriptFieldFuzzing.h"

#include "Runtime/Serialization/TransferBase.h"
#include "Tests/Runtime/Scripting/Serialization/SerializationTestTypes.h"

#include <algorithm>

namespace SerTest
{
namespace
{
// The order is part of the input encoding: byte 7 means kind 7 % 3 = 1 and class 7 / 3 = 2, so
// VtNew through the swapped reader. Reordering the list changes what existing inputs mean.
const qv::TypeInfo* const kFuzzClasses[] = {&AllTypes::s_Type, &HoldsUnmakeable::s_Type, &VtNew::s_Type,
                                            &Golden::s_Type, &Example::s_Type};
constexpr size_t kFuzzClassCount = sizeof(kFuzzClasses) / sizeof(kFuzzClasses[0]);

System::Object* NewInstanceOf(const qv::TypeInfo* klass)
{
    System::Object* object = CreateScriptingObject(klass);
    if (object != nullptr)
        RunScriptingConstructor(object);
    return object;
}

// A filled instance, so that the seeds hold collections, strings and nested objects.
System::Object* FilledInstanceOf(const qv::TypeInfo* klass)
{
    System::Object* object = NewInstanceOf(klass);
    // Classes without a branch here keep just what their constructor gave them.
    if (klass == &AllTypes::s_Type)
    {
        auto* a = static_cast<AllTypes*>(object);
        a->s = CreateScriptingString("seed");
        a->item = qv::New<Item>();
        a->ai32 = qv::Array<int32_t>::New(3);
        a->as = qv::Array<Str>::New(2);
        a->apoint = qv::Array<Point>::New(2);
        a->aitem = qv::Array<Ref<Item>>::New(2);
        a->li32 = qv::New<System::Collections::Generic::List<int32_t>>();
        a->li32->Add(1);
        a->litem = qv::New<System::Collections::Generic::List<Ref<Item>>>();
        a->litem->Add(qv::New<Item>());
    }
    else if (klass == &VtNew::s_Type)
    {
        auto* v = static_cast<VtNew*>(object);
        v->shorts = qv::Array<int32_t>::New(2);
        v->text = CreateScriptingString("text");
    }
    return object;
}
} // namespace

void FuzzScriptFieldsOnce(const uint8_t* data, size_t size)
{
    if (size < 1)
        return;
    const int kind = data[0] % 3;
    // The modulo makes every byte value valid: 255 / 3 is 85, which wraps to class 0.
    const qv::TypeInfo* klass = kFuzzClasses[(data[0] / 3) % kFuzzClassCount];
    LabelVector<uint8_t> bytes(data + 1, data + size);
    Ref<System::Object> instance(NewInstanceOf(klass));
    if (instance.IsNull())
        return;
    if (kind == 0)
        ReadManaged(bytes, instance.get());
    else if (kind == 1)
        ReadManagedSwapped(bytes, instance.get());
    else
    {
        // The stored layout: the class's own, or the older layout of VtNew.
        Ref<System::Object> layout(klass == &VtNew::s_Type ? NewInstanceOf(&VtOld::s_Type) : FilledInstanceOf(klass));
        const TypeTree stored = TreeOfManaged(layout.get());
        ReadManagedTolerant(bytes, stored, instance.get());
    }
}

std::vector<std::vector<uint8_t>> ScriptFieldFuzzSeeds()
{
    std::vector<std::vector<uint8_t>> seeds;
    for (size_t c = 0; c < kFuzzClassCount; ++c)
        for (int kind = 0; kind < 3; ++kind)
        {
            // Must match the layout choice in FuzzScriptFieldsOnce: the tolerant seed for VtNew
            // holds VtOld's fields.
            Ref<System::Object> source(kFuzzClasses[c] == &VtNew::s_Type && kind == 2
                                           ? NewInstanceOf(&VtOld::s_Type)
                                           : FilledInstanceOf(kFuzzClasses[c]));
            const LabelVector<uint8_t> bytes = WriteManaged(source.get(), kSkipSerializationCallbacks);
            std::vector<uint8_t> seed(bytes.size() + 1);
            // The largest value is 4 * 3 + 2 = 14, so it fits the byte.
            seed[0] = uint8_t(c * 3 + size_t(kind));
            std::copy(bytes.begin(), bytes.end(), seed.begin() + 1);
            seeds.push_back(std::move(seed));
        }
    return seeds;
}
} // namespace SerTest
