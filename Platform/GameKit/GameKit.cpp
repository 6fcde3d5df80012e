/*
 * Answers game-service calls from one process-wide state: the set-up in force, a request counter
 * and two maps of stored progress. A request counts itself, copies what it needs from its
 * arguments and queues a task, which later reads the state and calls the handler. Tasks that use
 * progress first load the JSON store into the maps, and those that change it write the whole store
 * back before they answer. GameKitSetUp swaps the set-up and empties the maps, so the next such
 * task reads the store again. No lock guards this state.
 */
#include "Platform/GameKit/GameKit.h"

#include "Platform/Settings/PlatformSettings.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Jobs/MainThreadCallbacks.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <map>
#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>
#include <sys/stat.h>
#include <unistd.h>

// The extern declarations in the header give these two constants external linkage; without them a
// const pointer at namespace scope would be local to this source file.
const char* const kGameKitStoreFileName = "GameService/GameService.json";
const char* const kGameKitFrameworkPath = "/System/Library/Frameworks/GameKit.framework";

namespace
{
// The photo of players whose record names no file: 4 x 4 opaque blue.
const uint8_t kBuiltInPhoto[] = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00, 0x00,
    0x04, 0x00, 0x00, 0x00, 0x04, 0x08, 0x06, 0x00, 0x00, 0x00, 0xa9, 0xf1, 0x9e, 0x7e, 0x00, 0x00, 0x00, 0x12, 0x49,
    0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xd0, 0xa8, 0x38, 0xf1, 0x1f, 0x19, 0x33, 0x90, 0x2e, 0x00, 0x00, 0x04, 0xc7,
    0x26, 0x71, 0xba, 0x8b, 0xa5, 0x60, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

// Images and bundle files are small; anything larger is refused rather than read.
constexpr long kMaxFileBytes = 4 << 20;

const char* const kClassNames[] = {"GKLeaderboardViewController",
                                   "GKScore",
                                   "GKAchievement",
                                   "GKAchievementDescription",
                                   "GKLeaderboard",
                                   "GKPlayer",
                                   "GKAchievementViewController",
                                   "GKGameCenterViewController",
                                   "GKLocalPlayer"};
// GameKitClassNamed hands out pointers into this table, so a class keeps the same address for the
// whole run and two lookups of one name compare equal.
GameKitClass g_Classes[9] = {{kClassNames[0]}, {kClassNames[1]}, {kClassNames[2]}, {kClassNames[3]}, {kClassNames[4]},
                             {kClassNames[5]}, {kClassNames[6]}, {kClassNames[7]}, {kClassNames[8]}};

struct StoredAchievement
{
    // Stays finite and within 0 to 100, because both LoadStore and reportAchievements clamp what
    // they put here; the JSON writer would refuse NaN or infinity.
    double percent = 0.0;
    double date = 0.0;
};
// Holds no rank, since loadScores works that out from the sorted values on every load.
struct StoredScore
{
    int64_t value = 0;
    double date = 0.0;
};

struct GameKitState
{
    GameKitSetup setup;
    bool setupTaken = false;
    int requests = 0;
    // True once a load was tried, even if the file was missing or damaged. From then on the maps
    // are the truth, and edits made to the file from outside go unseen until GameKitSetUp clears
    // this flag.
    bool storeLoaded = false;
    std::map<std::string, StoredAchievement> achievements;
    // leaderboard -> player ID -> best score
    std::map<std::string, std::map<std::string, StoredScore>> scores;
};

// The first call fills the set-up from the platform settings. GameKitSetUp also comes through here
// before it overwrites the set-up, so the settings cannot replace an explicit set-up later.
GameKitState& State()
{
    static GameKitState state;
    if (!state.setupTaken)
    {
        state.setupTaken = true;
        const int mode = GetPlatformSettings().gameService;
        // Mode 2 removes the framework, mode 0 gives a player who can sign in, and another value
        // such as 1 leaves the framework present while sign-in is refused.
        state.setup.present = mode != 2;
        state.setup.accountSignsIn = mode == 0;
    }
    return state;
}

// The queue takes a plain function and a data pointer, so the task and its captures travel in a
// heap copy. The callback frees that copy after running it; if the queue refuses it, it is freed
// here and the task does not run.
void Post(std::function<void()> task)
{
    auto* heap = new std::function<void()>(std::move(task));
    if (!QueueMainThreadCallback(
            [](void* data)
            {
                auto* t = static_cast<std::function<void()>*>(data);
                (*t)();
                delete t;
            },
            heap))
        delete heap;
}

// Wall-clock seconds since 1970, so stored dates keep their meaning across restarts: 5 s and
// 250000000 ns give 5.25.
double Now()
{
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

std::string StorePath()
{
    // An empty result tells LoadStore and SaveStore to leave the disk alone.
    const std::string& library = State().setup.libraryPath;
    return library.empty() ? std::string() : library + "/" + kGameKitStoreFileName;
}

// Returns false if the file can't be opened, measured or read in full, or is over the limit. An
// empty file succeeds with empty text. After a short read the output may hold partial data, so
// callers use it only on true.
bool ReadWholeFile(const std::string& path, std::string& out)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr)
        return false;
    bool ok = std::fseek(f, 0, SEEK_END) == 0;
    const long size = ok ? std::ftell(f) : -1;
    // ftell reports failure as -1, so the sign has to be checked before the size is cast to an
    // unsigned type for resize.
    ok = ok && size >= 0 && size <= kMaxFileBytes && std::fseek(f, 0, SEEK_SET) == 0;
    if (ok)
    {
        out.resize(static_cast<size_t>(size));
        ok = std::fread(out.data(), 1, out.size(), f) == out.size();
    }
    std::fclose(f);
    return ok;
}

