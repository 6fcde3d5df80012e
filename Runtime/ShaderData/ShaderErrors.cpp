/*
 * Orders shader errors for the set that holds them and adds new ones.
 */
#include "Runtime/ShaderData/ShaderErrors.h"

#include "Runtime/ShaderData/SerializedShader.h"

// The details and runtime fields take no part, so errors differing only in those count as equal
// and the set keeps the first one inserted.
bool ShaderError::operator<(const ShaderError& other) const
{
    const ShaderStringLess less;
    if (warning != other.warning)
        return !warning;
    if (less(file, other.file) || less(other.file, file))
        return less(file, other.file);
    if (platform != other.platform)
        return platform < other.platform;
    if (line != other.line)
        return line < other.line;
    return less(message, other.message);
}

void ShaderErrors::AddError(const char* message, int32_t platform, bool warning)
{
    ShaderError e;
    e.message = message;
    e.platform = platform;
    e.warning = warning;
    m_Errors.insert(std::move(e));
}
