/*
 * Compares the JSON that cloud events write with exact text, then feeds it back through the
 * engine's JSON reader. The exact strings pin field order and envelope shape, while the round trip
 * shows that escaping loses nothing. ReadError and ReadParams mirror the nesting of the written
 * text, so the keys in their Transfer methods have to stay equal to the written ones.
 */
#include "Runtime/Analytics/CloudServiceEvent.h"
#include "Tests/Runtime/Analytics/AnalyticsTestHome.h"

#include <gtest/gtest.h>
#include <string>

using namespace TarvoEngine::CloudWebService;

namespace
{
// Each file record holds a name, a result and a locked value, in the order in which they appear in
// the JSON.
void BothFilesRemoved(DataErrorEvent& event, const char* path, const char* folder)
{
    event.path = path;
    event.folder = folder;
    event.files[0] = {core::string("e"), 1, 0};
    event.files[1] = {core::string("s"), 1, 0};
}

// What a reader of the error event's text finds.
struct ReadParams
{
    core::string path, folder;
    std::vector<DataFileFinding> files;
    static const char* GetTypeString() { return "custom_params"; }
    template <typename T> void Transfer(T& t)
    {
        t.Transfer(path, "path");
        t.Transfer(folder, "folder");
        t.Transfer(files, "files");
    }
};
struct ReadError
{
    core::string type, name;
    // Starts at a value that no test writes, so a reader that skipped "ts" would show up as 99.
    uint64_t ts = 99;
    ReadParams params;
    static const char* GetTypeString() { return "error"; }
    template <typename T> void Transfer(T& t)
    {
        t.Transfer(type, "type");
        t.Transfer(ts, "ts");
        t.Transfer(name, "name");
        // The key differs from the member's name; the reader finds the nested object by the key.
        t.Transfer(params, "custom_params");
    }
};
} // namespace

TEST(CloudServiceEvent, EnvelopesByVersionAndPrefix)
{
    // Version 0 is flat, with the type beside the timestamp. From version 1 on the type gains ".v"
    // and the number, and the timestamp moves into "msg". A prefix goes in front with a dot, so
    // "a.b" with version 12 gives "a.b.appStart.v12".
    struct Case
    {
        uint32_t version;
        const char* prefix;
        const char* text;
    } cases[] = {
        {0, nullptr, R"({"type":"appStart","ts":1000})"},
        {1, nullptr, R"({"type":"appStart.v1","msg":{"ts":1000}})"},
        {1, "analytics", R"({"type":"analytics.appStart.v1","msg":{"ts":1000}})"},
        {12, "a.b", R"({"type":"a.b.appStart.v12","msg":{"ts":1000}})"},
    };
    // One event serves all the rows, so writing it must not change it.
    CloudServiceEvent event("appStart", 0);
    event.SetTs(1000);
    for (const Case& c : cases)
        EXPECT_EQ(EventJson(event, c.version, c.prefix), c.text) << c.version << " " << (c.prefix ? c.prefix : "none");
    // The whole 64-bit range is a JSON number.
    event.SetTs(UINT64_MAX);
    // This is 2 to the power of 64 minus 1, which a double cannot hold exactly, so the timestamp
    // has to be written as an integer.
    EXPECT_EQ(EventJson(event, 0, nullptr), R"({"type":"appStart","ts":18446744073709551615})");
}

TEST(CloudServiceEvent, DeleteFailureReportsBothRemovedFilesInOrder)
{
    // No timestamp is set here, which is why the expected text has "ts":0.
    DataErrorEvent event;
    BothFilesRemoved(event, "/p/ArchivedEvents", "100001.0a0b0c0d");
    EXPECT_EQ(event.GetFlags(), 1) << "the block closes at once";
    EXPECT_EQ(EventJson(event, 0, nullptr),
              R"({"type":"error","ts":0,"name":"delete_failed","custom_params":{"path":"/p/ArchivedEvents",)"
              R"("folder":"100001.0a0b0c0d","files":[{"name":"e","result":1,"locked":0},)"
              R"({"name":"s","result":1,"locked":0}]}})");
}

TEST(CloudServiceEvent, HostileTextsComeBackUnchangedThroughAReader)
{
    // The rows cover quotes and backslashes, control characters, multi-byte UTF-8, and text that
    // looks like markup and JSON. A hex escape in C++ takes in every hex digit that follows, so
    // the spaces after \x07 and \x1b are needed to end them.
    const char* texts[] = {
        "say \"hi\" \\ back\\",
        "tab\tline\nreturn\r bell\x07 escape\x1b del\x7f",
        "caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x8e\xb2",
        "</script>{\"type\":\"x\"}",
    };
    for (const char* text : texts)
    {
        DataErrorEvent event;
        BothFilesRemoved(event, text, text);
        event.SetTs(1234567890123ull);
        const std::string json = EventJson(event, 0, nullptr);
        JsonTransferReader reader(json.c_str());
        // An assertion, since the reads below mean nothing on text that did not parse; the message
        // shows that text.
        ASSERT_TRUE(reader.IsValid()) << json;
        ReadError read;
        read.Transfer(reader);
        EXPECT_EQ(std::string(read.type.c_str()), "error");
        EXPECT_EQ(read.ts, 1234567890123ull);
        EXPECT_EQ(std::string(read.name.c_str()), "delete_failed");
        // Built with the size, so a path cut short or carrying extra bytes would not compare
        // equal.
        EXPECT_EQ(std::string(read.params.path.c_str(), read.params.path.size()), text);
        EXPECT_EQ(std::string(read.params.folder.c_str(), read.params.folder.size()), text);
        ASSERT_EQ(read.params.files.size(), 2u);
        EXPECT_EQ(std::string(read.params.files[1].name.c_str()), "s");
        EXPECT_EQ(read.params.files[1].result, 1);
    }
}
