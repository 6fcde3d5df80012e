#pragma once
// Resolution of GL entry points by name: the program image first (dlsym, core names), then EGL's
// loader (extension names, which the program image does not export). Tests install a resolver of
// their own to fake entry points and driver strings.

typedef void* (*GLEntryPointResolver)(const char* name, void* userData);

// The entry point of that name, or null when neither the installed resolver nor the driver has it.
void* ResolveGLEntryPoint(const char* name);
// The driver's own answer, bypassing an installed resolver.
void* ResolveGLEntryPointFromDriver(const char* name);

// Installs a resolver (null restores the driver). Returns the previous one through the out values.
void SetGLEntryPointResolver(GLEntryPointResolver resolver, void* userData, GLEntryPointResolver* previous = nullptr,
                             void** previousUserData = nullptr);
