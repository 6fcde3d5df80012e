/*
 * Turns the bits of a received remote call into arguments for a script method and runs that
 * method. InvokeArrivingRPC walks the declared parameters in order, and DecodeArgument reads each
 * one by its declared type, leaving arrays to DecodeArray. No type tags are read, so the
 * declaration alone decides how many bits each parameter takes. Plain values live in an
 * RPCArgumentScratch until the call returns, while strings and arrays are script objects held
 * directly in the argument slots. The method runs only when every parameter was decoded.
 */
#include "Runtime/Network/ArrivingRPC.h"

#include "Platform/RakNet/BitStream.h"
#include "Platform/RakNet/StringCompressor.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Network/StatePacker.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/GameBehaviour.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingManager.h"

#include <algorithm>
#include <alloca.h>
#include <cstring>
#include <new>

// A block's header; its values follow from the next 16-byte boundary.
struct RPCArgumentScratch::Block
{
    Block* previous;
    size_t capacity;
    size_t used;
};

namespace
{
// Rounds the header up to a multiple of 16: a 24-byte header gives (24 + 15) & ~15 = 32. With the
// block itself 16-byte aligned, its values start aligned too.
constexpr size_t kBlockHeader = (sizeof(RPCArgumentScratch::Block) + 15) & ~size_t{15};

unsigned char* ValuesOf(RPCArgumentScratch::Block* block)
{
    return reinterpret_cast<unsigned char*>(block) + kBlockHeader;
}
} // namespace

RPCArgumentScratch::~RPCArgumentScratch()
{
    while (m_Current != nullptr)
    {
        // Read first, because the link lies inside the block about to be freed. No destructors run
        // for the values placed in it.
        Block* previous = m_Current->previous;
        TARVO_FREE(kMemTempAlloc, m_Current);
        m_Current = previous;
    }
}

// Bump allocation of zeroed memory. The alignment must be a power of two and no more than 16, the
// alignment of a block's first value. With 1 byte used, a 12-byte request at alignment 4 lands at
// offset 4 and leaves 16 used.
void* RPCArgumentScratch::Allocate(size_t size, size_t alignment)
{
    if (m_Current != nullptr)
    {
        const size_t at = (m_Current->used + alignment - 1) & ~(alignment - 1);
        if (at + size <= m_Current->capacity)
        {
            m_Current->used = at + size;
            return std::memset(ValuesOf(m_Current) + at, 0, size);
        }
    }
    // The current block's tail is given up, but the block stays linked and never moves, so earlier
    // pointers remain valid. A request above kBlockSize gets a block of exactly its size.
    const size_t capacity = std::max(kBlockSize, size);
    void* memory = TARVO_MALLOC_ALIGNED(kMemTempAlloc, kBlockHeader + capacity, 16);
    // The old m_Current is stored as the link before it is replaced; used starts at size because
    // this request takes offset 0.
    m_Current = new (memory) Block{m_Current, capacity, size};
    ++m_BlockCount;
    return std::memset(ValuesOf(m_Current), 0, size);
}

