/*
 * Looks up GL functions by name, through an installed resolver if there is one and otherwise
 * through the program image and then EGL.
 */
#include "Platform/OpenGLES/GLEntryPoints.h"

#include <EGL/egl.h>
#include <atomic>
#include <dlfcn.h>
#include <mutex>

namespace
{
std::once_flag g_ProgramImageOnce;
void* g_ProgramImage = nullptr;
GLEntryPointResolver g_Resolver = nullptr;
void* g_ResolverUserData = nullptr;
} // namespace

void* ResolveGLEntryPointFromDriver(const char* name)
{
    if (name == nullptr)
        return nullptr;
    // Concurrent first calls open the image once.
    std::call_once(g_ProgramImageOnce, [] { g_ProgramImage = dlopen(nullptr, RTLD_LAZY | RTLD_LOCAL); });
    void* function = g_ProgramImage != nullptr ? dlsym(g_ProgramImage, name) : nullptr;
    // eglGetProcAddress may return a non-null pointer for a function the driver lacks, so a result
    // does not prove support.
    if (function == nullptr)
        function = reinterpret_cast<void*>(eglGetProcAddress(name));
    return function;
}

void* ResolveGLEntryPoint(const char* name)
{
    // A resolver's null is final; the driver is not asked as well.
    if (g_Resolver != nullptr)
        return g_Resolver(name, g_ResolverUserData);
    return ResolveGLEntryPointFromDriver(name);
}

void SetGLEntryPointResolver(GLEntryPointResolver resolver, void* userData, GLEntryPointResolver* previous,
                             void** previousUserData)
{
    // Saved before the overwrite, so passing both values back later restores the earlier resolver.
    if (previous != nullptr)
        *previous = g_Resolver;
    if (previousUserData != nullptr)
        *previousUserData = g_ResolverUserData;
    g_Resolver = resolver;
    g_ResolverUserData = userData;
}
