#pragma once
// The platform's system fonts, reached through a hook the player installs (the shell answers
// lookups through fontconfig). Without the hook no system font is found and the fallback list
// holds only the engine's own names.
#include "Runtime/Core/Strings/String.h"

struct SystemFontMatch
{
    core::string fullName;
    core::string familyName;
    core::string styleName;
    core::string filePath;
    bool bold = false;
    bool italic = false;
};

struct SystemFontHooks
{
    // False (with `out` left empty) when no font of the family exists.
    bool (*findSystemFont)(const char* family, bool bold, bool italic, SystemFontMatch* out) = nullptr;
    // Null-terminated family names to fall back on, in the order of the preferred language.
    const char* const* (*fallbackFontNames)() = nullptr;
};

void SetSystemFontHooks(const SystemFontHooks& hooks);
const SystemFontHooks& GetSystemFontHooks();
