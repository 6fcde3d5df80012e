#pragma once
// Entries over an IFile that belongs to no mounted handler (memory buffers, an arriving download):
// a FileAccessor opened on such an entry reads and writes the file.
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/FileSystem/FileEntry.h"

// The adapter lives as long as any entry (or accessor) names it; with ownsFile the file is
// closed and destroyed (under the label) together with it, so an entry can be opened, closed
// and opened again.
FileEntry CreateFileEntryForFile(MemLabel label, IFile* file, bool ownsFile, const char* name = "memory");
// A memory file over the buffer (borrowed, or owned and freed under the label) behind an entry.
FileEntry MakeMemoryFileEntry(MemLabel label, FileOpenMode mode, void* buffer, uint64_t size, bool takeOwnership);
