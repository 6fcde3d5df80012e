#pragma once
// Opens the Box2D peer module once (optimised builds only: TARVO_BOX2D_PEER_PATH is defined where
// the module is built). Box2D's classes carry the solver's names: the module resolves its own
// symbols first.
#include "Benchmarks/Runtime/Physics2D/Solver/Box2DPeer/PeerScenes.h"

#ifdef TARVO_BOX2D_PEER_PATH
#include <dlfcn.h>

namespace peer
{
// Null when the module did not open.
inline const PeerApi* OpenBox2DPeer()
{
    static const PeerApi* api = []() -> const PeerApi*
    {
        void* library = dlopen(TARVO_BOX2D_PEER_PATH, RTLD_NOW | RTLD_LOCAL | RTLD_DEEPBIND);
        if (library == nullptr)
            return nullptr;
        auto entry = reinterpret_cast<const PeerApi* (*)()>(dlsym(library, "tarvo_box2d_peer_api"));
        return entry != nullptr ? entry() : nullptr;
    }();
    return api;
}
} // namespace peer
#endif
