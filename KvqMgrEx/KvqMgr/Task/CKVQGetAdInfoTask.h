// The install report: a form POST whose reply carries the attribution.
#pragma once

#include "CKVQPostProtocolTask.h"
#include "CServerSetting.h"

class CKVQGetAdInfoTask : public CKVQPostProtocolTask {
public:
    using Hook = void (*)(void* context, IKVQData* result);

    CKVQGetAdInfoTask(const CServerSetting& setting, Hook hook, void* hookContext);
    using CKVQPostProtocolTask::AddField;
    bool ParseRes(Json::Value& data) override;

private:
    void OnSucceeded() override;

    Hook m_hook;
    void* m_hookContext;
};
