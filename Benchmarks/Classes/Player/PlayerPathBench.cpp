// The player's own path on generated data: a player session (Classes/Host/PlayerSession.h) started on
// a data folder the generator writes, as tarvo-player starts on it (1280x720 on the default
// renderer, a fixed frame time of 1/60 s, the campaign on slot 0 of a home of its own), driven by the
// replay's messages. The engine starts once a process and cannot start again after its clean-up, so
// each data folder gets a session process of its own, forked before anything of the engine starts
// here; this process sends it requests and reports the times it measures (manual time).
//
// BM_TutorialLevelLoad / BM_LabLevelLoad: a campaign started at the level, from the message to the
// end of the frame that reports the level in (the loader scene, the level's load and integration,
// its first frame). BM_TutorialFrame / BM_LabFrame/<moment>: one whole frame (scripts, rendering,
// present) of the level freshly loaded: "opening" its first frames, "cabinet" and "hub" once the
// opening cutscene is over with the camera on that corner's first face by the controller's focus.
// BM_ShipLevelLoad, BM_ShipFrame/<moment>: the same on the whole Ship, "opening" its first-load
// sequence, "water" and "table" with the camera on the water chest's mechanism face and on the swaying
// weights table's main face once the first-load cutscene is over.
// BM_SeanceLevelLoad, BM_SeanceFrame/<moment>: the same on the whole Seance, "intro" its introduction,
// "flash" and "closing" while the camera puzzle's flash cutscene and the table's closing cutscene play,
// each started as its graph starts it (from the corner's first face, once the introduction is over);
// a cutscene that ends before the frames do is started again.
// BM_TempleLevelLoad, BM_TempleFrame/<moment>: the same on the whole Temple, the campaign's last level,
// "opening" its first frames (the sarcophagus begun), "mirror" and "skull" with the camera on the
// mirror's first face (its two boxes' reflection cameras drawing) and on the skull's.
// BM_ShadowFieldFrame/on, /off: one whole frame of the generator's field of 500 shadow-casting boxes
// under the sun in four cascades, with the quality level's shadows on (hard) and off.
#include "Classes/EngineEntry.h"
#include "Classes/Host/PlayerSession.h"
#include "Classes/PlayerMain.h"
#include "Classes/ShellServices.h"
#include "Game/Core/Cutscene/Cutscene.h"
#include "Game/Core/GameController.h"
#include "Game/Objects/Face.h"
#include "Managed/TarvoEngine/Camera.h"
#include "Managed/TarvoEngine/GameObject.h"
#include "Platform/OpenGLES/GLESFrameSink.h"
#include "Platform/Settings/PlatformSettings.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Math/Random.h"
#include "Runtime/FileSystem/PlatformPaths.h"
#include "Runtime/GraphicsSettings/QualitySettings.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

// Written by the build (tarvo_build_paths).
extern const char kTarvoDatagenPath[];

