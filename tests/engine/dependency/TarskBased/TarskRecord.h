// Checks on the calling thread's exception record after a guarded call.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "TarskBased/BaseException.h"
#include "vessgrid/vessgrid.h"

inline void ExpectRecord(int code, const std::string& messageStart)
{
    ITarskException* record = GetTarskException();
    EXPECT_EQ(record->GetExceptionCode(), code);
    std::string message = record->GetExceptionMsg();
    EXPECT_EQ(message.compare(0, messageStart.size(), messageStart), 0)
        << "message: " << message << "\nexpected start: " << messageStart;
}

// Leaves an error in the record so a test can see a call clear it.
inline void SoilRecord() { GetTarskException()->SetException(1, "earlier failure", 1, "earlier.cpp"); }

// The call must raise a CBaseException with this code and message start.
inline void ExpectRaised(const std::function<void()>& call, int code, const std::string& messageStart)
{
    try {
        call();
        ADD_FAILURE() << "no exception";
    } catch (const CBaseException& e) {
        EXPECT_EQ(e.GetCode(), code);
        std::string message = e.GetMsg();
        EXPECT_EQ(message.compare(0, messageStart.size(), messageStart), 0)
            << "message: " << message << "\nexpected start: " << messageStart;
    }
}
