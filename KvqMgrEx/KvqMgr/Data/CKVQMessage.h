// A single text result: a reply's failure message or a text the server assigned.
#pragma once

#include <string>

#include "IKVQData.h"

class CKVQMessage : public IKVQMssage {
public:
    CKVQMessage() = default;
    CKVQMessage(const CKVQMessage&) = default;
    explicit CKVQMessage(std::string text) : m_text(std::move(text)) {}
    const char* GetText() override { return m_text.c_str(); }
    bool SetText(const char* text)
    {
        m_text = text != nullptr ? text : "";
        return true;
    }

private:
    std::string m_text;
};