namespace
{
// --- what the session process answers ----------------------------------------------------------

enum Operation : int32_t
{
    kLoadLevel = 1, // a campaign started at the level, timed to the level's first frame
    kPrepareMoment, // the level loaded afresh and the moment set up, untimed
    kRunFrame,      // one whole frame, timed
    kShadowsFrame,  // one whole frame with the quality level's shadows set to the moment, timed
};

struct Request
{
    int32_t operation;
    int32_t moment;
};

struct Reply
{
    double seconds;
    int64_t frames;
    int32_t ok;
};

enum Moment : int32_t
{
    kOpening,
    kCabinet,
    kHub,
    kShipWater,
    kShipTable,
    kSeanceFlash,
    kSeanceClosing,
    kTempleMirror,
    kTempleSkull,
};

struct Variant
{
    const char* name;
    int level; // its index in the campaign's level list
};
constexpr Variant kTutorial = {"tutorial", 0};
constexpr Variant kLab = {"lab", 1};
constexpr Variant kShip = {"ship", 3};
constexpr Variant kSeance = {"seance", 2};
constexpr Variant kTemple = {"temple", 4};
constexpr Variant kShadowField = {"shadow-field", -1}; // not a campaign: its scene is the first one

namespace Seance
{
#define SEANCE_DATA(id, text, role) [[maybe_unused]] constexpr const char* k##id = text;
#include "Game/Graphs/Seance/SeanceData.def"
#undef SEANCE_DATA
} // namespace Seance

// The faces the moments look at, and the cutscene that opens the Lab.
constexpr const char* kMomentFaces[] = {nullptr,
                                        "Lab.Cabinet.Face",
                                        "Lab.Hub.Entrance",
                                        "Ship.waterMechanismFace",
                                        "Ship.table.mainFace",
                                        Seance::kCameraEntryFace,
                                        Seance::kTableObject107,
                                        "Temple.Mirror.StartFace",
                                        "Temple.Skull.StartFace"};
constexpr const char* kOpeningCutscene = "Lab.OpeningCutscene";
constexpr const char* kShipOpeningCutscene = "Ship.openingCutscene";

// A cutscene a moment plays as its graph's trigger node starts it: its object, the face the camera
// returns to, the camera handed over and the blend (not attached, 2 s, rates 0.065 in and out).
struct MomentCutscene
{
    int32_t moment;
    const char* cutscene;
    const char* returnFace;
};
constexpr MomentCutscene kMomentCutscenes[] = {
    {kSeanceFlash, Seance::kCameraFlashCutscene, Seance::kCameraFlashEndFace},
    {kSeanceClosing, Seance::kTableObject96, Seance::kTableObject44},
};
constexpr float kCutsceneBlendTime = 2.0f;
constexpr float kCutsceneBlendRate = 0.065f;
// More frames than any load or opening takes: a session that needs them has failed.
constexpr int kFrameLimit = 900;

// --- the session process --------------------------------------------------------------------------

bool g_LevelIn = false;
int g_Errors = 0;
// The prepared moment's cutscene, or null.
const MomentCutscene* g_MomentCutscene = nullptr;

// The engine's console stays out of the figures; the session watches it for the loader's report.
int WatchConsole(int, const char* format, va_list args)
{
    char line[1024];
    std::vsnprintf(line, sizeof line, format, args);
    if (std::strstr(line, "\" is in at frame ") != nullptr)
        g_LevelIn = true;
    if (std::strstr(line, "Exception") != nullptr)
        ++g_Errors;
    return 0;
}

void SendToLoader(const std::string& line)
{
    GetShellServiceHooks().handleControlCommand("message", ("LevelLoader(Clone) " + line).c_str());
}

double SecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Starts the campaign at the level and runs frames until the loader reports it in.
bool LoadLevel(PlayerSession& session, int level, int64_t& frames)
{
    g_LevelIn = false;
    SendToLoader("StartCampaignAt " + std::to_string(level));
    const int64_t before = session.FramesRun();
    while (!g_LevelIn && session.FramesRun() - before < kFrameLimit)
        if (!session.RunFrame())
            return false;
    frames = session.FramesRun() - before;
    return g_LevelIn;
}

qv::Ref<TarvoEngine::GameObject> FindObject(const char* name)
{
    return TarvoEngine::GameObject::Find(System::String::FromUtf8(name));
}

// The camera on the moment's face at once; the focus is drawn from the next frame on.
bool FocusOn(PlayerSession& session, int32_t moment)
{
    qv::Ref<TarvoEngine::GameObject> face = FindObject(kMomentFaces[moment]);
    qv::Ref<Game::GameController> controller = Game::GameController::get_Instance();
    if (face.IsNull() || controller.IsNull() || !controller->FocusOnFaceInstant(face))
        return false;
    return session.RunFrame();
}

const MomentCutscene* CutsceneOf(int32_t moment)
{
    for (const MomentCutscene& c : kMomentCutscenes)
        if (c.moment == moment)
            return &c;
    return nullptr;
}

// The moment's cutscene handed to the controller as its graph hands it, unless one still plays.
bool PlayMomentCutscene(const MomentCutscene& played)
{
    qv::Ref<Game::GameController> controller = Game::GameController::get_Instance();
    if (controller.IsNull())
        return false;
    if (controller->get_IsCutscenePending())
        return true;
    qv::Ref<TarvoEngine::GameObject> object = FindObject(played.cutscene);
    qv::Ref<TarvoEngine::GameObject> camera = FindObject(Seance::kCutsceneCamera);
    qv::Ref<TarvoEngine::GameObject> face = FindObject(played.returnFace);
    if (object.IsNull() || camera.IsNull() || face.IsNull())
        return false;
    qv::Ref<Game::Cutscene> cutscene = object->GetComponent<Game::Cutscene>();
    qv::Ref<TarvoEngine::Camera> view = camera->GetComponent<TarvoEngine::Camera>();
    qv::Ref<Game::Face> returnFace = face->GetComponent<Game::Face>();
    if (cutscene.IsNull() || view.IsNull() || returnFace.IsNull())
        return false;
    controller->PlayCutscene(cutscene, view, returnFace, nullptr, 0, kCutsceneBlendTime, kCutsceneBlendRate,
                             kCutsceneBlendRate);
    return controller->get_IsCutscenePending() && cutscene->IsPlaying();
}

// The level loaded afresh; for a corner's moment, frames until the opening cutscene has played,
// then the camera on the corner's first face at once (and the moment's cutscene started there).
bool PrepareMoment(PlayerSession& session, const Variant& variant, int32_t moment)
{
    g_MomentCutscene = nullptr;
    if (variant.level < 0)
        return session.RunFrame() && session.RunFrame() && session.RunFrame();
    int64_t frames = 0;
    if (!LoadLevel(session, variant.level, frames))
        return false;
    if (moment == kOpening)
        return true;
    // The Temple has no opening cutscene: its graph start's chain holds no input.
    if (&variant == &kTemple)
        return FocusOn(session, moment);
    qv::Ref<TarvoEngine::GameObject> opening = FindObject(&variant == &kShip     ? kShipOpeningCutscene
                                                          : &variant == &kSeance ? Seance::kMasterIntroCutscene
                                                                                 : kOpeningCutscene);
    qv::Ref<Game::Cutscene> cutscene = opening.IsNull() ? nullptr : opening->GetComponent<Game::Cutscene>();
    if (cutscene.IsNull())
        return false;
    bool played = false;
    for (int i = 0; i < kFrameLimit && !(played && !cutscene->IsPlaying()); ++i)
    {
        played = played || cutscene->IsPlaying();
        if (!session.RunFrame())
            return false;
    }
    if (!played || !FocusOn(session, moment))
        return false;
    g_MomentCutscene = CutsceneOf(moment);
    return g_MomentCutscene == nullptr || PlayMomentCutscene(*g_MomentCutscene);
}

// The display presents what the moments measure: frames of 1280x720.
bool PresentsFullFrames()
{
    dynamic_array<uint8_t> rgba;
    int width = 0, height = 0;
    return GetGLESFrameSink().GetLastFrame(rgba, width, height) && width == 1280 && height == 720;
}

[[noreturn]] void RunSessionProcess(const Variant& variant, const std::string& folder, const std::string& home,
                                    int requests, int replies)
{
    setenv("XDG_DATA_HOME", home.c_str(), 1);
    TarvoInitStartupTime();
    InitShellEnvironment();
    PlatformSettings settings;
    std::string error;
    ReadPlatformSettings(settings, error);
    settings.screen = {1280, 720};
    settings.screenScale = 1.0f;
    settings.fixedFrameTime = 1.0 / 60.0;
    settings.particleSeed = 0;
    SetPlatformSettings(settings);
    // As a replay at a fixed frame time seeds it, so that every run draws the same frames.
    GetGlobalRandomGenerator().Seed(0);
    const char* arguments[] = {"tarvo_player_bench"};
    StartPlayerRuntime(1, arguments, folder);
    SetConsoleHook(&WatchConsole);
    PlayerSession session;
    bool started = session.Start(GetPlatformBundlePath().c_str());
    if (started && variant.level >= 0)
    {
        SendToLoader("CreateSlot Player");
        started = session.RunFrame();
        SendToLoader("SetCurrentSlot 0");
        started = started && session.RunFrame();
    }
    Request request;
    while (read(requests, &request, sizeof request) == sizeof request)
    {
        Reply reply{};
        const int errors = g_Errors;
        // Untimed: the moment's cutscene again if the last frame ended it.
        const bool playing =
            request.operation != kRunFrame || g_MomentCutscene == nullptr || PlayMomentCutscene(*g_MomentCutscene);
        const auto start = std::chrono::steady_clock::now();
        if (started)
            switch (request.operation)
            {
            case kLoadLevel:
                reply.ok = LoadLevel(session, variant.level, reply.frames);
                break;
            case kPrepareMoment:
                reply.ok = PrepareMoment(session, variant, request.moment) && PresentsFullFrames();
                break;
            case kShadowsFrame:
                if (QualitySettings* quality = GetQualitySettingsPtr())
                    quality->GetLevelsForEdit()[quality->GetCurrentIndex()].shadows = request.moment;
                [[fallthrough]];
            case kRunFrame:
            {
                // A frame that presents: the sink holds one frame more.
                const uint64_t presented = GetGLESFrameSink().GetFrameCount();
                reply.ok = playing && session.RunFrame() && GetGLESFrameSink().GetFrameCount() == presented + 1;
                reply.frames = 1;
                break;
            }
            default:
                break;
            }
        reply.seconds = SecondsSince(start);
        reply.ok = reply.ok && g_Errors == errors;
        if (write(replies, &reply, sizeof reply) != sizeof reply)
            break;
    }
    session.Finish();
    // Not exit: the handlers this process inherited (the data folder's removal) are the parent's.
    std::fflush(stdout);
    _exit(0);
}

// --- this process's side ----------------------------------------------------------------------

struct SessionProcess
{
    pid_t pid = -1;
    int requests = -1;
    int replies = -1;
};

struct BenchData
{
    std::string root;
    SessionProcess sessions[6];

