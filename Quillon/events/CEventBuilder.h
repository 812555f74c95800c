// The events being built, one per thread: a thread's properties go to its
// own event only, so events of different threads never mix and no lock is
// held between the calls that build one.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "IProperty.h"

namespace quillon {

using PropertyList = std::vector<std::unique_ptr<IProperty>>;

class CEventBuilder {
public:
    // Begins the calling thread's event, dropping what it had collected.
    void Begin();
    // Appends to the calling thread's event.
    void Add(std::unique_ptr<IProperty> property);
    // Ends the calling thread's event and hands over its properties.
    PropertyList Take();
    // Drops every thread's event.
    void Clear();

private:
    std::mutex m_mutex;
    std::map<std::thread::id, PropertyList> m_pending;
};

}  // namespace quillon
