// One worker's exchange with the support host: a request body sealed by the
// log server, posted through its own HTTP access object with tries and
// pauses, and the reply's envelope opened again. The worker's stop flag ends
// a pause or the tries by throwing the cancel text; every way a run ends
// badly is one of the fixed texts below, which the worker swallows.
#pragma once

#include <json/value.h>

#include <atomic>
#include <string>

class INetworkAccess;

// Where a worker posts and how patiently.
struct tagSupportPost {
    std::string host;  // empty: not configured, the worker ends as without network
    int port = 443;
    int timeoutMs = 3000;  // per try
    int tries = 1;
    unsigned pauseMs = 0;  // before every try but the first
};

// The configured support host (HTTPS, port 443) with these tries and pauses.
tagSupportPost ConfiguredSupportPost(int tries, unsigned pauseMs);

class CSupportExchange {
public:
    static constexpr char kUserCancel[] = "user cancel update thread";
    static constexpr char kCreateNetworkError[] = "create network access error";
    static constexpr char kBuildSendDataError[] = "build send data error";
    static constexpr char kRecvNetworkDataError[] = "recv network data error";

    // stop is the owning worker's flag and outlives this object.
    CSupportExchange(tagSupportPost post, const std::atomic<bool>& stop);
    // Releases the access object when it is still held.
    ~CSupportExchange();
    CSupportExchange(const CSupportExchange&) = delete;
    CSupportExchange& operator=(const CSupportExchange&) = delete;

    bool HasHost() const { return !m_post.host.empty(); }
    // Throws the cancel text once the stop flag is set.
    void QueryStop() const;
    // Sleeps ms in steps of at most 100 ms and throws the cancel text as soon
    // as a step ends with the stop flag set.
    void Pause(unsigned ms) const;
    // Creates the access object; throws when there is no host or no object.
    void Connect();
    void Disconnect();
    // The request text of body (styled JSON) for path; empty when the log
    // server sealed nothing.
    std::string Seal(const char* path, const Json::Value& body) const;
    // The same for a body already written; attachment: a file path or null.
    std::string Seal(const char* path, const std::string& body, const char* attachment) const;
    // The first reply of more than 0 bytes among the tries; empty when none.
    std::string Post(const std::string& request);
    // The opened "data" of an envelope whose integer "code" is 0; false for
    // any flaw of the envelope or a "data" that does not open.
    static bool OpenReply(const std::string& reply, std::string& opened);
    // The body that asks about this version: "type" 0 and the application
    // version of the configuration.
    static Json::Value VersionQuery();
    // False unless text parses as JSON and is an object.
    static bool ParseObject(const std::string& text, Json::Value& root);

private:
    tagSupportPost m_post;
    const std::atomic<bool>& m_stop;
    INetworkAccess* m_network = nullptr;
};