// Reads the store once per set-up. A damaged file is reported and treated as empty (it is
// replaced by the next write).
void LoadStore()
{
    GameKitState& s = State();
    if (s.storeLoaded)
        return;
    // Set before the file is touched, so a failed read is not repeated by each later request.
    s.storeLoaded = true;
    s.achievements.clear();
    s.scores.clear();
    const std::string path = StorePath();
    std::string text;
    // A file that is missing or can't be read gives an empty store without a message. A file of
    // zero bytes does get read, then fails to parse and is reported as damaged.
    if (path.empty() || !ReadWholeFile(path, text))
        return;
    rapidjson::Document doc;
    doc.Parse(text.data(), text.size());
    bool ok = !doc.HasParseError() && doc.IsObject();
    if (ok && doc.HasMember("achievements") && doc["achievements"].IsArray())
        for (const auto& a : doc["achievements"].GetArray())
        {
            // The type tests must come before the getters, because rapidjson asserts when a value
            // is read as a type it does not have.
            if (!a.IsObject() || !a.HasMember("identifier") || !a["identifier"].IsString() ||
                !a.HasMember("percentComplete") || !a["percentComplete"].IsNumber() ||
                !a.HasMember("lastReportedDate") || !a["lastReportedDate"].IsNumber())
            {
                ok = false;
                break;
            }
            const double percent = a["percentComplete"].GetDouble();
            if (!std::isfinite(percent))
            {
                ok = false;
                break;
            }
            // If an identifier occurs twice, the later entry replaces the earlier one. A stored
            // 130 comes in as 100, which keeps the range that reportAchievements relies on.
            s.achievements[a["identifier"].GetString()] = {std::clamp(percent, 0.0, 100.0),
                                                           a["lastReportedDate"].GetDouble()};
        }
    if (ok && doc.HasMember("scores") && doc["scores"].IsArray())
        for (const auto& e : doc["scores"].GetArray())
        {
            // The value must be an integer in the file: 500 is accepted, but 500.0 parses as a
            // double, fails IsInt64 and marks the store as damaged.
            if (!e.IsObject() || !e.HasMember("leaderboard") || !e["leaderboard"].IsString() ||
                !e.HasMember("playerID") || !e["playerID"].IsString() || !e.HasMember("value") ||
                !e["value"].IsInt64() || !e.HasMember("date") || !e["date"].IsNumber())
            {
                ok = false;
                break;
            }
            s.scores[e["leaderboard"].GetString()][e["playerID"].GetString()] = {e["value"].GetInt64(),
                                                                                 e["date"].GetDouble()};
        }
    if (!ok)
    {
        ErrorString(("Game service: the store '" + path + "' is damaged; starting from an empty one").c_str());
        // Entries read before the bad one are dropped too, so the maps hold either the whole file
        // or nothing.
        s.achievements.clear();
        s.scores.clear();
    }
}