namespace
{
// The longest string argument, its terminator included.
constexpr uint32_t kMaxStringBytes = 4096;

enum class ArgumentKind
{
    kNone,
    kBool,
    kByte,
    kInt,
    kFloat,
    kString,
    kPlayer,
    kViewID,
    kVector3,
    kQuaternion,
    kMessageInfo,
};

// Compares class pointers by identity, so a subclass or unlisted type is kNone. Classes the
// scripts lack are null in the table and match nothing.
ArgumentKind KindOfClass(ScriptingClassPtr klass)
{
    if (klass == nullptr)
        return ArgumentKind::kNone;
    const CommonScriptingClasses& common = GetCommonScriptingClasses();
    const CoreScriptingClasses& core = GetCoreScriptingClasses();
    const struct
    {
        ScriptingClassPtr klass;
        ArgumentKind kind;
    } kinds[] = {
        {common.boolean, ArgumentKind::kBool},        {common.byte, ArgumentKind::kByte},
        {common.int32, ArgumentKind::kInt},           {common.single, ArgumentKind::kFloat},
        {common.string, ArgumentKind::kString},       {core.networkPlayer, ArgumentKind::kPlayer},
        {core.networkViewID, ArgumentKind::kViewID},  {core.vector3, ArgumentKind::kVector3},
        {core.quaternion, ArgumentKind::kQuaternion}, {core.networkMessageInfo, ArgumentKind::kMessageInfo},
    };
    for (const auto& k : kinds)
        if (k.klass != nullptr && k.klass == klass)
            return k.kind;
    return ArgumentKind::kNone;
}

// The raw size of an array element of that kind; 0 for a kind arrays do not carry.
uint32_t ArrayElementSize(ArgumentKind kind)
{
    // DecodeArray copies raw bytes into the managed array, so these sizes must equal the managed
    // element sizes.
    switch (kind)
    {
    case ArgumentKind::kBool:
    case ArgumentKind::kByte:
        return 1;
    case ArgumentKind::kInt:
    case ArgumentKind::kFloat:
    case ArgumentKind::kPlayer:
        return 4;
    case ArgumentKind::kViewID:
    case ArgumentKind::kVector3:
        return 12;
    case ArgumentKind::kQuaternion:
        return 16;
    default:
        return 0;
    }
}

// Holds references to locals of InvokeArrivingRPC and must not outlive that call.
struct DecodeContext
{
    StatePacker& packer;
    RPCArgumentScratch& scratch;
    const NetworkMessageInfo& info;
};

// A one-dimensional array: the count, then count × element size raw bytes. The count is believed
// only when that many bytes are left in the stream (nothing is allocated otherwise).
bool DecodeArray(DecodeContext& c, ScriptingTypePtr type, void*& slot)
{
    constexpr int kOneDimensionalArray = 0x1d;
    if (ScriptingTypeGetKind(type) != kOneDimensionalArray)
        return false;
    ScriptingClassPtr element = ScriptingTypeGetClassOrElementClass(type);
    const uint32_t elementSize = ArrayElementSize(KindOfClass(element));
    if (elementSize == 0)
        return false;
    int32_t count = 0;
    c.packer.Serialize(count);
    // Ten Vector3 elements need 10 * 12 * 8 = 960 unread bits. The 64-bit product cannot wrap for
    // any int32 count, and negative counts are refused before the cast.
    if (!c.packer.IsOk() || count < 0 || uint64_t(count) * elementSize * 8 > c.packer.UnreadBits())
        return false;
    ScriptingArrayPtr array = CreateScriptingArray(element, static_cast<int32_t>(elementSize), count);
    if (array == nullptr)
        return false;
    // An array slot holds the object itself, not a pointer to a value. It is set before the
    // elements are read, so the array is already reachable from the caller's stack.
    slot = array;
    // A count of zero still passes an empty array rather than null.
    if (count > 0)
        c.packer.Serialize(static_cast<uint8_t*>(GetScriptingArrayElementAddress(array, 0, elementSize)),
                           static_cast<uint32_t>(count) * elementSize);
    return c.packer.IsOk();
}

// One argument into its slot; false when the parameter's type is not one a remote call carries.
bool DecodeArgument(DecodeContext& c, ScriptingTypePtr type, void*& slot)
{
    ScriptingClassPtr klass = GetScriptingClassFromType(type);
    // The value cases return true even after a failed read; the IsOk test after the loop in
    // InvokeArrivingRPC catches a stream that ran short.
    switch (KindOfClass(klass))
    {
    case ArgumentKind::kBool:
    {
        bool value = false;
        c.packer.Serialize(value);
        bool* placed = static_cast<bool*>(c.scratch.Allocate(sizeof(bool)));
        *placed = value;
        slot = placed;
        return true;
    }
    case ArgumentKind::kInt:
    // A player travels as a bare 32-bit ID, so it shares the int path.
    case ArgumentKind::kPlayer:
    {
        int32_t* placed = static_cast<int32_t*>(c.scratch.Allocate(sizeof(int32_t)));
        c.packer.Serialize(*placed);
        slot = placed;
        return true;
    }
    case ArgumentKind::kFloat:
    {
        float* placed = static_cast<float*>(c.scratch.Allocate(sizeof(float)));
        c.packer.Serialize(*placed, 0.0f);
        slot = placed;
        return true;
    }
    case ArgumentKind::kViewID:
    {
        NetworkViewID* placed = new (c.scratch.Allocate(sizeof(NetworkViewID))) NetworkViewID;
        c.packer.Serialize(*placed);
        slot = placed;
        return true;
    }
    case ArgumentKind::kVector3:
    {
        Vector3f* placed = new (c.scratch.Allocate(sizeof(Vector3f))) Vector3f(0, 0, 0);
        c.packer.Serialize(*placed, 0.0f);
        slot = placed;
        return true;
    }
    case ArgumentKind::kQuaternion:
    {
        Quaternionf* placed = new (c.scratch.Allocate(sizeof(Quaternionf))) Quaternionf(0, 0, 0, 0);
        c.packer.Serialize(*placed, 0.0f);
        slot = placed;
        return true;
    }
    // Takes nothing from the stream: for parameters (int, NetworkMessageInfo, float) the float is
    // read right after the int.
    case ArgumentKind::kMessageInfo:
        slot = new (c.scratch.Allocate(sizeof(NetworkMessageInfo), alignof(NetworkMessageInfo)))
            NetworkMessageInfo(c.info);
        return true;
    case ArgumentKind::kString:
    {
        // Undecodable text is passed as null; it is not a mismatch.
        char text[kMaxStringBytes];
        slot = RakNet::StringCompressor::Instance()->DecodeString(text, kMaxStringBytes, &c.packer.GetStream())
                   ? CreateScriptingString(text)
                   : nullptr;
        return true;
    }
    // Array types arrive here as kNone. A single byte also ends up in DecodeArray, which refuses
    // it because its type is not an array.
    case ArgumentKind::kByte:
    case ArgumentKind::kNone:
        break;
    }
    return DecodeArray(c, type, slot);
}
} // namespace

