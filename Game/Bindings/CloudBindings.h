#pragma once
// The natives of CloudSave (Game/Core/Cloud/CloudSave.api) call the cloud documents plugin's C entry
// points, which belong to the shell above this layer: it installs them at start-up. Without them
// the cloud is unavailable and every call does nothing. Strings in are UTF-8 copies freed after the
// call; strings out are the plugin's malloc'ed copies, freed here. Any thread (the plugin locks).
#include <cstdint>

struct CloudPluginEntryPoints
{
    uint8_t (*isAvailable)();
    char* (*getDocumentsPath)();
    void (*moveFileToCloud)(const char* path);
    char* (*moveFileToTempDirectory)(const char* path);
    void (*deleteFile)(const char* path);
    uint8_t (*isFileDownloaded)(const char* path);
    uint8_t (*isFileDownloading)(const char* path);
    uint8_t (*hasFileBeenUpdated)(const char* path);
    int32_t (*getUpdatedFileCount)();
    uint8_t (*hasConflict)(const char* path);
    char* (*getConflictVersions)(const char* path);
    void (*resolveConflict)(const char* filePath, const char* versionPath);
    void (*showSaveChangedAlert)(const char* title, const char* message, const char* buttonText);
    uint8_t (*isSaveChangedAlertDismissed)();
    void (*resetDownloadPass)();
};

// All null until set; Set replaces the whole set.
const CloudPluginEntryPoints& GetCloudPluginEntryPoints();
void SetCloudPluginEntryPoints(const CloudPluginEntryPoints& entryPoints);
