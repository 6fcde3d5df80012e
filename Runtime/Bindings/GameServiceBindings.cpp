// The natives of GameCenterPlatform and GcLeaderboard (GameCenter.api) and the engine side of the
// game service over the platform stand-in (Platform/GameKit/GameKit.h). The stand-in completes on
// the main queue, so "now" deliveries also run on the main thread; queued ones wait for
// GameCenterCallbacksStep, one a frame.
//
// In this file: the class table, state and managed objects held by handle; delivery; textures; sign-in and the local
// player; friends and users; achievements; scores and leaderboards; public entry points; natives.
#include "Runtime/Bindings/GameServiceBindings.h"

#include "Managed/TarvoEngine/SocialPlatforms.h"
#include "Platform/GameKit/GameKit.h"
#include "Platform/Qorvex/Box.h"
#include "Runtime/Bindings/BindingSupport.h"
#include "Runtime/Core/Callbacks/Seams.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Textures/ImageFileLoading.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureScriptNatives.h"

#include <atomic>
#include <cmath>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

using namespace TarvoEngine::SocialPlatforms::GameCenter;

namespace
{
// ---------------------------------------------------------------------------------------------
// Class table, state, managed objects held by handle

enum GameKitClassIndex
{
    // These values index both kGameKitClassNames and g_GameKitClasses, so a new class needs its
    // name at the same position in the name table, and kGameKitClassCount must stay last.
    kLeaderboardViewControllerClass,
    kScoreClass,
    kAchievementClass,
    kAchievementDescriptionClass,
    kLeaderboardClass,
    kPlayerClass,
    kAchievementViewControllerClass,
    kGameCenterViewControllerClass,
    kLocalPlayerClass,
    kGameKitClassCount
};
const char* const kGameKitClassNames[kGameKitClassCount] = {"GKLeaderboardViewController",
                                                            "GKScore",
                                                            "GKAchievement",
                                                            "GKAchievementDescription",
                                                            "GKLeaderboard",
                                                            "GKPlayer",
                                                            "GKAchievementViewController",
                                                            "GKGameCenterViewController",
                                                            "GKLocalPlayer"};
// An entry is null until the framework loads, and stays null when the framework or that class is
// not there.
const GameKitClass* g_GameKitClasses[kGameKitClassCount] = {};
bool gameKitLoadAttempted = false;

// Fills the whole class table in one attempt. The flag is set after a failure too, so a device
// without the framework pays for one try and later lookups just answer null.
void LoadGameKit()
{
    if (gameKitLoadAttempted)
        return;
    if (GameKitLoadFramework(kGameKitFrameworkPath))
        for (int i = 0; i < kGameKitClassCount; ++i)
            g_GameKitClasses[i] = GameKitClassNamed(kGameKitClassNames[i]);
    gameKitLoadAttempted = true;
}

// Loads the table on the first lookup that finds an empty entry. A null answer means the class is
// unavailable, and callers use that as their support test.
const GameKitClass* GameKitClassAt(GameKitClassIndex index)
{
    if (g_GameKitClasses[index] == nullptr)
        LoadGameKit();
    return g_GameKitClasses[index];
}

// A strong GC handle owned by its holder (released on destruction, moved not copied).
class StrongHandle
{
  public:
    StrongHandle() = default;
    // A null object takes no GC handle and leaves -1, so a holder of nothing is valid and its
    // Target is null.
    explicit StrongHandle(ScriptingObjectPtr object)
        : m_Handle(object != nullptr ? ScriptingGCHandleNew(object, kScriptingGCHandleStrong) : -1)
    {
    }
    // The source drops to -1, so one holder alone frees the handle.
    StrongHandle(StrongHandle&& other) noexcept : m_Handle(other.m_Handle) { other.m_Handle = -1; }
    StrongHandle& operator=(StrongHandle&& other) noexcept
    {
        // Without this test a self-move would free the handle and then keep its stale number.
        if (this != &other)
        {
            Release();
            m_Handle = other.m_Handle;
            other.m_Handle = -1;
        }
        return *this;
    }
    StrongHandle(const StrongHandle&) = delete;
    StrongHandle& operator=(const StrongHandle&) = delete;
    ~StrongHandle() { Release(); }
    // The object may be moved or reached later by the collector, so callers ask for the target at
    // the moment of use and do not store the pointer.
    ScriptingObjectPtr Target() const { return m_Handle >= 0 ? ScriptingGCHandleGetTarget(m_Handle) : nullptr; }
    // Sets -1 after freeing, which makes a second call, or the destructor after it, do nothing.
    void Release()
    {
        if (m_Handle >= 0)
            ScriptingGCHandleFree(m_Handle);
        m_Handle = -1;
    }

