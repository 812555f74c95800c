// Reading reply members as text.
#pragma once

#include <string>

namespace Json {
class Value;
}

// A scalar's text form (null gives ""); false for an array or an object.
bool ReadJsonText(const Json::Value& value, std::string& out);
// A member taken only when it is present and a string.
void TakeJsonString(const Json::Value& object, const char* name, std::string& out);
