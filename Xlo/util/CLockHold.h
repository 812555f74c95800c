// Holds a CLock for one scope.
#pragma once

#include "CLock.h"

namespace xlo {

class CLockHold {
public:
    explicit CLockHold(CLock& lock) : m_lock(lock) { m_lock.Lock(); }
    ~CLockHold() { m_lock.Unlock(); }
    CLockHold(const CLockHold&) = delete;
    CLockHold& operator=(const CLockHold&) = delete;

private:
    CLock& m_lock;
};

}  // namespace xlo