    ~BenchData()
    {
        for (SessionProcess& s : sessions)
        {
            if (s.pid < 0)
                continue;
            close(s.requests);
            close(s.replies);
            int status = 0;
            waitpid(s.pid, &status, 0);
        }
        if (!root.empty())
        {
            std::error_code ignored;
            std::filesystem::remove_all(root, ignored);
        }
    }
};

BenchData& Data()
{
    static BenchData data;
    return data;
}

// The variant's session process, started on the variant's data at first use; null when the data
// cannot be generated or the process cannot start.
SessionProcess* Session(const Variant& variant, std::string& error)
{
    BenchData& data = Data();
    SessionProcess& session = data.sessions[&variant == &kLab           ? 1
                                            : &variant == &kShadowField ? 2
                                            : &variant == &kShip        ? 3
                                            : &variant == &kSeance      ? 4
                                            : &variant == &kTemple      ? 5
                                                                        : 0];
    if (session.pid >= 0)
        return &session;
    if (data.root.empty())
    {
        char folder[] = "/tmp/tarvo-player-bench-XXXXXX";
        if (mkdtemp(folder) == nullptr)
        {
            error = "no temporary folder";
            return nullptr;
        }
        data.root = folder;
    }
    const std::string out = data.root + "/" + variant.name;
    const std::string command =
        std::string(kTarvoDatagenPath) + " --out " + out + " --variant " + variant.name + " > " + out + ".log 2>&1";
    if (std::system(command.c_str()) != 0)
    {
        error = "the generator failed on " + std::string(variant.name) + " (" + out + ".log)";
        return nullptr;
    }
    const std::string home = data.root + "/" + variant.name + "-home";
    std::filesystem::create_directories(home);
    int requests[2], replies[2];
    if (pipe(requests) != 0 || pipe(replies) != 0)
    {
        error = "no pipes";
        return nullptr;
    }
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = fork();
    if (pid == 0)
    {
        close(requests[1]);
        close(replies[0]);
        // The other sessions' ends too: each must see the end of its requests when this process ends.
        for (SessionProcess& other : data.sessions)
            if (other.pid >= 0)
            {
                close(other.requests);
                close(other.replies);
            }
        RunSessionProcess(variant, out, home, requests[0], replies[1]);
    }
    close(requests[0]);
    close(replies[1]);
    if (pid < 0)
    {
        close(requests[1]);
        close(replies[0]);
        error = "fork failed";
        return nullptr;
    }
    session = {pid, requests[1], replies[0]};
    return &session;
}

bool Ask(SessionProcess& session, Operation operation, int32_t moment, Reply& reply)
{
    const Request request{operation, moment};
    return write(session.requests, &request, sizeof request) == sizeof request &&
           read(session.replies, &reply, sizeof reply) == sizeof reply && reply.ok != 0;
}

void RunLevelLoad(benchmark::State& state, const Variant& variant)
{
    std::string error;
    SessionProcess* session = Session(variant, error);
    if (session == nullptr)
    {
        state.SkipWithError(error.c_str());
        return;
    }
    double frames = 0;
    for (auto _ : state)
    {
        Reply reply;
        if (!Ask(*session, kLoadLevel, 0, reply))
        {
            state.SkipWithError("the level did not load (or an error was logged)");
            return;
        }
        state.SetIterationTime(reply.seconds);
        frames += static_cast<double>(reply.frames);
    }
    state.counters["frames_per_load"] = frames / static_cast<double>(state.iterations());
}

void BM_TutorialLevelLoad(benchmark::State& state)
{
    RunLevelLoad(state, kTutorial);
}
BENCHMARK(BM_TutorialLevelLoad)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_LabLevelLoad(benchmark::State& state)
{
    RunLevelLoad(state, kLab);
}
BENCHMARK(BM_LabLevelLoad)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ShipLevelLoad(benchmark::State& state)
{
    RunLevelLoad(state, kShip);
}
BENCHMARK(BM_ShipLevelLoad)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_SeanceLevelLoad(benchmark::State& state)
{
    RunLevelLoad(state, kSeance);
}
BENCHMARK(BM_SeanceLevelLoad)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_TempleLevelLoad(benchmark::State& state)
{
    RunLevelLoad(state, kTemple);
}
BENCHMARK(BM_TempleLevelLoad)->UseManualTime()->Unit(benchmark::kMillisecond);

// Frames of one moment, each run of the benchmark on a preparation of its own (so that the opening's
// frames are the level's first ones).
void RunMomentFrames(benchmark::State& state, const Variant& variant, Moment moment, Operation operation = kRunFrame,
                     int32_t argument = 0)
{
    std::string error;
    SessionProcess* session = Session(variant, error);
    Reply reply;
    if (session == nullptr || !Ask(*session, kPrepareMoment, moment, reply))
    {
        state.SkipWithError(session == nullptr ? error.c_str() : "the moment could not be set up");
        return;
    }
    double slowest = 0;
    for (auto _ : state)
    {
        if (!Ask(*session, operation, operation == kRunFrame ? moment : argument, reply))
        {
            state.SkipWithError("a frame did not run (or an error was logged)");
            return;
        }
        state.SetIterationTime(reply.seconds);
        slowest = std::max(slowest, reply.seconds);
    }
    state.counters["slowest_ms"] = slowest * 1000.0;
}

void BM_TutorialFrame(benchmark::State& state)
{
    RunMomentFrames(state, kTutorial, kOpening);
}
BENCHMARK(BM_TutorialFrame)->UseManualTime()->Unit(benchmark::kMillisecond);

// BM_<level>Frame/<name> for each of the variant's moments.
bool RegisterFrames(const char* benchmark, const Variant& variant,
                    std::initializer_list<std::pair<const char*, Moment>> moments)
{
    for (const auto& [name, moment] : moments)
        benchmark::RegisterBenchmark((std::string(benchmark) + "/" + name).c_str(),
                                     [&variant, moment = moment](benchmark::State& state)
                                     { RunMomentFrames(state, variant, moment); })
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    return true;
}

const bool g_LabFrames =
    RegisterFrames("BM_LabFrame", kLab, {{"opening", kOpening}, {"cabinet", kCabinet}, {"hub", kHub}});
const bool g_ShipFrames =
    RegisterFrames("BM_ShipFrame", kShip, {{"opening", kOpening}, {"water", kShipWater}, {"table", kShipTable}});
const bool g_SeanceFrames = RegisterFrames("BM_SeanceFrame", kSeance,
                                           {{"intro", kOpening}, {"flash", kSeanceFlash}, {"closing", kSeanceClosing}});
const bool g_TempleFrames = RegisterFrames("BM_TempleFrame", kTemple,
                                           {{"opening", kOpening}, {"mirror", kTempleMirror}, {"skull", kTempleSkull}});

// BM_ShadowFieldFrame/on, /off.
void BM_ShadowFieldFrame(benchmark::State& state, int32_t shadows)
{
    RunMomentFrames(state, kShadowField, kOpening, kShadowsFrame, shadows);
}
BENCHMARK_CAPTURE(BM_ShadowFieldFrame, on, 1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ShadowFieldFrame, off, 0)->UseManualTime()->Unit(benchmark::kMillisecond);
} // namespace
