#include "diskarb/DiskImage.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "Core/FileRightsScope.h"

namespace diskarb {

std::shared_ptr<const CDiskImage> CDiskImage::Open(const std::string& name)
{
    std::shared_ptr<CDiskImage> image(new CDiskImage(name));
    blockio::OpenedNode opened;
    {
        // Only this thread takes the user's rights, for the open alone: no
        // child to wait for, which a user could stop.
        const BaseCore::CFileRightsScope rights(BaseCore::InvokingUserFileRights());
        if (!rights.Held()) {
            image->m_refusal = "the invoking user's rights could not be taken";
            return image;
        }
        opened = blockio::OpenForReading(name, blockio::kAcceptFile);
    }
    image->m_fd = opened.fd;
    if (opened.fd >= 0) return image;
    if (opened.error != 0)
        image->m_refusal = std::strerror(opened.error);
    else if (opened.kind == blockio::eNodeKind::Folder)
        image->m_refusal = "a folder, not a file";
    else
        image->m_refusal = "not a regular file";
    return image;
}

CDiskImage::~CDiskImage()
{
    if (m_fd >= 0) ::close(m_fd);
}

uint64_t CDiskImage::SizeBytes() const { return m_fd >= 0 ? blockio::DeviceSize(m_fd).value_or(0) : 0; }

blockio::OpenedNode CDiskImage::Duplicate() const
{
    blockio::OpenedNode copy;
    if (m_fd < 0) return copy;
    copy.fd = ::fcntl(m_fd, F_DUPFD_CLOEXEC, 0);
    copy.error = copy.fd < 0 ? errno : 0;
    copy.kind = blockio::eNodeKind::File;
    return copy;
}

DiskImages OpenDiskImages(const std::vector<std::string>& names)
{
    DiskImages images;
    for (const std::string& name : names) images.push_back(CDiskImage::Open(name));
    return images;
}

}  // namespace diskarb