  private:
    int64_t m_Handle = -1;
};
using SharedHandle = std::shared_ptr<StrongHandle>;

// Never returns a null pointer, even for a null callback. That matters in Deliver: a held null
// still fills the first argument, while a null SharedHandle leaves the argument out. Sharing lets
// several completion lambdas keep one GC handle, freed with the last of them.
SharedHandle HoldCallback(const qv::Ref<System::Object>& callback)
{
    return std::make_shared<StrongHandle>(callback.get());
}

struct GameCenterState
{
    // Decided once, when the state is made, from whether the local player class was found.
    bool supported = false;
    // What GetLocalPlayerImage hands out: the loaded photo, or the shared default image.
    StrongHandle localPlayerImage;
    StrongHandle defaultImage;
};
GameCenterState* g_State = nullptr;
// True from the time a sign-in view is handed over until the next result without one. It pairs the
// focus loss with exactly one focus return.
bool authenticationViewPresented = false;
GameServiceFocusHook g_FocusHook = nullptr;

// Builds the state on first use, which also loads the class table through GameKitClassAt. Natives
// that ignore the result still call it for that effect.
GameCenterState& GetGameCenterState()
{
    if (g_State == nullptr)
    {
        g_State = new GameCenterState();
        g_State->supported = GameKitClassAt(kLocalPlayerClass) != nullptr;
    }
    return *g_State;
}

// Does nothing without a hook, so sign-in and the views work when no shell has installed one.
void SetApplicationFocus(bool focused)
{
    if (g_FocusHook != nullptr)
        g_FocusHook(focused);
}

// ---------------------------------------------------------------------------------------------
// Delivery

void InvokeGameCenterPlatformMethod(const char* method, ScriptingArguments& arguments)
{
    // The class is missing until the core scripting classes are filled in, and a delivery made
    // before that is dropped without an error.
    ScriptingClassPtr klass = GetCoreScriptingClasses().gameCenterPlatform;
    if (klass == nullptr)
        return;
    ScriptingInvocation invocation(klass, method);
    // A method the managed class does not have also drops the call silently, so the names passed
    // as strings in this file must match the managed side exactly.
    if (invocation.method == nullptr)
        return;
    invocation.arguments = arguments;
    // A script exception is logged and ends here. Native completions that go on after this call,
    // such as the loop in ProcessUsers, are not cut short by it.
    invocation.logExceptions = true;
    ScriptingExceptionPtr exception = nullptr;
    invocation.Invoke(&exception);
}

struct QueuedArgument
{
    // The kind selects the field that counts: kInt and kBool use value, kObject and kString use
    // object.
    enum Kind
    {
        kInt,
        kBool,
        kObject,
        kString
    } kind;
    int32_t value = 0;
    SharedHandle object; // a string or an object
};

struct GameCenterCallbackEntry
{
    // Only the pointer is kept until delivery, so the name must outlive the entry. Callers pass
    // string literals.
    const char* method;
    SharedHandle callback; // the first argument when set
    std::vector<QueuedArgument> arguments;
};

// Guards each access to Queue(). Hold it for the whole use of the reference that Queue() returns.
std::recursive_mutex& QueueMutex()
{
    static std::recursive_mutex mutex;
    return mutex;
}
using GameCenterCallbackQueue = std::deque<GameCenterCallbackEntry>;
GameCenterCallbackQueue& Queue()
{
    // Allocated and not deleted, so no static destructor releases GC handles of entries still
    // waiting at process exit.
    static auto* queue = new GameCenterCallbackQueue();
    return *queue;
}

QueuedArgument IntArgument(int32_t value)
{
    return {QueuedArgument::kInt, value, nullptr};
}
QueuedArgument BoolArgument(bool value)
{
    return {QueuedArgument::kBool, value ? 1 : 0, nullptr};
}
// Made into a managed string now and held until delivery; null stays null.
QueuedArgument StringArgument(const char* utf8)
{
    // The managed string exists before its delivery, so the strong handle is what keeps the
    // collector from taking it in between. The UTF-8 text itself may go as soon as this returns.
    return {QueuedArgument::kString, 0,
            std::make_shared<StrongHandle>(utf8 != nullptr ? CreateScriptingString(utf8) : nullptr)};
}

// Appends at the back while delivery takes from the front, so callbacks run in the order they were
// queued.
void QueueGameCenterCallback(const char* method, SharedHandle callback, std::vector<QueuedArgument> arguments)
{
    std::lock_guard<std::recursive_mutex> lock(QueueMutex());
    Queue().push_back({method, std::move(callback), std::move(arguments)});
}

// Argument order is fixed: the callback first, then the queued arguments in their order. An entry
// with a callback and one int calls a two-parameter method.
void Deliver(GameCenterCallbackEntry& entry)
{
    ScriptingArguments arguments;
    if (entry.callback != nullptr)
        arguments.AddObject(entry.callback->Target());
    for (const QueuedArgument& a : entry.arguments)
        switch (a.kind)
        {
        case QueuedArgument::kInt:
            arguments.AddInt(a.value);
            break;
        case QueuedArgument::kBool:
            arguments.AddBoolean(a.value != 0);
            break;
        case QueuedArgument::kString:
            arguments.AddStringObject(static_cast<ScriptingStringPtr>(a.object->Target()));
            break;
        case QueuedArgument::kObject:
            arguments.AddObject(a.object->Target());
            break;
        }
    InvokeGameCenterPlatformMethod(entry.method, arguments);
}

// Calls the managed method at once, without the queue. The order is first, structure, array, then
// args. A null among the first three is left out and not passed as null, which changes the
// argument count. Of args, ints and strings are passed on, the two kinds its callers use.
void InvokeNow(const char* method, std::initializer_list<QueuedArgument> args, ScriptingObjectPtr first = nullptr,
               void* structure = nullptr, ScriptingArrayPtr array = nullptr)
{
    ScriptingArguments arguments;
    if (first != nullptr)
        arguments.AddObject(first);
    if (structure != nullptr)
        arguments.AddStruct(structure);
    if (array != nullptr)
        arguments.AddArray(array);
    for (const QueuedArgument& a : args)
        if (a.kind == QueuedArgument::kInt)
            arguments.AddInt(a.value);
        else if (a.kind == QueuedArgument::kString)
            arguments.AddStringObject(static_cast<ScriptingStringPtr>(a.object->Target()));
    InvokeGameCenterPlatformMethod(method, arguments);
}

// At most one a frame; the mutex is recursive, so a callback that starts another request may queue.
void DeliverNextGameCenterCallback()
{
    // Held through the delivery as well, so another thread that wants to queue waits until the
    // script callback returns.
    std::lock_guard<std::recursive_mutex> lock(QueueMutex());
    if (Queue().empty())
        return;
    // Taken out and popped before the call. A callback may append to the deque, and the entry must
    // not be a reference into it then. What it appends waits for the next step, even when the
    // queue was otherwise empty.
    GameCenterCallbackEntry entry = std::move(Queue().front());
    Queue().pop_front();
    Deliver(entry);
}

// ---------------------------------------------------------------------------------------------
// Textures

constexpr int kTextureFormatARGB32 = 5;
constexpr int kDefaultUserImageSize = 76;

// Answers null when the native texture could not be made, so callers test the native pointer
// before they fill it.
qv::Ref<TarvoEngine::Texture2D> NewTexture(int width, int height)
{
    Texture2D* texture = CreateTexture2DFromScript(width, height, kTextureFormatARGB32, false, false, 0);
    return texture != nullptr ? WrapperOf<TarvoEngine::Texture2D>(texture) : nullptr;
}

// A managed wrapper can outlive its native texture. Holding the wrapper is therefore not enough,
// and its cached pointer must be checked too.
bool IsLiveTexture(ScriptingObjectPtr wrapper)
{
    return wrapper != nullptr && GetCachedNativePointer(wrapper) != nullptr;
}

// One transparent 76 x 76 image, made again only when its texture was destroyed.
qv::Ref<TarvoEngine::Texture2D> CreateDefaultUserImage()
{
    GameCenterState& state = GetGameCenterState();
    if (!IsLiveTexture(state.defaultImage.Target()))
    {
        qv::Ref<TarvoEngine::Texture2D> texture = NewTexture(kDefaultUserImageSize, kDefaultUserImageSize);
        // If creation failed there is nothing to fill. The handle below then holds null, and the
        // next call tries again.
        if (Texture2D* native = NativeArgumentOrNull<Texture2D>(texture))
        {
            // The buffer needs one colour per pixel: 76 * 76 = 5776 entries, each with alpha 0.
            std::vector<ColorRGBA32> clear(kDefaultUserImageSize * kDefaultUserImageSize, ColorRGBA32(0, 0, 0, 0));
            native->SetPixels32(0, clear.data(), static_cast<int>(clear.size()));
        }
        state.defaultImage = StrongHandle(texture.get());
    }
    return qv::AsObject<TarvoEngine::Texture2D>(state.defaultImage.Target());
}

// Makes the texture at the photo's stated size and then decodes its PNG bytes into it. The wrapper
// is returned whether or not the decoding succeeds.
qv::Ref<TarvoEngine::Texture2D> CreateTextureFromImage(const UIImage& image)
{
    qv::Ref<TarvoEngine::Texture2D> texture = NewTexture(image.width, image.height);
    if (Texture2D* native = NativeArgumentOrNull<Texture2D>(texture))
        LoadImageIntoTexture(*native, image.png.data(), image.png.size(), false);
    return texture;
}

// A missing photo gives the shared default image, so players without one all refer to the same
// texture.
qv::Ref<TarvoEngine::Texture2D> TextureFromPhotoResult(const UIImagePtr& photo)
{
    return photo != nullptr ? CreateTextureFromImage(*photo) : CreateDefaultUserImage();
}

qv::Ref<System::String> ManagedString(const std::string& text)
{
    return System::String::FromUtf8(text);
}

// Null becomes an empty text, which lets natives accept null IDs and categories without a check of
// their own.
std::string TextOf(const qv::Ref<System::String>& s)
{
    return s == nullptr ? std::string() : std::string(ScriptingStringObjectToCoreString(s.get()).c_str());
}

// ---------------------------------------------------------------------------------------------
// Sign-in and the local player

bool IsLocalPlayerAuthenticated()
{
    // The support flag comes first, so the player object is not asked when its class was not
    // found.
    return GetGameCenterState().supported && GKLocalPlayer::localPlayer().isAuthenticated();
}

void OnLocalPlayerPhotoLoaded(const UIImagePtr& photo)
{
    // Stored before the success callback is queued, so a script that asks for its image inside
    // that callback gets this one.
    GetGameCenterState().localPlayerImage = StrongHandle(TextureFromPhotoResult(photo).get());
    QueueGameCenterCallback("AuthenticateCallbackWrapper", nullptr, {IntArgument(1), StringArgument(nullptr)});
}

// May run more than once for one sign-in. A call with a view controller means the player must act
// first: focus is given up and no answer goes to script. A later call without one gives the focus
// back and reports the outcome.
void HandleAuthenticationResult(const void* viewController, const GKError* error)
{
    if (viewController != nullptr)
    {
        authenticationViewPresented = true;
        SetApplicationFocus(false);
        return;
    }
    // Focus returns only if a view took it. A sign-in that needed no view sends no focus change at
    // all.
    if (authenticationViewPresented)
    {
        SetApplicationFocus(true);
        authenticationViewPresented = false;
    }
    GKLocalPlayer& player = GKLocalPlayer::localPlayer();
    // Success is not reported here. The photo is loaded first and OnLocalPlayerPhotoLoaded queues
    // the answer, also when no photo came.
    if (player.isAuthenticated())
        player.loadPhotoForSize(0, [](UIImagePtr photo, const GKError*) { OnLocalPlayerPhotoLoaded(photo); });
    else
        QueueGameCenterCallback(
            "AuthenticateCallbackWrapper", nullptr,
            {IntArgument(0), StringArgument(error != nullptr ? error->localizedDescription.c_str() : nullptr)});
}

// Answers at once when the service is unsupported (0 and a text) or the player is signed in
// already (1 and null). Otherwise it installs the handler, and the answer comes later through the
// queue.
void AuthenticateLocalPlayer()
{
    if (!GetGameCenterState().supported)
    {
        InvokeNow("AuthenticateCallbackWrapper", {IntArgument(0), StringArgument("GameCenter is not supported")});
        return;
    }
    if (IsLocalPlayerAuthenticated())
    {
        InvokeNow("AuthenticateCallbackWrapper", {IntArgument(1), StringArgument(nullptr)});
        return;
    }
    GKLocalPlayer::localPlayer().setAuthenticateHandler(&HandleAuthenticationResult);
}

std::string GetLocalPlayerName()
{
    return GetGameCenterState().supported ? GKLocalPlayer::localPlayer().alias() : std::string();
}

std::string GetLocalPlayerID()
{
    return GetGameCenterState().supported ? GKLocalPlayer::localPlayer().playerID() : std::string();
}

bool IsLocalPlayerUnderage()
{
    return GetGameCenterState().supported && GKLocalPlayer::localPlayer().isUnderage();
}

qv::Ref<TarvoEngine::Texture2D> GetLocalPlayerImage()
{
    GameCenterState& state = GetGameCenterState();
    // The stored image counts only while the player is signed in and its texture is alive. In any
    // other case it is replaced with the default, so an earlier player's photo does not stay
    // behind after a sign-out.
    if (IsLocalPlayerAuthenticated() && IsLiveTexture(state.localPlayerImage.Target()))
        return qv::AsObject<TarvoEngine::Texture2D>(state.localPlayerImage.Target());
    qv::Ref<TarvoEngine::Texture2D> image = CreateDefaultUserImage();
    state.localPlayerImage = StrongHandle(image.get());
    return image;
}

// ---------------------------------------------------------------------------------------------
// Friends and users

// The end of a friends or users request: queues its trigger once, however many completions reach it.
struct DoneFn
{
    // Selects the managed trigger. It is handed to the queue as a bare pointer, so it must be a
    // literal.
    const char* method;
    // Adds the value 1 after the callback. The friends trigger takes it and the users trigger does
    // not.
    bool withResult;
    SharedHandle callback;
    // Shared by all copies of this object. Lambdas copy DoneFn by value, and a plain flag would
    // let each copy queue its own trigger.
    std::shared_ptr<std::atomic<bool>> ran = std::make_shared<std::atomic<bool>>(false);
    void operator()() const
    {
        // The exchange returns the earlier value: the first caller reads false and goes on, a
        // second reads true and stops, even if both come from different threads.
        if (ran->exchange(true))
            return;
        if (withResult)
            QueueGameCenterCallback(method, callback, {IntArgument(1)});
        else
            QueueGameCenterCallback(method, callback, {});
    }
};

// Friends always answer 1; other players 1 when their ID is among the local player's friends'.
struct FriendTest
{
    // Null means the list being processed is the friends list itself. An empty set is different:
    // it makes every player a non-friend.
    std::shared_ptr<const std::set<std::string>> friendIDs;
    int32_t operator()(const GKPlayer& player) const
    {
        return friendIDs == nullptr || friendIDs->count(player.playerID()) != 0 ? 1 : 0;
    }
};

// Sends a batch in a set order: the clear call with the new count, then one record per player by
// index, with the default image until the photo arrives. The photos are sent at once while the
// trigger goes through the queue, so a script sees all the images before its callback runs.
void ProcessUsers(const GKPlayerList& players, bool friends, const DoneFn& done, const FriendTest& isFriend)
{
    const int32_t n = static_cast<int32_t>(players.size());
    InvokeNow(friends ? "ClearFriends" : "ClearUsers", {IntArgument(n)});
    // One counter per batch, shared only by this batch's photo handlers.
    auto photos = std::make_shared<std::atomic<int32_t>>(0);
    for (int32_t i = 0; i < n; ++i)
    {
        const GKPlayer& player = *players[i];
        // Lives on the stack and is passed by address, so it is valid for the managed call below
        // and no longer.
        GcUserProfileData record{};
        record.userName = player.alias().empty() ? nullptr : ManagedString(player.alias());
        record.userID = player.playerID().empty() ? nullptr : ManagedString(player.playerID());
        record.isFriend = isFriend(player);
        record.image = CreateDefaultUserImage();
        InvokeNow(friends ? "SetFriends" : "SetUser", {IntArgument(i)}, nullptr, &record);
        player.loadPhotoForSize(0,
                                [friends, i, n, photos, done](UIImagePtr photo, const GKError*)
                                {
                                    qv::Ref<TarvoEngine::Texture2D> texture = TextureFromPhotoResult(photo);
                                    InvokeNow(friends ? "SetFriendImage" : "SetUserImage", {IntArgument(i)},
                                              texture.get());
                                    // With 3 players the counter returns 0, 1 and 2, so the sum
                                    // reaches 3 on the last photo, whichever player that is. A
                                    // photo that failed counts too, otherwise the trigger would
                                    // never come.
                                    if (photos->fetch_add(1) + 1 == n)
                                        done();
                                });
    }
    // With no players no photo handler runs, so the end must be signalled here.
    if (n == 0)
        done();
}

// Turns IDs into players and then into a batch. When the players are not friends by definition, a
// second request fetches the local player's friends first, because each record must carry its
// friend flag when it is sent.
void LoadUserIds(const std::vector<std::string>& ids, bool friends, const DoneFn& done)
{
    // No IDs end the request directly. The managed side gets its trigger but no clear call, as
    // ProcessUsers does not run.
    if (ids.empty())
        return done();
    GKPlayer::loadPlayersForIdentifiers(ids,
                                        [friends, done](GKPlayerList players, const GKError* error)
                                        {
                                            if (error != nullptr)
                                                return done();
                                            if (friends)
                                                return ProcessUsers(players, true, done, FriendTest{});
                                            GKLocalPlayer::localPlayer().loadFriendPlayers(
                                                [players, done](GKPlayerList friendPlayers, const GKError*)
                                                {
                                                    auto ids = std::make_shared<std::set<std::string>>();
                                                    for (const auto& f : friendPlayers)
                                                        if (!f->playerID().empty())
                                                            ids->insert(f->playerID());
                                                    ProcessUsers(players, false, done, FriendTest{ids});
                                                });
                                        });
}

// ---------------------------------------------------------------------------------------------
// Achievements

std::unique_ptr<std::map<std::string, GKAchievementPtr>> g_AchievementCache;
// Copied into a report when that report is built, so a change applies to reports made afterwards.
bool g_ShowCompletionBanner = false;

void FillAchievementData(GcAchievementData& d, const GKAchievement& a)
{
    d.m_Identifier = ManagedString(a.identifier());
    d.m_PercentCompleted = a.percentComplete();
    d.m_Completed = a.isCompleted() ? 1 : 0;
    d.m_Hidden = a.isHidden() ? 1 : 0;
    // The fraction is cut toward zero: 12.9 becomes 12. The managed field holds whole seconds in
    // 32 bits.
    d.m_LastReportedDate = static_cast<int32_t>(std::trunc(a.lastReportedDate()));
}

// The answer of one progress report.
struct ResultFn
{
    // Queued with 1 or 0, so the script never runs inside ReportProgress itself, even when the
    // answer is known at once.
    SharedHandle callback;
    void operator()(bool ok) const { QueueGameCenterCallback("ProgressCallbackWrapper", callback, {IntArgument(ok)}); }
};

// The cache learns the reported percent only once the service took it, so a failed send can be
// tried again with the same value.
void ReportProgressWithCache(double progress, const std::string& identifier, const ResultFn& result)
{
    // g_AchievementCache must exist here. ReportProgress makes sure of it on both of its paths.
    auto& cache = *g_AchievementCache;
    auto found = cache.find(identifier);
    // An achievement may only grow and must not be complete. With 40 cached, 50 is sent while 40
    // and 30 answer false without a request. With 100 cached, everything is refused. An identifier
    // the cache does not know is always sent.
    if (found != cache.end() &&
        !(found->second->percentComplete() < 100.0 && found->second->percentComplete() < progress))
        return result(false);
    auto report = std::make_shared<GKAchievement>(identifier);
    report->setShowsCompletionBanner(g_ShowCompletionBanner);
    report->setPercentComplete(progress);
    GKAchievement::reportAchievements({report},
                                      [report, result](const GKError* error)
                                      {
                                          // Checked again because the cache can have been reset
                                          // while the report was on its way.
                                          if (error == nullptr && g_AchievementCache != nullptr)
                                              (*g_AchievementCache)[report->identifier()] = report;
                                          result(error == nullptr);
                                      });
}

void ReportProgress(double progress, const std::string& identifier, const qv::Ref<System::Object>& callback)
{
    SharedHandle handle = HoldCallback(callback);
    const ResultFn result{handle};
    // With a cache the decision needs no request. Without one the service's achievements are
    // loaded first, and the same report then runs from the completion.
    if (g_AchievementCache != nullptr)
        return ReportProgressWithCache(progress, identifier, result);
    GKAchievement::loadAchievements(
        [progress, identifier, result](std::vector<GKAchievementPtr> achievements, const GKError* error)
        {
            // The cache stays unset after a failure, so the next report loads it again.
            if (error != nullptr)
                return result(false);
            // Another load may have filled the cache in the meantime. That one is kept, since it
            // can hold progress reported after this load began.
            if (g_AchievementCache == nullptr)
            {
                g_AchievementCache = std::make_unique<std::map<std::string, GKAchievementPtr>>();
                for (const auto& a : achievements)
                    (*g_AchievementCache)[a->identifier()] = a;
            }
            ReportProgressWithCache(progress, identifier, result);
        });
}

// Answers script directly with an array and refreshes the cache that progress reports are compared
// with. A failure is logged and gives an empty array, and the old cache stays.
void LoadAchievements(const qv::Ref<System::Object>& callback)
{
    SharedHandle handle = HoldCallback(callback);
    GKAchievement::loadAchievements(
        [handle](std::vector<GKAchievementPtr> achievements, const GKError* error)
        {
            qv::Ref<qv::Array<GcAchievementData>> array;
            if (error != nullptr)
            {
                ErrorFormat("Failed to load achievements %s", error->localizedDescription.c_str());
                array = qv::Array<GcAchievementData>::New(0);
            }
            else
            {
                const int32_t n = static_cast<int32_t>(achievements.size());
                array = qv::Array<GcAchievementData>::New(n);
                // Built aside and moved in when complete. The swap drops entries the service no
                // longer lists.
                auto cache = std::make_unique<std::map<std::string, GKAchievementPtr>>();
                for (int32_t i = 0; i < n; ++i)
                {
                    (*cache)[achievements[i]->identifier()] = achievements[i];
                    FillAchievementData(array->Data()[i], *achievements[i]);
                }
                g_AchievementCache = std::move(cache);
            }
            InvokeNow("AchievementCallbackWrapper", {}, handle->Target(), nullptr, array.get());
        });
}

// Announces the count, sends each description by index, then its image when that arrives. The
// trigger is queued after the last image answer.
void LoadAchievementDescriptions(const qv::Ref<System::Object>& callback)
{
    SharedHandle handle = HoldCallback(callback);
    GKAchievementDescription::loadAchievementDescriptions(
        [handle](std::vector<GKAchievementDescriptionPtr> descriptions, const GKError* error)
        {
            if (error != nullptr)
            {
                ErrorFormat("Failed to load achievement descriptions %s", error->localizedDescription.c_str());
                // Both go through the queue to keep their order: the clear is delivered in one
                // step and the trigger in a later one.
                QueueGameCenterCallback("ClearAchievementDescriptions", nullptr, {IntArgument(0)});
                QueueGameCenterCallback("TriggerAchievementDescriptionCallback", handle, {});
                return;
            }
            const int32_t n = static_cast<int32_t>(descriptions.size());
            InvokeNow("ClearAchievementDescriptions", {IntArgument(n)});
            // Without descriptions no image handler would run, so the trigger is queued here.
            if (n == 0)
                return QueueGameCenterCallback("TriggerAchievementDescriptionCallback", handle, {});
            // One counter per load, shared only by this load's image handlers.
            auto images = std::make_shared<std::atomic<int32_t>>(0);
            for (int32_t i = 0; i < n; ++i)
            {
                const GKAchievementDescription& d = *descriptions[i];
                GcAchievementDescriptionData record{};
                record.m_Identifier = ManagedString(d.identifier);
                record.m_Title = ManagedString(d.title);
                record.m_AchievedDescription = ManagedString(d.achievedDescription);
                record.m_UnachievedDescription = ManagedString(d.unachievedDescription);
                record.m_Hidden = d.isHidden ? 1 : 0;
                record.m_Points = d.maximumPoints;
                InvokeNow("SetAchievementDescription", {IntArgument(i)}, nullptr, &record);
                d.loadImage(
                    [handle, images, i, n](UIImagePtr image, const GKError* imageError)
                    {
                        // Counted before the error test, so a failed image still brings the total
                        // closer to n and the trigger is not held back.
                        const int32_t received = images->fetch_add(1) + 1;
                        // A failed or missing image makes no call, so no default picture is sent
                        // in its place.
                        if (imageError == nullptr && image != nullptr)
                            InvokeNow("SetAchievementDescriptionImage", {IntArgument(i)},
                                      CreateTextureFromImage(*image).get());
                        if (received == n)
                            QueueGameCenterCallback("TriggerAchievementDescriptionCallback", handle, {});
                    });
            }
        });
}

// Presents a view and finishes it, with the focus pair around it.
void ShowGameCenterView(int viewState, const std::string& leaderboardID, int timeScope)
{
    if (GameKitClassAt(kGameCenterViewControllerClass) == nullptr)
        return;
    auto controller = std::make_shared<GKGameCenterViewController>();
    controller->viewState = viewState;
    // Without an ID the controller keeps its own identifier and time scope, and the timeScope
    // argument is not read.
    if (!leaderboardID.empty())
    {
        controller->leaderboardIdentifier = leaderboardID;
        controller->leaderboardTimeScope = timeScope;
    }
    // Set before the view is presented, so a finish cannot go unnoticed. It is what gives the
    // focus back.
    controller->didFinish = [](GKGameCenterViewController&) { SetApplicationFocus(true); };
    GameKitPresentViewController(controller);
    SetApplicationFocus(false);
}

// ---------------------------------------------------------------------------------------------
// Scores and leaderboards

void FillScoreData(GcScoreData& d, const GKScore& s)
{
    const uint64_t value = static_cast<uint64_t>(s.value());
    d.m_Category = s.leaderboardIdentifier().empty() ? nullptr : ManagedString(s.leaderboardIdentifier());
    // The 64-bit score crosses as two 32-bit halves. 4294967298 is 2^32 + 2 and gives low 2 and
    // high 1, while -1 gives -1 in both. The unsigned casts keep the shift free of sign bits.
    d.m_ValueLow = static_cast<int32_t>(static_cast<uint32_t>(value));
    d.m_ValueHigh = static_cast<int32_t>(static_cast<uint32_t>(value >> 32));
    d.m_Date = static_cast<int32_t>(std::trunc(s.date()));
    d.m_FormattedValue = ManagedString(s.formattedValue());
    d.m_PlayerID = s.playerID().empty() ? nullptr : ManagedString(s.playerID());
    d.m_Rank = s.rank();
}

// The result has one record per score, in the same order. No scores give an empty array and not
// null.
qv::Ref<qv::Array<GcScoreData>> ScoreArray(const std::vector<GKScorePtr>& scores)
{
    auto array = qv::Array<GcScoreData>::New(static_cast<int32_t>(scores.size()));
    for (size_t i = 0; i < scores.size(); ++i)
        FillScoreData(array->Data()[i], *scores[i]);
    return array;
}

// The native companion of one managed GcLeaderboard: the managed object owns one reference (its
// m_InternalLeaderboard points at a heap shared_ptr), each load in flight another, so a load that
// ends after Dispose finds the record marked and only lets go. A load in flight holds the managed
// object by a strong handle; the record itself holds none, so the object stays collectable.
struct GameCenterLeaderboardLoader
{
    // Null until a board is set up and again after disposal. GcLeaderboard_Loading relies on that.
    GKLeaderboardPtr leaderboard;
    // Set once by DisposeLoader and never cleared. A new load gets a new record, so an old
    // completion cannot take the new load for its own.
    bool disposed = false;
};
using LoaderPtr = std::shared_ptr<GameCenterLeaderboardLoader>;

void InvokeOnLeaderboard(ScriptingObjectPtr managed, const char* method, void* structure, ScriptingArrayPtr array,
                         ScriptingStringPtr text, bool onlyOneParameter = false)
{
    // Binds to the managed object itself, unlike InvokeGameCenterPlatformMethod, which goes
    // through the class. Callers here pass one of the three values and leave the others null.
    ScriptingInvocation invocation(managed, method);
    if (invocation.method == nullptr)
        return;
    if (structure != nullptr)
        invocation.arguments.AddStruct(structure);
    if (array != nullptr)
        invocation.arguments.AddArray(array);
    if (text != nullptr)
        invocation.arguments.AddStringObject(text);
    invocation.logExceptions = true;
    ScriptingExceptionPtr exception = nullptr;
    if (onlyOneParameter)
        InvokeIfArgumentCountMatches(invocation, &exception);
    else
        invocation.Invoke(&exception);
}

void SetLeaderboardDetails(const GKLeaderboard& board, ScriptingObjectPtr managed)
{
    // Without a score of the local player the managed object simply gets no SetLocalScore call.
    if (board.localPlayerScore != nullptr)
    {
        GcScoreData local{};
        FillScoreData(local, *board.localPlayerScore);
        InvokeOnLeaderboard(managed, "SetLocalScore", &local, nullptr, nullptr);
    }
    // A boxed System.UInt32; the runtime takes by-value arguments by the value's address.
    qv::Ref<System::Object> maxRange = qv::BoxOf<uint32_t>(board.maxRange);
    // The unboxed address points into the box, so maxRange must stay in scope until the call
    // returns.
    InvokeOnLeaderboard(managed, "SetMaxRange", ScriptingObjectUnbox(maxRange.get()), nullptr, nullptr);
    qv::Ref<System::String> title = ManagedString(board.title);
    InvokeOnLeaderboard(managed, "SetTitle", nullptr, nullptr, title.get());
}

// `loader` null: a plain load answered through ScoreLoaderCallbackWrapper.
void LoadLeaderboardScores(const GKLeaderboardPtr& board, const LoaderPtr& loader, const SharedHandle& managed,
                           const SharedHandle& callback)
{
    // The lambda holds the board, the record and both handles, which keeps all of them alive until
    // the service answers.
    GKLeaderboard::loadScores(
        board,
        [board, loader, managed, callback](std::vector<GKScorePtr> scores, const GKError* error)
        {
            // An error is treated as no scores, so the plain path still answers its callback, with
            // an empty array.
            qv::Ref<qv::Array<GcScoreData>> array = ScoreArray(error != nullptr ? std::vector<GKScorePtr>() : scores);
            if (error != nullptr)
                ErrorFormat("Failed to load scores %s", error->localizedDescription.c_str());
            if (loader == nullptr)
            {
                InvokeNow("ScoreLoaderCallbackWrapper", {}, callback->Target(), nullptr, array.get());
                return;
            }
            // After a disposal neither the object nor the callback hears of this load. The return
            // drops the captured references.
            if (loader->disposed)
                return;
            if (error == nullptr)
            {
                // Scores and details are written now and the callback is queued after them, so the
                // object is already filled when script code runs. On an error it keeps what it
                // had, and the callback gets 0.
                InvokeOnLeaderboard(managed->Target(), "SetScores", nullptr, array.get(), nullptr, true);
                SetLeaderboardDetails(*board, managed->Target());
            }
            QueueGameCenterCallback("LeaderboardCallbackWrapper", callback, {IntArgument(error == nullptr)});
        });
}

// The loader behind a managed GcLeaderboard, or null.
LoaderPtr* LoaderHolderOf(const qv::Ref<GcLeaderboard>& self)
{
    // The field holds the address of a heap-allocated shared_ptr, not of the record itself, hence
    // the double dereference at the uses. Zero reads as null.
    return reinterpret_cast<LoaderPtr*>(static_cast<intptr_t>(self->GetInternalLeaderboard()));
}

void DisposeLoader(const qv::Ref<GcLeaderboard>& self)
{
    LoaderPtr* holder = LoaderHolderOf(self);
    if (holder == nullptr)
        return;
    // Cleared before the holder is deleted, so a repeated disposal finds null and stops at the
    // test above.
    self->SetInternalLeaderboard(qv::IntPtr(0));
    (*holder)->disposed = true;
    (*holder)->leaderboard = nullptr;
    delete holder; // a load in flight keeps the record until it ends
}

using ManagedStrings = qv::Ref<qv::Array<qv::Ref<System::String>>>;

std::vector<std::string> IdentifierTexts(const ManagedStrings& ids)
{
    std::vector<std::string> out;
    // A null array and an empty one both give no texts. Callers that must tell them apart have to
    // look at the array itself.
    if (ids == nullptr)
        return out;
    out.reserve(static_cast<size_t>(ids->Length()));
    // A null element becomes an empty text, so the output keeps the length and order of the input.
    for (int32_t i = 0; i < ids->Length(); ++i)
        out.push_back(TextOf(ids->Data()[i]));
    return out;
}
} // namespace

