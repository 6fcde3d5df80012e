// The natives of CloudSave (CloudSave.api) over the cloud plugin's entry points the shell installs.
#include "Game/Bindings/CloudBindings.h"

#include "Game/Core/Cloud/CloudSave.h"
#include "Runtime/Core/Callbacks/Seams.h"

#include <cstdlib>
#include <string>

namespace
{
// Empty until the shell installs its set. Each native below tests its own entry first, so without
// a plugin the actions do nothing and the queries answer false, 0 or null, except the alert query,
// which answers true.
CloudPluginEntryPoints g_CloudEntryPoints{};

// A UTF-8 copy of a managed argument that lives for the call (null as NULL).
class Utf8Argument
{
  public:
    // Null and empty stay distinct for the plugin: a null string is passed as a null pointer, an
    // empty one as a pointer to an empty text.
    explicit Utf8Argument(const qv::Ref<System::String>& s) : m_Null(s.IsNull())
    {
        if (!m_Null)
            m_Text = s->ToUtf8();
    }
    // Points into this object, so it is valid only while the object lives. The natives pass a
    // temporary, which lasts to the end of the full expression and so outlives the plugin call;
    // keeping the pointer in a variable for a later statement would leave it dangling.
    const char* get() const { return m_Null ? nullptr : m_Text.c_str(); }

  private:
    bool m_Null;
    std::string m_Text;
};

// Takes the plugin's malloc'ed answer (NULL as null).
qv::Ref<System::String> TakePluginText(char* text)
{
    if (text == nullptr)
        return nullptr;
    // The managed string has to be built before the buffer is freed. Each call takes over its
    // buffer, so a plugin function must return a fresh allocation and never a literal or a shared
    // buffer.
    qv::Ref<System::String> result = System::String::FromUtf8(text);
    std::free(text);
    return result;
}
} // namespace

const CloudPluginEntryPoints& GetCloudPluginEntryPoints()
{
    return g_CloudEntryPoints;
}

void SetCloudPluginEntryPoints(const CloudPluginEntryPoints& entryPoints)
{
    g_CloudEntryPoints = entryPoints;
    // The flag follows isAvailable alone: a set lacking that entry is noted as not installed,
    // whatever else it holds.
    NoteSeamInstalled("SetCloudPluginEntryPoints", entryPoints.isAvailable != nullptr);
}

bool CloudSave_Plugin_IsAvailable()
{
    return g_CloudEntryPoints.isAvailable != nullptr && g_CloudEntryPoints.isAvailable() != 0;
}

qv::Ref<System::String> CloudSave_Plugin_GetDocumentsPath()
{
    return g_CloudEntryPoints.getDocumentsPath != nullptr ? TakePluginText(g_CloudEntryPoints.getDocumentsPath())
                                                          : nullptr;
}

void CloudSave_Plugin_MoveFileToCloud(qv::Ref<System::String> path)
{
    if (g_CloudEntryPoints.moveFileToCloud != nullptr)
        g_CloudEntryPoints.moveFileToCloud(Utf8Argument(path).get());
}

qv::Ref<System::String> CloudSave_Plugin_MoveFileToTempDirectory(qv::Ref<System::String> path)
{
    if (g_CloudEntryPoints.moveFileToTempDirectory == nullptr)
        return nullptr;
    return TakePluginText(g_CloudEntryPoints.moveFileToTempDirectory(Utf8Argument(path).get()));
}

void CloudSave_Plugin_DeleteFile(qv::Ref<System::String> path)
{
    if (g_CloudEntryPoints.deleteFile != nullptr)
        g_CloudEntryPoints.deleteFile(Utf8Argument(path).get());
}

bool CloudSave_Plugin_IsFileDownloaded(qv::Ref<System::String> path)
{
    return g_CloudEntryPoints.isFileDownloaded != nullptr &&
           g_CloudEntryPoints.isFileDownloaded(Utf8Argument(path).get()) != 0;
}

bool CloudSave_Plugin_IsFileDownloading(qv::Ref<System::String> path)
{
    return g_CloudEntryPoints.isFileDownloading != nullptr &&
           g_CloudEntryPoints.isFileDownloading(Utf8Argument(path).get()) != 0;
}

bool CloudSave_Plugin_HasFileBeenUpdated(qv::Ref<System::String> path)
{
    return g_CloudEntryPoints.hasFileBeenUpdated != nullptr &&
           g_CloudEntryPoints.hasFileBeenUpdated(Utf8Argument(path).get()) != 0;
}

int32_t CloudSave_Plugin_GetUpdatedFileCount()
{
    return g_CloudEntryPoints.getUpdatedFileCount != nullptr ? g_CloudEntryPoints.getUpdatedFileCount() : 0;
}

bool CloudSave_Plugin_HasConflict(qv::Ref<System::String> path)
{
    return g_CloudEntryPoints.hasConflict != nullptr && g_CloudEntryPoints.hasConflict(Utf8Argument(path).get()) != 0;
}

qv::Ref<System::String> CloudSave_Plugin_GetConflictVersions(qv::Ref<System::String> path)
{
    // Null also stands for a plugin that answered NULL, so a script cannot tell the two cases
    // apart.
    if (g_CloudEntryPoints.getConflictVersions == nullptr)
        return nullptr;
    return TakePluginText(g_CloudEntryPoints.getConflictVersions(Utf8Argument(path).get()));
}

void CloudSave_Plugin_ResolveConflict(qv::Ref<System::String> filePath, qv::Ref<System::String> versionPath)
{
    // Both temporaries live until the call returns, so the two paths are valid side by side.
    if (g_CloudEntryPoints.resolveConflict != nullptr)
        g_CloudEntryPoints.resolveConflict(Utf8Argument(filePath).get(), Utf8Argument(versionPath).get());
}

void CloudSave_Plugin_ShowSaveChangedAlert(qv::Ref<System::String> title, qv::Ref<System::String> message,
                                           qv::Ref<System::String> buttonText)
{
    if (g_CloudEntryPoints.showSaveChangedAlert != nullptr)
        g_CloudEntryPoints.showSaveChangedAlert(Utf8Argument(title).get(), Utf8Argument(message).get(),
                                                Utf8Argument(buttonText).get());
}

bool CloudSave_Plugin_IsSaveChangedAlertDismissed()
{
    // The default is the reverse of the other queries: without the entry the alert counts as
    // dismissed, so a script that waits for it to close is not held up forever.
    return g_CloudEntryPoints.isSaveChangedAlertDismissed == nullptr ||
           g_CloudEntryPoints.isSaveChangedAlertDismissed() != 0;
}

void CloudSave_Plugin_ResetDownloadPass()
{
    if (g_CloudEntryPoints.resetDownloadPass != nullptr)
        g_CloudEntryPoints.resetDownloadPass();
}

// The tables generated from CloudSave.api.
#include "Game/Core/Cloud/CloudSave.natives.inc"
