// The About box: the build's version, as the headless tool gives it, and the licences.
#include <gtest/gtest.h>

#include <QLabel>

#include "app/ui/about_dialog.h"
#include "tests/support/cli_run.h"

TEST(AboutBox, ShowsTheToolsVersionAndTheLicences)
{
    const CliRun cli = RunCli("--version");
    ASSERT_EQ(cli.code, 0);
    const std::string prefix = "quorvex-cli ";
    ASSERT_EQ(cli.out.rfind(prefix, 0), 0u) << cli.out;
    std::string version = cli.out.substr(prefix.size());
    while (!version.empty() && (version.back() == '\n' || version.back() == '\r'))
        version.pop_back();

    CAboutDialog about(nullptr, [](const std::string&, const std::string&, const std::string& def) { return def; });
    auto* line = about.findChild<QLabel*>("1028");
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->text().toStdString(), "QM Series Quorvex Version : " + version + " \n");
    auto* notice = about.findChild<QLabel*>("1055");
    ASSERT_NE(notice, nullptr);
    EXPECT_NE(notice->text().indexOf("GNU GPL"), -1);
}
