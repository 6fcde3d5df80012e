#include "Runtime/Analytics/DataBlock.h"

#include "Runtime/Core/Format/Format.h"
#include "Runtime/Core/Hashes/Hashes.h"
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Utilities/PathNameUtility.h"
#include "Runtime/FileSystem/FileEntry.h"
#include "Runtime/FileSystem/FileUtilities.h"

#include <cstring>
#include <ctime>
#include <string_view>

namespace TarvoEngine
{
namespace CloudWebService
{
namespace
{
const uint32_t kBlockNameSeed = 0x8f37154b;
const uint64_t kIdTimeFactor = 100000;
// Kept out of device backups.
const uint32_t kBlockFileFlags = 10;
const int kDeleteTriesBeforeFindings = 2;

// One counter for every block of the process; wraps after 65535.
std::atomic<uint16_t> s_NextSequenceNumber{0};

// Made when missing, kept out of backups, rewritten from its start.
bool OpenBlockFile(const core::string& path, FileAccessor& file)
{
    if (!EnsureFile(path.c_str()))
        return false;
    SetFileAttributes(path.c_str(), kBlockFileFlags, kBlockFileFlags);
    return file.Open(path.c_str(), kFileOpenReadWrite);
}

bool WriteBytes(FileAccessor& file, const void* data, size_t size, uint64_t& total)
{
    if (size == 0)
        return true;
    uint64_t written = 0;
    const bool ok = file.Write(size, data, &written) && written == size;
    total += written;
    return ok;
}

// Cuts what an earlier, longer content left behind.
bool CloseBlockFile(FileAccessor& file, uint64_t length)
{
    const bool cut = file.SetLength(length);
    return file.Close() && cut;
}

bool WriteWholeBlockFile(const core::string& path, const core::string& text)
{
    FileAccessor file;
    if (!OpenBlockFile(path, file))
        return false;
    uint64_t total = 0;
    const bool written = WriteBytes(file, text.data(), text.size(), total);
    return CloseBlockFile(file, total) && written;
}

// Only the bytes really read, whatever size the file claims.
bool ReadSmallFile(const core::string& path, core::string& out)
{
    FileAccessor file;
    if (!file.Open(path.c_str(), kFileOpenRead))
        return false;
    const uint64_t size = file.GetSize();
    core::string text(kMemCloudService);
    uint64_t read = 0;
    if (size > 0)
    {
        text.resize(size);
        if (!file.Read(size, text.data(), &read))
            read = 0;
        text.resize(read);
    }
    file.Close();
    if (read == 0)
        return false;
    out = text;
    return true;
}

// "(<digits>)" at the start of a line: the flags, and where the text begins.
bool ParseFlagsPrefix(std::string_view line, uint32_t& flags, size_t& textStart)
{
    if (line.size() < 3 || line[0] != '(')
        return false;
    uint64_t value = 0;
    size_t i = 1;
    for (; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i)
    {
        value = value * 10 + static_cast<uint64_t>(line[i] - '0');
        if (value > UINT32_MAX)
            return false;
    }
    if (i == 1 || i >= line.size() || line[i] != ')')
        return false;
    flags = static_cast<uint32_t>(value);
    textStart = i + 1;
    return true;
}

// The id in a name's leading digits; 0 without digits or beyond 64 bits.
uint64_t ParseBlockId(const core::string& name)
{
    uint64_t id = 0;
    for (char c : std::string_view(name.c_str(), name.size()))
    {
        if (c < '0' || c > '9')
            break;
        const uint64_t digit = static_cast<uint64_t>(c - '0');
        if (id > (UINT64_MAX - digit) / 10)
            return 0;
        id = id * 10 + digit;
    }
    return id;
}

bool IsFolderAt(const core::string& path)
{
    return IsDirectoryCreated(path.c_str());
}
} // namespace

EventRecord::EventRecord() : text(kMemCloudService), urlText(kMemCloudService) {}

EventRecord* EventRecord::Create(const core::string& text, int32_t flags, int32_t formatMode, const core::string& url)
{
    EventRecord* record = TARVO_NEW(EventRecord, kMemCloudService)();
    record->text = text;
    record->urlText = url;
    record->flags = flags;
    record->formatMode = formatMode;
    return record;
}

void EventRecord::Release()
{
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        TARVO_DELETE(this, kMemCloudService);
}

DataBlock::DataBlock()
    : archiveFolder(kMemCloudService), name(kMemCloudService), formatText(kMemCloudService),
      sessionHeader(kMemCloudService), events(kMemCloudService)
{
}

DataBlock::~DataBlock()
{
    Reset();
}

void DataBlock::Reset()
{
    name.clear();
    formatText.clear();
    sessionHeader.clear();
    for (EventRecord* record : events)
        record->Release();
    events.clear();
    inUse = eventsChanged = headerChanged = handedOver = false;
    id = 0;
    creationTime = 0;
    sequenceNumber = 0;
    folderLocked = eventsDeleted = eventsLocked = headerDeleted = headerLocked = false;
}

void DataBlock::RemoveFirstEvents(size_t count)
{
    if (events.empty())
        return;
    const size_t removed = count < events.size() ? count : events.size();
    for (size_t i = 0; i < removed; ++i)
        events[i]->Release();
    events.erase(events.begin(), events.begin() + removed);
    eventsChanged = true;
}

void DataBlock::AssignId()
{
    creationTime = static_cast<uint32_t>(time(nullptr));
    sequenceNumber = s_NextSequenceNumber.fetch_add(1, std::memory_order_relaxed);
    id = static_cast<uint64_t>(creationTime) * kIdTimeFactor + sequenceNumber;
}

void DataBlock::AddEvent(EventRecord* record)
{
    record->AddRef();
    events.push_back(record);
    if (id == 0)
        AssignId();
    eventsChanged = true;
}

bool DataBlock::IsSafeBlockName(const core::string& blockName)
{
    const std::string_view view(blockName.c_str(), blockName.size());
    return !view.empty() && view != "." && view != ".." && view.find('/') == std::string_view::npos &&
           view.find('\0') == std::string_view::npos;
}

core::string DataBlock::BlockPath(const core::string& blockName) const
{
    return AppendPathName(archiveFolder, blockName);
}

int32_t DataBlock::GetFormatMode() const
{
    if (formatText.empty())
        return kEventFormatConfigured;
    return strncmp(formatText.c_str(), "3|", 2) == 0 ? kEventFormatAlone : kEventFormatLines;
}

core::string DataBlock::GetFormatUrl() const
{
    if (GetFormatMode() != kEventFormatAlone)
        return core::string(kMemCloudService);
    return core::string(std::string_view(formatText.c_str() + 2, formatText.size() - 2), kMemCloudService);
}

bool DataBlock::WriteEvents(const core::string& folder)
{
    FileAccessor file;
    if (!OpenBlockFile(AppendPathName(folder, "e"), file))
        return false;
    uint64_t total = 0;
    bool ok = true;
    for (size_t i = 0; i < events.size() && ok; ++i)
    {
        const EventRecord& record = *events[i];
        if (record.flags != 0)
        {
            const core::string prefix = Format("(%u)", static_cast<uint32_t>(record.flags));
            ok = WriteBytes(file, prefix.data(), prefix.size(), total);
        }
        ok = ok && WriteBytes(file, record.text.data(), record.text.size(), total) && WriteBytes(file, "\n", 1, total);
    }
    return CloseBlockFile(file, total) && ok && !events.empty();
}

bool DataBlock::Save()
{
    if (name.empty())
    {
        if (id == 0)
            AssignId();
        name = Format("%llu.%08x", static_cast<unsigned long long>(id),
                      HashXXH32(sessionHeader.data(), sessionHeader.size(), kBlockNameSeed));
    }
    const core::string folder = BlockPath(name);
    if (!EnsureDirectory(folder.c_str(), false))
        return false;
    bool headerWritten = !headerChanged;
    if (headerChanged)
    {
        headerWritten = WriteWholeBlockFile(AppendPathName(folder, "s"), sessionHeader);
        if (!formatText.empty())
            WriteWholeBlockFile(AppendPathName(folder, "g"), formatText);
    }
    const bool eventsWritten = WriteEvents(folder);
    if (!headerWritten && !eventsWritten)
        return false;
    headerChanged = eventsChanged = false;
    return true;
}

bool DataBlock::SaveEvents()
{
    if (!eventsChanged)
        return true;
    if (name.empty() || !WriteEvents(BlockPath(name)))
        return false;
    eventsChanged = false;
    return true;
}

void DataBlock::AddLine(const char* line, size_t length)
{
    const std::string_view view(line, length);
    if (view.empty())
        return;
    uint32_t flags = 0;
    size_t textStart = 0;
    if (!ParseFlagsPrefix(view, flags, textStart))
        textStart = 0;
    EventRecord* record =
        EventRecord::Create(core::string(view.substr(textStart), kMemCloudService), static_cast<int32_t>(flags));
    record->owner = owner;
    events.push_back(record);
}

bool DataBlock::LoadEvents(const core::string& path, uint8_t* buffer, size_t bufferSize)
{
    if (buffer == nullptr || bufferSize == 0)
        return false;
    FileAccessor file;
    if (!file.Open(path.c_str(), kFileOpenRead))
        return false;
    const uint64_t size = file.GetSize();
    if (size == 0)
    {
        file.Close();
        return false;
    }
    for (EventRecord* record : events)
        record->Release();
    events.clear();
    // A line that runs across chunk borders gathers here.
    core::string pending(kMemCloudService);
    uint64_t consumed = 0;
    bool ok = true;
    while (consumed < size)
    {
        const uint64_t want = size - consumed < bufferSize ? size - consumed : bufferSize;
        uint64_t read = 0;
        if (!file.Read(want, buffer, &read) || read == 0 || read > want)
        {
            ok = false;
            break;
        }
        consumed += read;
        const char* chunk = reinterpret_cast<const char*>(buffer);
        size_t start = 0;
        for (size_t i = 0; i < read; ++i)
        {
            if (chunk[i] != '\n')
                continue;
            if (pending.empty())
                AddLine(chunk + start, i - start);
            else
            {
                pending.append(chunk + start, i - start);
                AddLine(pending.data(), pending.size());
                pending.clear();
            }
            start = i + 1;
        }
        pending.append(chunk + start, read - start);
    }
    file.Close();
    return ok;
}

uint32_t DataBlock::CreationTimeOf(const core::string& blockName)
{
    return static_cast<uint32_t>(ParseBlockId(blockName) / kIdTimeFactor);
}

bool DataBlock::Load(const core::string& blockName, uint8_t* buffer, size_t bufferSize)
{
    if (!IsSafeBlockName(blockName))
        return false;
    name = blockName;
    id = ParseBlockId(blockName);
    creationTime = static_cast<uint32_t>(id / kIdTimeFactor);
    sequenceNumber = static_cast<uint16_t>(id % kIdTimeFactor);
    const core::string folder = BlockPath(blockName);
    const bool eventsRead = LoadEvents(AppendPathName(folder, "e"), buffer, bufferSize);
    const bool headerRead = ReadSmallFile(AppendPathName(folder, "s"), sessionHeader);
    ReadSmallFile(AppendPathName(folder, "g"), formatText);
    if (!eventsRead && !headerRead)
        return false;
    eventsChanged = headerChanged = false;
    return true;
}

void DataBlock::Neutralise(const core::string& path, bool& deleted, bool& locked)
{
    deleted = true;
    locked = false;
    if (!PathExists(path.c_str()) || DeleteExistingPath(path.c_str(), false))
        return;
    locked = IsPathLocked(path.c_str());
    // What cannot be removed at least no longer reads as an event or a header.
    FileAccessor file;
    if (file.Open(path.c_str(), kFileOpenReadWrite))
    {
        uint64_t written = 0;
        file.WriteAt(0, 1, "\n", &written);
        file.Close();
    }
    deleted = DeleteExistingPath(path.c_str(), false);
}

bool DataBlock::Delete(const core::string& blockName)
{
    folderLocked = eventsDeleted = eventsLocked = headerDeleted = headerLocked = false;
    if (!IsSafeBlockName(blockName))
        return false;
    const core::string folder = BlockPath(blockName);
    for (int i = 0; i < kDeleteTriesBeforeFindings; ++i)
    {
        DeletePathRecursive(folder.c_str());
        if (!IsFolderAt(folder))
            return true;
    }
    if (IsFolderAt(folder))
    {
        StringSet files;
        ListDirectory(folder.c_str(), kListSkipDirectories, files, 2);
        for (const core::string& file : files)
            folderLocked = folderLocked || IsPathLocked(file.c_str());
    }
    Neutralise(AppendPathName(folder, "e"), eventsDeleted, eventsLocked);
    Neutralise(AppendPathName(folder, "s"), headerDeleted, headerLocked);
    DeletePathRecursive(folder.c_str());
    return !IsFolderAt(folder);
}

bool DataBlock::MarkDispatched(const core::string& blockName)
{
    return IsSafeBlockName(blockName) && WriteWholeBlockFile(AppendPathName(BlockPath(blockName), "d"), core::string());
}

bool DataBlock::IsMarkedDispatched(const core::string& blockName) const
{
    return IsSafeBlockName(blockName) && FileExists(AppendPathName(BlockPath(blockName), "d").c_str());
}
} // namespace CloudWebService
} // namespace TarvoEngine
