#include "diskarb/DiskImage.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>

#include "BoundedCall.h"
#include "Core/FileRightsScope.h"
#include "diskarb/AnswerBound.h"

namespace diskarb {

namespace {

struct tagOpenedImage {
    blockio::OpenedNode node;
    uint64_t sizeBytes = 0;
    std::string refusal;
};

// Opens and measures the file on the calling thread, which takes the
// invoking user's rights for the open alone: no child to wait for, which a
// user could stop.
tagOpenedImage OpenAsUser(const std::string& name)
{
    tagOpenedImage opened;
    {
        const BaseCore::CFileRightsScope rights(BaseCore::InvokingUserFileRights());
        if (!rights.Held()) {
            opened.refusal = "the invoking user's rights could not be taken";
            return opened;
        }
        opened.node = blockio::OpenForReading(name, blockio::kAcceptFile);
    }
    if (opened.node.fd >= 0)
        opened.sizeBytes = blockio::DeviceSize(opened.node.fd).value_or(0);
    else if (opened.node.error != 0)
        opened.refusal = std::strerror(opened.node.error);
    else if (opened.node.kind == blockio::eNodeKind::Folder)
        opened.refusal = "a folder, not a file";
    else
        opened.refusal = "not a regular file";
    return opened;
}

}  // namespace

std::shared_ptr<const CDiskImage> CDiskImage::Open(const std::string& name)
{
    std::shared_ptr<CDiskImage> image(new CDiskImage(name));
    // An image on a mount whose daemon stopped holds its open, and its size, as
    // long as the daemon does: each is waited for as a loop device's read is.
    const std::optional<tagOpenedImage> opened = CallWithin<tagOpenedImage>(
        name, AnswerBound(), [name]() -> std::optional<tagOpenedImage> { return OpenAsUser(name); },
        [](tagOpenedImage& late) {
            if (late.node.fd >= 0) ::close(late.node.fd);
        });
    if (!opened) {
        image->m_refusal = "it does not answer";
        return image;
    }
    image->m_fd = opened->node.fd;
    image->m_sizeBytes = opened->sizeBytes;
    image->m_refusal = opened->refusal;
    return image;
}

CDiskImage::~CDiskImage()
{
    if (m_fd >= 0) ::close(m_fd);
}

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
