// Turns a committed record into a message on its client's queue: a report
// is rendered, sealed and signed; an analytics event is batched and
// compressed. A commit that cannot seal, compress or address its message
// queues nothing.
#pragma once

#include <string>

#include "CReportBody.h"

namespace xlo {

class CMessageQueue;
class xloData;

enum class eCommit {
    Queued,
    NotConfigured,  // no public key or application key, no server
    SealFailed,
    CompressFailed,
    TooLong,  // the mailbox could never carry the message
};

class CRecordCommit {
public:
    // Opens an install report's page once it is queued; null opens nothing.
    using PageOpener = void (*)(const char* url);

    CRecordCommit(xloConfig& config, CSystemInfo& system, CMidSources& midSources, PageOpener opener)
        : m_config(config), m_body(config, system, midSources), m_opener(opener)
    {
    }

    eCommit Commit(xloData& record, CMessageQueue& queue);

private:
    eCommit CommitReport(xloData& record, CMessageQueue& queue);
    eCommit CommitAnalytics(xloData& record, CMessageQueue& queue);
    std::string ReportPath(const xloData& record) const;

    xloConfig& m_config;
    CReportBody m_body;
    PageOpener m_opener;
};

}  // namespace xlo
