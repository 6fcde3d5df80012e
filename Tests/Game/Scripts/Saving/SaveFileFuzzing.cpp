/*
 * Runs one byte sequence through the save-file readers and makes the valid files that such runs
 * can start from. The stages depend on each other: unpacking gives the content, the content gives
 * the header, and the header is what the level-state reader gets to find its part, so a refusal
 * ends the run. The seeds are written by the save manager itself into a temporary folder and read
 * back as packed bytes.
 */
#include "Tests/Game/Scripts/Saving/SaveFileFuzzing.h"

#include "Game/Core/LzfCodec.h"
#include "Game/Scripts/Saving/SaveManager.h"
#include "Platform/ClassLibrary/System/IO/File.h"
#include "Platform/Qorvex/Box.h"
#include "Tests/Game/SavingTestSupport.h"

#include <cstdio>
#include <unistd.h>

namespace GameTest
{
void FuzzSaveFileOnce(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> content;
    std::string error;
    if (!Game::LzfCodec::Decompress(data, size, content, error))
        return;
    Game::SaveFileHeader header;
    qv::Ref<Game::SlotRecord> progress;
    if (!Game::SaveManager::ReadHeader(content.data(), content.size(), header, progress, error))
        return;
    (void)Game::SaveManager::ReadLevelState(content.data(), content.size(), header, error);
}

// On success there are two seeds, the one with a level state first. A failed write or read leaves
// its seed out, and without a folder the list is empty, so callers should check the size.
std::vector<std::vector<uint8_t>> SaveFileFuzzSeeds()
{
    auto progress = qv::New<Game::SlotRecord>(System::String::FromUtf8("Seed"));
    progress->checkpoints->Add(7);
    auto doc = qv::New<Game::LevelStateDocument>();
    doc->levelName = System::String::FromUtf8("Seance_Cabinet");
    auto plain = qv::New<Game::SavedState>();
    plain->objectName = System::String::FromUtf8("Drawer");
    plain->typeName = System::String::FromUtf8("GameTest.SaveProbe");
    plain->fieldValues = qv::New<System::Collections::Generic::List<qv::Ref<Game::SavedFieldValue>>>();
    plain->fieldValues->Add(qv::New<Game::SavedFieldValue>(System::String::FromUtf8("count"), qv::BoxOf(int32_t(3))));
    plain->fieldValues->Add(
        qv::New<Game::SavedFieldValue>(System::String::FromUtf8("offset"), qv::BoxOf(TarvoEngine::Vector3{1, 2, 3})));
    doc->states->Add(plain);
    auto floats = qv::New<FloatRecord>();
    floats->objectName = System::String::FromUtf8("Clock");
    floats->typeName = System::String::FromUtf8("GameTest.FloatSaveable");
    floats->smallest = 1e-45f;
    floats->text = System::String::FromUtf16(u"\U0001F600");
    doc->states->Add(floats);

    std::vector<std::vector<uint8_t>> seeds;
    char folder[] = "/tmp/tarvo-save-seeds-XXXXXX";
    // mkdtemp fills in the name in place, which is why the folder is a writable array.
    if (mkdtemp(folder) == nullptr)
        return seeds;
    for (bool withState : {true, false})
    {
        const std::string path = std::string(folder) + "/seed.save";
        std::string error;
        std::vector<uint8_t> bytes;
        if (Game::SaveManager::WriteSaveFile(path, progress, withState ? doc : nullptr, error) &&
            System::IO::File::ReadAllBytes(path, bytes, error))
            seeds.push_back(bytes);
        // Removed in each round, because rmdir takes only an empty folder.
        std::remove(path.c_str());
    }
    ::rmdir(folder);
    return seeds;
}
} // namespace GameTest
