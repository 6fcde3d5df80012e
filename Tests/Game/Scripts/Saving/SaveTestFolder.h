/*
 * Points the platform's application home at a temporary folder for the length of one test, and
 * gives the tests static helpers that read and write whole files there and count log lines. SetUp
 * redirects the home once the base fixture is up, and TearDown undoes that after the base has gone
 * down. The log helpers go through the list LogLines() returns, where a line's first character is
 * its type.
 */
#pragma once
// The game fixture with the application home in a fresh folder, so the save folder
// (Application.persistentDataPath) is the test's own; and what the tests read back from it.
#include "Game/Core/LzfCodec.h"
#include "Game/Scripts/Saving/SaveManager.h"
#include "Tests/Common/FileSystemScopes.h"
#include "Tests/Common/TemporaryFolder.h"
#include "Tests/Game/GameTestWorld.h"

#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>

namespace GameTest
{
class SaveFolderFixture : public GameFixture
{
  protected:
    void SetUp() override
    {
        GameFixture::SetUp();
        ASSERT_FALSE(m_Temp.Path().empty());
        m_Home = std::make_unique<ScopedPlatformApplicationHome>(m_Temp.Path().c_str());
    }
    void TearDown() override
    {
        GameFixture::TearDown();
        // Released last, so paths resolved during the base TearDown still lead into the temporary
        // folder.
        m_Home.reset();
    }
    static std::string ReadBytes(const std::string& path)
    {
        // A missing file and an empty one both come back as an empty string.
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static void WriteBytes(const std::string& path, const std::string& bytes)
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), std::streamsize(bytes.size()));
    }
    // An LZF file of `content` (uncompressed bytes).
    static void WritePacked(const std::string& path, const std::string& content)
    {
        std::vector<uint8_t> packed =
            Game::LzfCodec::Compress(reinterpret_cast<const uint8_t*>(content.data()), content.size());
        WriteBytes(path, std::string(packed.begin(), packed.end()));
    }
    static size_t LinesWith(char type, const std::string& text)
    {
        return size_t(std::count_if(LogLines().begin(), LogLines().end(),
                                    [&](const std::string& l)
                                    { return l[0] == type && l.find(text) != std::string::npos; }));
    }
    static size_t LinesOf(char type)
    {
        return size_t(
            std::count_if(LogLines().begin(), LogLines().end(), [&](const std::string& l) { return l[0] == type; }));
    }

  private:
    // Declared before m_Home and so destroyed after it: the folder outlives the redirection into
    // it.
    TemporaryFolder m_Temp;
    std::unique_ptr<ScopedPlatformApplicationHome> m_Home;
};
} // namespace GameTest
