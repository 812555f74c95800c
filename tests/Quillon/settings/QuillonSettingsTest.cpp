// The log server's keys and console host come from its settings file.
#include <gtest/gtest.h>

#include "QuillonSettings.h"
#include "TestFolder.h"

namespace {

TEST(QuillonSettingsTest, ReadsTheKeysSectionAndLeavesTheRestUnconfigured)
{
    CTestFolder folder;
    const std::string path = folder.Write("quillon.ini",
                                          "[keys]\n"
                                          "server_public_key=MIIBIjAN+/Base64==\n"
                                          "client_private_key=MIIEpAIB+/Base64=\n");
    const quillon::tagQuillonSettings settings = quillon::ReadQuillonSettings(path);
    EXPECT_EQ(settings.serverPublicKey, "MIIBIjAN+/Base64==");
    EXPECT_EQ(settings.clientPrivateKey, "MIIEpAIB+/Base64=");
    EXPECT_EQ(settings.consoleHost, "") << "no console host configured";

    const quillon::tagQuillonSettings none = quillon::ReadQuillonSettings(folder.File("absent.ini"));
    EXPECT_TRUE(none.serverPublicKey.empty() && none.clientPrivateKey.empty() && none.consoleHost.empty());
}

}  // namespace
