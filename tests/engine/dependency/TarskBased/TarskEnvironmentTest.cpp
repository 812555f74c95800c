/*
 * Tests setting, reading and deleting environment variables and the error record they leave. A
 * successful set or delete leaves the record at code 0 even after SoilRecord, and a failed read
 * raises kErrNotFound without touching the output string.
 */
#include "TarskBased/TarskEnvironment.h"

#include <gtest/gtest.h>

#include <string>

#include "SavedVariable.h"
#include "TarskBased/TarskErrors.h"
#include "TarskRecord.h"

namespace TarskBased {
namespace {

TEST(TarskEnvironment, SetGetAndDelete)
{
    SavedVariable saved("TARSK_TEST_VARIABLE");
    SoilRecord();
    EXPECT_TRUE(set_environment_variable("TARSK_TEST_VARIABLE", "one"));
    EXPECT_EQ(GetTarskException()->GetExceptionCode(), 0);
    EXPECT_TRUE(set_environment_variable("TARSK_TEST_VARIABLE", "two"));  // overwrites
    std::string value;
    EXPECT_TRUE(get_environment_variable("TARSK_TEST_VARIABLE", value));
    EXPECT_EQ(value, "two");

    SoilRecord();
    EXPECT_TRUE(delete_environment_variable("TARSK_TEST_VARIABLE"));
    EXPECT_EQ(GetTarskException()->GetExceptionCode(), 0);
    value = "kept";
    // After the delete, a read raises with errno 2 in its message.
    ExpectRaised([&] { get_environment_variable("TARSK_TEST_VARIABLE", value); }, kErrNotFound,
                 "get_environment_variable error, name = TARSK_TEST_VARIABLE: errno: 2 ");
    EXPECT_EQ(value, "kept");
}

TEST(TarskEnvironment, InvalidNameIsRecorded)
{
    // A name holding '=' and an empty name are refused: the call returns false and records
    // kErrGeneral with errno 22.
    EXPECT_FALSE(set_environment_variable("A=B", "x"));
    ExpectRecord(kErrGeneral, "set_environment_variable error: errno: 22 ");
    EXPECT_FALSE(set_environment_variable("", "x"));
    ExpectRecord(kErrGeneral, "set_environment_variable error: errno: 22 ");
}

}  // namespace
}  // namespace TarskBased
