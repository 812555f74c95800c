// The user's access token, shared by the user centre's and the recording
// service's tasks; written and read from any thread.
#pragma once

#include <mutex>
#include <string>

#include "IKVQServices.h"

class CKVQToken : public IKVQToken {
public:
    bool GetAccessToken(char* buffer, int size) override;
    void SetAccessToken(const char* token) override;

private:
    std::mutex m_lock;
    std::string m_token;
};
