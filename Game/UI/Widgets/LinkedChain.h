#pragma once
// One walk for the widget layer's linked chains: an atlas's replacement atlases, a font's forward
// fonts. Each link is visited until the visitor answers true; the walk ends at a missing or dead
// link, and at the first repeated link or past kMaxChainLinks, which logs `loopText` with the
// first link's name once (`loopLogged` is that object's flag).
#include "Managed/TarvoEngine/Debug.h"
#include "Platform/Qorvex/String.h"

#include <cstdint>

namespace Game
{
constexpr int32_t kMaxChainLinks = 32;

template <class T, class Visit>
bool WalkLinkedChain(T* first, qv::Ref<T> T::*link, bool& loopLogged, const char* loopText, Visit visit)
{
    qv::Ref<T> seen[kMaxChainLinks + 1]; // on the stack, which the collector scans
    qv::Ref<T> at = first;
    for (int32_t n = 0;; ++n)
    {
        if (visit(at))
            return true;
        seen[n] = at;
        qv::Ref<T> next = (*at).*link;
        if (!next)
            return false;
        bool repeated = n + 1 > kMaxChainLinks;
        for (int32_t k = 0; k <= n && !repeated; ++k)
            repeated = seen[k].get() == next.get();
        if (repeated)
        {
            if (!loopLogged)
            {
                loopLogged = true;
                TarvoEngine::Debug::LogError(
                    System::String::Concat(System::String::FromUtf8(loopText), first->get_name()),
                    qv::Ref<TarvoEngine::Object>(first));
            }
            return false;
        }
        at = next;
    }
}
} // namespace Game
