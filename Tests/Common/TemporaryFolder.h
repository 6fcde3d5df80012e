#pragma once
// A fresh folder under /tmp for one test, removed with everything in it afterwards.
#include "Runtime/Core/Strings/String.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <ftw.h>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <string_view>
#include <unistd.h>

class TemporaryFolderTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/tarvo-fs-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Folder = pattern;
    }

    void TearDown() override
    {
        nftw(
            m_Folder.c_str(), [](const char* path, const struct stat*, int, struct FTW*) { return ::remove(path); }, 16,
            FTW_DEPTH | FTW_PHYS);
    }

    core::string Path(std::string_view relative) const { return m_Folder + "/" + core::string(relative); }

    static void WriteText(const core::string& path, std::string_view text)
    {
        std::ofstream out(path.c_str(), std::ios::binary);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
    }

    static core::string ReadText(const core::string& path)
    {
        std::ifstream in(path.c_str(), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        const std::string text = s.str();
        return core::string(text.data(), text.size());
    }

    static bool Exists(const core::string& path) { return access(path.c_str(), F_OK) == 0; }

    core::string m_Folder;
};
