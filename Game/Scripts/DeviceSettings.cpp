/*
 * Builds one shared settings record for the running device and pushes it to the engine. Initialise
 * measures the device, loads the profile list, overlays the matching profile and then the stored
 * preferences, in that order; Apply runs it again and sets shader detail, resolution and frame
 * rate once until Reapply clears the guard. The profile database reads its list from a local file,
 * a built-in resource or a download, and each source goes through the same parser before it
 * replaces the list in use. The developer page at the end mostly changes engine values directly,
 * so the next Reapply can overrule them.
 */
#include "Game/Scripts/DeviceSettings.h"

#include "Game/Core/GameNames.h"
#include "Game/Scripts/DepthBlurEffect.h"
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Managed/TarvoEngine/Application.h"
#include "Managed/TarvoEngine/Camera.h"
#include "Managed/TarvoEngine/Debug.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/GUILayout.h"
#include "Managed/TarvoEngine/Material.h"
#include "Managed/TarvoEngine/QualitySettings.h"
#include "Managed/TarvoEngine/Resources.h"
#include "Managed/TarvoEngine/Texture.h"
#include "Platform/ClassLibrary/System/IO/File.h"
#include "Platform/ClassLibrary/System/Xml/XmlSerializer.h"
#include "Platform/Qorvex/Reflection.h"

#include <algorithm>
#include <cmath>
#include <vector>

QV_DEFINE_TYPE(Game::DeviceQualitySettings, "", "DeviceQualitySettings") {}
QV_DEFINE_TYPE(Game::DeviceProfile, "", "DeviceProfile") {}
QV_DEFINE_TYPE(Game::DeviceProfileDatabase, "", "DeviceProfileDatabase")
{
    t.Method<&DeviceProfileDatabase::OnDownloaded>("OnDownloaded");
}
// The text names are separate from the member pointers, so renaming a method does not change the
// string it is listed under.
QV_DEFINE_TYPE(Game::DeviceSettings, "", "DeviceSettings")
{
    t.Method<&DeviceSettings::Initialise>("Initialise");
    t.Method<&DeviceSettings::Apply>("Apply");
    t.Method<&DeviceSettings::Reapply>("Reapply");
    t.Method<&DeviceSettings::Reset>("Reset");
    t.Method<&DeviceSettings::AddDebugPage>("AddDebugPage");
}

