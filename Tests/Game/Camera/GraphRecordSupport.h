#pragma once
// Reading a graph state saver's record and a logic object's fields by name, for the saver's tests and
// the graph form's.
#include "Game/Camera/GraphStateSaver.h"
#include "Game/Scripts/GameProgress.h"
#include "Game/Scripts/Saving/SaveManager.h"
#include "Tests/Common/TemporaryFolder.h"

#include <gtest/gtest.h>
#include <string>
#include <tuple>
#include <vector>

namespace GameTest
{
using GraphRecordEntry = std::tuple<std::string, std::string, std::string>; // path, name, value as text

inline std::string Utf8Of(const qv::Ref<System::String>& s)
{
    return s.IsNull() ? std::string("<null>") : s->ToUtf8();
}

// Every entry of the record, booleans first, then texts, then integers, each list in its order.
inline std::vector<GraphRecordEntry> EntriesOf(const qv::Ref<Game::GraphStateSaverState>& record)
{
    std::vector<GraphRecordEntry> out;
    for (int32_t i = 0; i < record->boolFields->get_Count(); ++i)
    {
        auto e = record->boolFields->get_Item(i);
        out.emplace_back(Utf8Of(e->path), Utf8Of(e->name), e->value ? "true" : "false");
    }
    for (int32_t i = 0; i < record->stringFields->get_Count(); ++i)
    {
        auto e = record->stringFields->get_Item(i);
        out.emplace_back(Utf8Of(e->path), Utf8Of(e->name), Utf8Of(e->value));
    }
    for (int32_t i = 0; i < record->intFields->get_Count(); ++i)
    {
        auto e = record->intFields->get_Item(i);
        out.emplace_back(Utf8Of(e->path), Utf8Of(e->name), std::to_string(e->value));
    }
    return out;
}

// The saver's record as a slot file keeps it: captured, written to a save file and read back; null,
// with a test failure, when the file cannot be written or does not give one record back.
inline qv::Ref<Game::GraphStateSaverState> ThroughSaveFile(const qv::Ref<Game::GraphStateSaver>& saver)
{
    qv::Ref<Game::LevelStateDocument> doc = qv::New<Game::LevelStateDocument>();
    doc->states->Add(saver->CaptureState());
    TemporaryFolder folder;
    const std::string path = folder.Path() + "/graph.save";
    std::string error;
    if (!Game::SaveManager::WriteSaveFile(path, qv::New<Game::SlotRecord>(), doc, error))
    {
        ADD_FAILURE() << error;
        return nullptr;
    }
    qv::Ref<Game::LevelStateDocument> read = Game::SaveManager::LoadLevelStateFile(path);
    if (read.IsNull() || read->states->get_Count() != 1)
    {
        ADD_FAILURE() << "the save file gave no single record back";
        return nullptr;
    }
    return qv::As<Game::GraphStateSaverState>(read->states->get_Item(0));
}

// A field of the object's class, found by name (non-public ones too).
template <class T> T& FieldOf(System::Object* object, const char* name)
{
    const qv::FieldInfo* field = object->GetClass()->FindField(name);
    EXPECT_NE(field, nullptr) << name;
    return *reinterpret_cast<T*>(reinterpret_cast<char*>(object) + field->offset);
}
} // namespace GameTest
