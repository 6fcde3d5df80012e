/*
 * Keeps the game's progress and the state of the current level in compressed slot files and
 * compares them with the cloud container. Saveables register by key; a request is held until Tick
 * finds the writer idle, then their records and a copy of the progress go to one background
 * thread, which writes the file and does the uploads. The job's fields belong to the main thread
 * while busy is false and to the writer while it is true. Reading decompresses a file, checks its
 * header, parses the progress and hands each level record to the saveable with its key.
 */
#include "Game/Scripts/Saving/SaveManager.h"

#include "Game/Core/Cloud/CloudSave.h"
#include "Game/Core/GameController.h"
#include "Game/Core/GameNames.h"
#include "Game/Core/LevelLoader.h"
#include "Game/Core/LzfCodec.h"
#include "Game/Objects/GameDebug.h"
#include "Game/Scripts/Screens/LoadingScreen.h"
#include "Managed/TarvoEngine/Application.h"
#include "Managed/TarvoEngine/Debug.h"
#include "Managed/TarvoEngine/Device.h"
#include "Platform/ClassLibrary/System/IO/File.h"
#include "Platform/ClassLibrary/System/IO/Streams.h"
#include "Platform/ClassLibrary/System/Xml/XmlSerializer.h"
#include "Platform/Qorvex/Exception.h"
#include "Platform/Qorvex/Heap.h"
#include "Platform/Qorvex/Reflection.h"
#include "Runtime/Core/Threads/FrameLockedWork.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstring>
#include <mutex>
#include <set>
#include <utility>

QV_DEFINE_TYPE(Game::LevelStateDocument, "", "LevelStateDocument") {}
QV_DEFINE_NESTED_DELEGATE(Game::SaveManager::Handler, "", "Handler", Game::SaveManager)
QV_DEFINE_TYPE(Game::SaveManager, "", "SaveManager")
{
    t.Method<&SaveManager::Awake>("Awake", qv::kMethodAttrPrivate);
    t.Method<&SaveManager::OnDestroy>("OnDestroy", qv::kMethodAttrPrivate);
    t.Method<&SaveManager::OnGUI>("OnGUI", qv::kMethodAttrPrivate);
    t.Method<&SaveManager::OnApplicationQuit>("OnApplicationQuit", qv::kMethodAttrPrivate);
    t.Method<&SaveManager::OnApplicationPause>("OnApplicationPause", qv::kMethodAttrPrivate);
    t.Method<&SaveManager::FlushSlotToCloud>("FlushSlotToCloud");
    t.Method<&SaveManager::UploadSlot>("UploadSlot");
    t.Method<&SaveManager::Tick>("Tick");
    t.Method<&SaveManager::RequestSave>("RequestSave");
    t.Method<&SaveManager::CollectSaveables>("CollectSaveables");
    t.Method<&SaveManager::RegisterSaveable>("RegisterSaveable");
    t.Method<&SaveManager::LoadCurrentLevelState>("LoadCurrentLevelState");
    t.Method<&SaveManager::WaitForWriter>("WaitForWriter");
    t.Method<&SaveManager::add_levelStateLoaded>("add_levelStateLoaded");
    t.Method<&SaveManager::remove_levelStateLoaded>("remove_levelStateLoaded");
}

