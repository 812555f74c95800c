/*
 * Each request goes through the same steps. Connect makes the access object once, and Seal turns a
 * JSON body into request bytes through the IQuillon interface. Post sends the bytes with tries and
 * pauses that check the shared stop flag, and OpenReply checks the JSON envelope and decrypts its
 * data. Every buffer from either library is copied into a string and given back to that library's
 * free call before returning.
 */
#include "CSupportExchange.h"

#include <json/reader.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <stdexcept>

#include "CAppSetting.h"
#include "IQuillon.h"
#include "skiff/INetworkAccess.h"

namespace {

constexpr unsigned kPauseStepMs = 100;
constexpr int kSecureFlag = 1;

}  // namespace

tagSupportPost ConfiguredSupportPost(int tries, unsigned pauseMs)
{
    tagSupportPost post;
    const CAppSetting* setting = CAppSetting::GetAppSetting();
    // Without a setting object the host stays empty, so Connect later throws; port and timeout
    // keep the struct's 443 and 3000.
    if (setting != nullptr) post.host = setting->m_supportHost;
    post.tries = tries;
    post.pauseMs = pauseMs;
    return post;
}

CSupportExchange::CSupportExchange(tagSupportPost post, const std::atomic<bool>& stop)
    : m_post(std::move(post)), m_stop(stop)
{
}

CSupportExchange::~CSupportExchange() { Disconnect(); }

void CSupportExchange::QueryStop() const
{
    if (m_stop) throw std::runtime_error(kUserCancel);
}

void CSupportExchange::Pause(unsigned ms) const
{
    // For example, 250 ms sleeps 100, then 100, then 50, checking the flag after each step; 0 ms
    // sleeps nothing and checks nothing.
    while (ms > 0) {
        const unsigned step = std::min(ms, kPauseStepMs);
        usleep(step * 1000);
        ms -= step;
        QueryStop();
    }
}

void CSupportExchange::Connect()
{
    // A second call keeps the object already made.
    if (m_network == nullptr && HasHost()) m_network = CreateNetworkAccess();
    if (m_network == nullptr) throw std::runtime_error(kCreateNetworkError);
}

void CSupportExchange::Disconnect()
{
    if (m_network != nullptr) m_network->Release();
    m_network = nullptr;
}

std::string CSupportExchange::Seal(const char* path, const Json::Value& body) const
{
    return Seal(path, body.toStyledString(), nullptr);
}

std::string CSupportExchange::Seal(const char* path, const std::string& body, const char* attachment) const
{
    IQuillon* quillon = GetQuillon();
    if (quillon == nullptr) return std::string();
    int length = 0;
    void* sealed = quillon->BuildHttpData(path, body.data(), static_cast<int>(body.size()), length, attachment,
                                          m_post.host.c_str(), nullptr);
    if (sealed == nullptr) return std::string();
    // A reported length of 0 or less gives an empty request, which CUpdateThread treats as a build
    // failure.
    std::string copy(static_cast<const char*>(sealed), length > 0 ? static_cast<size_t>(length) : 0);
    quillon->FreeData(sealed);
    return copy;
}

std::string CSupportExchange::Post(const std::string& request)
{
    if (m_network == nullptr) throw std::runtime_error(kCreateNetworkError);
    // With tries of 0 or less nothing is sent and the result is empty. With tries 3 and a pause of
    // 1000 ms, the posts start about 1 s apart, each after the previous post's own time, and the
    // first non-empty reply ends the loop.
    for (int attempt = 0; attempt < m_post.tries; ++attempt) {
        if (attempt > 0) Pause(m_post.pauseMs);
        QueryStop();
        int length = 0;
        char* reply = m_network->PostToHost(m_post.host.c_str(), m_post.port, request.data(),
                                            static_cast<int>(request.size()), &length, m_post.timeoutMs, kSecureFlag);
        // Copied before FreeBuffer gives the buffer back to the access object.
        std::string copy = reply != nullptr && length > 0 ? std::string(reply, static_cast<size_t>(length)) : "";
        m_network->FreeBuffer(reply);
        if (!copy.empty()) return copy;
    }
    return std::string();
}

bool CSupportExchange::OpenReply(const std::string& reply, std::string& opened)
{
    Json::Value envelope;
    if (!ParseObject(reply, envelope)) return false;
    const Json::Value& code = envelope["code"];
    const Json::Value& data = envelope["data"];
    // For example, {"code":0,"data":"..."} passes. A code of "0" as a string, a non-zero code or a
    // data that is not a string fails.
    if (!code.isIntegral() || code.asLargestInt() != 0 || !data.isString()) return false;
    const std::string sealed = data.asString();
    IQuillon* quillon = GetQuillon();
    if (sealed.empty() || quillon == nullptr) return false;
    int length = 0;
    void* open = quillon->DecryptData(sealed.data(), static_cast<int>(sealed.size()), length);
    if (open == nullptr) return false;
    opened.assign(static_cast<const char*>(open), length > 0 ? static_cast<size_t>(length) : 0);
    quillon->FreeData(open);
    return !opened.empty();
}

bool CSupportExchange::ParseObject(const std::string& text, Json::Value& root)
{
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    return reader->parse(text.data(), text.data() + text.size(), &root, nullptr) && root.isObject();
}

Json::Value CSupportExchange::VersionQuery()
{
    Json::Value body;
    body["type"] = 0;
    const CAppSetting* setting = CAppSetting::GetAppSetting();
    // Falls back to the static application version when no setting object exists.
    body["version"] = setting != nullptr ? setting->m_appVersion : CAppSetting::AppVersion();
    return body;
}
