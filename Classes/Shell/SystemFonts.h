#pragma once
// The system font lookup of the text renderer: a family with bold and italic traits, answered with
// the matching font's file and names. On Linux through fontconfig; only a font of the asked family
// counts as a match (fontconfig's substitutes of another family do not).
#include "Runtime/Core/Strings/String.h"

#include <cstdint>

struct SystemFontInfo
{
    core::string fullName;
    core::string familyName;
    core::string styleName;
    core::string filePath;
    bool bold = false;
    bool italic = false;
};

// Symbolic traits: bit value 1 italic, 2 bold (`bold` adds 2). False, with `out` left empty, when
// no font of the family exists.
bool FindSystemFont(const char* family, bool bold, uint32_t traits, SystemFontInfo* out);