namespace Game
{
namespace
{
using System::IO::Directory;
using System::IO::File;
using System::IO::Path;
using System::Xml::Serialization::XmlSerializer;

qv::Ref<System::String> SaveText(const std::string& s)
{
    return System::String::FromUtf8(s);
}

void SaveLog(const std::string& s)
{
    TarvoEngine::Debug::Log(SaveText("SaveManager: " + s));
}

// One warning per failed read, naming the file.
void ReadFault(const std::string& path, const std::string& reason)
{
    GameDebug::Warn(SaveText("SaveManager: cannot read save file '" + path + "': " + reason), nullptr);
}

// A file whose header this game refuses (a newer format's) stays where it is and is read again at
// every scan of the slots: its fault is warned once a process, naming the file, until it changes.
void ReadFaultOnce(const std::string& path, const std::string& reason)
{
    // Reads come from the main thread and, during a cloud sync, from the writer's thread, so the
    // set needs a lock.
    static std::mutex lock;
    // The reason is part of the key, so a file that fails in a new way is warned about again,
    // while the same failure only adds a log line.
    static std::set<std::pair<std::string, std::string>> warned;
    {
        std::lock_guard<std::mutex> hold(lock);
        if (!warned.emplace(path, reason).second)
        {
            SaveLog("save file '" + path + "' still cannot be read: " + reason);
            return;
        }
    }
    ReadFault(path, reason);
}

// Gives the full class name and the message, as in "Class: message"; a null message leaves the
// part after the colon empty.
std::string ExceptionText(qv::Ref<System::Exception> e)
{
    qv::Ref<System::String> m = e->get_Message();
    return std::string(qv::FullNameOf(e->GetClass())) + ": " + (m.IsNull() ? std::string() : m->ToUtf8());
}

const XmlSerializer& ProgressSerializer()
{
    static const XmlSerializer s(qv::TypeOf<SlotRecord>(), {qv::TypeOf<GameOptions>()});
    return s;
}

// Built on first use, after every assembly has registered its record classes.
const XmlSerializer& LevelStateSerializer()
{
    // The list of record types is gathered once, when this static is made, so a class registered
    // later is not known to the serializer.
    static const XmlSerializer s(qv::TypeOf<LevelStateDocument>(), SaveManager::DeclaredRecordTypes());
    return s;
}

// The decompressed content of a file, or false (with the fault logged).
bool ReadDecompressed(const std::string& path, std::vector<uint8_t>& content)
{
    std::vector<uint8_t> packed;
    std::string error;
    // A file of the cloud container is read through the plugin's temporary copy.
    const std::string readable = CloudSave::IsCloudPath(path) ? CloudSave::MoveFileToTempDirectory(path) : path;
    // An empty path is how a failed copy out of the cloud container shows; the caller's own path
    // goes into the warning, as the temporary name would tell nobody which slot it was.
    if (readable.empty())
    {
        ReadFault(path, "no readable copy of the cloud file");
        return false;
    }
    if (!File::ReadAllBytes(readable, packed, error))
    {
        ReadFault(path, error);
        return false;
    }
    if (!LzfCodec::Decompress(packed.data(), packed.size(), content, error))
    {
        ReadFault(path, error);
        return false;
    }
    return true;
}
} // namespace

// -- header ---------------------------------------------------------------------------------------

void SaveFileHeader::Write(uint8_t* out) const
{
    // The order of these four fields is the file format, and Read has to use the same one. Each is
    // written lowest byte first by shifting, whatever the machine's byte order: a progress length
    // of 300 becomes 2C 01 00 00 in hexadecimal.
    const int32_t fields[4] = {version, progressLength, levelStateLength, levelStateOffset};
    for (int i = 0; i < 4; ++i)
    {
        uint32_t v = uint32_t(fields[i]);
        for (int b = 0; b < 4; ++b)
            out[i * 4 + b] = uint8_t(v >> (8 * b));
    }
}

SaveFileHeader SaveFileHeader::Read(const uint8_t* in)
{
    int32_t fields[4];
    for (int i = 0; i < 4; ++i)
    {
        // The bytes are gathered in an unsigned value because the top one is shifted into bit 31.
        // Four bytes of FF come back as -1, and ReadHeader refuses negative lengths.
        uint32_t v = 0;
        for (int b = 0; b < 4; ++b)
            v |= uint32_t(in[i * 4 + b]) << (8 * b);
        fields[i] = int32_t(v);
    }
    SaveFileHeader h;
    h.version = fields[0];
    h.progressLength = fields[1];
    h.levelStateLength = fields[2];
    h.levelStateOffset = fields[3];
    return h;
}

// -- writer ---------------------------------------------------------------------------------------

SaveWriter::SaveWriter() : thread(&SaveWriter::Run, this)
{
    // The thread starts in the body, when the members it uses have been built. As a background
    // thread it does not keep the process alive.
    thread.set_IsBackground(true);
    thread.Start();
}

SaveWriter::~SaveWriter()
{
    // OnDestroy deletes the writer only after a successful Shutdown, and this second call then
    // finds the thread ended and returns at once.
    Shutdown(SaveManager::kQuitWaitMilliseconds);
}

void SaveWriter::WaitIdle()
{
    // There is no time limit, and busy is cleared only after the whole job has run. Called on the
    // writer's own thread this would therefore never return.
    while (IsBusy())
        System::Threading::Thread::Sleep(1);
}

bool SaveWriter::WaitIdleFor(int32_t milliseconds)
{
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    // The state is tested before the deadline, so a wait of 0 milliseconds just reports whether
    // the writer is idle. The steady clock keeps the limit right when the system time is changed.
    while (IsBusy())
    {
        if (std::chrono::steady_clock::now() >= until)
            return false;
        System::Threading::Thread::Sleep(1);
    }
    return true;
}

void SaveWriter::QueueSave(int32_t slot, qv::Ref<SlotRecord> progress, qv::Ref<LevelStateDocument> levelState,
                           const std::string& localPath)
{
    // There is one set of job fields and no queue behind it, so the previous job has to end before
    // they are overwritten.
    WaitIdle();
    // The strong handles keep the two objects from being collected while only the writer needs
    // them; RunJob frees them.
    progressHandle = qv::NewHandle(progress, qv::HandleKind::Strong);
    levelStateHandle = qv::NewHandle(levelState, qv::HandleKind::Strong);
    this->localPath = localPath;
    // An empty cloud path tells RunJob to skip the upload of a slot's first save.
    cloudPath = CloudSave::IsAvailable() ? SaveManager::GetSaveSlotPath(slot) : std::string();
    this->slot = slot;
    cloudSync = false;
    // The release store comes after the job's fields and pairs with the acquire load in Run, so
    // the writer sees them complete. Setting busy before the event matters too: a thread that woke
    // earlier would find no job and wait again.
    busy.store(true, std::memory_order_release);
    wakeEvent.Set();
}

void SaveWriter::QueueCloudSync(int32_t slot, bool force)
{
    WaitIdle();
    this->force = force;
    cloudPath = SaveManager::GetSaveSlotPath(slot);
    localPath = SaveManager::GetLocalSlotPath(slot);
    qv::Ref<GameProgress> gp = GameProgress::get_Instance();
    qv::Ref<SlotRecord> record =
        gp.IsNull() || slot < 0 || slot >= SaveManager::kSlotCount ? nullptr : gp->GetSlot(slot);
    // The writer gets a copy, because the game may change the live record during the comparison. A
    // slot out of range, or no progress at all, gives a null record, which SyncSlotToCloud treats
    // as a different game from the one in the cloud.
    progressHandle = qv::NewHandle(record.IsNull() ? nullptr : record->Clone(), qv::HandleKind::Strong);
    levelStateHandle = qv::NewHandle(nullptr, qv::HandleKind::Strong);
    this->slot = slot;
    cloudSync = true;
    busy.store(true, std::memory_order_release);
    wakeEvent.Set();
}

// Decides on the writer's thread whether the local file may replace the cloud's. A missing cloud
// file is uploaded over, another game's sets the conflict flag, a newer record of the same game
// wins unless the sync is forced, and an unreadable one blocks the upload with an error.
void SaveWriter::SyncSlotToCloud(int32_t syncSlot)
{
    // The default record has a negative slot and is not synced here, nor is a path that lies
    // outside the container.
    if (syncSlot < 0 || !CloudSave::IsCloudPath(cloudPath))
        return;
    qv::Ref<SlotRecord> progress = qv::Cast<SlotRecord>(qv::HandleTarget(progressHandle));
    qv::Ref<SlotRecord> cloud;
    const int32_t result = SaveManager::TryReadProgress(cloudPath, cloud);
    if (result == SaveManager::kReadOk)
    {
        // The names are compared before force is looked at, so a forced sync cannot replace
        // another game either.
        if (progress.IsNull() || !System::String::Equals(cloud->name, progress->name))
        {
            // Another game holds the cloud slot: never overwritten; the main thread moves ours.
            conflict.store(true, std::memory_order_release);
            return;
        }
        if (!force && cloud->IsAheadOf(progress))
            return;
    }
    else if (result != SaveManager::kReadMissing)
    {
        // An unreadable cloud record is nothing read: no upload over it.
        std::lock_guard<std::mutex> lock(errorLock);
        lastError =
            "the cloud copy '" + cloudPath + "' cannot be read; slot " + std::to_string(syncSlot) + " is not uploaded";
        return;
    }
    CloudSave::MoveFileToCloud(localPath);
}

std::string SaveWriter::LastError() const
{
    // The text is copied under the lock, as the writer may be replacing it at the same moment. A
    // later job that succeeds does not clear it.
    std::lock_guard<std::mutex> lock(errorLock);
    return lastError;
}

bool SaveWriter::Shutdown(int32_t milliseconds)
{
    // A second call is harmless: the thread has ended and the answer is true.
    if (!thread.IsAlive())
        return true;
    bool idle = WaitIdleFor(milliseconds);
    if (!idle)
        return false; // a background thread: left to the process's end
    // The stop flag is set before the event, since Run looks at it only after it wakes; the other
    // way round the thread could go back to waiting and Join would hang.
    stop.store(true, std::memory_order_release);
    wakeEvent.Set();
    thread.Join();
    return true;
}

void SaveWriter::Run(void* self)
{
    auto* w = static_cast<SaveWriter*>(self);
    for (;;)
    {
        w->wakeEvent.WaitOne();
        if (w->stop.load(std::memory_order_acquire))
            return;
        // A wake without a job goes back to waiting.
        if (!w->busy.load(std::memory_order_acquire))
            continue;
        w->RunJob();
        // This comes last, when the handles are freed and the fields reset, because a main thread
        // in WaitIdle may fill them again as soon as it sees the flag change.
        w->busy.store(false, std::memory_order_release);
    }
}

void SaveWriter::RunJob()
{
    std::string error;
    // An exception must not leave this function: the thread would end with busy still set, and
    // WaitIdle would never return.
    try
    {
        qv::Ref<SlotRecord> progress = qv::Cast<SlotRecord>(qv::HandleTarget(progressHandle));
        qv::Ref<LevelStateDocument> levelState = qv::Cast<LevelStateDocument>(qv::HandleTarget(levelStateHandle));
        // A job that is not a sync needs a level-state document to write anything.
        // CaptureLevelState supplies one even when no saveable is registered.
        if (cloudSync)
            SyncSlotToCloud(slot);
        else if (!levelState.IsNull())
        {
            if (!SaveManager::WriteSaveFile(localPath, progress, levelState, error))
                error = "writing '" + localPath + "' failed: " + error;
            // The first save of a slot (the default record's too) goes to the cloud at once; later
            // ones by the periodic sync.
            else if (!cloudPath.empty() && CloudSave::IsAvailable() && !File::Exists(cloudPath))
                CloudSave::MoveFileToCloud(localPath);
        }
    }
    catch (System::Exception* e)
    {
        error = ExceptionText(e);
    }
    // The clean-up stands after the catch, so a failed job releases its two objects as well.
    qv::FreeHandle(progressHandle);
    qv::FreeHandle(levelStateHandle);
    progressHandle = levelStateHandle = -1;
    slot = -1;
    cloudSync = false;
    // An empty text leaves the previous error in place. SyncSlotToCloud stores its own error
    // directly and does not pass through here.
    if (!error.empty())
    {
        std::lock_guard<std::mutex> lock(errorLock);
        lastError = error;
    }
}

// -- names and folders ----------------------------------------------------------------------------

std::string SaveManager::GetSlotFileName(int32_t slot)
{
    // Every negative slot means the default record, which has one fixed file name.
    if (slot < 0)
        return Names::kDefaultSaveFileName;
    return std::string(Names::kSlotFilePrefix) + std::to_string(slot) + Names::kSaveFileExtension;
}

std::string SaveManager::GetLocalFolder()
{
    std::string folder = System::Utf8OrEmpty(TarvoEngine::Application::get_persistentDataPath());
    std::string error;
    // A folder that cannot be made is only warned about and its path is still returned; the write
    // that follows then fails with its own error.
    if (!Directory::CreateDirectory(folder, error))
        GameDebug::Warn(SaveText("SaveManager: " + error), nullptr);
    return folder;
}

std::string SaveManager::GetSaveFolder()
{
    // The answer follows the cloud's availability at the moment of the call, so a path from here
    // should not be kept for later.
    return CloudSave::IsAvailable() ? CloudSave::GetCloudPath() : GetLocalFolder();
}

std::string SaveManager::GetLocalSlotPath(int32_t slot)
{
    return Path::Combine(GetLocalFolder(), GetSlotFileName(slot));
}

std::string SaveManager::GetSaveSlotPath(int32_t slot)
{
    // Without the cloud this is the same path as GetLocalSlotPath. With it, saves are written to
    // the local path and slots are read and looked for here.
    return Path::Combine(GetSaveFolder(), GetSlotFileName(slot));
}

bool SaveManager::IsValidStateName(const std::string& name)
{
    // The name becomes a single folder or file name, so separators are not in the allowed set, and
    // the rule against a leading dot also rules out "." and "..". "Room 2-b" passes; "a/b" and a
    // name of 65 characters do not.
    if (name.empty() || name.size() > 64 || name[0] == '.')
        return false;
    for (char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' || c == '_' ||
              c == '.' || c == '-'))
            return false;
    return true;
}