namespace Game
{
namespace
{
namespace L = GraphRuntimeLiterals;
using TarvoEngine::Debug;
using TarvoEngine::PlayerPrefs;
using TarvoEngine::Screen;
using TarvoEngine::SystemInfo;

qv::Ref<System::String> DeviceText(const std::string& s)
{
    return System::String::FromUtf8(s);
}
void DeviceInfo(const char* label, const std::string& value)
{
    Debug::Log(DeviceText(System::Utf8OrEmpty(L::DeviceLog()) + label + value));
}
void DeviceInfo(const char* label, int64_t value)
{
    DeviceInfo(label, std::to_string(value));
}
// Has its own name because a bool passed to DeviceInfo would convert to int64_t and print as 1 or
// 0.
void DeviceFlag(const char* label, bool value)
{
    DeviceInfo(label, value ? "True" : "False");
}
void ProfileError(const std::string& what)
{
    Debug::LogError(DeviceText(System::Utf8OrEmpty(L::DeviceProfileError()) + what));
}
bool SameText(const qv::Ref<System::String>& a, const qv::Ref<System::String>& b)
{
    return qv::StringEquals(a, b);
}
// Searches the UTF-8 bytes, so case counts.
bool Contains(const qv::Ref<System::String>& text, const qv::Ref<System::String>& part)
{
    return System::Utf8OrEmpty(text).find(System::Utf8OrEmpty(part)) != std::string::npos;
}

// Built on first use and shared by Parse and Format, so the root name and the depth limit are the
// same for reading and writing. A document that Format writes under another root would not be one
// that Parse expects.
const System::Xml::Serialization::XmlSerializer& ProfileSerializer()
{
    static const System::Xml::Serialization::XmlSerializer s(
        qv::TypeOf<DeviceProfileList>(), {}, Names::kDeviceProfileRoot, DeviceProfileDatabase::kMaxDepth);
    return s;
}
} // namespace

// ApplyTo has no special case for the any-GPU text: it is compared like any other name. An entry
// that keeps these defaults is therefore normally chosen as the first entry for its model, not
// through a full match.
void DeviceProfile::Constructor()
{
    Model = System::String::Empty();
    GraphicsDeviceName = L::DeviceProfileAnyGpu();
    GraphicsDeviceVendor = L::DeviceProfileAnyGpu();
}

// ---- The profile list ----

void DeviceProfileDatabase::Constructor()
{
    Profiles = qv::New<DeviceProfileList>();
    FilePath =
        DeviceText(System::IO::Path::Combine(System::Utf8OrEmpty(TarvoEngine::Application::get_persistentDataPath()),
                                             System::Utf8OrEmpty(L::DeviceProfileFile())));
}

// Checks from the cheapest on: the size before any parsing, then the form, then the count. The
// limits themselves are allowed, so 262144 bytes and 512 profiles pass while 262145 bytes or 513
// profiles are refused. Each refusal returns null with a text in `error`, which ReadText logs.
qv::Ref<DeviceProfileList> DeviceProfileDatabase::Parse(const uint8_t* data, size_t size, std::string& error)
{
    if (size > kMaxFileBytes)
    {
        error = "the document is larger than " + std::to_string(kMaxFileBytes) + " bytes";
        return nullptr;
    }
    qv::Ref<System::Object> read = ProfileSerializer().Deserialize(data, size, error);
    qv::Ref<DeviceProfileList> list = qv::Cast<DeviceProfileList>(read);
    if (list.IsNull())
    {
        // The reader's own message is kept when it gave one; this text covers a read that reported
        // no error but yielded no list.
        if (error.empty())
            error = "the document holds no profile list";
        return nullptr;
    }
    if (list->get_Count() > kMaxProfiles)
    {
        error = "more than " + std::to_string(kMaxProfiles) + " profiles";
        return nullptr;
    }
    return list;
}

bool DeviceProfileDatabase::Format(qv::Ref<DeviceProfileList> list, std::string& out, std::string& error)
{
    return ProfileSerializer().Serialize(list, out, error);
}

// Replaces Profiles only after the whole document has parsed, so a bad file or download leaves the
// previous list in use. `source` serves only as a label in the error log.
bool DeviceProfileDatabase::ReadText(const uint8_t* data, size_t size, const char* source)
{
    std::string error;
    qv::Ref<DeviceProfileList> list = Parse(data, size, error);
    if (list.IsNull())
    {
        ProfileError(std::string(source) + ": " + error);
        return false;
    }
    Profiles = list;
    return true;
}

bool DeviceProfileDatabase::LoadFromFile(qv::Ref<System::String> path)
{
    const std::string file = System::Utf8OrEmpty(path.IsNull() ? FilePath : path);
    Debug::Log(DeviceText(System::Utf8OrEmpty(L::DeviceLog()) + "loading the profile file " + file));
    // A missing file is an ordinary outcome, so it is logged as information and not as an error.
    // The false result is what makes LoadProfiles turn to the built-in resource.
    if (!System::IO::File::Exists(file))
    {
        Debug::Log(DeviceText(System::Utf8OrEmpty(L::DeviceLog()) + "no profile file at " + file));
        return false;
    }
    std::vector<uint8_t> bytes;
    std::string error;
    // The size cap is handed to the read as well as checked again in Parse, because Parse also
    // serves sources that do not come through here.
    if (!System::IO::File::ReadAllBytes(file, bytes, error, kMaxFileBytes))
    {
        ProfileError(file + ": " + error);
        return false;
    }
    return ReadText(bytes.data(), bytes.size(), file.c_str());
}

void DeviceProfileDatabase::LoadFromResources()
{
    Debug::Log(DeviceText(System::Utf8OrEmpty(L::DeviceLog()) + "loading the built-in profiles"));
    qv::Ref<TarvoEngine::TextAsset> asset =
        TarvoEngine::Resources::Load<TarvoEngine::TextAsset>(L::DeviceProfileResource());
    // Returns quietly with the list as it was. On a first load that is the empty list from
    // Constructor, so no profile matches and the measured values stand.
    if (asset.IsNull())
        return;
    qv::Ref<qv::Array<uint8_t>> bytes = asset->get_bytes();
    if (bytes.IsNull())
        return;
    ReadText(bytes->Data(), size_t(bytes->Length()), System::Utf8OrEmpty(L::DeviceProfileResource()).c_str());
}

// Works in three stages: choose a candidate, check it, then copy. Nothing is written to `settings`
// before the checks have passed, so a refused profile cannot leave a half-changed record.
void DeviceProfileDatabase::ApplyTo(qv::Ref<DeviceQualitySettings> settings)
{
    const qv::Ref<System::String> model = SystemInfo::get_deviceModel();
    const qv::Ref<System::String> gpu = SystemInfo::get_graphicsDeviceName();
    const qv::Ref<System::String> vendor = SystemInfo::get_graphicsDeviceVendor();
    qv::Ref<DeviceProfile> candidate;
    for (int32_t i = 0; i < Profiles->get_Count(); ++i)
    {
        qv::Ref<DeviceProfile> p = Profiles->get_Item(i);
        // One empty entry gives up the whole overlay, even when an earlier entry already matched,
        // because the copying comes after the loop.
        if (p.IsNull())
        {
            ProfileError("an empty entry in the profile list; no profile applies");
            return;
        }
        if (!SameText(p->Model, model))
            continue;
        // Take three entries for this model: the first with another GPU, the second with this GPU
        // and vendor, the third with another GPU again. The first becomes the candidate because
        // there is none yet, the second replaces it as a full match, and the third changes
        // nothing.
        if (candidate.IsNull() || (SameText(p->GraphicsDeviceName, gpu) && SameText(p->GraphicsDeviceVendor, vendor)))
            candidate = p;
    }
    if (candidate.IsNull())
        return;
    qv::Ref<DeviceQualitySettings> from = candidate->Settings;
    if (from.IsNull())
    {
        Debug::LogError(System::String::Concat(L::DeviceProfileNoSettings(), candidate->Model));
        return;
    }
    // Values from a file must fit the display and the shaders; a profile that does not applies nothing.
    const bool sizeOk = !candidate->OverrideResolution ||
                        (from->Width >= DeviceSettings::kMinSize && from->Width <= DeviceSettings::kMaxSize &&
                         from->Height >= DeviceSettings::kMinSize && from->Height <= DeviceSettings::kMaxSize);
    // A range counts only when its override flag is set. A ShaderLod of 50 is refused with
    // OverrideShaderLod set, since the minimum is 100, but does no harm with the flag clear
    // because it is never copied.
    const bool lodOk = !candidate->OverrideShaderLod || (from->ShaderLod >= DeviceSettings::kMinShaderLod &&
                                                         from->ShaderLod <= DeviceSettings::kMaxShaderLod);
    if (!sizeOk || !lodOk)
    {
        Debug::LogError(System::String::Concat(L::DeviceProfileOutOfRange(), candidate->Model));
        return;
    }
    // From here on, a field whose override flag is clear keeps the value it already had in the
    // record.
    if (candidate->OverridePreferenceFlagB)
        settings->PreferenceFlagB = from->PreferenceFlagB;
    if (candidate->OverrideShaderLod)
        settings->ShaderLod = from->ShaderLod;
    if (candidate->OverrideDepthOfField)
        settings->DepthOfField = from->DepthOfField;
    if (candidate->OverrideResolution)
    {
        settings->Width = from->Width;
        settings->Height = from->Height;
    }
    if (candidate->OverrideSmallScreen)
        settings->SmallScreen = from->SmallScreen;
    if (candidate->OverridePreferenceFlagA)
        settings->PreferenceFlagA = from->PreferenceFlagA;
    // HighFrameRate has no override flag, so a profile that gets this far decides it whatever the
    // record held before.
    settings->HighFrameRate = from->HighFrameRate;
}

// Format runs first and the write is skipped if it fails, so `error` comes from whichever step
// went wrong. A failure is only logged; callers are not told.
void DeviceProfileDatabase::WriteFile(const std::string& path)
{
    std::string text;
    std::string error;
    if (!Format(Profiles, text, error) ||
        !System::IO::File::WriteAllBytesAtomic(path, reinterpret_cast<const uint8_t*>(text.data()), text.size(), error))
        ProfileError(path + ": " + error);
}

// Looks for an entry that matches model, GPU name and vendor exactly, and adds one if there is
// none; a match on the model alone is not reused. With null settings the list is written out
// unchanged.
void DeviceProfileDatabase::SaveProfile(qv::Ref<DeviceQualitySettings> settings, qv::Ref<System::String> path)
{
    if (!settings.IsNull())
    {
        const qv::Ref<System::String> model = SystemInfo::get_deviceModel();
        const qv::Ref<System::String> gpu = SystemInfo::get_graphicsDeviceName();
        const qv::Ref<System::String> vendor = SystemInfo::get_graphicsDeviceVendor();
        qv::Ref<DeviceProfile> found;
        for (int32_t i = 0; i < Profiles->get_Count() && found.IsNull(); ++i)
        {
            qv::Ref<DeviceProfile> p = Profiles->get_Item(i);
            // Empty entries are stepped over here, whereas ApplyTo stops at one.
            if (!p.IsNull() && SameText(p->Model, model) && SameText(p->GraphicsDeviceName, gpu) &&
                SameText(p->GraphicsDeviceVendor, vendor))
                found = p;
        }
        if (found.IsNull())
        {
            found = qv::New<DeviceProfile>();
            found->Model = model;
            found->GraphicsDeviceName = gpu;
            found->GraphicsDeviceVendor = vendor;
            Profiles->Add(found);
        }
        // The entry refers to the caller's object itself, so later changes to that record also
        // show in the list held in memory.
        found->Settings = settings;
    }
    const std::string file = System::Utf8OrEmpty(path.IsNull() ? FilePath : path);
    Debug::Log(DeviceText(System::Utf8OrEmpty(L::DeviceLog()) + "writing the profiles to " + file));
    WriteFile(file);
}

void DeviceProfileDatabase::LogFile()
{
    std::vector<uint8_t> bytes;
    std::string error;
    if (!System::IO::File::ReadAllBytes(System::Utf8OrEmpty(FilePath), bytes, error, kMaxFileBytes))
    {
        ProfileError(System::Utf8OrEmpty(FilePath) + ": " + error);
        return;
    }
    std::string text(bytes.begin(), bytes.end());
    size_t start = 0;
    while (start < text.size())
    {
        // Splits at each newline and treats the end of the text as a last line break. For "a\nb"
        // the first pass logs "a" and moves to index 2, the second logs "b" and moves to 4, past
        // the end. A newline at the very end adds no extra blank line.
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        Debug::Log(DeviceText(text.substr(start, end - start)));
        start = end + 1;
    }
}

int32_t DeviceProfileDatabase::Compare(qv::Ref<DeviceProfile> a, qv::Ref<DeviceProfile> b)
{
    // An empty entry (a list read from outside may hold one) sorts first.
    if (a.IsNull() || b.IsNull())
        return a.IsNull() == b.IsNull() ? 0 : (a.IsNull() ? -1 : 1);
    // The model decides first, then the GPU name, then the vendor; a later field is looked at only
    // when the earlier ones are equal. Two entries with the same model and the GPU names "A" and
    // "B" give -1 without comparing vendors.
    for (int field = 0; field < 3; ++field)
    {
        const qv::Ref<System::String> x =
            field == 0 ? a->Model : (field == 1 ? a->GraphicsDeviceName : a->GraphicsDeviceVendor);
        const qv::Ref<System::String> y =
            field == 0 ? b->Model : (field == 1 ? b->GraphicsDeviceName : b->GraphicsDeviceVendor);
        const int32_t c = System::String::Compare(x, y);
        if (c != 0)
            return c < 0 ? -1 : 1;
    }
    return 0;
}

// Sorting can change what ApplyTo picks: without a full match it takes the first entry for the
// model, and that may be another entry afterwards. The new order stays in memory until something
// writes the file.
void DeviceProfileDatabase::Sort()
{
    Statics& st = S();
    if (st.s_Comparison.IsNull())
        st.s_Comparison =
            qv::MakeDelegate<System::Comparison<qv::Ref<DeviceProfile>>, &DeviceProfileDatabase::Compare>();
    Profiles->Sort(st.s_Comparison);
}

// The callback is bound to the database passed in, so the result goes to that object's list and
// not to whatever s_Database holds when the download ends.
void DeviceProfileDatabase::StartDownload(qv::Ref<DeviceProfileDatabase> database)
{
    qv::Ref<SignedDownloadCallback> done =
        qv::MakeDelegate<SignedDownloadCallback, &DeviceProfileDatabase::OnDownloaded>(database.get());
    SignedDownload::Start(L::DeviceProfileUrl(), L::DeviceProfileSignatureUrl(), done);
}

void DeviceProfileDatabase::OnDownloaded(qv::Ref<TarvoEngine::WWW> request)
{
    qv::Ref<System::String> body = request.IsNull() ? nullptr : request->get_text();
    if (body.IsNull())
    {
        Debug::LogError(L::DeviceProfileNoDownload());
        return;
    }
    Debug::Log(DeviceText(System::Utf8OrEmpty(L::DeviceLog()) + "profiles downloaded"));
    const std::string text = body->ToUtf8();
    // The file is written only after the text has parsed, and from the parsed list, not from the
    // raw download. The settings record is not touched here: the new profiles count from the next
    // ApplyProfile, through Reapply for example, or from the next run, when LoadFromFile finds
    // this file.
    if (ReadText(reinterpret_cast<const uint8_t*>(text.data()), text.size(), "download"))
        WriteFile(System::Utf8OrEmpty(FilePath));
}

// ---- The settings ----

qv::Ref<DeviceQualitySettings> DeviceSettings::get_Instance()
{
    // Callers get the live shared record, so a change to one of its fields is seen by everyone who
    // reads it.
    if (S().s_Instance.IsNull())
        Initialise();
    return S().s_Instance;
}

// The order matters: Detect creates the record, LoadProfiles creates the database that
// ApplyProfile uses, and the preferences come last so that the player's choice beats the profile.
// On a repeated call the first two return at once but both overlays run again, so a field changed
// by hand in between is overwritten where the profile overrides it.
void DeviceSettings::Initialise()
{
    Detect();
    LoadProfiles();
    ApplyProfile();
    ApplyPreferences();
    Statics& s = S();
    // Initialise runs many times, through Apply and Reapply among others, so this flag keeps the
    // download to one start. The call comes after LoadProfiles because it needs the database.
    if (!s.s_DownloadStarted)
    {
        s.s_DownloadStarted = true;
        DeviceProfileDatabase::StartDownload(s.s_Database);
    }
}

// Keeps the first reading of the run, with a negative aspect meaning that none has been taken. It
// has to run before the first resolution change, or the reduced size would be taken for the native
// one.
void DeviceSettings::RecordNative()
{
    Statics& s = S();
    if (s.s_NativeAspect >= 0.0f)
        return;
    const int32_t w = Screen::get_width();
    const int32_t h = Screen::get_height();
    const float aspect = w > 0 ? float(h) / float(w) : 0.0f;
    // A screen without a width (or height) has no aspect; the common tablet one stands in.
    s.s_NativeAspect = std::isfinite(aspect) && aspect > 0.0f ? aspect : 0.75f;
    // Stored as read and possibly 0, which is why Apply and OnWiden check for a positive value
    // before using it as a cap.
    s.s_NativeWidth = w;
}

// Measures only when there is no record, so Reset and ForgetRun cause a fresh detection by
// clearing s_Instance. The values set here are starting points that a profile or a preference may
// replace.
void DeviceSettings::Detect()
{
    Statics& s = S();
    if (!s.s_Instance.IsNull())
        return;
    const int32_t w = Screen::get_width();
    const int32_t h = Screen::get_height();
    DeviceInfo("screen ", std::to_string(w) + "x" + std::to_string(h));
    const qv::Ref<System::String> model = SystemInfo::get_deviceModel();
    DeviceInfo("model ", System::Utf8OrEmpty(model));
    DeviceInfo("name ", System::Utf8OrEmpty(SystemInfo::get_deviceName()));
    DeviceInfo("type ", int64_t(SystemInfo::get_deviceType()));
    // The device's unique identifier is left out: it would tie a log to one person's device.
    DeviceInfo("graphics device identifier ", SystemInfo::get_graphicsDeviceID());
    DeviceInfo("graphics device name ", System::Utf8OrEmpty(SystemInfo::get_graphicsDeviceName()));
    DeviceInfo("graphics device vendor ", System::Utf8OrEmpty(SystemInfo::get_graphicsDeviceVendor()));
    DeviceInfo("graphics vendor identifier ", SystemInfo::get_graphicsDeviceVendorID());
    DeviceInfo("graphics device version ", System::Utf8OrEmpty(SystemInfo::get_graphicsDeviceVersion()));
    DeviceInfo("graphics memory ", SystemInfo::get_graphicsMemorySize());
    DeviceInfo("pixel fill rate ", SystemInfo::get_graphicsPixelFillrate());
    DeviceInfo("shader level ", SystemInfo::get_graphicsShaderLevel());
    DeviceInfo("operating system ", System::Utf8OrEmpty(SystemInfo::get_operatingSystem()));
    DeviceInfo("processors ", SystemInfo::get_processorCount());
    DeviceInfo("processor type ", System::Utf8OrEmpty(SystemInfo::get_processorType()));
    DeviceInfo("render targets ", SystemInfo::get_supportedRenderTargetCount());
    DeviceFlag("3D textures ", SystemInfo::get_supports3DTextures());
    DeviceFlag("accelerometer ", SystemInfo::get_supportsAccelerometer());
    DeviceFlag("compute shaders ", SystemInfo::get_supportsComputeShaders());
    DeviceFlag("gyroscope ", SystemInfo::get_supportsGyroscope());
    DeviceFlag("image effects ", SystemInfo::get_supportsImageEffects());
    DeviceFlag("instancing ", SystemInfo::get_supportsInstancing());
    DeviceFlag("location service ", SystemInfo::get_supportsLocationService());
    DeviceFlag("render textures ", SystemInfo::get_supportsRenderTextures());
    DeviceFlag("shadows ", SystemInfo::get_supportsShadows());
    DeviceFlag("vertex programs ", SystemInfo::get_supportsVertexPrograms());
    DeviceFlag("vibration ", SystemInfo::get_supportsVibration());
    DeviceInfo("system memory ", SystemInfo::get_systemMemorySize());
    DeviceInfo("system language ", int64_t(TarvoEngine::Application::get_systemLanguage()));

    RecordNative();
    qv::Ref<DeviceQualitySettings> settings = qv::New<DeviceQualitySettings>();
    settings->ShaderLod = 600;
    settings->DepthOfField = true;
    settings->Width = w;
    settings->Height = h;
    settings->SmallScreen = false;
    settings->PreferenceFlagA = true;
    settings->PreferenceFlagB = false;
    settings->HighFrameRate = false;
    s.s_Instance = settings;

    // Both the model and the GPU name must match. The size given is 4:3, and Apply uses only its
    // width: 1368 at a native aspect of 0.75 gives back 1026.
    if (Contains(model, L::DeviceLargeTabletModel()) &&
        SameText(SystemInfo::get_graphicsDeviceName(), L::DeviceLargeTabletGpu()))
    {
        settings->Width = 1368;
        settings->Height = 1026;
    }
    // The second model rule (1440 x 1080) is gated by the game configuration's flag, which nothing
    // defines: it counts as clear, so that rule never applies.
    const float dpi = Screen::get_dpi();
    // The diagonal in inches, from the pixel counts divided by the dpi. A 1334x750 screen at 326
    // dpi is about 4.09 by 2.30 inches, a diagonal of about 4.69, and counts as small; so does one
    // that works out at exactly 7.
    float diagonal =
        dpi > 0.0f ? std::sqrt((float(w) / dpi) * (float(w) / dpi) + (float(h) / dpi) * (float(h) / dpi)) : 0.0f;
    // This model's diagonal is fixed at 5.8 whatever the dpi says, so it counts as small even when
    // no dpi is reported.
    const bool tallPhone = Contains(model, L::DeviceTallPhoneModel());
    if (tallPhone)
        diagonal = 5.8f;
    // Without a dpi the size is unknown: the screen does not count as small.
    if ((dpi > 0.0f || tallPhone) && diagonal < 7.001f)
    {
        DeviceInfo("small screen, diagonal ", std::to_string(diagonal));
        settings->SmallScreen = true;
    }
    // Turns off the starting value when depth render textures are missing. Profiles are overlaid
    // later, so one that overrides depth of field has the last word.
    if (!SystemInfo::SupportsRenderTextureFormat(TarvoEngine::RenderTextureFormat::Depth))
        settings->DepthOfField = false;
    DeviceInfo("resolution ", std::to_string(settings->Width) + "x" + std::to_string(settings->Height));
}

void DeviceSettings::LoadProfiles()
{
    Statics& s = S();
    if (!s.s_Database.IsNull())
        return;
    // The database is stored before loading, so when both sources fail ApplyProfile still finds an
    // object, with an empty list.
    s.s_Database = qv::New<DeviceProfileDatabase>();
    if (!s.s_Database->LoadFromFile(nullptr))
        s.s_Database->LoadFromResources();
}

// Makes sure of the record through Detect but not of the database: LoadProfiles must have run
// before, as it has in Initialise.
void DeviceSettings::ApplyProfile()
{
    Detect();
    S().s_Database->ApplyTo(S().s_Instance);
}

// Needs an existing record. A stored 0 clears the flag, any other number but -1 sets it, and -1
// counts as no choice, leaving the value from detection or the profile.
void DeviceSettings::ApplyPreferences()
{
    qv::Ref<DeviceQualitySettings> settings = S().s_Instance;
    const qv::Ref<System::String> keyA = L::DevicePreferenceKeyA();
    const qv::Ref<System::String> keyB = L::DevicePreferenceKeyB();
    if (PlayerPrefs::HasKey(keyA))
    {
        const int32_t v = PlayerPrefs::GetInt(keyA, -1);
        if (v != -1)
            settings->PreferenceFlagA = v != 0;
    }
    if (PlayerPrefs::HasKey(keyB))
    {
        const int32_t v = PlayerPrefs::GetInt(keyB, -1);
        if (v != -1)
            settings->PreferenceFlagB = v != 0;
    }
}

// RecordNative must have run: with the aspect still at -1 the product is negative and the clamp
// turns it into a height of 1. On a 1366x768 screen a width of 1024 gives 575.7, rounded to 576.
int32_t DeviceSettings::NativeHeightFor(int32_t width)
{
    // Rounded, not truncated: the native width must give back the native height (768 / 1366 * 1366
    // is 767.99994 in floats).
    return std::clamp(int32_t(std::lround(float(width) * S().s_NativeAspect)), kMinSize, kMaxSize);
}

// The width is clamped first so that the height is worked out from the width really used. The
// settings record keeps its own size.
void DeviceSettings::SetResolutionForWidth(int32_t width)
{
    const int32_t w = std::clamp(width, kMinSize, kMaxSize);
    Screen::SetResolution(w, NativeHeightFor(w), true);
}

void DeviceSettings::Apply()
{
    // Later calls do nothing until Reapply or ForgetRun clears the flag.
    if (S().s_Applied)
        return;
    Initialise();
    Statics& s = S();
    qv::Ref<DeviceQualitySettings> settings = s.s_Instance;
    TarvoEngine::Shader::set_globalMaximumLOD(settings->ShaderLod);
    // Only the width is taken from the record; the height is worked out below from the native
    // aspect, so the picture keeps the screen's shape.
    int32_t width = settings->Width;
    // Never renders wider than the native screen unless the device bears the uncapped name: a
    // profile width of 1368 on a 1024-wide screen becomes 1024. An unknown native width sets no
    // cap.
    if (!SameText(SystemInfo::get_deviceName(), L::DeviceUncappedName()) && s.s_NativeWidth > 0)
        width = std::min(width, s.s_NativeWidth);
    const int32_t rate = settings->HighFrameRate ? 60 : 30;
    // The sync count and the target rate have to agree. On a 60 Hz display one sync per frame
    // allows 60 frames a second and two allow 30.
    TarvoEngine::QualitySettings::set_vSyncCount(settings->HighFrameRate ? 1 : 2);
    const int32_t w = std::clamp(width, kMinSize, kMaxSize);
    const int32_t h = NativeHeightFor(w);
    DeviceInfo("frame rate ", std::to_string(rate) + ", resolution " + std::to_string(w) + "x" + std::to_string(h));
    Screen::SetResolution(w, h, true, rate);
    TarvoEngine::Application::set_targetFrameRate(rate);
    s.s_Applied = true;
}

// Brings changed profiles or preferences to the engine, such as a list downloaded after the first
// Apply. Without clearing the flag, Apply would return at once.
void DeviceSettings::Reapply()
{
    Initialise();
    S().s_Applied = false;
    Apply();
}

qv::Ref<DeviceQualitySettings> DeviceSettings::Reset()
{
    // Clears the stored choices before dropping the record, since get_Instance rebuilds it at once
    // and would otherwise read them back in. The native size, the database and the applied flag
    // stay, so the engine keeps its current values until Reapply.
    for (const qv::Ref<System::String>& key : {L::DevicePreferenceKeyA(), L::DevicePreferenceKeyB()})
    {
        // ApplyPreferences ignores both a key holding -1 and a missing key, so either of these two
        // steps is enough to make it pass over the old choice.
        PlayerPrefs::SetInt(key, -1);
        PlayerPrefs::DeleteKey(key);
    }
    S().s_Instance = nullptr;
    return get_Instance();
}

// Changes the record for current readers and stores the value as well, because the next Initialise
// overlays the profile again and only a stored preference outlasts that.
void DeviceSettings::SetPreferenceFlagA(bool value)
{
    get_Instance()->PreferenceFlagA = value;
    PlayerPrefs::SetInt(L::DevicePreferenceKeyA(), value ? 1 : 0);
}

void DeviceSettings::SetPreferenceFlagB(bool value)
{
    get_Instance()->PreferenceFlagB = value;
    PlayerPrefs::SetInt(L::DevicePreferenceKeyB(), value ? 1 : 0);
}

void DeviceSettings::ForgetRun()
{
    Statics& s = S();
    s.s_Instance = nullptr;
    s.s_Applied = false;
    s.s_Database = nullptr;
    s.s_DownloadStarted = false;
    // The negative aspect is what lets RecordNative measure again; 0 would count as already
    // recorded. The menu callbacks are kept because they are bound to static methods and hold no
    // state of the run.
    s.s_NativeAspect = -1.0f;
    s.s_NativeWidth = 0;
    s.s_Page = nullptr;
}

// ---- The developer page ----

void DeviceSettings::AddDebugPage()
{
    if (!DebugMenu::get_Exists())
        return;
    qv::Ref<DebugMenuPage> root = DebugMenu::get_Instance();
    // An existing page means the items were already added; going on would add them, and the draw
    // callback, a second time.
    if (root.IsNull() || !root->FindPage(L::DeviceMenuPage()).IsNull())
        return;
    // The wider and narrower items need the native size, and the page may be added before Detect
    // has run.
    RecordNative();
    Statics& s = S();
    using Item = DebugMenuItemCallback;
    if (s.s_ItemCallbacks.IsNull())
    {
        s.s_ItemCallbacks = qv::Array<qv::Ref<Item>>::New(kItemCount);
        // Paired with the labels below by position, so a new item needs a callback and a label at
        // the same index and a higher kItemCount. Too few callbacks here would make the copy loop
        // read past the end of the array.
        qv::Ref<Item> made[] = {qv::MakeDelegate<Item, &DeviceSettings::OnShaderLod200>(),
                                qv::MakeDelegate<Item, &DeviceSettings::OnShaderLod400>(),
                                qv::MakeDelegate<Item, &DeviceSettings::OnShaderLod600>(),
                                qv::MakeDelegate<Item, &DeviceSettings::OnToggleDepthOfField>(),
                                qv::MakeDelegate<Item, &DeviceSettings::OnWiden>(),
                                qv::MakeDelegate<Item, &DeviceSettings::OnNarrow>(),
                                qv::MakeDelegate<Item, &DeviceSettings::OnUnloadAssets>(),
                                qv::MakeDelegate<Item, &DeviceSettings::OnToggleFrameRate>(),
                                qv::MakeDelegate<Item, &DeviceSettings::OnToggleSmallScreen>(),
                                qv::MakeDelegate<Item, &DeviceSettings::OnListTextures>()};
        for (int32_t i = 0; i < kItemCount; ++i)
            (*s.s_ItemCallbacks)[i] = made[i];
    }
    const char* labels[kItemCount] = {"Shader LOD 200", "Shader LOD 400", "Shader LOD 600",       "Depth of field",
                                      "Wider",          "Narrower",       "Unload unused assets", "Frame rate",
                                      "Small screen",   "List textures"};
    if (s.s_DrawCallback.IsNull())
        s.s_DrawCallback = qv::MakeDelegate<DebugMenuPageHandler, &DeviceSettings::DrawInfo>();
    s.s_Page = root->GetOrAddPage(L::DeviceMenuPage());
    s.s_Page->add_Drawn(s.s_DrawCallback);
    for (int32_t i = 0; i < kItemCount; ++i)
        s.s_Page->AddItem(qv::New<DebugMenuItem>(DeviceText(labels[i]), (*s.s_ItemCallbacks)[i]));
}

namespace
{
// The main camera's depth-of-field effect, or null (no main camera, or none on it).
qv::Ref<DepthBlurEffect> MainDepthBlur()
{
    qv::Ref<TarvoEngine::Camera> main = TarvoEngine::Camera::get_main();
    return main.IsNull() ? nullptr : main->GetComponent<DepthBlurEffect>();
}
} // namespace

// Reads the engine's present values and not the settings record, so the effect of the page's own
// buttons shows up here.
void DeviceSettings::DrawInfo(qv::Ref<DebugMenuPage>)
{
    using TarvoEngine::GUILayout;
    GUILayout::Label(
        DeviceText("Screen " + std::to_string(Screen::get_width()) + "x" + std::to_string(Screen::get_height())));
    GUILayout::Label(DeviceText("Model " + System::Utf8OrEmpty(SystemInfo::get_deviceModel())));
    GUILayout::Label(DeviceText("Graphics device " + System::Utf8OrEmpty(SystemInfo::get_graphicsDeviceName())));
    // Only a limit of exactly 600 reads as full detail; 200 and 400 read as reduced.
    GUILayout::Label(DeviceText(TarvoEngine::Shader::get_globalMaximumLOD() == 600 ? "Shaders: full detail"
                                                                                   : "Shaders: reduced detail"));
    // The line is left out altogether when the main camera has no such effect.
    if (qv::Ref<DepthBlurEffect> effect = MainDepthBlur())
        GUILayout::Label(DeviceText(effect->get_IsActive() ? "Depth of field: on" : "Depth of field: off"));
}

// The three shader items set the engine's limit and leave ShaderLod in the record alone, so a
// Reapply brings the configured value back.
DebugMenuAction DeviceSettings::OnShaderLod200(qv::Ref<DebugMenuItem>)
{
    TarvoEngine::Shader::set_globalMaximumLOD(200);
    return DebugMenuAction::None;
}
DebugMenuAction DeviceSettings::OnShaderLod400(qv::Ref<DebugMenuItem>)
{
    TarvoEngine::Shader::set_globalMaximumLOD(400);
    return DebugMenuAction::None;
}
DebugMenuAction DeviceSettings::OnShaderLod600(qv::Ref<DebugMenuItem>)
{
    TarvoEngine::Shader::set_globalMaximumLOD(600);
    return DebugMenuAction::None;
}
// Steps up by 40 pixels but not past the native width: on a 1366-wide screen 1340 would become
// 1380 and is held at 1366.
DebugMenuAction DeviceSettings::OnWiden(qv::Ref<DebugMenuItem>)
{
    int32_t width = Screen::get_width() + 40;
    if (S().s_NativeWidth > 0)
        width = std::min(width, S().s_NativeWidth);
    SetResolutionForWidth(width);
    return DebugMenuAction::None;
}
DebugMenuAction DeviceSettings::OnNarrow(qv::Ref<DebugMenuItem>)
{
    // The floor holds the last step short: from 350 wide, 310 is raised to 320.
    SetResolutionForWidth(std::max(Screen::get_width() - 40, kNarrowestWidth));
    return DebugMenuAction::None;
}
DebugMenuAction DeviceSettings::OnUnloadAssets(qv::Ref<DebugMenuItem>)
{
    TarvoEngine::Resources::UnloadUnusedAssets();
    return DebugMenuAction::None;
}
// Switches between an uncapped rate (-1) and 30, with the sync count and the physics step changed
// to match, 1/60 or 1/30 of a second. Apply sets 30 or 60, so the first press after it takes the
// uncapped branch.
DebugMenuAction DeviceSettings::OnToggleFrameRate(qv::Ref<DebugMenuItem>)
{
    if (TarvoEngine::Application::get_targetFrameRate() == -1)
    {
        TarvoEngine::Application::set_targetFrameRate(30);
        TarvoEngine::QualitySettings::set_vSyncCount(2);
        TarvoEngine::Time::set_fixedDeltaTime(0.033333335f);
    }
    else
    {
        TarvoEngine::Application::set_targetFrameRate(-1);
        TarvoEngine::QualitySettings::set_vSyncCount(1);
        TarvoEngine::Time::set_fixedDeltaTime(0.016666668f);
    }
    return DebugMenuAction::None;
}
DebugMenuAction DeviceSettings::OnToggleDepthOfField(qv::Ref<DebugMenuItem>)
{
    if (qv::Ref<DepthBlurEffect> effect = MainDepthBlur())
        effect->SetActive(!effect->get_IsActive());
    return DebugMenuAction::None;
}
// Changes only the shared record, so it takes effect where code reads SmallScreen from it.
DebugMenuAction DeviceSettings::OnToggleSmallScreen(qv::Ref<DebugMenuItem>)
{
    qv::Ref<DeviceQualitySettings> settings = get_Instance();
    settings->SmallScreen = !settings->SmallScreen;
    return DebugMenuAction::None;
}
// A 256x256 texture at 4 bytes a pixel with 9 levels starts at 262144, and the quarters down to 4
// bring the sum to 349524. Negative sizes count as 0, and the level count is capped at 32 to bound
// the loop.
int64_t DeviceSettings::TextureBytes(int32_t width, int32_t height, int64_t bytesPerPixel, int32_t mipCount)
{
    // Widened before multiplying: 32768 x 32768 x 4 is 2^32, which does not fit in 32 bits.
    int64_t level = int64_t(std::max(width, 0)) * int64_t(std::max(height, 0)) * bytesPerPixel;
    int64_t size = 0;
    for (int32_t m = 0; m < std::min(mipCount, 32); ++m, level /= 4)
        size += level;
    return size;
}

DebugMenuAction DeviceSettings::OnListTextures(qv::Ref<DebugMenuItem>)
{
    using TarvoEngine::TextureFormat;
    qv::Ref<System::Array> all =
        TarvoEngine::Resources::FindObjectsOfTypeAll(TarvoEngine::TypeObjectOf<TarvoEngine::Texture2D>());
    qv::Ref<qv::Array<qv::Ref<TarvoEngine::Texture2D>>> textures =
        TarvoEngine::ArrayOfClass<TarvoEngine::Texture2D>(all);
    int64_t total = 0;
    // A null array skips the loop, and a total of 0 is still logged.
    for (int32_t i = 0; !textures.IsNull() && i < textures->Length(); ++i)
    {
        qv::Ref<TarvoEngine::Texture2D> t = (*textures)[i];
        if (t.IsNull() || System::Utf8OrEmpty(t->get_name()).empty())
            continue;
        int64_t bytesPerPixel = 0;
        switch (t->get_format())
        {
        case TextureFormat::ARGB4444:
        case TextureFormat::RGBA4444:
            bytesPerPixel = 2;
            break;
        case TextureFormat::RGBA32:
        case TextureFormat::ARGB32:
        case TextureFormat::BGRA32:
            bytesPerPixel = 4;
            break;
        default:
            // Moves on to the next texture, so other formats are neither logged nor counted; the
            // total covers only the formats listed above.
            continue;
        }
        const int64_t size = TextureBytes(t->get_width(), t->get_height(), bytesPerPixel, t->get_mipmapCount());
        total += size;
        DeviceInfo("texture ", System::Utf8OrEmpty(t->get_name()) + " size " + std::to_string(size));
    }
    DeviceInfo("textures in all ", total);
    return DebugMenuAction::None;
}
} // namespace Game
