// The base of every report record: what the message of any record
// carries besides its body, and the keyed writes each record type answers.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "xlo.h"

namespace xlo {

class xloConfig;

class xloData {
public:
    // Records of types 1, 2, 3, 4 and 6; none for any other type.
    static std::unique_ptr<xloData> Create(__xloHandle* client, int type, xloConfig& config);

    xloData(__xloHandle* client, int type);
    virtual ~xloData() = default;
    xloData(const xloData&) = delete;
    xloData& operator=(const xloData&) = delete;

    // The identifier the message carries under 'z'.
    virtual std::string GetMid() const;
    // 0 stored or ignored on purpose, -1 a key the type does not have.
    virtual int WriteInt(int key, int value);
    // data is not null here.
    virtual int WriteData(int key, const char* data, int length);

    __xloHandle* GetClient() const { return m_client; }
    int GetType() const { return m_type; }
    const std::string& GetClientTime() const { return m_clientTime; }
    const std::string& GetSignature() const { return m_signature; }
    const std::string& GetData() const { return m_data; }
    const std::string& GetFile() const { return m_file; }
    const std::string& GetPath() const { return m_path; }
    const std::string& GetLiveId() const { return m_liveId; }
    const std::string& GetHost() const { return m_host; }
    const std::string& GetPort() const { return m_port; }
    const std::string& GetProtocol() const { return m_protocol; }

    void SetSignature(const std::string& signature) { m_signature = signature; }
    void SetData(const std::string& data) { m_data = data; }
    void SetFile(const std::string& file) { m_file = file; }
    void SetPath(const std::string& path) { m_path = path; }

protected:
    // A text write: the bytes up to the NUL; none when that is empty.
    static std::optional<std::string> TextOf(const char* data);
    // A bytes write: length bytes, or up to the NUL when length <= 0; none
    // when that gives nothing.
    static std::optional<std::string> BytesOf(const char* data, int length);

    void SetHost(const std::string& host) { m_host = host; }
    void SetPort(const std::string& port) { m_port = port; }

private:
    __xloHandle* const m_client;
    const int m_type;
    const std::string m_clientTime;
    std::string m_signature;
    std::string m_data;
    std::string m_file;
    std::string m_path;
    std::string m_liveId;
    std::string m_host;
    std::string m_port;
    std::string m_protocol;
};

}  // namespace xlo
