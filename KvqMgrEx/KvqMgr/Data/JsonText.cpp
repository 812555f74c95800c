/*
 * Reads reply members with jsoncpp. asString renders numbers and booleans as text, and
 * TakeJsonString leaves out untouched when the member is absent or not a string.
 */
#include "JsonText.h"

#include <json/json.h>

bool ReadJsonText(const Json::Value& value, std::string& out)
{
    if (value.isArray() || value.isObject()) return false;
    out = value.asString();
    return true;
}

void TakeJsonString(const Json::Value& object, const char* name, std::string& out)
{
    if (object.isObject() && object.isMember(name) && object[name].isString()) out = object[name].asString();
}
