/*
 * Ties the buffer pool's life to the engine's module start-up and shut-down; registering only
 * stores the two callbacks, and the pool is touched when the registry runs them.
 */
#include "Runtime/Video/VideoModule.h"

#include "Platform/Dispatch/Dispatch.h"
#include "Runtime/Core/Callbacks/ModuleRegistry.h"
#include "Runtime/Video/VideoBufferPool.h"

namespace
{
void VideoModuleStartup(ModuleRegistry&)
{
    VideoBufferPool::Start(DispatchGlobalQueue());
}

void VideoModuleShutdown(ModuleRegistry&)
{
    VideoBufferPool::Shutdown();
}
} // namespace

void RegisterVideoModuleCallbacks(ModuleRegistry& registry)
{
    registry.moduleStartup.Register(&VideoModuleStartup);
    registry.moduleShutdown.Register(&VideoModuleShutdown);
}

void RegisterVideoModule()
{
    RegisterVideoModuleCallbacks(GetModuleRegistry());
}