// -------------------------------------------------------------------------------------------------
// Public entry points

void GameCenterCallbacksStep()
{
    // One call delivers at most one entry. Three queued callbacks need three steps.
    DeliverNextGameCenterCallback();
}

size_t GameCenterQueuedCallbackCount()
{
    std::lock_guard<std::recursive_mutex> lock(QueueMutex());
    return Queue().size();
}

void SetGameServiceFocusHook(GameServiceFocusHook hook)
{
    NoteSeamInstalled("SetGameServiceFocusHook", hook != nullptr);
    // Null removes the hook, and focus changes are then ignored.
    g_FocusHook = hook;
}

void ResetGameServiceForTests()
{
    {
        std::lock_guard<std::recursive_mutex> lock(QueueMutex());
        // Dropping the entries also frees the GC handles they hold.
        Queue().clear();
    }
    // Releases both image handles. The next GetGameCenterState builds the state again and, with
    // the load flag and class table cleared below, repeats the support check. The focus hook stays
    // as it was.
    delete g_State;
    g_State = nullptr;
    gameKitLoadAttempted = false;
    for (auto& c : g_GameKitClasses)
        c = nullptr;
    authenticationViewPresented = false;
    g_AchievementCache.reset();
    g_ShowCompletionBanner = false;
}

// -------------------------------------------------------------------------------------------------
// Natives

