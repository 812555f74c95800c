// The bed of the recovery writer's tests: a raw image of numbered sectors,
// scanned by the adapter with every item ticked, or read by a file system of
// the test's own.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "AdapterScanTest.h"
#include "FileSystem/IDRFileSystemMgr.h"
#include "FileSystemCommon/CDRFileStreamBase.h"
#include "ProductAdapter/DRTreeItemData.h"
#include "ProductAdapter/DRTreeListRecords.h"
#include "RawImageStore.h"
#include "RecoveryDisks.h"

// The recovery record's selection word for the path tree.
inline constexpr uint32_t kPathTreeWord = kTreePath << 2;

// A stream of 'd' bytes that fails as a damaged disk makes it fail.
enum class eDamage {
    kNone,
    kReadFails,          // the read answers -1
    kReadFailsPastHead,  // the read answers -1 past the first bytes
    kZeroFilled,         // the read succeeds with zeros, counted by the stream
    kUnreadableSectors,  // the read succeeds with zeros, counted by the device
};

class CDamagedStream final : public NORV::CDRFileStreamBase {
public:
    CDamagedStream(long long size, eDamage damage, NORV::CDRRefPtr<NORV::IDRFileHandle> device)
        : m_size(size), m_damage(damage), m_device(std::move(device))
    {
    }
    long long GetSize() override { return m_size; }
    bool SetSize(long long) override { return true; }
    int Read(long long offset, void* buffer, unsigned int length) override
    {
        if (!InBounds(offset, length, m_size) || m_damage == eDamage::kReadFails) return -1;
        if (m_damage == eDamage::kReadFailsPastHead && offset > 0) return -1;
        std::memset(buffer, m_damage == eDamage::kNone || m_damage == eDamage::kReadFailsPastHead ? 'd' : 0, length);
        if (m_damage == eDamage::kZeroFilled) m_damagedBytes += length;
        if (m_damage == eDamage::kUnreadableSectors && m_device) m_device->AddUnreadableSectors(1);
        return 0;
    }
    bool SetTmpBufferSize(int) override { return true; }
    int GetTmpBufferSize() override { return 0; }
    long long GetSector(long long) override { return -1; }
    unsigned long long GetDamagedBytes() override { return m_damagedBytes; }

private:
    long long m_size;
    eDamage m_damage;
    NORV::CDRRefPtr<NORV::IDRFileHandle> m_device;
    unsigned long long m_damagedBytes = 0;
};

// The folders below root, by their paths relative to it.
inline std::vector<std::string> FoldersBelow(const std::string& root)
{
    std::vector<std::string> folders;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
        if (entry.is_directory()) folders.push_back(std::filesystem::relative(entry.path(), root).string());
    std::sort(folders.begin(), folders.end());
    return folders;
}

// A raw image read by a file system of the test's own (registered under its
// kType), scanned through an adapter with every file ticked.
template <class FileSystem>
class CScriptedVolume {
public:
    // The volume claims volumeBytes (0: the image's size), so a file may be
    // larger than the few sectors the image holds.
    explicit CScriptedVolume(const std::string& image, unsigned long long volumeBytes = 0)
    {
        NORV::CDRRefPtr<NORV::IDRFileSystemMgr>::Adopt(NORV::GetFileSystemMgr())
            ->RegisterFileSystem(FileSystem::kType, &Create);
        m_raw = std::make_unique<CRawImageStore>(m_folder.File("raw.img"), image, FileSystem::kType, volumeBytes);
    }
    ~CScriptedVolume() { FreeViewRecords(*m_adapter, m_views); }

    CRawImageStore& Raw() { return *m_raw; }
    NORV::CDRProductAdapter& Adapter() { return *m_adapter; }
    tagTreeListInfo Views() { return m_views.Info(); }
    CRecordingTreeCtrl& PathTree() { return m_views.pathTree; }
    bool ScanAndTickAll()
    {
        m_scanning.nextData = m_raw->store;
        if (!m_raw->Ready() || !StartTestScan(*m_adapter, m_raw->device.Get(), m_views) || !WaitForRebuild(*m_adapter))
            return false;
        TickWholeTree(m_views.pathTree);
        return true;
    }

private:
    static NORV::IDRFileSystem* Create(unsigned long long, NORV::IDRUnknown* device, NORV::IDRInformation* partition,
                                       unsigned long long start, unsigned long long end, unsigned long long boot, void*,
                                       int)
    {
        return new FileSystem(device, partition, start, end, boot);
    }

    CTestFolder m_folder;
    std::unique_ptr<CRawImageStore> m_raw;
    CFakeAdapterScanning m_scanning;
    NORV::CDRRefPtr<NORV::CDRProductAdapter> m_adapter = MakeTestAdapter();
    tagRecordingViews m_views;
};

// A raw image of 64 sectors: sector s holds bytes s*7 + i.
inline std::string SectorImage()
{
    std::string image(64 * 512, '\0');
    for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<char>((i / 512) * 7 + i);
    return image;
}

// The sector image scanned by the fixture's adapter; Build() ticks every item.
class RecoveryWriterTest : public CAdapterScanTest {
protected:
    void SetUp() override
    {
        CAdapterScanTest::SetUp();
        m_image = SectorImage();
        m_raw = std::make_unique<CRawImageStore>(m_folder.File("raw.img"), m_image);
        ASSERT_TRUE(m_raw->Ready());
    }
    void Build()
    {
        m_scanning.nextData = m_raw->store;
        ASSERT_TRUE(StartTestScan(*m_adapter, m_device.Get(), m_views));
        ASSERT_TRUE(WaitForRebuild(*m_adapter));
        TickWholeTreeHere();
    }
    void TickWholeTreeHere()
    {
        for (CRecordingTreeCtrl::Item* item : m_views.pathTree.Subtree()) {
            item->check = kItemChecked;
            uint64_t word = 0;
            if (!NORV::GetTreePara(item->data, kTreePath, word)) continue;
            auto* bits = static_cast<uint8_t*>(NORV::GetCheckState(item->data, kTreePath));
            for (uint32_t i = 0; bits && i < NORV::CheckWordCount(word); ++i) bits[i / 8] |= uint8_t(1u << (i % 8));
        }
    }
    std::string Bytes(unsigned long long sector, size_t size) const { return m_image.substr(sector * 512, size); }

    CTestFolder m_folder;
    std::string m_image;
    std::unique_ptr<CRawImageStore> m_raw;
};
