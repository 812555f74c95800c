/*
 * Holds the access token under a lock; readers copy it into a buffer they own.
 */
#include "CKVQToken.h"

#include <cstring>

bool CKVQToken::GetAccessToken(char* buffer, int size)
{
    std::lock_guard<std::mutex> hold(m_lock);
    if (buffer == nullptr || size < 1 || m_token.empty()) return false;
    // Truncates to fit. For example, token "abcdef" with size 4 copies "abc" followed by a NUL.
    size_t n = std::min(m_token.size(), static_cast<size_t>(size - 1));
    std::memcpy(buffer, m_token.data(), n);
    buffer[n] = '\0';
    return true;
}

void CKVQToken::SetAccessToken(const char* token)
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_token = token != nullptr ? token : "";
}
