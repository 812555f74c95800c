/*
 * An empty indentation makes jsoncpp's stream writer emit everything on one line.
 */
#include "JsonText.h"

namespace xlo {

std::string RenderCompactJson(const Json::Value& value)
{
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    return Json::writeString(builder, value);
}

}  // namespace xlo
