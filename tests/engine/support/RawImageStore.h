// A data manager over an image device whose one volume is raw: each file
// record names its bytes by first sector and size, so tests control exactly
// what the file system reads for a record.
#pragma once

#include <string>

#include "AdapterTestBed.h"
#include "FileSystem/IDRFileSystem.h"

class CRawImageStore {
public:
    // Writes `image` (whole sectors) to path and opens it as a device; the
    // volume's file system is made by the registry for `fileSystemType`. The
    // volume record claims volumeBytes (0: the image's size); files larger
    // than it are not filed.
    CRawImageStore(const std::string& path, const std::string& image,
                   unsigned long long fileSystemType = NORV::kFileSystemUnknown, unsigned long long volumeBytes = 0);
    bool Ready() const { return store && m_volume >= 0; }

    // A file (or folder) record under parent (the volume when -1); its id.
    long long Add(long long parent, int type, const std::string& name, unsigned long long firstSector,
                  unsigned long long size, bool deleted = false);
    long long Volume() const { return m_volume; }

    NORV::CDRRefPtr<NORV::IDRDevice> device;
    NORV::CDRRefPtr<NORV::IDRDataManager> store;

private:
    long long m_volume = -1;
};