void GameCenterPlatform_Internal_Authenticate()
{
    AuthenticateLocalPlayer();
}

bool GameCenterPlatform_Internal_Authenticated()
{
    return IsLocalPlayerAuthenticated();
}

qv::Ref<System::String> GameCenterPlatform_Internal_UserName()
{
    return ManagedString(GetLocalPlayerName());
}

qv::Ref<System::String> GameCenterPlatform_Internal_UserID()
{
    return ManagedString(GetLocalPlayerID());
}

bool GameCenterPlatform_Internal_Underage()
{
    return IsLocalPlayerUnderage();
}

qv::Ref<TarvoEngine::Texture2D> GameCenterPlatform_Internal_UserImage()
{
    return GetLocalPlayerImage();
}

void GameCenterPlatform_Internal_LoadFriends(qv::Ref<System::Object> callback)
{
    // Called for its effect: the first call loads the class table and decides support.
    GetGameCenterState();
    SharedHandle handle = HoldCallback(callback);
    // The friends trigger is built with a result, so script receives the callback and the value 1.
    const DoneFn done{"TriggerFriendsCallbackWrapper", true, handle};
    GKLocalPlayer::localPlayer().loadFriendPlayers([done](GKPlayerList friends, const GKError*)
                                                   { ProcessUsers(friends, true, done, FriendTest{}); });
}

