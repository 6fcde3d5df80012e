/*
 * Gives each derived test its own directory: SetUp creates it and keeps its path, the helpers
 * build paths below it and move whole files as raw bytes, and TearDown deletes the tree.
 */
#pragma once
// A fresh folder under /tmp for one test, removed with everything in it afterwards.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <ftw.h>
#include <sstream>
#include <string>
#include <unistd.h>

class TemporaryFolderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp replaces the six X characters in place, so the pattern must be a writable array.
        char pattern[] = "/tmp/tarvo-fs-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Folder = pattern;
    }

    void TearDown() override
    {
        // FTW_DEPTH visits a directory after its contents, as remove fails on a non-empty one;
        // FTW_PHYS does not follow symbolic links.
        nftw(
            m_Folder.c_str(),
            [](const char* path, const struct stat*, int, struct FTW*) { return ::remove(path); },
            16, FTW_DEPTH | FTW_PHYS);
    }

    std::string Path(const std::string& relative) const { return m_Folder + "/" + relative; }

    static void WriteText(const std::string& path, const std::string& text)
    {
        std::ofstream out(path, std::ios::binary);
        out << text;
    }

    static std::string ReadText(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    static bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

    std::string m_Folder;
};
