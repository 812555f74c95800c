/*
 * Sets an environment variable listing disk image files for the object's lifetime. The destructor
 * restores the earlier value, or removes the variable if it was absent. DiskNameOf finds which
 * whole disk the catalog maps to a given image.
 */
#include "OfferedImageDisks.h"

#include <cstdlib>

#include "diskarb/DiskCatalog.h"

namespace {

constexpr const char* kVariable = "TOLVAREC_DISK_IMAGES";

}  // namespace

COfferedImageDisks::COfferedImageDisks()
{
    const char* value = std::getenv(kVariable);
    // Remembering whether the variable existed lets the destructor unset it rather than leave it
    // set to an empty value.
    m_wasSet = value != nullptr;
    if (value) m_saved = value;
}

COfferedImageDisks::~COfferedImageDisks()
{
    if (m_wasSet) {
        setenv(kVariable, m_saved.c_str(), 1);
    } else {
        unsetenv(kVariable);
    }
}

void COfferedImageDisks::Offer(const std::vector<std::string>& images)
{
    std::string list;
    // Joins the paths with colons, e.g. {"a.img", "b.img"} gives "a.img:b.img". An empty list sets
    // an empty value.
    for (const std::string& image : images) list += (list.empty() ? "" : ":") + image;
    setenv(kVariable, list.c_str(), 1);
}

std::string COfferedImageDisks::DiskNameOf(const std::string& image)
{
    diskarb::CDiskCatalog catalog;
    for (const std::string& disk : catalog.ListWholeDisks()) {
        // A disk matches only when its catalog node equals the image string exactly.
        if (catalog.NodeOf(disk) == image) return "/dev/" + disk;
    }
    return std::string();
}
