#pragma once
// A remote call that arrived for a script behaviour: its arguments are decoded from the call's bit
// stream by the parameter types of the target method, in declaration order, and the method is
// called with them. Main thread only.
#include "Platform/RakNet/RakNetTypes.h"
#include "Runtime/Network/NetworkViewID.h"
#include "Runtime/Scripting/ScriptingBackend.h"

#include <cstddef>
#include <cstdint>

namespace RakNet
{
class BitStream;
}
class GameBehaviour;
class Object;

// The decoded value arguments of one call: a chain of blocks of at least kBlockSize bytes (16-byte
// aligned, temporary memory), each value at the next 4-byte boundary of the current block (8 for a
// value holding a double); a value that does not fit opens a new block. Every block is released
// with the scratch. Managed references never go here: they stay in the call's argument slots,
// where the collector sees them.
class RPCArgumentScratch
{
  public:
    static constexpr size_t kBlockSize = 1024;

    RPCArgumentScratch() = default;
    ~RPCArgumentScratch();
    RPCArgumentScratch(const RPCArgumentScratch&) = delete;
    RPCArgumentScratch& operator=(const RPCArgumentScratch&) = delete;

    // Room for `size` bytes (zeroed), aligned to `alignment` (4 or 8).
    void* Allocate(size_t size, size_t alignment = 4);
    size_t GetBlockCount() const { return m_BlockCount; }

    struct Block;

  private:
    Block* m_Current = nullptr;
    size_t m_BlockCount = 0;
};

// Decodes the arguments of `method` (a method of the behaviour's script) from `parameters` and calls
// it on the behaviour's instance. A parameter of NetworkMessageInfo takes no bits: it is {the remote
// time in seconds, the sender's player ID (-1 when no player has that address), `viewID`}. A type the
// stream cannot carry or a stream that runs short logs the mismatch error (with `context`'s instance
// ID) and calls nothing; a managed exception is logged. A returned enumerator runs as a coroutine of
// the behaviour. True when the method was called without an exception (false, nothing called, for a
// null method or a behaviour whose instance is gone).
bool InvokeArrivingRPC(GameBehaviour& behaviour, ScriptingMethodPtr method, RakNet::BitStream& parameters,
                       const RakNet::SystemAddress& sender, const NetworkViewID& viewID, uint64_t remoteTimestampMs,
                       Object* context);
