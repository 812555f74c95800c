/*
 * Prepares scan tests over one FAT32 image of 40 MiB, made once per suite in a temporary folder.
 * Each test then opens that image as a device and builds a fresh adapter. Rebuild gives the
 * hand-filled store to the fake scanning as its next data, starts a scan and waits for the rebuild
 * task. TearDown frees whatever the adapter attached to the default views.
 */
#include "AdapterScanTest.h"

#include "DiskImageTools.h"

using namespace NORV;

CTestFolder* CAdapterScanTest::s_folder = nullptr;
std::string CAdapterScanTest::s_image;

void CAdapterScanTest::SetUpTestSuite()
{
    constexpr uint64_t kImageBytes = 40ull * 1024 * 1024;
    s_folder = new CTestFolder();
    s_image = s_folder->File("volume.img");
    // On failure the path is cleared, so every SetUp stops at its first assertion instead of
    // opening a missing image.
    if (!MakeFat32Image(s_image, kImageBytes, 512, 1)) s_image.clear();
}

void CAdapterScanTest::TearDownTestSuite()
{
    delete s_folder;
    s_folder = nullptr;
}

void CAdapterScanTest::SetUp()
{
    ASSERT_FALSE(s_image.empty());
    m_device = OpenImageDevice(s_image);
    ASSERT_TRUE(m_device);
    m_adapter = MakeTestAdapter();
}

void CAdapterScanTest::TearDown()
{
    FreeViewRecords(*m_adapter, m_views);
    m_adapter = nullptr;
}

void CAdapterScanTest::Rebuild(CHandFilledStore& store, tagRecordingViews& views)
{
    m_scanning.nextData = store.store;
    ASSERT_TRUE(StartTestScan(*m_adapter, m_device.Get(), views));
    ASSERT_TRUE(WaitForRebuild(*m_adapter));
}

std::vector<int64_t> CAdapterScanTest::Links(const tagFILE_LINK* head)
{
    std::vector<int64_t> ids;
    for (; head; head = head->next) ids.push_back(head->fileId);
    return ids;
}