int32_t SaveManager::RemoveStaleTemporaries(const std::string& folder)
{
    // The name File::WriteAllBytesAtomic gives its temporary: "." + the file's name + "." + the six
    // characters mkstemp draws from [A-Za-z0-9].
    constexpr size_t kRandom = 6;
    const auto isOwn = [](const std::string& name)
    {
        // The shortest match has nine characters: the leading dot, one for the file's name, the
        // second dot and the six random ones.
        if (name.size() < 1 + 1 + 1 + kRandom || name[0] != '.' || name[name.size() - kRandom - 1] != '.')
            return false;
        for (size_t i = name.size() - kRandom; i < name.size(); ++i)
        {
            const char c = name[i];
            if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
                return false;
        }
        // Takes off the leading dot and the last seven characters: ".x.AbC123" leaves "x". Only
        // names of this game's own slot files count, so other hidden files in the folder stay.
        const std::string target = name.substr(1, name.size() - kRandom - 2);
        if (target == GetSlotFileName(-1))
            return true;
        for (int32_t slot = 0; slot < kSlotCount; ++slot)
            if (target == GetSlotFileName(slot))
                return true;
        return false;
    };
    int32_t removed = 0;
    for (const std::string& name : Directory::GetFiles(folder, ""))
    {
        if (!isOwn(name))
            continue;
        if (File::Delete(Path::Combine(folder, name)))
            ++removed;
        else
            GameDebug::Warn(SaveText("SaveManager: cannot delete the stale temporary '" + name + "'"), nullptr);
    }
    return removed;
}

// Empty when the current level's name cannot be a folder name.
std::string SaveManager::GetLevelStateFolder()
{
    qv::Ref<GameController> controller = GameController::get_Instance();
    std::string level = controller.IsNull() ? std::string() : System::Utf8OrEmpty(controller->get_CurrentLevelName());
    // Without a controller the name is empty and fails the same test, so callers have just the
    // empty path to look for.
    if (!IsValidStateName(level))
        return std::string();
    return Path::Combine(Path::Combine(GetLocalFolder(), Names::kLevelStateFolder), level);
}

// -- writing and reading --------------------------------------------------------------------------