// Creates every folder above the file, but not the last component. For "/a/b/c.json" it makes "/a"
// and then "/a/b".
bool MakeFolders(const std::string& filePath)
{
    // The search starts at 1 to skip the slash of an absolute path, which would otherwise give an
    // empty folder name.
    for (size_t at = filePath.find('/', 1); at != std::string::npos; at = filePath.find('/', at + 1))
    {
        const std::string folder = filePath.substr(0, at);
        // A folder that already exists is the normal case after the first save, so EEXIST does not
        // count as a failure.
        if (mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST)
            return false;
    }
    return true;
}

// Temporary file, flushed to disk, renamed over the store: a reader sees the old or the new file.
bool SaveStore()
{
    const std::string path = StorePath();
    // With no library path the progress lives in memory only, and callers still report success to
    // their handlers.
    if (path.empty())
        return true;
    // The whole state is written each time, not just the change. The maps must therefore have been
    // loaded first, or data still in the file would be lost.
    GameKitState& s = State();
    rapidjson::StringBuffer buffer;
    rapidjson::PrettyWriter<rapidjson::StringBuffer> w(buffer);
    w.StartObject();
    w.Key("achievements");
    w.StartArray();
    for (const auto& [id, a] : s.achievements)
    {
        w.StartObject();
        w.Key("identifier");
        w.String(id.c_str(), static_cast<rapidjson::SizeType>(id.size()));
        w.Key("percentComplete");
        w.Double(a.percent);
        w.Key("lastReportedDate");
        w.Double(a.date);
        w.EndObject();
    }
    w.EndArray();
    w.Key("scores");
    w.StartArray();
    for (const auto& [board, players] : s.scores)
        for (const auto& [player, e] : players)
        {
            w.StartObject();
            w.Key("leaderboard");
            w.String(board.c_str(), static_cast<rapidjson::SizeType>(board.size()));
            w.Key("playerID");
            w.String(player.c_str(), static_cast<rapidjson::SizeType>(player.size()));
            w.Key("value");
            w.Int64(e.value);
            w.Key("date");
            w.Double(e.date);
            w.EndObject();
        }
    w.EndArray();
    w.EndObject();
    // The temporary file sits in the same folder as the store, because rename can only replace a
    // file within one file system.
    const std::string temporary = path + ".tmp";
    bool ok = MakeFolders(path);
    const int fd = ok ? open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644) : -1;
    // This also covers a failure in MakeFolders, as fd is then -1 without open having been called.
    ok = fd >= 0;
    const char* bytes = buffer.GetString();
    size_t left = buffer.GetSize();
    while (ok && left > 0)
    {
        // write may take only part of the data, so the loop moves on by what was accepted. An
        // interrupted call is tried again, while any other error, or a result of 0, ends the save.
        const ssize_t n = write(fd, bytes, left);
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        if (ok)
        {
            bytes += n;
            left -= static_cast<size_t>(n);
        }
    }
    // The data must reach the disk before the rename; otherwise a crash could leave the new name
    // on a file with incomplete contents.
    ok = ok && fsync(fd) == 0;
    // The descriptor is closed even after a failed write, and an error from close itself also
    // fails the save, so rename is not reached.
    if (fd >= 0)
        ok = close(fd) == 0 && ok;
    ok = ok && rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok)
    {
        unlink(temporary.c_str());
        ErrorString(("Game service: could not write the store '" + path + "'").c_str());
    }
    return ok;
}

// PNG signature and IHDR give the size; anything else is not an image.
UIImagePtr ImageFromBytes(std::vector<uint8_t> bytes)
{
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // 24 bytes is the least that holds all fields read below: 8 of signature, 4 of chunk length, 4
    // of chunk type, 4 of width and 4 of height.
    if (bytes.size() < 24 || std::memcmp(bytes.data(), kSignature, 8) != 0 || std::memcmp(&bytes[12], "IHDR", 4) != 0)
        return nullptr;
    auto be32 = [&](size_t at)
    {
        // PNG stores its numbers with the highest byte first: 00 00 02 00 gives 512. The casts
        // come before the shifts so that a high byte of 0x80 or more does not overflow a signed
        // int.
        return (uint32_t(bytes[at]) << 24) | (uint32_t(bytes[at + 1]) << 16) | (uint32_t(bytes[at + 2]) << 8) |
               uint32_t(bytes[at + 3]);
    };
    const uint32_t width = be32(16), height = be32(20);
    // The upper limit also ensures that both sizes fit the int fields of UIImage. Pixel data is
    // not examined, so a truncated body still passes.
    if (width == 0 || height == 0 || width > 4096 || height > 4096)
        return nullptr;
    auto image = std::make_shared<UIImage>();
    image->width = static_cast<int>(width);
    image->height = static_cast<int>(height);
    image->png = std::move(bytes);
    return image;
}

