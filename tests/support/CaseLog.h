// The recovery log written to a file of the case's own while it lives; its
// text once closed.
#pragma once

#include <fstream>
#include <iterator>
#include <string>

#include "TestFolder.h"
#include "vessgrid/vessgrid.h"

class CCaseLog {
public:
    CCaseLog() : m_path(m_folder.File("case.log"))
    {
        m_open = GetTarskLogger()->Open(m_path.c_str(), 0);
        GetTarskLogger()->SetLevel(0, 1);
    }
    ~CCaseLog() { Close(); }
    CCaseLog(const CCaseLog&) = delete;
    CCaseLog& operator=(const CCaseLog&) = delete;

    bool Opened() const { return m_open; }
    std::string Text()
    {
        Close();
        std::ifstream in(m_path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

private:
    void Close()
    {
        if (m_open) GetTarskLogger()->Close();
        m_open = false;
    }

    CTestFolder m_folder;
    std::string m_path;
    bool m_open = false;
};