void GameCenterPlatform_Internal_LoadUsers(qv::Ref<qv::Array<qv::Ref<System::String>>> userIds,
                                           qv::Ref<System::Object> callback)
{
    GetGameCenterState();
    SharedHandle handle = HoldCallback(callback);
    // The users trigger takes the callback alone, hence false.
    const DoneFn done{"TriggerUsersCallbackWrapper", false, handle};
    LoadUserIds(IdentifierTexts(userIds), false, done);
}

void GameCenterPlatform_Internal_LoadAchievementDescriptions(qv::Ref<System::Object> callback)
{
    GetGameCenterState();
    LoadAchievementDescriptions(callback);
}

void GameCenterPlatform_Internal_LoadAchievements(qv::Ref<System::Object> callback)
{
    GetGameCenterState();
    LoadAchievements(callback);
}

void GameCenterPlatform_Internal_ReportProgress(qv::Ref<System::String> id, double progress,
                                                qv::Ref<System::Object> callback)
{
    GetGameCenterState();
    ReportProgress(progress, TextOf(id), callback);
}

void GameCenterPlatform_Internal_ReportScore(int64_t score, qv::Ref<System::String> category,
                                             qv::Ref<System::Object> callback)
{
    GetGameCenterState();
    auto report = std::make_shared<GKScore>(TextOf(category));
    // The full 64-bit value goes to the service. The split into halves applies to scores that come
    // back.
    report->setValue(score);
    SharedHandle handle = HoldCallback(callback);
    GKScore::reportScores({report},
                          [handle](const GKError* error) {
                              QueueGameCenterCallback("ScoreCallbackWrapper", handle, {IntArgument(error == nullptr)});
                          });
}

