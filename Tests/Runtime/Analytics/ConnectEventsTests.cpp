/*
 * Checks the JSON that the service events write, the device hash, the trimming of the graphics
 * version text and the local time offset. The device tests start from SampleFacts and alter single
 * facts. A device event has its hash once constructed, and FillDetails adds the remaining members
 * before EventJson turns the event into text to compare. The last test changes the time zone of
 * the whole process and has to put it back.
 */
#include "Runtime/Analytics/ConnectEvents.h"
#include "Tests/Runtime/Analytics/AnalyticsTestHome.h"

#include <cstdlib>
#include <ctime>
#include <functional>
#include <gtest/gtest.h>
#include <string>

using namespace TarvoEngine::Connect;

namespace
{
// The driver text is the tail of the graphics version, so the full form can show it being cut. The
// VR names are not set, which the check for absent members relies on.
DeviceFacts SampleFacts()
{
    DeviceFacts facts;
    facts.operatingSystem = "Linux 6.1";
    facts.applicationVersion = "1.0";
    facts.engineVersion = "3.4";
    facts.model = "iPhone9,1";
    facts.screenWidth = 1024;
    facts.screenHeight = 768;
    facts.graphicsVersion = "OpenGL ES 3.2 Mesa 23.1";
    facts.graphicsDriver = "Mesa 23.1";
    return facts;
}
} // namespace

