// One compression unit of an NTFS compressed attribute: the VCN range it
// covers and the stream its compressed clusters are read through.
#pragma once

#include <cstdint>

#include "FileSystemCommon/IDRFileStream.h"

namespace NORV {

class INtfsBlock {
public:
    virtual long long GetBlockSize() = 0;
    virtual long long GetBlockInFileOffset() = 0;
    virtual int ReadBlock(long long offset, unsigned char* buffer, int length) = 0;
    virtual int GetCluserSize() = 0;

protected:
    virtual ~INtfsBlock() = default;
};

class CNtfsBlock : public INtfsBlock {
public:
    // Takes over the caller's reference on data.stream. A cluster size of 0
    // stands for 4096.
    CNtfsBlock(long long firstVcn, long long lastVcn, int clusterSize, unsigned compressedClusters,
               tagSTREAM_NODE data);
    ~CNtfsBlock() override;
    CNtfsBlock(const CNtfsBlock&) = delete;
    CNtfsBlock& operator=(const CNtfsBlock&) = delete;

    long long GetBlockSize() override;
    long long GetBlockInFileOffset() override;
    // The plain block holds no data of its own.
    int ReadBlock(long long, unsigned char*, int) override { return 0; }
    int GetCluserSize() override { return m_clusterBytes; }

protected:
    long long m_firstVcn;
    long long m_lastVcn;
    int m_clusterBytes;
    unsigned m_compressedClusters;
    tagSTREAM_NODE m_data;
};

}  // namespace NORV
