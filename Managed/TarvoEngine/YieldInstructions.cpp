/*
 * Registers the coroutine yield types with the runtime and holds the code behind them. A real-time
 * wait turns its duration into a deadline and compares the clock with it at each query, while the
 * two finalizers give native records back. SetupCoroutine is the engine's way in: InvokeMoveNext
 * steps an enumerator and reports through a raw address, and InvokeMember finds a method by name.
 * For the latter, BindArgument decides whether the argument fits a candidate, with WidensTo as the
 * rule and WidenInto as the conversion.
 */
#include "Managed/TarvoEngine/YieldInstructions.h"

#include "Managed/TarvoEngine/Device.h"

#include <cstring>
#include <string>

QV_DEFINE_TYPE(TarvoEngine::YieldInstruction, "TarvoEngine", "YieldInstruction") {}
QV_DEFINE_TYPE(TarvoEngine::WaitForSeconds, "TarvoEngine", "WaitForSeconds") {}
QV_DEFINE_TYPE(TarvoEngine::WaitForFixedUpdate, "TarvoEngine", "WaitForFixedUpdate") {}
QV_DEFINE_TYPE(TarvoEngine::WaitForEndOfFrame, "TarvoEngine", "WaitForEndOfFrame") {}
QV_DEFINE_TYPE(TarvoEngine::WaitForRealtimeSeconds, "TarvoEngine", "WaitForRealtimeSeconds") {}
QV_DEFINE_TYPE(TarvoEngine::Coroutine, "TarvoEngine", "Coroutine") {}
QV_DEFINE_TYPE(TarvoEngine::AsyncOperation, "TarvoEngine", "AsyncOperation") {}
// Only this type lists methods in its description: both are reached by name, so renaming either
// string changes what a lookup finds.
QV_DEFINE_TYPE(TarvoEngine::SetupCoroutine, "TarvoEngine", "SetupCoroutine")
{
    t.Method<&SetupCoroutine::InvokeMoveNext>("InvokeMoveNext");
    t.Method<&SetupCoroutine::InvokeMember>("InvokeMember");
}