void GameCenterPlatform_Internal_LoadScores(qv::Ref<System::String> category, qv::Ref<System::Object> callback)
{
    GetGameCenterState();
    auto board = std::make_shared<GKLeaderboard>();
    board->identifier = TextOf(category);
    // The board asks for a single entry, at location 1 with length 1. Passing no loader and no
    // managed object below selects the plain answer, sent straight to the callback.
    board->timeScope = 2;
    board->rangeLocation = 1;
    board->rangeLength = 1;
    LoadLeaderboardScores(board, nullptr, nullptr, HoldCallback(callback));
}

void GameCenterPlatform_Internal_ShowAchievementsUI()
{
    GetGameCenterState();
    // The empty ID means the last argument is not used.
    ShowGameCenterView(1, std::string(), 2);
}

void GameCenterPlatform_Internal_ShowLeaderboardUI()
{
    GetGameCenterState();
    ShowGameCenterView(0, std::string(), 2);
}

void GameCenterPlatform_Internal_ShowSpecificLeaderboardUI(qv::Ref<System::String> leaderboardID, int32_t timeScope)
{
    GetGameCenterState();
    ShowGameCenterView(0, TextOf(leaderboardID), timeScope);
}

void GameCenterPlatform_Internal_ResetAllAchievements()
{
    GetGameCenterState();
    GKAchievement::resetAchievements(
        [](const GKError* error)
        { QueueGameCenterCallback("TriggerResetAchievementCallback", nullptr, {BoolArgument(error == nullptr)}); });
}

