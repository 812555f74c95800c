// A test suite over one volume made once for all its tests: volumes made by
// the file-system tools take a while, and no test changes them.
#pragma once

#include <gtest/gtest.h>

// A test suite over one volume that `make` builds once, before the suite's
// first test; when it fails, so does every test of the suite.
template <class Volume, bool (*kMake)(Volume&)>
class CVolumeSuite : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_volume = new Volume();
        s_made = kMake(*s_volume);
    }
    static void TearDownTestSuite()
    {
        delete s_volume;
        s_volume = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(s_made) << "the volume's tools failed"; }

    static Volume* s_volume;
    static bool s_made;
};

template <class Volume, bool (*kMake)(Volume&)>
Volume* CVolumeSuite<Volume, kMake>::s_volume = nullptr;
template <class Volume, bool (*kMake)(Volume&)>
bool CVolumeSuite<Volume, kMake>::s_made = false;