namespace TarvoEngine
{
// The address is checked before the enumerator, so a call with neither raises the
// ArgumentException. If MoveNext throws, the exception passes through and the native bool keeps
// its former value.
void SetupCoroutine::InvokeMoveNext(qv::Ref<System::Collections::IEnumerator> enumerator, intptr_t returnValueAddress)
{
    if (returnValueAddress == 0)
        qv::Raise(qv::New<System::ArgumentException>(QV_STR(u"Return value address cannot be 0."),
                                                     QV_STR(u"returnValueAddress")));
    if (enumerator == nullptr)
        qv::ThrowNullReference();
    *reinterpret_cast<bool*>(returnValueAddress) = enumerator->MoveNext();
}

// The deadline is fixed at construction, not when the object is first yielded. Made at 12.5 s with
// a time of 2, it holds 14.5.
WaitForRealtimeSeconds::WaitForRealtimeSeconds(float time) : waitTime(Time::get_realtimeSinceStartup() + time) {}

bool WaitForRealtimeSeconds::get_keepWaiting()
{
    // The comparison is strict: with a deadline of 14.5 the wait ends at exactly 14.5. A zero or
    // negative time therefore ends at the first query.
    return Time::get_realtimeSinceStartup() < waitTime;
}

void Coroutine::Finalize()
{
    // The base finalizer runs whatever the release raised; the exception goes on afterwards.
    qv::Ref<System::Exception> thrown = qv::Catch([this] { ReleaseCoroutine(); });
    // This has to come before the rethrow, because Raise leaves the method.
    YieldInstruction::Finalize();
    if (!thrown.IsNull())
        qv::Raise(thrown);
}

void AsyncOperation::Finalize()
{
    // One made with `new` holds no reference (and needs no binding to say so).
    if (m_Ptr != 0)
        InternalDestroy();
}

namespace
{
// C#'s implicit numeric conversions (from, to) by element kind.
bool WidensTo(int from, int to)
{
    using namespace qv;
    // Equal kinds give false here, Int32 to Int32 for instance; BindArgument settles an exact type
    // match before it asks. Kinds without a case, such as bool and double, widen to nothing.
    switch (from)
    {
    case kElemI1:
        return to == kElemI2 || to == kElemI4 || to == kElemI8 || to == kElemR4 || to == kElemR8;
    case kElemU1:
        return to == kElemI2 || to == kElemU2 || to == kElemI4 || to == kElemU4 || to == kElemI8 || to == kElemU8 ||
               to == kElemR4 || to == kElemR8;
    case kElemI2:
        return to == kElemI4 || to == kElemI8 || to == kElemR4 || to == kElemR8;
    case kElemU2:
    case kElemChar:
        return to == kElemI4 || to == kElemU4 || to == kElemI8 || to == kElemU8 || to == kElemR4 || to == kElemR8 ||
               (from == kElemChar && to == kElemU2);
    // Int32 and Int64 still count as widening to float, although large values lose digits there,
    // as in C#.
    case kElemI4:
        return to == kElemI8 || to == kElemR4 || to == kElemR8;
    case kElemU4:
        return to == kElemI8 || to == kElemU8 || to == kElemR4 || to == kElemR8;
    case kElemI8:
    case kElemU8:
        return to == kElemR4 || to == kElemR8;
    case kElemR4:
        return to == kElemR8;
    default:
        return false;
    }
}

// Reads the value that follows the 16-byte object header. T must be the type the box really holds,
// since nothing is checked here; memcpy keeps the read free of aliasing trouble.
template <class T> T ReadBoxed(qv::Ref<System::Object> box)
{
    T v;
    std::memcpy(&v, reinterpret_cast<const char*>(box.get()) + 16, sizeof v);
    return v;
}

// Fills only the first sizeof(T) bytes of the slot, which is where a pointer to T will read. T may
// be at most 8 bytes wide.
template <class T> void WriteValue(uint64_t* storage, T v)
{
    std::memcpy(storage, &v, sizeof v);
}

// Widens a boxed primitive of kind `from` into `storage` as kind `to` (WidensTo(from, to) holds).
void WidenInto(qv::Ref<System::Object> box, int from, int to, uint64_t* storage)
{
    using namespace qv;
    // The value is kept both as a double and as a 64-bit integer, so the second switch needs only
    // the target kind. A boxed Int16 of 5 bound to a float parameter gives whole 5, real 5.0 and
    // finally the four bytes of 5.0f.
    double real = 0;
    int64_t whole = 0;
    uint64_t unsignedWhole = 0;
    bool isReal = false, isUnsigned = false;
    switch (from)
    {
    case kElemI1:
        whole = ReadBoxed<int8_t>(box);
        break;
    case kElemU1:
        whole = ReadBoxed<uint8_t>(box);
        break;
    case kElemI2:
        whole = ReadBoxed<int16_t>(box);
        break;
    case kElemU2:
    case kElemChar:
        whole = ReadBoxed<uint16_t>(box);
        break;
    case kElemI4:
        whole = ReadBoxed<int32_t>(box);
        break;
    case kElemU4:
        whole = ReadBoxed<uint32_t>(box);
        break;
    case kElemI8:
        whole = ReadBoxed<int64_t>(box);
        break;
    // UInt64 has its own variable because values above the Int64 maximum would turn negative in
    // `whole`: the largest one would reach a float parameter as -1.
    case kElemU8:
        unsignedWhole = ReadBoxed<uint64_t>(box), isUnsigned = true;
        break;
    // Float is the one source kind left here, given that WidensTo holds.
    default:
        real = ReadBoxed<float>(box), isReal = true;
        break;
    }
    if (!isReal)
        real = isUnsigned ? static_cast<double>(unsignedWhole) : static_cast<double>(whole);
    if (isUnsigned)
        whole = static_cast<int64_t>(unsignedWhole);
    switch (to)
    {
    case kElemI2:
        WriteValue(storage, static_cast<int16_t>(whole));
        break;
    case kElemU2:
        WriteValue(storage, static_cast<uint16_t>(whole));
        break;
    case kElemI4:
        WriteValue(storage, static_cast<int32_t>(whole));
        break;
    case kElemU4:
        WriteValue(storage, static_cast<uint32_t>(whole));
        break;
    // One write serves both kinds, as the 64 bits are the same. A negative value can't arrive for
    // UInt64, because WidensTo lets no signed kind widen to it.
    case kElemI8:
    case kElemU8:
        WriteValue(storage, whole);
        break;
    case kElemR4:
        WriteValue(storage, static_cast<float>(real));
        break;
    // Double is the remaining target WidensTo can allow.
    default:
        WriteValue(storage, real);
        break;
    }
}

// The argument pointer for `parameter` of type `type`, converting into `storage`; null when the
// argument does not fit.
void* BindArgument(const qv::TypeInfo* type, qv::Ref<System::Object> parameter, uint64_t* storage)
{
    // The parameter must not be null; InvokeMember calls this only when it has one.
    const qv::TypeInfo* given = parameter->GetClass();
    // A reference parameter takes the object pointer itself, whereas a value parameter takes a
    // pointer to the bare value.
    if (!type->IsValueType())
        return qv::IsInstanceOf(parameter.get(), type) ? static_cast<void*>(parameter.get()) : nullptr;
    // An exact match points straight into the box, so the box must stay alive during the call;
    // `storage` is not used.
    if (given == type)
        return reinterpret_cast<char*>(parameter.get()) + 16;
    if (WidensTo(given->elementKind, type->elementKind))
    {
        WidenInto(parameter, given->elementKind, type->elementKind, storage);
        return storage;
    }
    return nullptr;
}
} // namespace

// The search starts at the object's own class and moves to its parents, so a derived method is
// found before a base method of the same name.
qv::Ref<System::Object> SetupCoroutine::InvokeMember(qv::Ref<System::Object> behaviour, qv::Ref<System::String> name,
                                                     qv::Ref<System::Object> parameter)
{
    if (behaviour == nullptr)
        qv::ThrowNullReference();
    if (name == nullptr)
        qv::ThrowArgumentNull("name");
    const std::string methodName = name->ToUtf8();
    // A null parameter selects methods without parameters, so a one-parameter method can't be
    // called with null through here.
    const uint32_t count = parameter == nullptr ? 0 : 1;
    for (const qv::TypeInfo* type = behaviour->GetClass(); type != nullptr; type = type->parent)
    {
        qv::EnsureDescribed(type);
        for (const qv::MethodInfo* method : type->methods)
        {
            if (!method->IsInstance() || method->isGeneric || method->paramCount != count ||
                std::strcmp(method->name, methodName.c_str()) != 0)
                continue;
            // One 64-bit slot holds the widest primitive. It must outlive the Invoke below, as
            // args[0] may point to it.
            uint64_t storage[1] = {0};
            void* args[1] = {nullptr};
            // An overload whose parameter doesn't fit is passed over and the search goes on. The
            // first fit in list order wins, with no ranking between an exact match and a widened
            // one.
            if (count == 1 && (args[0] = BindArgument(method->params[0], parameter, storage)) == nullptr)
                continue;
            System::Exception* thrown = nullptr; // lint: allow (the boundary's out parameter)
            qv::Ref<System::Object> result = qv::Invoke(method, behaviour.get(), args, &thrown);
            if (thrown != nullptr)
                qv::Raise(thrown);
            return result;
        }
    }
    // The text names the object's own class even though the bases were searched too. It's also
    // raised when the name exists but the parameter count or type doesn't fit.
    const std::string text = "Method '" + qv::FullNameOf(behaviour->GetClass()) + "." + methodName + "' not found.";
    qv::Raise(qv::New<System::MissingMethodException>(System::String::FromUtf8(text)));
}
} // namespace TarvoEngine

// The forwarding methods generated from YieldInstructions.api.
#include "Managed/TarvoEngine/YieldInstructions.api.inc"