void GameCenterPlatform_Internal_ShowDefaultAchievementBanner(bool value)
{
    // Takes effect when the next report object is built. It sends nothing by itself.
    g_ShowCompletionBanner = value;
}

void GcLeaderboard_Internal_LoadScores(qv::Ref<GcLeaderboard> self, qv::Ref<System::String> category, int32_t from,
                                       int32_t count, qv::Ref<qv::Array<qv::Ref<System::String>>> userIDs,
                                       int32_t playerScope, int32_t timeScope, qv::Ref<System::Object> callback)
{
    GetGameCenterState();
    // A second load replaces the earlier record (whose load, if any, then only lets go).
    DisposeLoader(self);
    LoaderPtr loader = std::make_shared<GameCenterLeaderboardLoader>();
    // Two owners from here on: this heap holder, which belongs to the managed object, and the copy
    // captured by the load. Only DisposeLoader may delete the holder.
    self->SetInternalLeaderboard(qv::IntPtr(reinterpret_cast<intptr_t>(new LoaderPtr(loader))));
    const std::vector<std::string> ids = IdentifierTexts(userIDs);
    // Null means no player filter. An empty array does count as a filter and takes the path
    // through the player lookup.
    const bool filtered = userIDs != nullptr;
    const std::string identifier = TextOf(category);
    SharedHandle handle = HoldCallback(callback);
    // The managed object, held while the load is in flight.
    SharedHandle managed = std::make_shared<StrongHandle>(self.get());
    // Finishes the setup for either path. It captures plain texts, numbers and handles, since the
    // managed arguments are not held by anything once this native returns.
    auto created = [loader, identifier, from, count, playerScope, timeScope, handle, managed](GKLeaderboardPtr board)
    {
        // Dispose or a second load can come during the player lookup. The scores are then not
        // requested at all.
        if (loader->disposed)
            return;
        board->identifier = identifier;
        board->timeScope = timeScope;
        board->playerScope = playerScope;
        board->rangeLocation = from;
        board->rangeLength = count;
        loader->leaderboard = board;
        LoadLeaderboardScores(board, loader, managed, handle);
    };
    // Runs created at once, so without a filter the score request starts before this native
    // returns.
    if (!filtered)
        return created(std::make_shared<GKLeaderboard>());
    GKPlayer::loadPlayersForIdentifiers(
        ids,
        [created](GKPlayerList players, const GKError* error)
        {
            // Built from the players the service returned, so an ID it did not recognise is not
            // part of the board.
            std::vector<std::string> found;
            if (error != nullptr)
                ErrorFormat("Failed to init leaderboard with player ids %s", error->localizedDescription.c_str());
            else
                for (const auto& p : players)
                    found.push_back(p->playerID());
            // A failed lookup goes on with a board without players, so the load still runs and the
            // callback still gets its answer.
            created(error != nullptr ? std::make_shared<GKLeaderboard>() : std::make_shared<GKLeaderboard>(found));
        });
}

bool GcLeaderboard_Loading(qv::Ref<GcLeaderboard> self)
{
    LoaderPtr* holder = LoaderHolderOf(self);
    // False before a load, after a disposal and during the player lookup, when the board does not
    // exist yet.
    return holder != nullptr && (*holder)->leaderboard != nullptr && (*holder)->leaderboard->isLoading();
}

void GcLeaderboard_Dispose(qv::Ref<GcLeaderboard> self)
{
    // Harmless without a record. A load still in flight ends on its own and finds the record
    // marked.
    DisposeLoader(self);
}

// The tables generated from GameCenter.api.
#include "Managed/TarvoEngine/GameCenter.natives.inc"