TEST(ConnectEvents, MembersLeftOutWhenEmptyOrZero)
{
    AppUpdateEvent update;
    update.applicationVersion = "2.0";
    AppInstallEvent install;
    install.engineVersion = "3.4";
    install.applicationVersion = "1.0";
    // The arguments are duration, focus, play and user time, as the 5, 4, 3, 2 in the busy output
    // shows. Zero drops the last three members, while a local_time_offset of 0 is still written.
    AppRunningEvent quiet(5, 0, 0, 0);
    AppRunningEvent busy(5, 4, 3, 2);
    busy.localTimeOffset = -3600000;
    AppStartEvent start;
    struct Case
    {
        CloudServiceEvent* event;
        // Version 0 gives a flat object. Version 1 moves the members under msg and builds the type
        // from the prefix passed to EventJson, the name and the version: analytics.appRunning.v1.
        uint32_t version;
        const char* json;
    } cases[] = {
        {&update, 0, "{\"type\":\"appUpdate\",\"ts\":0,\"app_ver\":\"2.0\"}"},
        {&install, 0, "{\"type\":\"appInstall\",\"ts\":0,\"tarvo_ver\":\"3.4\",\"app_ver\":\"1.0\"}"},
        {&quiet, 1, "{\"type\":\"analytics.appRunning.v1\",\"msg\":{\"ts\":0,\"duration\":5,\"local_time_offset\":0}}"},
        {&busy, 1,
         "{\"type\":\"analytics.appRunning.v1\",\"msg\":{\"ts\":0,\"duration\":5,\"focus_duration\":4,"
         "\"play_duration\":3,\"user_duration\":2,\"local_time_offset\":-3600000}}"},
        {&start, 0, "{\"type\":\"appStart\",\"ts\":0}"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EventJson(*c.event, c.version, "analytics"), c.json);
    EXPECT_EQ(update.GetFlags(), 1);
    EXPECT_EQ(quiet.GetFlags(), 0);
}

TEST(ConnectEvents, AnAdvertisingIdentifierIsAllTheDeviceEventCarries)
{
    // With this constructor the JSON holds just type, ts and the two advertising members; the
    // operating system set by hand and the details filled in do not appear.
    DeviceInfoEvent event(core::string("ABCD-1"), false);
    event.operatingSystem = "Linux 6.1";
    event.FillDetails(SampleFacts());
    event.SetTs(7);
    EXPECT_EQ(EventJson(event), "{\"type\":\"deviceInfo\",\"ts\":7,\"adsid\":\"ABCD-1\",\"ads_tracking\":false}");
    EXPECT_EQ(event.GetFlags(), 2);
}

TEST(ConnectEvents, TheHashFollowsTheSevenDescribedInputsOnly)
{
    const uint32_t base = DeviceInfoEvent(SampleFacts()).hash;
    struct Case
    {
        const char* what;
        std::function<void(DeviceFacts&)> change;
        bool changesHash;
    } cases[] = {
        {"os version", [](DeviceFacts& f) { f.operatingSystem = "Linux 6.2"; }, true},
        {"app version", [](DeviceFacts& f) { f.applicationVersion = "1.1"; }, true},
        {"engine version", [](DeviceFacts& f) { f.engineVersion = "3.5"; }, true},
        {"rooted", [](DeviceFacts& f) { f.rooted = true; }, true},
        {"debug", [](DeviceFacts& f) { f.debugBuild = true; }, true},
        {"vr name", [](DeviceFacts& f) { f.vrDeviceName = "v"; }, true},
        {"vr model", [](DeviceFacts& f) { f.vrDeviceModel = "m"; }, true},
        {"screen", [](DeviceFacts& f) { f.screenWidth = 640; }, false},
        {"model", [](DeviceFacts& f) { f.model = "Linux"; }, false},
    };
    for (const Case& c : cases)
    {
        // A fresh copy for each case, so a difference from base comes from that one change.
        DeviceFacts facts = SampleFacts();
        c.change(facts);
        EXPECT_EQ(DeviceInfoEvent(facts).hash != base, c.changesHash) << c.what;
    }
    EXPECT_EQ(base, HashDeviceDescription(core::string("Linux 6.1"), core::string("1.0"), core::string("3.4"), false,
                                          false, core::string(), core::string()));
}

TEST(ConnectEvents, GraphicsVersionDropsTheDriverTextFromPositionTwoOn)
{
    struct Case
    {
        const char* version;
        const char* driver;
        // The driver text goes together with one neighbouring space: in "a Mesa b" it is found at
        // position 2, and the result "a b" has a single space. At position 0 or 1, or with no
        // match, the version comes back unchanged.
        const char* result;
    } cases[] = {
        {"OpenGL ES 3.2 Mesa 23.1", "Mesa 23.1", "OpenGL ES 3.2"},
        {"a Mesa b", "Mesa", "a b"},
        {"Mesa 23.1", "Mesa", "Mesa 23.1"}, // position 0
        {"(Mesa)", "Mesa", "(Mesa)"},       // position 1
        {"OpenGL ES 3.2", "Mesa", "OpenGL ES 3.2"},
        {"OpenGL ES 3.2", "", "OpenGL ES 3.2"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Text(GraphicsVersionWithoutDriver(core::string(c.version), core::string(c.driver))), c.result)
            << c.version;
}

TEST(ConnectEvents, TheFullFormWritesEveryMemberInOrderWithItsFixedBits)
{
    DeviceFacts facts = SampleFacts();
    facts.gyroscope = true;
    facts.installMode = 1;
    facts.textureFormats[0] = true;       // format 12: bit 1
    facts.renderTextureFormats[6] = true; // format 13: bit 7
    facts.graphicsFlags[21] = true;       // the inverted one: reported absent
    facts.graphicsFlags[3] = true;
    DeviceInfoEvent event(facts);
    event.FillDetails(facts);
    const std::string json = EventJson(event);
    // Some entries carry a value as well as a name. gfx_tex 3 is bit 1 from the format set above
    // (2) plus the fixed bit 0; gfx_rt 129 is likewise bit 7 (128) plus bit 0.
    const char* const order[] = {"\"ts\"",
                                 "\"os_ver\"",
                                 "\"app_ver\"",
                                 "\"rooted_jailbroken\"",
                                 "\"debug_build\"",
                                 "\"device_info_hash\"",
                                 "\"make\"",
                                 "\"model\"",
                                 "\"device_name\"",
                                 "\"cpu\":\"UNKNOWN\"",
                                 "\"cpu_count\"",
                                 "\"cpu_freq\":0",
                                 "\"ram\"",
                                 "\"vram\"",
                                 "\"screen\":\"1024 x 768\"",
                                 "\"dpi\"",
                                 "\"lang\"",
                                 "\"sensors\":167",
                                 "\"flags\":3221227584",
                                 "\"app_name\"",
                                 "\"app_install_mode\":\"store\"",
                                 "\"app_install_store\":\"Apple Store\"",
                                 "\"app_build_ver\"",
                                 "\"gfx_device_id\"",
                                 "\"gfx_device_vendor_id\"",
                                 "\"gfx_name\"",
                                 "\"gfx_vendor\"",
                                 "\"gfx_ver\":\"OpenGL ES 3.2\"",
                                 "\"gfx_driver\":\"Mesa 23.1\"",
                                 "\"gfx_shader\"",
                                 "\"gfx_api\"",
                                 "\"gfx_tex\":3",
                                 "\"gfx_rt\":129",
                                 "\"gfx_flags\":16393",
                                 "\"max_texture_size\"",
                                 "\"copy_texture_support\"",
                                 "\"max_cubemap_size\"",
                                 "\"render_target_count\""};
    size_t at = 0;
    for (const char* member : order)
    {
        // Searching from the last hit makes the order matter: a member written too early is not
        // found. The quotes in each entry keep "ram" from matching inside "vram".
        const size_t found = json.find(member, at);
        ASSERT_NE(found, std::string::npos) << member << " in " << json;
        at = found;
    }
    // Empty VR names and lists are left out.
    EXPECT_EQ(json.find("vr_"), std::string::npos);
    EXPECT_EQ(json.find("build_tags"), std::string::npos);
}

TEST(ConnectEvents, LocalTimeOffsetIsUtcMinusLocal)
{
    const char* saved = getenv("TZ");
    // Copied before setenv runs, because the pointer from getenv may not survive a change to the
    // environment.
    const std::string old = saved != nullptr ? saved : "";
    struct Case
    {
        const char* zone;
        // In milliseconds. POSIX zone strings count hours west of UTC as positive, so XST-1 is one
        // hour ahead of UTC and gives -3600000, while YST5 is five hours behind and gives 5 *
        // 3600000 = 18000000.
        int32_t offset;
    } cases[] = {{"UTC0", 0}, {"XST-1", -3600000}, {"YST5", 18000000}};
    for (const Case& c : cases)
    {
        setenv("TZ", c.zone, 1);
        tzset();
        EXPECT_EQ(GetLocalTimeOffset(), c.offset) << c.zone;
    }
    // Here saved serves just as a null test: a TZ that was unset is removed again, not left as an
    // empty string. The loop uses EXPECT, so a failed case still reaches this restore.
    if (saved != nullptr)
        setenv("TZ", old.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}
