/*
 * Builds a multipart body. Parts are stored in a map keyed by name, and their text and file paths
 * stay editable until Prepare reads every file into memory and sums the exact body length.
 * NextChunk then walks the parts in name order. A text part comes out as one chunk: delimiter,
 * header and content. A file part's header comes out alone, then its content follows in blocks of
 * kFileBlockBytes. Each part ends with CRLF, and the last part adds the closing delimiter. The
 * destructor deletes every file part's file.
 */
#include "CMultipartForm.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <random>

#include "XloPath.h"

namespace xlo {

namespace {

std::string TextHeader(const std::string& name)
{
    return "Content-Disposition: form-data; name=\"" + name + "\"\r\n\r\n";
}

std::string FileHeader(const std::string& name, const std::string& path)
{
    return "Content-Disposition: form-data; name=\"" + name + "\"; filename=\"" + ExtractFileName(path) +
           "\"\r\nContent-Type: application/octet-stream\r\n\r\n";
}

std::string MakeDelimiter()
{
    std::random_device device;
    char text[48];
    // The random suffix makes it unlikely that part content contains the delimiter. The result is
    // 30 characters, and GetBoundary drops its first two dashes.
    std::snprintf(text, sizeof(text), "----DrunelFormBoundary%08x", static_cast<unsigned>(device()));
    return text;
}

// Closes on every way out.
class CReadFd {
public:
    // O_NOFOLLOW makes a symbolic link fail to open, so ReadFile refuses it.
    explicit CReadFd(const std::string& path) : m_fd(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW)) {}
    ~CReadFd()
    {
        if (m_fd >= 0) close(m_fd);
    }
    CReadFd(const CReadFd&) = delete;
    CReadFd& operator=(const CReadFd&) = delete;
    int Get() const { return m_fd; }

private:
    int m_fd;
};

}  // namespace

CMultipartForm::~CMultipartForm()
{
    for (const auto& entry : m_parts) {
        // The files are deleted whether or not the body was ever sent.
        if (!entry.second.filePath.empty()) unlink(entry.second.filePath.c_str());
    }
}

void CMultipartForm::AddText(const std::string& name, const std::string& content)
{
    if (m_prepared) return;
    tagPart& part = m_parts[name];
    // A text part that replaces a file part deletes that file, because nothing will own it after
    // this.
    if (!part.filePath.empty()) unlink(part.filePath.c_str());
    part = tagPart{content, std::string(), TextHeader(name)};
}

void CMultipartForm::AddFile(const std::string& name, const std::string& path)
{
    if (m_prepared || path.empty()) return;
    tagPart& part = m_parts[name];
    // Re-adding the same path keeps the file; a different path deletes the one it replaces.
    if (!part.filePath.empty() && part.filePath != path) unlink(part.filePath.c_str());
    part = tagPart{std::string(), path, FileHeader(name, path)};
}

bool CMultipartForm::ReadFile(tagPart& part) const
{
    CReadFd file(part.filePath);
    struct stat info {};
    // Open, stat and regular-file checks share one exit; the descriptor closes on any return.
    if (file.Get() < 0 || fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    const uint64_t expected = static_cast<uint64_t>(info.st_size);
    if (expected > kMaxFileBytes) return false;
    part.content.clear();
    char block[kFileBlockBytes];
    for (;;) {
        ssize_t got = read(file.Get(), block, sizeof(block));
        if (got < 0) return false;
        if (got == 0) break;
        part.content.append(block, static_cast<size_t>(got));
        // Stops as soon as the file grows past the size it had when stat was called.
        if (part.content.size() > expected) return false;
    }
    // The length is announced before the body: a file that changed while
    // it was read would make the announced length a lie.
    return part.content.size() == expected;
}

bool CMultipartForm::Prepare()
{
    // Cleared first, so a failed Prepare leaves NextChunk returning false.
    m_prepared = false;
    m_length = 0;
    if (m_parts.empty()) return false;
    m_delimiter = MakeDelimiter();
    for (auto& entry : m_parts) {
        tagPart& part = entry.second;
        if (!part.filePath.empty() && !ReadFile(part)) return false;
        // Delimiter, CRLF, header, content, CRLF. For a text part "mid" holding 3 bytes: 30 + 2 +
        // 46 + 3 + 2 = 83.
        m_length += m_delimiter.size() + 2 + part.header.size() + part.content.size() + 2;
    }
    // The closing delimiter and "--\r\n".
    m_length += m_delimiter.size() + 4;
    m_current = m_parts.begin();
    m_position = 0;
    m_headerGiven = false;
    m_prepared = true;
    return true;
}

bool CMultipartForm::NextChunk(std::string& chunk)
{
    chunk.clear();
    if (!m_prepared || m_current == m_parts.end()) return false;
    const tagPart& part = m_current->second;
    if (!m_headerGiven) {
        chunk = m_delimiter + "\r\n" + part.header;
        m_headerGiven = true;
        // A file part's header is a chunk of its own; its content follows
        // in blocks.
        if (!part.filePath.empty()) return true;
    }
    // A text part takes its whole content in one step. An empty content takes 0 bytes and closes
    // the part at once.
    const size_t step = part.filePath.empty() ? part.content.size() : kFileBlockBytes;
    const size_t take = std::min(step, part.content.size() - m_position);
    chunk.append(part.content, m_position, take);
    m_position += take;
    if (m_position < part.content.size()) return true;
    chunk += "\r\n";
    ++m_current;
    m_position = 0;
    m_headerGiven = false;
    // The closing delimiter rides on the last part's final chunk, so no separate call is needed
    // for it.
    if (m_current == m_parts.end()) chunk += m_delimiter + "--\r\n";
    return true;
}

}  // namespace xlo
