// The fixture of product-adapter tests that scan.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AdapterTestBed.h"
#include "FakeAdapterScanning.h"
#include "TestFolder.h"

// A fixture with an adapter, its views and an opened FAT32 image to start
// scans on (an image device lists the whole image as its one partition);
// each rebuild reads the data manager the test filled.
class CAdapterScanTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    // Scans with the data of `store` into `views` and waits for the trees.
    void Rebuild(CHandFilledStore& store, tagRecordingViews& views);
    void Rebuild(CHandFilledStore& store) { Rebuild(store, m_views); }

    static std::vector<int64_t> Links(const tagFILE_LINK* head);

    static CTestFolder* s_folder;
    static std::string s_image;
    CFakeAdapterScanning m_scanning;
    NORV::CDRRefPtr<NORV::IDRDevice> m_device;
    NORV::CDRRefPtr<NORV::CDRProductAdapter> m_adapter;
    tagRecordingViews m_views;
};
