// The log server of this test program with keys the test made, set up as the
// application uses it: requests leave sealed for the server key, replies come
// back sealed for the client key. The test plays the support host: it opens a
// request's sealed "data" with the server's private key and seals replies
// with the client's public key.
//
// The log server reads its keys from "quillon.ini" beside the program and
// loads the telemetry library "xlo.so" from there, so the program needs a
// folder of its own with a copy of that library. Every run of the program
// shares the keys first written there ("sealing_test_keys.pem"), so tests of
// one program running side by side agree on them. Link Quillon, XloCore,
// OpenSSL::Crypto and ZLIB::ZLIB.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "../Xlo/codec/TestKeys.h"
#include "../Xlo/support/KeyLines.h"
#include "../Xlo/support/XloTestCodecs.h"
#include "CSealing.h"
#include "IQuillon.h"
#include "PlacedFile.h"
#include "TestFolder.h"
#include "TestHttpsServer.h"
#include "VelmoraBasedFile.h"

class CTestSealing {
public:
    CTestSealing()
    {
        const std::string folder =
            VelmoraBased::velmora_extract_file_path(VelmoraBased::velmora_get_executable_path().c_str());
        m_keys = SharedKeys(folder + "sealing_test_keys.pem");
        const std::string ini = "[keys]\nserver_public_key=" + KeyLine(m_keys[kServerPublic]) +
                                "\nclient_private_key=" + KeyLine(m_keys[kClientPrivate]) +
                                "\nconsole_host=console.test\n";
        PlaceSharedFile(folder + "quillon.ini", ini);
        // The log server's own reports go nowhere: port 9 on loopback.
        InitQuillon(m_logs.Path().c_str(), "app-id", "app-key", "127.0.0.1", 9, true, "/v1.1", 1, false, "xlo.so",
                    "127.0.0.1", 9, "/sa?project=test", false);
    }
    ~CTestSealing() { ReleaseQuillon(); }
    CTestSealing(const CTestSealing&) = delete;
    CTestSealing& operator=(const CTestSealing&) = delete;

    // plain sealed for the client's key.
    std::string Seal(const std::string& plain) const
    {
        return xlo::CSealing::SealData(m_keys[kClientPublic], plain.data(), static_cast<long>(plain.size()));
    }
    // A reply envelope: code and plain sealed in "data".
    std::string Envelope(const std::string& plain, int code = 0) const
    {
        return "{\"code\":" + std::to_string(code) + ",\"data\":\"" + Seal(plain) + "\"}";
    }
    // The opened "data" part of a sealed request; "" when it does not open.
    std::string OpenRequest(const tagReceivedRequest& request) const
    {
        const std::string type = HeaderValue(request.head, "Content-Type");
        const size_t at = type.find("boundary=");
        if (at == std::string::npos) return std::string();
        tagFormParts parts = SplitForm(request.body, type.substr(at + 9));
        const std::string& data = parts.content["data"];
        return xlo::CSealing::OpenData(m_keys[kServerPrivate], data.data(), static_cast<long>(data.size()));
    }
    // "/v1.1/config/index" of "POST /v1.1/config/index HTTP/1.1".
    static std::string Path(const tagReceivedRequest& request)
    {
        const size_t from = request.head.find(' ') + 1;
        return request.head.substr(from, request.head.find(' ', from) - from);
    }

private:
    enum { kServerPublic, kServerPrivate, kClientPublic, kClientPrivate, kKeyCount };

    // The keys in path, written first by whichever run of the program came first.
    static std::vector<std::string> SharedKeys(const std::string& path)
    {
        std::vector<std::string> keys = ReadKeys(path);
        if (keys.size() == kKeyCount) return keys;
        const TestKeyPair server = MakeTestKeyPair(2048);
        const TestKeyPair client = MakeTestKeyPair(2048);
        PlaceFile(path, server.publicPem + server.privatePem + client.publicPem + client.privatePem, false);
        keys = ReadKeys(path);
        if (keys.size() != kKeyCount) throw std::runtime_error("test keys: " + path);
        return keys;
    }
    // The PEM blocks of the file, in order.
    static std::vector<std::string> ReadKeys(const std::string& path)
    {
        std::ifstream file(path);
        std::stringstream text;
        text << file.rdbuf();
        const std::string all = text.str();
        std::vector<std::string> keys;
        for (size_t at = all.find("-----BEGIN"); at != std::string::npos; at = all.find("-----BEGIN", at + 1)) {
            const size_t end = all.find("-----END", at);
            if (end == std::string::npos) break;
            keys.push_back(all.substr(at, all.find('\n', end) + 1 - at));
        }
        return keys;
    }
    CTestFolder m_logs;
    std::vector<std::string> m_keys;
};
