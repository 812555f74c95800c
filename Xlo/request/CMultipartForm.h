// A multipart/form-data body whose parts come out in the order of their
// names, whatever the order they were added in. A file part is read whole
// when the form is prepared, so the length the header announces is the
// number of bytes the body carries. The form owns the files of its file
// parts: they are deleted when the form goes.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace xlo {

class CMultipartForm {
public:
    // Larger files are refused: the body is held in memory.
    static constexpr uint64_t kMaxFileBytes = 64ull * 1024 * 1024;
    static constexpr size_t kFileBlockBytes = 8192;

    CMultipartForm() = default;
    ~CMultipartForm();
    CMultipartForm(const CMultipartForm&) = delete;
    CMultipartForm& operator=(const CMultipartForm&) = delete;

    // Both replace a part of the same name; only before Prepare().
    void AddText(const std::string& name, const std::string& content);
    // An empty path adds nothing.
    void AddFile(const std::string& name, const std::string& path);

    // Reads the file parts and fixes the length; false when there is no
    // part or a file cannot be read whole (its size changed, it is not a
    // regular file, it is too large).
    bool Prepare();
    // What Content-Type declares after "boundary=".
    std::string GetBoundary() const { return m_delimiter.substr(2); }
    uint64_t GetLength() const { return m_length; }
    // The next piece of the body; false once everything was given.
    bool NextChunk(std::string& chunk);

private:
    struct tagPart {
        std::string content;
        std::string filePath;  // empty for a text part
        std::string header;
    };

    bool ReadFile(tagPart& part) const;

    std::map<std::string, tagPart> m_parts;
    std::string m_delimiter;
    uint64_t m_length = 0;
    bool m_prepared = false;
    std::map<std::string, tagPart>::iterator m_current;
    size_t m_position = 0;  // bytes of the current part's content given
    bool m_headerGiven = false;
};

}  // namespace xlo
