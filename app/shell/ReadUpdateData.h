// Reading the opened reply of the update check into the latest version
// record and the history list.
#pragma once

#include <string>
#include <vector>

#include "UpdateInformation.h"

// False when text is not a JSON object (the records stay untouched). Past
// "status" only an available update is read; history records are appended
// (created with new, owned by the list) and their descriptions become HTML
// paragraphs of escaped text. A member of the wrong JSON type throws, with
// what was copied before it kept.
bool ReadUpdateData(const std::string& text, UpdateInformation& latest, std::vector<UpdateInformation*>& history);