// True only when the method ran without an exception. Reading advances the position of the
// parameters stream, even when the call fails.
bool InvokeArrivingRPC(GameBehaviour& behaviour, ScriptingMethodPtr method, RakNet::BitStream& parameters,
                       const RakNet::SystemAddress& sender, const NetworkViewID& viewID, uint64_t remoteTimestampMs,
                       Object* context)
{
    static_assert(sizeof(NetworkMessageInfo) == 24 && offsetof(NetworkMessageInfo, viewID) == 12,
                  "the message info crosses to scripts as 24 bytes: time, sender, view");
    if (method.IsNull())
        return false;
    const NetworkManager* manager = GetNetworkManagerPtr();
    NetworkMessageInfo info;
    // Milliseconds to seconds: 2500 becomes 2.5.
    info.timestamp = static_cast<double>(remoteTimestampMs) / 1000.0;
    info.sender = manager != nullptr ? manager->FindPlayerID(sender) : -1;
    info.viewID = viewID;

    const int count = std::max(ScriptingMethodGetParameterCount(method), 0);
    // On the stack, where the collector sees the strings and arrays they hold.
    void** args = static_cast<void**>(alloca(sizeof(void*) * (count > 0 ? count : 1)));
    // Must live until the method has returned, since the value slots in args point into it.
    RPCArgumentScratch scratch;
    StatePacker packer = StatePacker::ForReading(parameters, nullptr, nullptr, 0);
    DecodeContext decode{packer, scratch, info};
    bool matched = true;
    // Stops at the first mismatch; later slots stay unset, which is harmless because args is then
    // never passed on.
    for (int i = 0; i < count && matched; ++i)
    {
        args[i] = nullptr;
        matched = DecodeArgument(decode, ScriptingMethodGetParameterType(method, i), args[i]);
    }
    if (!matched || !packer.IsOk())
    {
        ErrorFormatObject(context != nullptr ? context->GetInstanceID() : 0,
                          "Failed to invoke arriving RPC method because the parameters didn't match the function "
                          "declaration. '%s' of '%s'.",
                          ScriptingMethodGetName(method), ScriptingClassGetName(ScriptingMethodGetClass(method)));
        return false;
    }
    ScriptingObjectPtr instance = behaviour.GetInstance();
    if (instance == nullptr)
        return false;
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr result = InvokeScriptingMethod(method, instance, args, &exception);
    // Unlike the earlier false results, this one comes after the method may have partly run.
    if (exception != nullptr)
    {
        LogScriptingException(exception, behaviour.GetInstanceID(), nullptr);
        return false;
    }
    behaviour.StartCoroutineIfEnumerator(method, result);
    return true;
}
