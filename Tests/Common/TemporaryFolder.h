#pragma once
// A fresh folder under /tmp for one test, removed with everything in it when the owner goes away.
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

class TemporaryFolder
{
  public:
    TemporaryFolder()
    {
        char pattern[] = "/tmp/tarvo-test-XXXXXX";
        if (mkdtemp(pattern) != nullptr)
            m_Path = pattern;
        else
            ADD_FAILURE() << "could not make a temporary folder";
    }
    ~TemporaryFolder()
    {
        if (!m_Path.empty())
            nftw(
                m_Path.c_str(), [](const char* path, const struct stat*, int, struct FTW*) { return ::remove(path); },
                16, FTW_DEPTH | FTW_PHYS);
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    // Empty when the folder could not be made.
    const std::string& Path() const { return m_Path; }
    std::string Path(std::string_view relative) const { return m_Path + "/" + std::string(relative); }
    // Writes `bytes` to the file `relative` names (a failure fails the test); answers its path.
    template <typename Bytes> std::string Write(std::string_view relative, const Bytes& bytes) const
    {
        const std::string path = Path(relative);
        FILE* out = std::fopen(path.c_str(), "wb");
        EXPECT_NE(out, nullptr) << path;
        if (out != nullptr)
        {
            EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), out), bytes.size()) << path;
            std::fclose(out);
        }
        return path;
    }

  private:
    std::string m_Path;
};

// Fixture over a TemporaryFolder, with small file helpers in the engine's string type.
class TemporaryFolderTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_FALSE(m_Temporary.Path().empty());
        m_Folder = m_Temporary.Path().c_str();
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

    TemporaryFolder m_Temporary;
    core::string m_Folder;
};
