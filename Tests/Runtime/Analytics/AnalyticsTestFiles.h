#pragma once
// Reading and writing test files byte for byte, beside the engine's own file layer.
#include "Runtime/Core/Strings/String.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

inline std::string ReadText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void WriteText(const std::filesystem::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

inline std::string Text(const core::string& s)
{
    return std::string(s.c_str(), s.size());
}
