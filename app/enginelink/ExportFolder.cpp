/*
 * Builds the dated recovery folder path: the timestamp with each colon turned into a dot, added
 * after the destination and ended with "/".
 */
#include "ExportFolder.h"

#include "VelmoraBasedFile.h"
#include "VelmoraBasedString.h"
#include "VelmoraDateTime.h"

std::string DatedFolderText(const std::string& destination, const VelmoraBased::VelmoraDateTime& now)
{
    const std::string stamp = VelmoraBased::str_replace(now.ToYYYY_MM_DD_HHMMSS().c_str(), ":", ".");
    return VelmoraBased::velmora_include_path_backslash(destination.c_str()) + stamp + "/";
}
