/*
 * Commit sends sensor records down the analytics path and every other type down the report path.
 * Each path fills the record's data and server path before CMessageBuilder turns the record into
 * bytes for the queue. Reports need the public and application keys up front, and a function log's
 * attachments are packed first so that their digest can enter the body that CSealing seals.
 * CArchiveGuard ties the packed archive's file to the result of the push, and the install page
 * opener runs only after a successful push.
 */
#include "CRecordCommit.h"

#include <chrono>
#include <optional>

#include "CAnalyticsBatch.h"
#include "CLogAttachments.h"
#include "CMessageBuilder.h"
#include "CMessageQueue.h"
#include "CSealing.h"
#include "JsonText.h"
#include "XloPath.h"
#include "xloConfig.h"
#include "xloInstall.h"
#include "xloLog.h"
#include "xloSensor.h"

namespace xlo {

namespace {

// Wall-clock milliseconds since the epoch, passed to the analytics event object.
int64_t NowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// Any push result other than Queued is reported as TooLong.
eCommit Enqueue(const std::vector<uint8_t>& message, CMessageQueue& queue)
{
    return queue.Push(CMessageQueue::MakeEntry(message)) == eQueuePush::Queued ? eCommit::Queued : eCommit::TooLong;
}

// The archive leaves with the message or not at all.
class CArchiveGuard {
public:
    // Holds a reference, so the optional it watches must be declared before the guard and outlive
    // it.
    explicit CArchiveGuard(const std::optional<tagLogArchive>& archive) : m_archive(archive) {}
    ~CArchiveGuard()
    {
        if (m_archive && !m_kept) DeleteFile(m_archive->path);
    }
    CArchiveGuard(const CArchiveGuard&) = delete;
    CArchiveGuard& operator=(const CArchiveGuard&) = delete;
    void Keep() { m_kept = true; }

private:
    const std::optional<tagLogArchive>& m_archive;
    bool m_kept = false;
};

}  // namespace

eCommit CRecordCommit::Commit(xloData& record, CMessageQueue& queue)
{
    return record.GetType() == XLO_CLT_SENSOR ? CommitAnalytics(record, queue) : CommitReport(record, queue);
}

std::string CRecordCommit::ReportPath(const xloData& record) const
{
    const char* path = "";
    switch (record.GetType()) {
    case XLO_CLT_INSTALL:
        switch (static_cast<const xloInstall&>(record).GetKind()) {
        case xloInstall::Install: path = "/report/install"; break;
        case xloInstall::Uninstall: path = "/report/uninstall"; break;
        case xloInstall::FunctionUpdate: path = "/report/function-update"; break;
        default: return std::string();
        }
        break;
    case XLO_CLT_OPERATE: path = "/log/user-operate"; break;
    case XLO_CLT_DEVICE: path = "/log/device-info"; break;
    case XLO_CLT_LOG: path = "/log/function-log"; break;
    default: return std::string();
    }
    return m_config.GetUrlVersionPrefix() + path;
}

eCommit CRecordCommit::CommitReport(xloData& record, CMessageQueue& queue)
{
    // Checked before packing, so a record that cannot be sealed never leaves an archive behind.
    if (m_config.GetPublicKeyPem().empty() || m_config.GetApplicationKey().empty()) return eCommit::NotConfigured;
    std::optional<tagLogArchive> archive;
    if (record.GetType() == XLO_CLT_LOG) {
        archive = CLogAttachments::Pack(static_cast<const xloLog&>(record).GetAttachments(), m_config);
    }
    // From here on, every early return (a failed seal, a failed build or a rejected push) deletes
    // the archive file.
    CArchiveGuard archiveGuard(archive);
    // The digest is part of the body that is sealed next.
    const std::string body = RenderCompactJson(m_body.Build(record, archive ? archive->digest : std::string()));
    const std::optional<tagSealed> sealed = CSealing::Seal(body, record.GetClientTime(), m_config);
    if (!sealed) return eCommit::SealFailed;
    record.SetSignature(sealed->signature);
    record.SetData(sealed->data);
    record.SetFile(archive ? archive->path : std::string());
    record.SetPath(ReportPath(record));
    std::vector<uint8_t> message;
    if (CMessageBuilder::BuildReport(record, m_config, message) != eMessageBuild::Ok) return eCommit::NotConfigured;
    const eCommit queued = Enqueue(message, queue);
    if (queued != eCommit::Queued) return queued;
    archiveGuard.Keep();
    // The page opens only once the message is queued, never for a report that failed.
    if (record.GetType() == XLO_CLT_INSTALL && m_opener != nullptr) {
        const std::string& page = static_cast<const xloInstall&>(record).GetPageUrl();
        if (!page.empty()) m_opener(page.c_str());
    }
    return eCommit::Queued;
}

eCommit CRecordCommit::CommitAnalytics(xloData& record, CMessageQueue& queue)
{
    const auto& sensor = static_cast<const xloSensor&>(record);
    const std::optional<std::string> body =
        CAnalyticsBatch::Body(CAnalyticsBatch::EventObject(sensor, m_config, NowMs()));
    if (!body) return eCommit::CompressFailed;
    // Analytics bodies are compressed, not sealed, and need no keys here; a builder failure still
    // maps to NotConfigured.
    record.SetData(*body);
    record.SetPath(CAnalyticsBatch::Path(m_config));
    std::vector<uint8_t> message;
    if (CMessageBuilder::BuildAnalytics(record, m_config, message) != eMessageBuild::Ok) {
        return eCommit::NotConfigured;
    }
    return Enqueue(message, queue);
}

}  // namespace xlo
