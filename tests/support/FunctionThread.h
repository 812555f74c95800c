// A thread of either base library (CVelmoraBasedThread, CTarskBasedThread)
// whose Execute() runs a function given by the test.
#pragma once

#include <atomic>
#include <functional>
#include <utility>

#include "Core/Clock.h"

template <class Base>
class CFunctionThread : public Base {
public:
    explicit CFunctionThread(std::function<int()> body) : m_body(std::move(body)) {}
    // The body belongs to this class: the thread must be done before it goes.
    ~CFunctionThread() override
    {
        this->Resume();
        this->Wait(BaseCore::kInfinite);
    }
    std::atomic<bool> executed{false};

protected:
    int Execute() override
    {
        executed = true;
        return m_body();
    }

private:
    std::function<int()> m_body;
};