bool SaveManager::WriteSaveFile(const std::string& path, qv::Ref<SlotRecord> progress,
                                qv::Ref<LevelStateDocument> levelState, std::string& error)
{
    // Lays the file out as header, progress XML and level-state XML, and compresses the three
    // together. Without a level state its part has length 0, which ReadLevelState takes as none
    // rather than as damage.
    SaveFileHeader header;
    std::string levelXml;
    if (!levelState.IsNull() && !LevelStateSerializer().Serialize(levelState, levelXml, error))
        return false;
    std::string progressXml;
    if (!ProgressSerializer().Serialize(progress, progressXml, error))
        return false;
    // Tested before the casts below, so that both lengths and the offset fit the header's signed
    // 32-bit fields.
    if (levelXml.size() + progressXml.size() >= size_t(INT32_MAX) - SaveFileHeader::kSize)
    {
        error = "the save is larger than 2 GiB";
        return false;
    }
    header.levelStateLength = int32_t(levelXml.size());
    header.progressLength = int32_t(progressXml.size());
    // The offset counts from the start of the decompressed data: with a 16-byte header and 1200
    // bytes of progress the level state begins at 1216.
    header.levelStateOffset = header.progressLength + int32_t(SaveFileHeader::kSize);
    uint8_t headerBytes[SaveFileHeader::kSize];
    header.Write(headerBytes);
    System::IO::MemoryStream content;
    content.Write(headerBytes, sizeof headerBytes);
    content.Write(progressXml.data(), progressXml.size());
    content.Write(levelXml.data(), levelXml.size());
    std::vector<uint8_t> packed = LzfCodec::Compress(content.GetBuffer());
    // The bytes go to a temporary beside the target first, so a write that is cut short leaves the
    // earlier save as it was.
    return File::WriteAllBytesAtomic(path, packed.data(), packed.size(), error);
}

bool SaveManager::ReadHeader(const uint8_t* data, size_t size, SaveFileHeader& header, qv::Ref<SlotRecord>& progress,
                             std::string& error)
{
    // Cleared first, so that every failure below leaves the caller without a record.
    progress = nullptr;
    if (size < SaveFileHeader::kSize)
    {
        error = "shorter than its header (" + std::to_string(size) + " bytes)";
        return false;
    }
    header = SaveFileHeader::Read(data);
    // The version is checked before the other fields are used, as another format may give them
    // other meanings.
    if (header.version != SaveFileHeader::kCurrentVersion)
    {
        error = "format version " + std::to_string(header.version) + ", this game reads " +
                std::to_string(SaveFileHeader::kCurrentVersion);
        return false;
    }
    // The sums are done in 64 bits, so a damaged length near the 32-bit limit cannot wrap round
    // and pass. With 1000 bytes and a 16-byte header 984 remain; a progress length of 600 then
    // demands the offset 616 and leaves at most 384 for the level state.
    const int64_t rest = int64_t(size) - int64_t(SaveFileHeader::kSize);
    if (header.progressLength < 0 || header.progressLength > rest)
    {
        error = "progress length " + std::to_string(header.progressLength) + " outside the file";
        return false;
    }
    const int64_t offset = int64_t(SaveFileHeader::kSize) + header.progressLength;
    // The offset could be worked out from the length, but it is stored, so the two have to agree
    // exactly; a gap or an overlap is refused.
    if (header.levelStateOffset != offset)
    {
        error = "level-state offset " + std::to_string(header.levelStateOffset) + " is not " + std::to_string(offset);
        return false;
    }
    if (header.levelStateLength < 0 || header.levelStateLength > int64_t(size) - offset)
    {
        error = "level-state length " + std::to_string(header.levelStateLength) + " outside the file";
        return false;
    }
    // The parser is given its range only after all three header checks have passed.
    qv::Ref<System::Object> o =
        ProgressSerializer().Deserialize(data + SaveFileHeader::kSize, size_t(header.progressLength), error);
    progress = qv::As<SlotRecord>(o);
    if (progress.IsNull())
    {
        // The parser may succeed with an object of another type. That case has no error text yet,
        // and callers print one.
        if (error.empty())
            error = "the progress part holds no slot record";
        return false;
    }
    progress->FillMissing();
    return true;
}

qv::Ref<LevelStateDocument> SaveManager::ReadLevelState(const uint8_t* data, size_t, const SaveFileHeader& header,
                                                        std::string& error)
{
    // Offset and length are used without another check, so the header has to come from a
    // successful ReadHeader on the same data. A null result with an empty error means there is no
    // level state; with a text it means the part is damaged.
    if (header.levelStateLength == 0)
        return nullptr;
    qv::Ref<System::Object> o =
        LevelStateSerializer().Deserialize(data + header.levelStateOffset, size_t(header.levelStateLength), error);
    qv::Ref<LevelStateDocument> doc = qv::As<LevelStateDocument>(o);
    if (doc.IsNull() && error.empty())
        error = "the level-state part holds no level state";
    return doc;
}

qv::Ref<LevelStateDocument> SaveManager::LoadLevelStateFile(const std::string& path, bool* unreadable)
{
    bool ignored = false;
    // Binding a reference to the caller's flag or to a local spares a null test at each place that
    // sets it.
    bool& failed = unreadable != nullptr ? *unreadable : ignored;
    failed = false;
    if (!File::Exists(path))
    {
        ReadFault(path, "no such file");
        return nullptr;
    }
    // Set before the first read, so each early return below reports an unreadable file. A missing
    // file has already returned with false, and a readable one without a level state is set back
    // to false further down.
    failed = true;
    std::vector<uint8_t> content;
    if (!ReadDecompressed(path, content))
        return nullptr;
    SaveFileHeader header;
    qv::Ref<SlotRecord> progress;
    std::string error;
    if (!ReadHeader(content.data(), content.size(), header, progress, error))
    {
        ReadFault(path, error);
        return nullptr;
    }
    qv::Ref<LevelStateDocument> doc = ReadLevelState(content.data(), content.size(), header, error);
    failed = doc.IsNull() && !error.empty();
    if (failed)
        ReadFault(path, error);
    return doc;
}

int32_t SaveManager::TryReadProgress(const std::string& path, qv::Ref<SlotRecord>& progress)
{
    // The caller gets a record only together with kReadOk. The other results tell a missing file,
    // one that could not be read or decompressed, and one whose header or progress was refused;
    // SyncSlotToCloud uploads over the first kind only.
    progress = nullptr;
    if (!File::Exists(path))
    {
        ReadFault(path, "no such file");
        return kReadMissing;
    }
    std::vector<uint8_t> content;
    if (!ReadDecompressed(path, content))
        return kReadFailed;
    SaveFileHeader header;
    std::string error;
    qv::Ref<SlotRecord> read;
    if (!ReadHeader(content.data(), content.size(), header, read, error))
    {
        // The slots are scanned again and again, so a refused file goes through the warning that
        // is given once.
        ReadFaultOnce(path, error);
        return kReadRejected;
    }
    progress = read;
    return kReadOk;
}

int32_t SaveManager::LoadSlotProgress(int32_t slot, qv::Ref<SlotRecord>& progress)
{
    return TryReadProgress(GetSaveSlotPath(slot), progress);
}

// -- slots ----------------------------------------------------------------------------------------

void SaveManager::DeleteSlot(int32_t slot)
{
    // Both copies have to go, since SlotExists looks at the cloud's while that is available. A
    // local file that is not there is no failure.
    std::string local = GetLocalSlotPath(slot);
    if (File::Exists(local) && !File::Delete(local))
        GameDebug::Warn(SaveText("SaveManager: cannot delete '" + local + "'"), nullptr);
    if (CloudSave::IsAvailable())
        CloudSave::DeleteFile(GetSaveSlotPath(slot));
}

