/*
 * Checks that RecordError stores the code, the message and the given line in the shared Tarsk
 * exception record, along with the calling source file. The record is cleared before and after, so
 * no other test sees a leftover error.
 */
#include "DataRecoveryCommon/DRErrorRecord.h"

#include <gtest/gtest.h>

#include <string>

#include "TarskBased/TarskErrors.h"
#include "vessgrid/vessgrid.h"

namespace NORV {
namespace {

TEST(DRErrorRecord, NamesTheCallersFileAndLine)
{
    GetTarskException()->Clear();
    RecordError(TarskBased::kErrNotFound, "no disk named disk9", 42);
    ITarskException* record = GetTarskException();
    EXPECT_EQ(record->GetExceptionCode(), TarskBased::kErrNotFound);
    EXPECT_STREQ(record->GetExceptionMsg(), "no disk named disk9");
    int line = 0;
    // GetExceptionSource returns the file name and writes the line through its pointer argument.
    const std::string file = record->GetExceptionSource(&line);
    EXPECT_EQ(line, 42);
    EXPECT_NE(file.find("DRErrorRecordTest.cpp"), std::string::npos) << file;
    GetTarskException()->Clear();
}

}  // namespace
}  // namespace NORV
