#include "Runtime/Core/Containers/HashFunctions.h"

// Header-only use of the system xxhash: no link dependency.
#define XXH_INLINE_ALL
#include "Runtime/Core/Strings/String.h"

#include <xxhash.h>

namespace core
{
uint32_t HashBytesXX32(const void* data, size_t length) noexcept
{
    return XXH32(data, length, 0x8F37154Bu);
}

size_t HashEngineString(const basic_string& s) noexcept
{
    return HashBytesXX32(s.c_str(), s.size());
}
} // namespace core