bool SaveManager::SlotExists(int32_t slot)
{
    return File::Exists(GetSaveSlotPath(slot));
}

bool SaveManager::IsSlotReady(int32_t slot)
{
    // Outside the cloud container a present file is ready; the container's download state is the
    // cloud service's.
    return SlotExists(slot);
}

int32_t SaveManager::FindFreeSlot()
{
    // Slots are tried from 0 upwards and the lowest free one is taken; -1 means that all are in
    // use.
    for (int32_t slot = 0; slot < kSlotCount; ++slot)
        if (!SlotExists(slot))
            return slot;
    return -1;
}

std::vector<std::string> SaveManager::GetCloudVersions(int32_t slot)
{
    std::vector<std::string> paths;
    // When the cloud service gives no list the result is simply empty.
    if (const auto versions = CloudSave::GetConflictVersions(GetSaveSlotPath(slot)))
        for (const CloudSaveVersion& version : *versions)
            paths.push_back(version.versionPath);
    return paths;
}

std::vector<std::string> SaveManager::ListLevelStates()
{
    std::string folder = GetLevelStateFolder();
    if (folder.empty())
        return {};
    return Directory::GetFiles(folder, Names::kSaveFileExtension);
}

bool SaveManager::DeleteLevelState(const std::string& fileName)
{
    std::vector<std::string> listed = ListLevelStates();
    // Only a name that the folder's listing contains is accepted, so a path leading elsewhere is
    // turned away. It has to carry the file extension, unlike the name given to
    // SaveNamedLevelState.
    if (std::find(listed.begin(), listed.end(), fileName) == listed.end())
    {
        GameDebug::Warn(SaveText("SaveManager: no level state named '" + fileName + "'"), nullptr);
        return false;
    }
    return File::Delete(Path::Combine(GetLevelStateFolder(), fileName));
}

std::vector<const qv::TypeInfo*> SaveManager::DeclaredRecordTypes()
{
    std::vector<const qv::TypeInfo*> types;
    // The lambda captures nothing and reaches the list through the user pointer. Abstract classes
    // are left out, because no record in a file can be of such a type itself.
    qv::ForEachRegisteredClass(
        [](const qv::TypeInfo* t, void* user)
        {
            if (t->HasParent(qv::TypeOf<SavedState>()) && !t->IsAbstract())
                static_cast<std::vector<const qv::TypeInfo*>*>(user)->push_back(t);
        },
        &types);
    // Values a saved field may hold besides primitives and text.
    for (const qv::TypeInfo* t :
         {qv::TypeOf<TarvoEngine::Vector2>(), qv::TypeOf<TarvoEngine::Vector3>(), qv::TypeOf<TarvoEngine::Vector4>(),
          qv::TypeOf<TarvoEngine::Quaternion>(), qv::TypeOf<TarvoEngine::Color>(), qv::TypeOf<SavedFieldValue>()})
        types.push_back(t);
    return types;
}

// -- the manager ----------------------------------------------------------------------------------

void SaveManager::Awake()
{
    // The manager has to outlive scene changes, as the writer and the pending request belong to
    // it.
    TarvoEngine::Object::DontDestroyOnLoad(get_gameObject());
    GameDebug::Assert(S().s_Instance.IsNull(), QV_STR(u"SaveManager: an instance exists already"));
    // The writer's address is kept as an integer, and 0 means none. This component owns it, and
    // OnDestroy ends and deletes it.
    if (writer == 0)
        writer = reinterpret_cast<int64_t>(new SaveWriter());
    // The first manager stays the instance when a second one wakes. The temporaries are removed
    // here, before this manager has queued its first job, since later one of them might belong to
    // a write in progress.
    if (S().s_Instance.IsNull())
    {
        S().s_Instance = this;
        // A write cut short (a kill, the file-size limit) leaves its temporary beside the slot.
        RemoveStaleTemporaries(GetLocalFolder());
    }
    // The serializers (and their lists of declared record classes) are made here on the main thread,
    // not first by the writer.
    (void)ProgressSerializer();
    (void)LevelStateSerializer();
    saveables =
        qv::New<System::Collections::Generic::Dictionary<qv::Ref<System::String>, qv::Ref<SaveableBehaviour>>>();
    saveableOrder = qv::New<System::Collections::Generic::List<qv::Ref<SaveableBehaviour>>>();
    CloudSave::Touch();
}

void SaveManager::OnDestroy()
{
    if (SaveWriter* w = Writer())
    {
        // If the thread does not finish in time the writer object is left alive, because the
        // running job still uses its members.
        if (!w->Shutdown(kQuitWaitMilliseconds))
            GameDebug::Warn(QV_STR(u"SaveManager: the writer is still busy; its save may be incomplete"), nullptr);
        else
            delete w;
        writer = 0;
    }
    // A second manager that is destroyed must not clear the first one's entry.
    if (S().s_Instance.get() == this)
        S().s_Instance = nullptr;
}

void SaveManager::OnApplicationQuit()
{
    SaveWriter* w = Writer();
    if (w == nullptr)
        return;
    // The running job gets its time first, because QueueSave would otherwise wait for it without
    // any limit.
    bool idle = w->WaitIdleFor(kQuitWaitMilliseconds);
    // A request still waiting for the busy writer would be lost with the process: it is written now.
    if (idle && saveRequested && !waitingForAlert)
    {
        QueueRequestedSave(*w);
        idle = w->WaitIdleFor(kQuitWaitMilliseconds);
    }
    if (!idle)
        GameDebug::Warn(QV_STR(u"SaveManager: the writer did not finish within 5 s of quitting"), nullptr);
}

void SaveManager::OnGUI()
{
    SaveWriter* w = Writer();
    if (w == nullptr)
        return;
    std::string error = w->LastError();
    // The writer keeps its last error, so without this comparison the same text would be logged at
    // each call. It is logged here, not on the writer's thread.
    if (error.empty() || error == System::Utf8OrEmpty(lastReportedError))
        return;
    TarvoEngine::Debug::LogError(SaveText("SaveManager: " + error));
    lastReportedError = SaveText(error);
}

bool SaveManager::IsBusy() const
{
    SaveWriter* w = Writer();
    // Without a writer nothing can be in progress, so the answer is false.
    return w != nullptr && w->IsBusy();
}

void SaveManager::WaitForWriter()
{
    if (SaveWriter* w = Writer())
        w->WaitIdle();
}

void SaveManager::RequestSave(int32_t slot)
{
    // Nothing is written yet. Several requests before the next save become one, and the slot named
    // last is the one used.
    saveRequested = true;
    pendingSlot = slot;
}

qv::Ref<System::String> SaveManager::CurrentLevelName() const
{
    qv::Ref<GameController> controller = GameController::get_Instance();
    return controller.IsNull() ? nullptr : controller->get_CurrentLevelName();
}