// An empty path yields the built-in photo rather than a failure. Callers for which empty means "no
// image", such as loadImage, have to test for that themselves.
UIImagePtr ImageFromFile(const std::string& path)
{
    if (path.empty())
        return ImageFromBytes(std::vector<uint8_t>(std::begin(kBuiltInPhoto), std::end(kBuiltInPhoto)));
    std::string text;
    if (!ReadWholeFile(path, text))
        return nullptr;
    return ImageFromBytes(std::vector<uint8_t>(text.begin(), text.end()));
}

// Fills the caller's error object and returns its address. The tasks keep that object on their
// stack, so a handler must copy the text if it needs it after returning.
const GKError* Failure(GKError& error, const char* text)
{
    error.localizedDescription = text;
    return &error;
}

// The request is counted; with the failure switch on the error to hand over.
bool Request()
{
    // Counted before the switch is looked at, so failing requests show up in GameKitRequestCount
    // as well.
    ++State().requests;
    return State().setup.failRequests;
}

const char* const kFailedText = "The requested operation could not be completed (the service is failing)";
const char* const kNotSignedInText = "The requested operation could not be completed because local player has not "
                                     "been authenticated";

// A relative name inside the bundle file's folder; absolute paths and ".." are refused.
bool BundleRelativePath(const std::string& bundleFile, const std::string& name, std::string& out)
{
    // The test for ".." is purely textual, so a harmless name like "a..b.png" is refused too.
    if (name.empty() || name[0] == '/' || name.find("..") != std::string::npos || name.find('\0') != std::string::npos)
        return false;
    const size_t slash = bundleFile.rfind('/');
    // "Data/info.json" with "img/a.png" gives "Data/img/a.png"; a bundle file without a folder
    // gives "./img/a.png".
    out = (slash == std::string::npos ? std::string(".") : bundleFile.substr(0, slash)) + "/" + name;
    return true;
}

struct Descriptions
{
    std::vector<GKAchievementDescription> achievements;
    std::map<std::string, std::string> leaderboardTitles;
};

// A damaged bundle file is reported and gives no descriptions.
Descriptions LoadDescriptions()
{
    // Nothing is cached: each call reads and parses the file again, so callers see its current
    // contents at the price of disk access.
    Descriptions out;
    const std::string& path = State().setup.descriptionsPath;
    std::string text;
    if (path.empty() || !ReadWholeFile(path, text))
        return out;
    rapidjson::Document doc;
    doc.Parse(text.data(), text.size());
    bool ok = !doc.HasParseError() && doc.IsObject();
    // A missing key is fine and leaves the target as it was; only a value of the wrong type
    // returns false.
    auto str = [](const rapidjson::Value& v, const char* key, std::string& to)
    {
        if (!v.HasMember(key))
            return true;
        if (!v[key].IsString())
            return false;
        to = v[key].GetString();
        return true;
    };
    if (ok && doc.HasMember("achievements") && doc["achievements"].IsArray())
        for (const auto& a : doc["achievements"].GetArray())
        {
            GKAchievementDescription d;
            std::string image;
            // The identifier needs its own HasMember test, because str accepts a missing key.
            ok = a.IsObject() && a.HasMember("identifier") && str(a, "identifier", d.identifier) &&
                 str(a, "title", d.title) && str(a, "achievedDescription", d.achievedDescription) &&
                 str(a, "unachievedDescription", d.unachievedDescription) && str(a, "image", image);
            // The comma expression stores the flag and then yields true. Without it, a valid
            // "hidden": false would make the file count as damaged, as would 0 points below.
            if (ok && a.HasMember("hidden"))
                ok = a["hidden"].IsBool() && ((d.isHidden = a["hidden"].GetBool()), true);
            if (ok && a.HasMember("points"))
                ok = a["points"].IsInt() && ((d.maximumPoints = a["points"].GetInt()), true);
            if (ok && !image.empty())
                ok = BundleRelativePath(path, image, d.imagePath);
            if (!ok)
                break;
            out.achievements.push_back(std::move(d));
        }
    if (ok && doc.HasMember("leaderboards") && doc["leaderboards"].IsArray())
        for (const auto& b : doc["leaderboards"].GetArray())
        {
            std::string id, title;
            ok = b.IsObject() && b.HasMember("identifier") && str(b, "identifier", id) && str(b, "title", title);
            if (!ok)
                break;
            // A leaderboard without a title is kept with an empty one, and a repeated identifier
            // takes the last title.
            out.leaderboardTitles[id] = title;
        }
    if (!ok)
    {
        ErrorString(("Game service: the descriptions file '" + path + "' is damaged").c_str());
        return Descriptions();
    }
    return out;
}

