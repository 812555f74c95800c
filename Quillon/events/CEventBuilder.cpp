/*
 * Keeps one property list per thread id in a map guarded by one mutex. Each call locks only for
 * its own map step, so one thread's Begin, Add and Take build its event while other threads build
 * theirs.
 */
#include "CEventBuilder.h"

#include <utility>

namespace quillon {

void CEventBuilder::Begin()
{
    std::lock_guard<std::mutex> guard(m_mutex);
    m_pending.erase(std::this_thread::get_id());
}

void CEventBuilder::Add(std::unique_ptr<IProperty> property)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    // operator[] creates the list on the first Add, so Add without Begin still collects.
    m_pending[std::this_thread::get_id()].push_back(std::move(property));
}

PropertyList CEventBuilder::Take()
{
    std::lock_guard<std::mutex> guard(m_mutex);
    const auto found = m_pending.find(std::this_thread::get_id());
    if (found == m_pending.end()) return PropertyList();
    PropertyList properties = std::move(found->second);
    m_pending.erase(found);
    return properties;
}

void CEventBuilder::Clear()
{
    std::lock_guard<std::mutex> guard(m_mutex);
    m_pending.clear();
}

}  // namespace quillon
