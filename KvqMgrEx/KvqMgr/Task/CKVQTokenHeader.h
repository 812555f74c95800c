// The header lines of a task that sends the user's access token.
#pragma once

#include <string>

#include "CServerSetting.h"
#include "IKVQServices.h"

// The common line, then the token line when the source has a token.
std::string HeaderLinesWithToken(const CServerSetting& setting, IKVQToken* token);
