// A stand-in for the URL opener: a script that appends the user it runs as,
// its argument count and each argument on a line of its own to a record
// file. A test that runs as root names "nobody" as the invoking user, so the
// folder, script and record are made usable by that user.
#pragma once

#include <dirent.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "TestFolder.h"

class CRecordingOpener {
public:
    CRecordingOpener()
    {
        chmod(m_folder.Path().c_str(), 0755);
        m_record = m_folder.Write("record", "");
        chmod(m_record.c_str(), 0666);
        const std::string body = "printf '%s\\n' \"$(id -u)\" \"$#\" \"$@\" >> '" + m_record + "'\n";
        m_script = m_folder.Write("opener", "#!/bin/sh\n" + body);
        chmod(m_script.c_str(), 0755);
        if (geteuid() == 0) {
            const passwd* nobody = getpwnam("nobody");
            m_expectedUid = nobody != nullptr ? nobody->pw_uid : 65534;
        } else {
            m_expectedUid = geteuid();
        }
    }

    const std::string& Script() const { return m_script; }
    // The user the opener must run as: this one, or "nobody" under root.
    uid_t ExpectedUid() const { return m_expectedUid; }
    // Under root, names the invoking user the opener must become, until the
    // opener goes: the invoking user also decides which disk images are offered.
    void SetInvokingUser() const
    {
        if (geteuid() != 0) return;
        if (!m_sudoUidSaved) {
            if (const char* saved = getenv("SUDO_UID")) m_savedSudoUid = saved;
            m_sudoUidSaved = true;
        }
        setenv("SUDO_UID", std::to_string(m_expectedUid).c_str(), 1);
    }
    ~CRecordingOpener()
    {
        if (!m_sudoUidSaved) return;
        if (m_savedSudoUid) {
            setenv("SUDO_UID", m_savedSudoUid->c_str(), 1);
        } else {
            unsetenv("SUDO_UID");
        }
    }

    // Every line the opener wrote, once it has written the given number of
    // whole runs (for at most ten seconds): the URL opener returns as soon as
    // it started one, which may not have reached the script yet, the longer
    // the busier the machine. With none expected, once every opener still
    // running ends.
    std::vector<std::string> Lines(size_t runs = 1) const
    {
        std::vector<std::string> lines = WrittenLines();
        for (int i = 0; i < kWaits && WholeRuns(lines) < runs; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(kWaitMs));
            lines = WrittenLines();
        }
        if (runs > 0) return lines;
        for (int i = 0; i < kWaits && OpenerRuns(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(kWaitMs));
        return WrittenLines();
    }
    void Clear() const { std::ofstream(m_record, std::ios::trunc); }

private:
    static constexpr int kWaits = 1000;
    static constexpr int kWaitMs = 10;

    // The lines written so far; a line not yet ended is not one.
    std::vector<std::string> WrittenLines() const
    {
        std::ifstream in(m_record, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<std::string> lines;
        for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
            lines.push_back(text.substr(start, end - start));
        return lines;
    }

    // How many whole runs the lines hold: each wrote its user, its argument
    // count and that many arguments.
    static size_t WholeRuns(const std::vector<std::string>& lines)
    {
        size_t runs = 0;
        for (size_t at = 0; at + 1 < lines.size(); ++runs) {
            const std::string& count = lines[at + 1];
            if (count.empty() || count.size() > 6 || count.find_first_not_of("0123456789") != std::string::npos) break;
            const size_t arguments = std::stoul(count);
            if (arguments > lines.size() - at - 2) break;
            at += 2 + arguments;
        }
        return runs;
    }

    // A process whose arguments name the script (the shell running it).
    bool OpenerRuns() const
    {
        DIR* processes = opendir("/proc");
        if (processes == nullptr) return false;
        bool found = false;
        while (dirent* entry = readdir(processes)) {
            if (entry->d_name[0] < '1' || entry->d_name[0] > '9') continue;
            // A process that ends while it is read fails the read (the stream would throw).
            std::string arguments;
            try {
                std::ifstream in(std::string("/proc/") + entry->d_name + "/cmdline", std::ios::binary);
                arguments.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            } catch (const std::exception&) {
                continue;
            }
            if (arguments.find(m_script + '\0') != std::string::npos) {
                found = true;
                break;
            }
        }
        closedir(processes);
        return found;
    }

    CTestFolder m_folder;
    std::string m_record;
    std::string m_script;
    uid_t m_expectedUid = 0;
    mutable bool m_sudoUidSaved = false;
    mutable std::optional<std::string> m_savedSudoUid;  // nothing when it was not set
};