// Searches the account first, then friends, then the other players, so the first match wins if an
// ID is repeated. The pointer leads into the set-up and must not be kept beyond the next
// GameKitSetUp.
const GameKitPlayerRecord* FindPlayer(const std::string& id)
{
    const GameKitSetup& s = State().setup;
    if (id == s.account.playerID)
        return &s.account;
    for (const auto* list : {&s.friends, &s.otherPlayers})
        for (const auto& p : *list)
            if (p.playerID == id)
                return &p;
    return nullptr;
}
} // namespace

// Fills private fields that have no public setter, such as dates and rank. It must stay outside
// the unnamed namespace, because the friend declarations in the header name a struct at global
// scope.
struct GameKitStoreAccess
{
    static GKAchievementPtr Achievement(const std::string& id, const StoredAchievement& a)
    {
        auto out = std::make_shared<GKAchievement>(id);
        out->m_Percent = a.percent;
        out->m_Date = a.date;
        return out;
    }
    static GKScorePtr Score(const std::string& board, const std::string& player, const StoredScore& e, int rank)
    {
        auto out = std::make_shared<GKScore>(board);
        out->m_Value = e.value;
        out->m_Date = e.date;
        out->m_PlayerID = player;
        out->m_Rank = rank;
        return out;
    }
};

// Tasks already queued will see the new set-up and maps, but keep the failure and sign-in answers
// they captured when they were requested.
void GameKitSetUp(const GameKitSetup& setup)
{
    GameKitState& s = State();
    s.setup = setup;
    s.storeLoaded = false;
    s.requests = 0;
    s.achievements.clear();
    s.scores.clear();
    // If this is the first use of the local player, its constructor reads the account from the
    // state, so the set-up has to be assigned before this point.
    GKLocalPlayer::localPlayer().m_Authenticated = false;
    GKLocalPlayer::localPlayer().m_Record = setup.account;
}

const GameKitSetup& GameKitCurrentSetup()
{
    // This refers to the live state, so a caller that wants to restore the set-up later needs a
    // copy.
    return State().setup;
}

void GameKitSetFailing(bool fail)
{
    State().setup.failRequests = fail;
}

int GameKitRequestCount()
{
    return State().requests;
}

bool GameKitLoadFramework(const char* path)
{
    // Loads nothing and only compares: the path must match exactly, so a trailing slash is enough
    // to get false.
    return State().setup.present && path != nullptr && std::strcmp(path, kGameKitFrameworkPath) == 0;
}

