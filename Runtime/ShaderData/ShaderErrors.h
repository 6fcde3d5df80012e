#pragma once
// The errors met while a shader's programs are read: an ordered set, so that the same error
// reported twice is listed once. Errors come before warnings; then by file, platform, line and
// message, strings compared byte by byte.
#include "Runtime/Core/Strings/String.h"

#include <cstdint>
#include <set>

struct ShaderError
{
    core::string message;
    core::string details;
    core::string file;
    int32_t line = -1;
    int32_t platform = 0;
    bool warning = false;
    bool runtime = false;

    bool operator<(const ShaderError& other) const;
};

class ShaderErrors
{
  public:
    void AddError(const char* message, int32_t platform, bool warning);
    const std::set<ShaderError>& GetErrors() const { return m_Errors; }
    bool IsEmpty() const { return m_Errors.empty(); }
    void Clear() { m_Errors.clear(); }

  private:
    std::set<ShaderError> m_Errors;
};
