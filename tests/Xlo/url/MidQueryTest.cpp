// How the machine identifier joins a web address's query.
#include "MidQuery.h"

#include <gtest/gtest.h>

#include "JoinCases.h"

namespace {

TEST(MidQueryTest, QueryJoiningTable)
{
    for (const JoinCase& c : kJoinCases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(xlo::JoinMidQuery(c.url, c.mid), c.expected);
    }
}

}  // namespace