const GameKitClass* GameKitClassNamed(const char* name)
{
    if (!State().setup.present || name == nullptr)
        return nullptr;
    for (GameKitClass& c : g_Classes)
        if (std::strcmp(c.name, name) == 0)
            return &c;
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Players

bool GKPlayer::isFriend() const
{
    // Looks at the set-up in force now, not at the one from which this player object was made.
    for (const auto& f : State().setup.friends)
        if (f.playerID == m_Record.playerID)
            return true;
    return false;
}

void GKPlayer::loadPhotoForSize(int, std::function<void(UIImagePtr, const GKError*)> handler) const
{
    // The failure switch is sampled when the call is made, so flipping it before the task runs
    // does not change the answer.
    const bool fail = Request();
    // The task gets its own copy of the path, so the player object may be destroyed before it
    // runs.
    const std::string path = m_Record.photoPath;
    Post(
        [handler = std::move(handler), path, fail]
        {
            GKError error;
            if (fail)
                return handler(nullptr, Failure(error, kFailedText));
            UIImagePtr image = ImageFromFile(path);
            if (image == nullptr)
                return handler(nullptr, Failure(error, "The photo could not be read"));
            handler(std::move(image), nullptr);
        });
}

void GKPlayer::loadPlayersForIdentifiers(const std::vector<std::string>& ids,
                                         std::function<void(GKPlayerList, const GKError*)> handler)
{
    const bool fail = Request();
    Post(
        [handler = std::move(handler), ids, fail]
        {
            GKError error;
            if (fail)
                return handler({}, Failure(error, kFailedText));
            GKPlayerList players;
            // The answer follows the order of the request, and a repeated ID gives a separate
            // object each time. No sign-in is needed.
            for (const std::string& id : ids)
                if (const GameKitPlayerRecord* p = FindPlayer(id))
                    players.push_back(std::make_shared<GKPlayer>(*p));
            handler(std::move(players), nullptr);
        });
}

GKLocalPlayer::GKLocalPlayer() : GKPlayer(State().setup.account) {}

GKLocalPlayer& GKLocalPlayer::localPlayer()
{
    static GKLocalPlayer player;
    return player;
}

bool GKLocalPlayer::isUnderage() const
{
    // An underage account reads as false until the player has signed in.
    return m_Authenticated && State().setup.underage;
}

void GKLocalPlayer::setAuthenticateHandler(std::function<void(const void*, const GKError*)> handler)
{
    // Each call makes one sign-in attempt; the handler is not kept for later changes. A failed
    // attempt leaves an earlier sign-in as it was.
    const bool fail = Request();
    Post(
        [handler = std::move(handler), fail]
        {
            GKError error;
            GKLocalPlayer& self = localPlayer();
            if (fail)
                return handler(nullptr, Failure(error, kFailedText));
            if (!State().setup.accountSignsIn)
                return handler(nullptr, Failure(error, "The player is not signed in to the game service"));
            self.m_Authenticated = true;
            handler(nullptr, nullptr);
        });
}

void GKLocalPlayer::loadFriendPlayers(std::function<void(GKPlayerList, const GKError*)> handler) const
{
    const bool fail = Request();
    // Sampled at the call, like the failure switch. A call made right after
    // setAuthenticateHandler, before its task has run, is therefore answered with the
    // not-signed-in error.
    const bool signedIn = m_Authenticated;
    Post(
        [handler = std::move(handler), fail, signedIn]
        {
            GKError error;
            if (fail || !signedIn)
                return handler({}, Failure(error, fail ? kFailedText : kNotSignedInText));
            GKPlayerList players;
            for (const auto& f : State().setup.friends)
                players.push_back(std::make_shared<GKPlayer>(f));
            handler(std::move(players), nullptr);
        });
}

void GKLocalPlayer::SignOutForTests()
{
    // Stored progress and the request count stay untouched; only new requests that need a sign-in
    // are affected.
    m_Authenticated = false;
}

// ---------------------------------------------------------------------------------------------
// Achievements

bool GKAchievement::isHidden() const
{
    // The loop keeps the temporary Descriptions alive, since it binds to one of its members. An
    // achievement that has no description counts as not hidden.
    for (const auto& d : LoadDescriptions().achievements)
        if (d.identifier == m_Identifier)
            return d.isHidden;
    return false;
}

void GKAchievement::loadAchievements(std::function<void(std::vector<GKAchievementPtr>, const GKError*)> handler)
{
    const bool fail = Request();
    const bool signedIn = GKLocalPlayer::localPlayer().isAuthenticated();
    Post(
        [handler = std::move(handler), fail, signedIn]
        {
            GKError error;
            if (fail || !signedIn)
                return handler({}, Failure(error, fail ? kFailedText : kNotSignedInText));
            LoadStore();
            std::vector<GKAchievementPtr> out;
            for (const auto& [id, a] : State().achievements)
                out.push_back(GameKitStoreAccess::Achievement(id, a));
            handler(std::move(out), nullptr);
        });
}

void GKAchievement::reportAchievements(const std::vector<GKAchievementPtr>& achievements,
                                       std::function<void(const GKError*)> handler)
{
    const bool fail = Request();
    const bool signedIn = GKLocalPlayer::localPlayer().isAuthenticated();
    // Identifier, percent and banner flag are copied now, so changing the objects after the call
    // does not alter the report. Null entries are skipped.
    std::vector<std::pair<std::string, std::pair<double, bool>>> reports;
    for (const auto& a : achievements)
        if (a != nullptr)
            reports.push_back({a->identifier(), {a->percentComplete(), a->showsCompletionBanner()}});
    Post(
        [handler = std::move(handler), reports, fail, signedIn]
        {
            GKError error;
            if (fail || !signedIn)
                return handler(Failure(error, fail ? kFailedText : kNotSignedInText));
            LoadStore();
            const double now = std::floor(Now());
            for (const auto& [id, report] : reports)
            {
                // NaN and infinity count as 0. Such a report can create an entry, but it cannot
                // raise one.
                const double percent = std::isfinite(report.first) ? std::clamp(report.first, 0.0, 100.0) : 0.0;
                StoredAchievement& stored = State().achievements[id];
                // Must be worked out before the stored percent is raised. Going from 80 to 100 is
                // a new completion, while a second report of 100 is not and logs no banner.
                const bool newlyCompleted = stored.percent < 100.0 && percent >= 100.0;
                // With 60 stored, a report of 40 leaves 60, yet the date below still moves to now.
                stored.percent = std::max(stored.percent, percent);
                stored.date = now;
                if (newlyCompleted && report.second)
                    LogString(("Game service: achievement completed banner for '" + id + "'").c_str());
            }
            if (!SaveStore())
                return handler(Failure(error, "The progress could not be stored"));
            handler(nullptr);
        });
}

void GKAchievement::resetAchievements(std::function<void(const GKError*)> handler)
{
    const bool fail = Request();
    const bool signedIn = GKLocalPlayer::localPlayer().isAuthenticated();
    Post(
        [handler = std::move(handler), fail, signedIn]
        {
            GKError error;
            if (fail || !signedIn)
                return handler(Failure(error, fail ? kFailedText : kNotSignedInText));
            // Needed although the achievements are about to be cleared: the save writes the scores
            // as well, and without this load they would be written as empty.
            LoadStore();
            State().achievements.clear();
            if (!SaveStore())
                return handler(Failure(error, "The progress could not be stored"));
            handler(nullptr);
        });
}

void GKAchievementDescription::loadAchievementDescriptions(
    std::function<void(std::vector<GKAchievementDescriptionPtr>, const GKError*)> handler)
{
    const bool fail = Request();
    Post(
        [handler = std::move(handler), fail]
        {
            GKError error;
            if (fail)
                return handler({}, Failure(error, kFailedText));
            std::vector<GKAchievementDescriptionPtr> out;
            for (auto& d : LoadDescriptions().achievements)
                out.push_back(std::make_shared<GKAchievementDescription>(std::move(d)));
            handler(std::move(out), nullptr);
        });
}

void GKAchievementDescription::loadImage(std::function<void(UIImagePtr, const GKError*)> handler) const
{
    const bool fail = Request();
    const std::string path = imagePath;
    Post(
        [handler = std::move(handler), path, fail]
        {
            GKError error;
            if (fail)
                return handler(nullptr, Failure(error, kFailedText));
            // The empty path is caught here, as ImageFromFile would answer it with the built-in
            // photo.
            UIImagePtr image = path.empty() ? nullptr : ImageFromFile(path);
            if (image == nullptr)
                return handler(nullptr, Failure(error, "The achievement has no readable image"));
            handler(std::move(image), nullptr);
        });
}

// ---------------------------------------------------------------------------------------------
// Scores and leaderboards

std::string GKScore::formattedValue() const
{
    return std::to_string(m_Value);
}

void GKScore::reportScores(const std::vector<GKScorePtr>& scores, std::function<void(const GKError*)> handler)
{
    const bool fail = Request();
    const bool signedIn = GKLocalPlayer::localPlayer().isAuthenticated();
    std::vector<std::pair<std::string, int64_t>> reports;
    for (const auto& e : scores)
        if (e != nullptr)
            reports.push_back({e->leaderboardIdentifier(), e->value()});
    Post(
        [handler = std::move(handler), reports, fail, signedIn]
        {
            GKError error;
            if (fail || !signedIn)
                return handler(Failure(error, fail ? kFailedText : kNotSignedInText));
            LoadStore();
            // The player ID is read when the task runs, so the scores go to whichever account is
            // set up by then.
            const std::string& player = GKLocalPlayer::localPlayer().playerID();
            for (const auto& [board, value] : reports)
            {
                auto& players = State().scores[board];
                auto it = players.find(player);
                // A first score is stored whatever its value, even 0 or a negative one. After that
                // only a higher value counts: with 500 stored, another 500 keeps the old date.
                if (it == players.end() || value > it->second.value)
                    players[player] = {value, std::floor(Now())};
            }
            if (!SaveStore())
                return handler(Failure(error, "The score could not be stored"));
            handler(nullptr);
        });
}

void GKLeaderboard::loadScores(const GKLeaderboardPtr& board,
                               std::function<void(std::vector<GKScorePtr>, const GKError*)> handler)
{
    // A null board is ignored altogether: no request is counted and the handler does not run.
    if (board == nullptr)
        return;
    const bool fail = Request();
    const bool signedIn = GKLocalPlayer::localPlayer().isAuthenticated();
    board->m_Loading = true;
    Post(
        [handler = std::move(handler), board, fail, signedIn]
        {
            // Cleared before the failure check, so isLoading is false by the time the handler
            // runs, whatever the outcome.
            board->m_Loading = false;
            GKError error;
            if (fail || !signedIn)
                return handler({}, Failure(error, fail ? kFailedText : kNotSignedInText));
            LoadStore();
            std::vector<std::pair<std::string, StoredScore>> entries;
            // The player filter applies before ranking, so ranks count within the chosen players.
            // find is used so that asking for an unknown leaderboard does not add it to the map.
            if (auto it = State().scores.find(board->identifier); it != State().scores.end())
                for (const auto& [player, e] : it->second)
                    if (!board->m_Filtered || std::find(board->m_PlayerIDs.begin(), board->m_PlayerIDs.end(), player) !=
                                                  board->m_PlayerIDs.end())
                        entries.push_back({player, e});
            // Equal values keep the map's order, which is by player ID, and still get different
            // ranks: 900, 700, 700 become 1, 2, 3.
            std::stable_sort(entries.begin(), entries.end(),
                             [](const auto& a, const auto& b) { return a.second.value > b.second.value; });
            const std::string& local = GKLocalPlayer::localPlayer().playerID();
            board->localPlayerScore = nullptr;
            std::vector<GKScorePtr> out;
            // The range is half open: location 3 and length 2 give first 3 and last 5, so ranks 3
            // and 4. A location below 1 starts at 1, and a negative length gives no scores. The
            // 64-bit type keeps the sum from overflowing.
            const int64_t first = std::max(board->rangeLocation, 1);
            const int64_t last = first + std::max(board->rangeLength, 0);
            for (size_t i = 0; i < entries.size(); ++i)
            {
                const int rank = static_cast<int>(i) + 1;
                GKScorePtr score =
                    GameKitStoreAccess::Score(board->identifier, entries[i].first, entries[i].second, rank);
                // Set even when the player's rank lies outside the range, and done before the
                // score is moved into the list below.
                if (entries[i].first == local)
                    board->localPlayerScore = score;
                if (rank >= first && rank < last)
                    out.push_back(std::move(score));
            }
            // Counts all entries that passed the filter, not just those in the returned range.
            board->maxRange = static_cast<uint32_t>(entries.size());
            const Descriptions d = LoadDescriptions();
            auto title = d.leaderboardTitles.find(board->identifier);
            board->title = title != d.leaderboardTitles.end() ? title->second : std::string();
            handler(std::move(out), nullptr);
        });
}

void GameKitPresentViewController(const GKGameCenterViewControllerPtr& controller)
{
    if (controller == nullptr)
        return;
    // Only the counting matters here; the result is dropped, so views open even while the failure
    // switch is on.
    Request();
    PrintToConsole("Game service: showing the %s view\n", controller->viewState == 1 ? "achievements" : "leaderboards");
    // The task shares ownership of the controller, so the caller may release it at once. viewState
    // and didFinish are read when the task runs, so changes made before then still take effect.
    Post(
        [controller]
        {
            PrintToConsole("Game service: the %s view finished\n",
                           controller->viewState == 1 ? "achievements" : "leaderboards");
            if (controller->didFinish)
                controller->didFinish(*controller);
        });
}
