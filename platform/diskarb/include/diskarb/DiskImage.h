// A disk-image file a user named, opened once for one snapshot of the disks
// and read only through that descriptor. Run as root for a user, the name is
// opened with that user's own file rights, so a link to a disk or file the
// user may not read gets nothing; the name is not looked up again for that
// snapshot, so swapping what it names afterwards changes nothing for it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "blockio/BlockIo.h"

namespace diskarb {

class CDiskImage {
public:
    // Opens the file for reading, with the invoking user's rights when there
    // is one; only a regular file is kept (what was opened decides, not what
    // the name named a moment before). An open that does not come back
    // within seconds (a file on a mount whose daemon stopped) is refused.
    static std::shared_ptr<const CDiskImage> Open(const std::string& name);
    ~CDiskImage();
    CDiskImage(const CDiskImage&) = delete;
    CDiskImage& operator=(const CDiskImage&) = delete;

    // The name as it was listed, for showing; never opened again by this object.
    const std::string& Name() const { return m_name; }
    bool IsOpen() const { return m_fd >= 0; }
    // Why it was not opened; empty when it was.
    const std::string& Refusal() const { return m_refusal; }
    // Bytes of the file when it was opened; 0 when it is not open.
    uint64_t SizeBytes() const { return m_sizeBytes; }
    // A descriptor of its own for one reader (closed by that reader), of the
    // same open file; kind File, or fd -1 when the image is not open.
    blockio::OpenedNode Duplicate() const;

private:
    explicit CDiskImage(std::string name) : m_name(std::move(name)) {}

    std::string m_name;
    int m_fd = -1;
    uint64_t m_sizeBytes = 0;
    std::string m_refusal;
};

using DiskImages = std::vector<std::shared_ptr<const CDiskImage>>;

// Each name opened by CDiskImage::Open, in order.
DiskImages OpenDiskImages(const std::vector<std::string>& names);

}  // namespace diskarb
