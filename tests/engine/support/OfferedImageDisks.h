// Offers disk-image files as the machine's further disks (through
// TOLVAREC_DISK_IMAGES) for the life of the object, and finds the disk name
// each image got.
#pragma once

#include <string>
#include <vector>

class COfferedImageDisks {
public:
    COfferedImageDisks();
    // Restores the variable as it was.
    ~COfferedImageDisks();
    COfferedImageDisks(const COfferedImageDisks&) = delete;
    COfferedImageDisks& operator=(const COfferedImageDisks&) = delete;

    // Exactly these images are offered from now on.
    void Offer(const std::vector<std::string>& images);
    // "/dev/diskN" of an offered image; empty when the catalog lists it not.
    static std::string DiskNameOf(const std::string& image);

private:
    bool m_wasSet;
    std::string m_saved;
};