qv::Ref<LevelStateDocument> SaveManager::CaptureLevelState()
{
    qv::Ref<LevelStateDocument> doc = qv::New<LevelStateDocument>();
    doc->version = 1;
    // The level's name is stored so that LoadLevelState can tell a state that belongs to another
    // level.
    doc->levelName = CurrentLevelName();
    if (saveableOrder.IsNull())
        return doc;
    // Walks the list, not the dictionary, so the records stand in the file in the order of
    // registration, and are applied in that order on loading. Destroyed components and those
    // without a state leave no entry.
    for (int32_t i = 0; i < saveableOrder->get_Count(); ++i)
    {
        qv::Ref<SaveableBehaviour> c = saveableOrder->get_Item(i);
        if (!qv::IsLive(c.get()))
            continue;
        qv::Ref<SavedState> state = c->CaptureState();
        if (!state.IsNull())
            doc->states->Add(state);
    }
    return doc;
}

void SaveManager::Tick()
{
    // While the alert is up nothing else happens, neither saving nor syncing, because the request
    // may have to be dropped.
    if (waitingForAlert)
    {
        AlertStep();
        return;
    }
    // The cloud comparison goes before a waiting save, so that a save does not run ahead of the
    // decision about which record counts. A result of true uses up this tick, and the request
    // stays for the next one.
    if (!IsBusy() && CheckCurrentSlotInCloud())
        return;
    if (!saveRequested)
    {
        UpdateCloudSync();
        return;
    }
    SaveWriter* w = Writer();
    // A request made while the writer is busy stays set for the first idle frame.
    if (w == nullptr || w->IsBusy())
        return;
    QueueRequestedSave(*w);
}

void SaveManager::QueueRequestedSave(SaveWriter& w)
{
    qv::Ref<LevelStateDocument> doc = CaptureLevelState();
    std::string path = GetLocalSlotPath(pendingSlot);
    qv::Ref<SlotRecord> progress;
    qv::Ref<GameProgress> gp = GameProgress::get_Instance();
    if (!gp.IsNull())
    {
        if (pendingSlot < 0)
        {
            // The default record learns the level from the loader just before it is copied, so the
            // file names the level being played.
            progress = gp->get_DefaultSlot();
            qv::Ref<LevelLoader> loader = LevelLoader::get_Instance();
            if (!loader.IsNull())
                progress->currentLevel = loader->get_CurrentLevelIndex();
        }
        else
            progress = gp->GetSlot(pendingSlot);
    }
    // The writer takes a copy: the live record may change (a checkpoint) while the file is written.
    progress = progress.IsNull() ? qv::New<SlotRecord>() : progress->Clone();
    SaveLog("saving slot " + std::to_string(pendingSlot) + " at " +
            std::to_string(TarvoEngine::Time::get_realtimeSinceStartup()) + " s");
    w.QueueSave(pendingSlot, progress, doc, path);
    // UpdateCloudSync compares this time with that of the last sync to see whether there is
    // anything new to upload.
    lastSaveTime = TarvoEngine::Time::get_time();
    saveRequested = false;
    FinishIfFrameLocked(w);
}

void SaveManager::FinishIfFrameLocked(SaveWriter& w)
{
    // A fixed-clock run may not let the writer's speed decide which frame sees it idle (a deferred
    // request, a skipped slot refresh): the job ends in the frame that queued it.
    if (IsFrameLockedWork())
        w.WaitIdle();
}

void SaveManager::SaveSlotProgress(qv::Ref<SlotRecord> progress, int32_t slot, bool keepLevelState)
{
    // This method writes on the calling thread, so a job that may be writing the same file has to
    // end first.
    WaitForWriter();
    qv::Ref<LevelStateDocument> levelState;
    // The file is written as a whole, so its level state has to be read out and passed on or it
    // would be lost. The local copy is preferred, and the cloud's is read when there is none; with
    // keepLevelState false the new file holds progress only.
    if (keepLevelState)
    {
        std::string source = GetLocalSlotPath(slot);
        if (!File::Exists(source))
            source = GetSaveSlotPath(slot);
        if (File::Exists(source))
            levelState = LoadLevelStateFile(source);
    }
    std::string path = GetLocalSlotPath(slot);
    std::string error;
    if (!WriteSaveFile(path, progress, levelState, error))
        TarvoEngine::Debug::LogError(SaveText("SaveManager: writing '" + path + "' failed: " + error));
    // Makes this the slot that FlushSlotToCloud uploads, provided it is also the current one.
    pendingSlot = slot;
}

void SaveManager::CollectSaveables()
{
    // Both tables start empty, so nothing of an earlier level stays registered, and a component
    // already listed is not taken for its own duplicate.
    saveables->Clear();
    saveableOrder->Clear();
    auto found = TarvoEngine::Object::FindObjectsOfType<SaveableBehaviour>();
    if (found.IsNull())
        return;
    for (int32_t i = 0; i < found->Length(); ++i)
    {
        qv::Ref<SaveableBehaviour> c = found->Data()[i];
        // Active objects only, but disabled components too: doors, faders and gauges rest disabled
        // and still hold state the save must keep.
        if (!qv::IsLive(c.get()) || !c->get_gameObject()->get_activeInHierarchy())
            continue;
        // Register comes back to RegisterSaveable on the instance.
        c->Register();
    }
}

void SaveManager::RegisterSaveable(qv::Ref<SaveableBehaviour> component)
{
    if (saveables.IsNull())
    {
        saveables =
            qv::New<System::Collections::Generic::Dictionary<qv::Ref<System::String>, qv::Ref<SaveableBehaviour>>>();
        saveableOrder = qv::New<System::Collections::Generic::List<qv::Ref<SaveableBehaviour>>>();
    }
    qv::Ref<System::String> key = component->GetKey();
    const bool duplicate = saveables->ContainsKey(key);
    GameDebug::Assert(!duplicate, System::String::Concat(QV_STR(u"SaveManager: two saveables share the key "), key));
    // The first keeps its place; the second is left out.
    if (duplicate)
        return;
    // The dictionary finds a component by key and the list keeps the order; the two have to change
    // together.
    saveables->Add(key, component);
    saveableOrder->Add(component);
}

void SaveManager::ApplyRecord(qv::Ref<SaveableBehaviour> component, qv::Ref<SavedState> record, int32_t version)
{
    try
    {
        // The marked fields are restored first, so LoadState can build on their values. An
        // exception from either step is turned into a warning, and the remaining records are still
        // applied.
        component->ApplyFields(record);
        component->LoadState(record, version);
    }
    catch (System::Exception* e)
    {
        GameDebug::Warn(SaveText("SaveManager: restoring '" + System::Utf8OrEmpty(SaveableBehaviour::KeyOf(record)) +
                                 "' failed: " + ExceptionText(e)),
                        component);
    }
}

