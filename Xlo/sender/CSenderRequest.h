// The request text the sender program posts for a message: a report goes
// out as the sealed multipart request, an analytics batch as a form body.
#pragma once

#include <optional>
#include <string>

#include "CSenderMessage.h"

namespace xlo {

class CSenderRequest {
public:
    // Nothing when a header value holds a line break or the attachment is
    // not an archive of the library's own work folder. An archive of the
    // library's is consumed either way; any other file named stays.
    static std::optional<std::string> Build(const tagSenderMessage& message);
    // A regular file ending in ".zip" in a folder of this user that no one
    // else may enter: what the library makes, never any file a message names.
    static bool IsOwnArchive(const std::string& path);
};

}  // namespace xlo
