/*
 * Builds the common header lines. When the token source fills the 256-byte buffer, the accept line
 * for that token is added.
 */
#include "CKVQTokenHeader.h"

#include "CKVQBaseTask.h"

std::string HeaderLinesWithToken(const CServerSetting& setting, IKVQToken* token)
{
    std::string lines = setting.GetCommonHeader();
    char buffer[256];
    if (token != nullptr && token->GetAccessToken(buffer, sizeof(buffer)))
        lines += CKVQBaseTask::GetAcceptHeader(buffer);
    return lines;
}