bool SaveManager::LoadLevelState(const std::string& path)
{
    // A file without a level state is a slot saved between levels (a level ended, the next begins):
    // nothing to apply, no error.
    bool unreadable = false;
    qv::Ref<LevelStateDocument> doc = LoadLevelStateFile(path, &unreadable);
    // Both flags describe the latest load and are set on each one, also when it fails.
    levelStateUnreadable = unreadable;
    levelStateOfAnotherLevel = false;
    if (doc.IsNull())
    {
        if (unreadable || !File::Exists(path))
            TarvoEngine::Debug::LogError(SaveText("SaveManager: no level state in '" + path + "'"));
        else
            SaveLog("the file holds no level state: '" + path + "'");
        return false;
    }
    qv::Ref<System::String> level = CurrentLevelName();
    // A document without a level name is taken as fitting the current level. For another level no
    // record is applied, yet the method goes on to its event and returns true; callers learn of it
    // from levelStateOfAnotherLevel.
    const bool otherLevel = !doc->levelName.IsNull() && doc->levelName->Length() > 0 &&
                            System::Utf8OrEmpty(doc->levelName) != System::Utf8OrEmpty(level);
    levelStateOfAnotherLevel = otherLevel;
    if (!otherLevel && !doc->states.IsNull() && !saveables.IsNull())
    {
        qv::Ref<SaveableBehaviour> hintComponent;
        qv::Ref<SavedState> hintRecord;
        for (int32_t i = 0; i < doc->states->get_Count(); ++i)
        {
            qv::Ref<SavedState> record = doc->states->get_Item(i);
            if (record.IsNull())
                continue;
            qv::Ref<System::String> key = SaveableBehaviour::KeyOf(record);
            qv::Ref<SaveableBehaviour> component;
            // A record whose object is gone from the level is asserted and skipped, and the loop
            // goes on.
            if (!saveables->TryGetValue(key, component) || !qv::IsLive(component.get()))
            {
                GameDebug::Assert(false, System::String::Concat(QV_STR(u"SaveManager: no saveable for "), key));
                continue;
            }
            // Told by class name: the hint manager's record is applied after every other one.
            if (qv::FullNameOf(component->GetClass()) == Names::kHintManagerClass)
            {
                hintComponent = component;
                hintRecord = record;
                continue;
            }
            ApplyRecord(component, record, doc->version);
        }
        // Looked at again, because restoring the other records may have destroyed the component in
        // the meantime.
        if (!hintRecord.IsNull() && qv::IsLive(hintComponent.get()))
            ApplyRecord(hintComponent, hintRecord, doc->version);
    }
    SaveLog("level state loaded from '" + path + "'");
    // Read atomically, since handlers are added and removed by atomic exchange. The event comes
    // after all records, so handlers see the level as restored.
    qv::Ref<Handler> h = std::atomic_ref<qv::Ref<Handler>>(levelStateLoaded).load(std::memory_order_acquire);
    if (!h.IsNull())
        h->Invoke();
    return true;
}

bool SaveManager::LoadCurrentLevelState()
{
    qv::Ref<GameProgress> gp = GameProgress::get_Instance();
    // Without progress the slot is -1, which stands for the default record's file.
    const int32_t slot = gp.IsNull() ? -1 : gp->get_CurrentIndex();
    const std::string path = GetSaveSlotPath(slot);
    if (!LoadLevelState(path))
        return false;
    qv::Ref<SlotRecord> saved;
    // Only the default record takes its checkpoints from the file, and only when the level state
    // belonged to this level. The file is read a second time here, as LoadLevelState does not hand
    // out the progress part.
    if (slot < 0 && !levelStateOfAnotherLevel && !gp.IsNull() && TryReadProgress(path, saved) == kReadOk &&
        !saved->checkpoints.IsNull())
        if (qv::Ref<SlotRecord> current = gp->get_DefaultSlot(); !current.IsNull())
        {
            // The numbers are copied into a list of its own, so the live record does not share one
            // with the record just read.
            current->checkpoints = qv::New<System::Collections::Generic::List<int32_t>>();
            for (int32_t i = 0; i < saved->checkpoints->get_Count(); ++i)
                current->checkpoints->Add(saved->checkpoints->get_Item(i));
        }
    return true;
}

bool SaveManager::SaveNamedLevelState(const std::string& name)
{
    // The folder is empty when the current level's name is unfit, so one warning covers both
    // cases. The file is written on the calling thread, not by the writer.
    std::string folder = GetLevelStateFolder();
    if (!IsValidStateName(name) || folder.empty())
    {
        GameDebug::Warn(
            SaveText("SaveManager: '" + name + "' is no level-state name (1-64 of A-Z a-z 0-9 space _ . -)"), nullptr);
        return false;
    }
    std::string error;
    if (!Directory::CreateDirectory(folder, error))
    {
        GameDebug::Warn(SaveText("SaveManager: " + error), nullptr);
        return false;
    }
    qv::Ref<GameProgress> gp = GameProgress::get_Instance();
    qv::Ref<SlotRecord> progress = gp.IsNull() ? qv::New<SlotRecord>() : gp->get_DefaultSlot();
    std::string path = Path::Combine(folder, name + Names::kSaveFileExtension);
    if (!WriteSaveFile(path, progress, CaptureLevelState(), error))
    {
        TarvoEngine::Debug::LogError(SaveText("SaveManager: writing '" + path + "' failed: " + error));
        return false;
    }
    return true;
}

bool SaveManager::LoadNamedLevelState(const std::string& fileName)
{
    std::vector<std::string> listed = ListLevelStates();
    // The name is looked up in the listing, extension included, before it is joined to the folder.
    if (std::find(listed.begin(), listed.end(), fileName) == listed.end())
    {
        GameDebug::Warn(SaveText("SaveManager: no level state named '" + fileName + "'"), nullptr);
        return false;
    }
    return LoadLevelState(Path::Combine(GetLevelStateFolder(), fileName));
}

void SaveManager::add_levelStateLoaded(qv::Ref<Handler> h)
{
    qv::CasUpdate(levelStateLoaded, [&](qv::Ref<Handler> c) { return qv::Combine<Handler>(c, h); });
}

void SaveManager::remove_levelStateLoaded(qv::Ref<Handler> h)
{
    qv::CasUpdate(levelStateLoaded, [&](qv::Ref<Handler> c) { return qv::Remove<Handler>(c, h); });
}
} // namespace Game

