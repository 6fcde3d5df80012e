// The internal-call texts of the game's member lists (the plugins' calls): each generated table
// registers exactly its listed texts, the game's tables are not among the engine's, and every text
// resolves once registered.
#include "Game/Bindings/GameInternalCallTables.h"
#include "Platform/Qorvex/InternalCalls.h"
#include "Runtime/Bindings/InternalCallTables.h"

#include <gtest/gtest.h>
#include <map>
#include <set>
#include <string>

namespace
{
// The game assembly has no managed namespace.
const std::map<std::string, std::set<std::string>> kGameExpectedTexts = {
    {"CloudSave",
     {"CloudSave::Plugin_IsAvailable()", "CloudSave::Plugin_GetDocumentsPath()",
      "CloudSave::Plugin_MoveFileToCloud(System.String)", "CloudSave::Plugin_MoveFileToTempDirectory(System.String)",
      "CloudSave::Plugin_DeleteFile(System.String)", "CloudSave::Plugin_IsFileDownloaded(System.String)",
      "CloudSave::Plugin_IsFileDownloading(System.String)", "CloudSave::Plugin_HasFileBeenUpdated(System.String)",
      "CloudSave::Plugin_GetUpdatedFileCount()", "CloudSave::Plugin_HasConflict(System.String)",
      "CloudSave::Plugin_GetConflictVersions(System.String)",
      "CloudSave::Plugin_ResolveConflict(System.String,System.String)",
      "CloudSave::Plugin_ShowSaveChangedAlert(System.String,System.String,System.String)",
      "CloudSave::Plugin_IsSaveChangedAlertDismissed()", "CloudSave::Plugin_ResetDownloadPass()"}},
    {"AppStoreRating", {"AppStoreRating::Plugin_HasRatedApp()", "AppStoreRating::Plugin_RateApp()"}},
};

// One row pairs a class name with its generated table function. Calling the function yields the
// entry array and writes the number of entries through its argument.
struct GameGeneratedTable
{
    const char* name;
    qv::InternalCallTableFn table;
};
// Both list macros call this once for each table they hold. The trailing comma turns every
// expansion into one array element, so the same macro fills the game's array and the engine's.
#define GAME_TEXT_TEST_TABLE_(Table, Name) {Name, &Table},
const GameGeneratedTable kGameTables[] = {QV_GENERATED_GAME_INTERNAL_CALL_TABLES(GAME_TEXT_TEST_TABLE_)};
const GameGeneratedTable kEngineTables[] = {QV_GENERATED_INTERNAL_CALL_TABLES(GAME_TEXT_TEST_TABLE_)};
#undef GAME_TEXT_TEST_TABLE_

TEST(GameInternalCallTexts, EveryGameTableRegistersExactlyItsListedTextsAndNoneIsTheEngines)
{
    std::set<std::string> classes;
    for (const GameGeneratedTable& generated : kGameTables)
    {
        SCOPED_TRACE(generated.name);
        classes.insert(generated.name);
        const auto expected = kGameExpectedTexts.find(generated.name);
        // This has to stop the test: the lines below read expected->second, which is not valid on
        // the end iterator.
        ASSERT_NE(expected, kGameExpectedTexts.end()) << "a class without its table of texts";
        size_t count = 0;
        const qv::InternalCallEntry* entries = generated.table(&count);
        std::set<std::string> registered;
        for (size_t i = 0; i < count; ++i)
        {
            // A set drops duplicates silently, so a text registered twice would still pass the
            // comparison of the sets below. The failed insert is the sign of it.
            EXPECT_TRUE(registered.insert(entries[i].name).second) << "twice: " << entries[i].name;
            EXPECT_TRUE(expected->second.count(entries[i].name)) << "not a listed text: " << entries[i].name;
        }
        // The loop names each entry that is not listed. This comparison adds the other direction:
        // a listed text that the table lacks.
        EXPECT_EQ(registered, expected->second);
        std::string problems;
        EXPECT_TRUE(qv::ValidateInternalCallTable(entries, count, &problems)) << problems;
        // Compares function addresses, so a table shared with the engine is found even if it is
        // listed there under another class name. Equal class names are looked for at the end of
        // the test.
        for (const GameGeneratedTable& engine : kEngineTables)
            EXPECT_NE(engine.table, generated.table) << "also in the engine's tables";
    }
    // The loop above starts from the generated tables and cannot notice a class of the list that
    // has none. The names it collected are checked from the list's side here.
    for (const auto& [name, texts] : kGameExpectedTexts)
        EXPECT_TRUE(classes.count(name)) << name << " has no generated table";
    for (const GameGeneratedTable& engine : kEngineTables)
        EXPECT_FALSE(kGameExpectedTexts.count(engine.name)) << engine.name << " is generated into the engine's tables";
}

TEST(GameInternalCallTexts, EveryListedTextResolvesOnceItsTableIsRegistered)
{
    // All tables are registered before the first lookup, so a null result below means a text that
    // was not registered and not one whose table was still to come.
    for (const GameGeneratedTable& generated : kGameTables)
        qv::RegisterInternalCalls(generated.table);
    for (const auto& [name, texts] : kGameExpectedTexts)
        for (const std::string& text : texts)
            EXPECT_NE(qv::ResolveInternalCall(text.c_str()), nullptr) << text;
}
} // namespace
