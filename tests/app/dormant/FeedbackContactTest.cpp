/*
 * Table-driven checks of IsEmailAddress and IsPhoneNumber. Each row gives a reason, the input as
 * UTF-8 and whether it must be accepted, and the loops tag any failing row with its reason through
 * SCOPED_TRACE.
 */
#include "FeedbackContact.h"

#include <gtest/gtest.h>

namespace {

struct tagFormCase {
    const char* why;
    const char* text;
    bool accepted;
};

TEST(FeedbackContact, EmailAddressNeedsOneAtAndADottedDomain)
{
    const tagFormCase cases[] = {
        {"plain", "user@example.cn", true},
        {"dotted local part and sub-domain", "first.last@mail.example.com", true},
        {"non-ASCII domain", "用户@例子.中国", true},
        {"no at", "user.example.cn", false},
        {"two ats", "a@b@c.cn", false},
        {"nothing before the at", "@example.cn", false},
        {"domain without a dot", "user@localhost", false},
        {"empty label before the dot", "user@.cn", false},
        {"trailing dot", "user@example.", false},
        {"double dot", "user@example..cn", false},
        {"white space", "us er@example.cn", false},
    };
    for (const tagFormCase& c : cases) {
        SCOPED_TRACE(c.why);
        // fromUtf8 keeps the non-ASCII rows (the Chinese address) as the intended characters
        // rather than bytes read in the local encoding.
        EXPECT_EQ(IsEmailAddress(QString::fromUtf8(c.text)), c.accepted);
    }
}

// The rows bracket both length limits: six and twenty digits pass, while five and twenty-one fail.
// A plus is allowed only once and only at the front. Full-width digits fail, so only ASCII digits
// count.
TEST(FeedbackContact, PhoneNumberIsSixToTwentyDigitsAfterAnOptionalPlus)
{
    const tagFormCase cases[] = {
        {"mobile", "13800138000", true},
        {"international", "+8613800138000", true},
        {"six digits", "123456", true},
        {"twenty digits", "12345678901234567890", true},
        {"five digits", "12345", false},
        {"twenty-one digits", "123456789012345678901", false},
        {"plus alone before too few", "+12345", false},
        {"plus inside", "86+13800138000", false},
        {"two pluses", "++8613800138000", false},
        {"letters", "1380013800a", false},
        {"spaces", "138 0013 8000", false},
        {"dashes", "010-12345678", false},
        {"full-width digits", "１３８００１３８０００", false},
    };
    for (const tagFormCase& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(IsPhoneNumber(QString::fromUtf8(c.text)), c.accepted);
    }
}

}  // namespace