namespace Game
{
// -- cloud sync -----------------------------------------------------------------------------------

void SaveManager::OnApplicationPause(bool paused)
{
    CloudSave::Reset();
    // Going into the background uploads at once, without waiting for the sync interval, and the
    // upload has been dealt with before this returns.
    if (paused)
        FlushSlotToCloud(false);
}

bool SaveManager::HasCloudConflict() const
{
    SaveWriter* w = Writer();
    return w != nullptr && w->HasConflict();
}

void SaveManager::FlushSlotToCloud(bool force)
{
    qv::Ref<GameProgress> gp = GameProgress::get_Instance();
    // Only the current slot is uploaded this way; -1 means that no numbered slot has been saved
    // since the last flush.
    if (pendingSlot == -1 || gp.IsNull() || pendingSlot != gp->get_CurrentIndex())
        return;
    UploadSlot(pendingSlot, force);
    pendingSlot = -1;
}

bool SaveManager::UploadSlot(int32_t slot, bool force)
{
    SaveWriter* w = Writer();
    if (!CloudSave::IsAvailable() || w == nullptr)
        return false;
    w->QueueCloudSync(slot, force);
    // Blocks until the writer is done. A result of true says that the sync ran, not that a file
    // was uploaded: a conflict or an unreadable cloud copy shows in HasConflict and LastError.
    w->WaitIdle();
    return true;
}

void SaveManager::UpdateCloudSync()
{
    SaveWriter* w = Writer();
    if (!CloudSave::IsAvailable() || w == nullptr)
        return;
    if (w->IsBusy() || pendingSlot == -1)
        return;
    if (w->HasConflict() && MoveToFreeSlot())
        lastCloudSyncTime = 0.0f;
    // No save since the last sync means nothing to upload. Otherwise the interval has to pass as
    // well: after a sync at 100 s, a save at 130 s goes up once the clock is beyond 100 s plus the
    // interval.
    if (!(lastSaveTime > lastCloudSyncTime))
        return;
    const float now = TarvoEngine::Time::get_time();
    if (!(now - lastCloudSyncTime > kCloudSyncInterval))
        return;
    // The time is noted when the sync is queued, whatever its outcome, so a failed one is not
    // repeated each frame.
    lastCloudSyncTime = now;
    w->QueueCloudSync(pendingSlot, false);
    FinishIfFrameLocked(*w);
}

// Gives way to the other game found in the cloud by moving this one to the lowest free slot: first
// the pending slot number, then the progress, then the local file. The result is true only when
// the file was moved.
bool SaveManager::MoveToFreeSlot()
{
    SaveWriter* w = Writer();
    qv::Ref<GameProgress> gp = GameProgress::get_Instance();
    if (w == nullptr || w->IsBusy() || gp.IsNull() || gp->get_CurrentIndex() == -1)
        return false;
    const int32_t free = FindFreeSlot();
    if (free == -1)
    {
        // With no slot free the move is given up, and clearing the flag stops it from being tried
        // each frame; a later sync sets it again if the conflict is still there.
        w->SetConflict(false);
        return false;
    }
    const int32_t old = gp->get_CurrentIndex();
    SaveLog("the cloud holds another game in slot " + std::to_string(old) + "; moving to free slot " +
            std::to_string(free));
    if (pendingSlot == old)
        pendingSlot = free;
    gp->MoveCurrentSlot(free);
    const std::string from = GetLocalSlotPath(old);
    const std::string to = GetLocalSlotPath(free);
    std::string error;
    if (File::Exists(from))
    {
        SaveLog("moving '" + from + "' to '" + to + "'");
        if (File::Move(from, to, error))
            return true;
        GameDebug::Warn(SaveText("SaveManager: " + error), nullptr);
    }
    w->SetConflict(false);
    return false;
}

void SaveManager::AlertStep()
{
    if (!CloudSave::IsSaveChangedAlertDismissed())
        return;
    // Reached once the player has dismissed the alert. The waiting request and its slot are
    // dropped, so the state from before the change is not written over the newer save, and the
    // loader goes back to the menu.
    waitingForAlert = false;
    saveRequested = false;
    pendingSlot = -1;
    if (qv::Ref<LevelLoader> loader = LevelLoader::get_Instance())
        loader->ReturnToMenuAfterSaveChange();
}

// Returns true when it has used this tick, which makes Tick put off saving and syncing to a later
// one; false means there was nothing to compare or that it is not the time for it.
bool SaveManager::CheckCurrentSlotInCloud()
{
    // Without the cloud no slot has a cloud version (flag 8) to compare.
    if (!CloudSave::IsAvailable())
        return false;
    qv::Ref<LoadingScreen> screen = LoadingScreen::get_Instance();
    // Neither during loading nor without a game controller is the current slot compared; its mark
    // stays set until play is under way.
    if (!screen.IsNull() && screen->get_gameObject()->get_activeSelf())
        return false;
    qv::Ref<GameProgress> gp = GameProgress::get_Instance();
    if (gp.IsNull() || gp->get_CurrentIndex() == -1 || !gp->HasState(gp->get_CurrentIndex(), SlotState::ReloadNeeded))
        return false;
    qv::Ref<LevelLoader> loader = LevelLoader::get_Instance();
    if ((!loader.IsNull() && loader->get_IsLoading()) || GameController::get_Instance().IsNull())
        return false;
    const int32_t current = gp->get_CurrentIndex();
    SaveLog("cloud check of slot " + std::to_string(current));
    // A slot marked for reload without a conflict has nothing to compare, so the mark is just
    // taken off.
    if (!gp->HasState(current, SlotState::Conflicted))
    {
        gp->ClearReloadNeeded(current);
        return true;
    }
    SaveLog("slot " + std::to_string(current) + " has a cloud version to compare");
    qv::Ref<SlotRecord> cloud = gp->GetCloudProgress(current);
    qv::Ref<SlotRecord> mine = gp->get_CurrentSlot();
    if (!cloud.IsNull())
    {
        SaveLog("comparing with the cloud's record '" + System::Utf8OrEmpty(cloud->name) + "'");
        if (!mine.IsNull() && System::String::Equals(cloud->name, gp->CurrentSlotIdentifier()))
        {
            // The same game and no newer progress in the cloud: the local record stands. If the
            // cloud is ahead, control falls through to the alert at the end.
            if (!cloud->IsAheadOf(mine))
            {
                SaveLog("slot " + std::to_string(current) + " is in step with the cloud");
                gp->ClearReloadNeeded(current);
                return true;
            }
        }
        else
        {
            SaveLog("the cloud holds another game in slot " + std::to_string(current));
            for (int32_t i = 0; i < kSlotCount; ++i)
            {
                if (i == current)
                    continue;
                // Another slot may already hold this very game. Play then goes on there, a waiting
                // save follows it, and the old slot is marked so that it is read again.
                qv::Ref<SlotRecord> other = gp->GetSlot(i);
                if (!other.IsNull() && other->SameAs(mine))
                {
                    SaveLog("slot " + std::to_string(i) + " holds this game; it becomes current");
                    gp->SetCurrentSlot(i);
                    gp->SetReloadNeeded(current);
                    if (pendingSlot == current)
                        pendingSlot = i;
                    return true;
                }
            }
        }
    }
    // Reached when the cloud's record could not be had, when it is ahead, or when it is another
    // game and no slot holds this one. The mark is not cleared here, so if this call returns false
    // the next Tick compares again.
    waitingForAlert = CloudSave::ShowSaveChangedAlert(Names::kSaveChangedTitleKey, Names::kSaveChangedMessageKey,
                                                      Names::kSaveChangedButtonKey);
    return true;
}
} // namespace Game
