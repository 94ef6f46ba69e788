// The about box: the program's own title, version and description, the registry reads of
// GetKeyValue over the settings stand-in, and the start of the system-information tool.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/registry/registry.h"
#include "windows/frmAbout2.h"
#include "windows/frmI2C_General.h"
#include "windows_fixture.h"

using namespace testsupport;
using registry::HKEY_LOCAL_MACHINE;

namespace {

const QString kMsinfo = QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools\\MSINFO");
const QString kLocation = QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools Location");
const QString kUnavailable = QStringLiteral("System Information Is Unavailable At This Time");

class AboutTest : public WindowsFixture {
protected:
    AboutTest() : WindowsFixture(false) {}
    void SetUp() override {
        WindowsFixture::SetUp();
        ASSERT_TRUE(dir.isValid());
        registry::SetStore(dir.filePath("registry.ini"));
        frmAbout2::SetProgramStarter([this](const QString& program) {
            started.push_back(program);
            return startSucceeds;
        });
    }
    void TearDown() override {
        frmAbout2::SetProgramStarter(nullptr);
        registry::SetStore(QString());
        WindowsFixture::TearDown();
    }

    QTemporaryDir dir;
    std::vector<QString> started;
    bool startSucceeds = true;
};

TEST_F(AboutTest, ShowsTheProgramsTitleVersionAndDescription) {
    win::SetProgramInfo({QStringLiteral("LuxBench"), 2, 10, 7, QStringLiteral("Light sensor evaluation")});
    frmAbout2& about = frmAbout2::Default();
    EXPECT_EQ(about.windowTitle(), "About LuxBench");
    EXPECT_EQ(about.lblTitle->text(), "LuxBench");
    EXPECT_EQ(about.lblVersion->text(), "Version 2.10.7");
    EXPECT_EQ(about.lblDescription->text(), "Light sensor evaluation");
    EXPECT_EQ(about.lblDisclaimer[0]->text(), "ACCURACY OF INFORMATION");
    EXPECT_EQ(about.cmdOK->text(), "OK");
    EXPECT_EQ(about.cmdSysInfo->text(), "&System Info...");

    about.Show();
    about.cmdOK->click();
    EXPECT_FALSE(about.IsLoaded());
    EXPECT_FALSE(about.isVisible());
}

TEST_F(AboutTest, TheProgramStartNamesItselfLuxBench) {
    app::InstallWindows(backend->board());
    lnk::SetLogSink(nullptr);
    EXPECT_EQ(frmAbout2::Default().lblTitle->text(), "LuxBench");
    EXPECT_TRUE(frmAbout2::Default().lblVersion->text().startsWith("Version "));
    EXPECT_FALSE(frmAbout2::Default().lblDescription->text().isEmpty());
}

// GetKeyValue: strings as stored (without a terminating NUL), 32-bit numbers as "&h" and the
// hex of their bytes from the highest kept one down, appended to what the caller passed in.
TEST_F(AboutTest, GetKeyValueReadsStringsAndNumbersAsTheAboutBoxDoes) {
    ASSERT_TRUE(registry::SetStringValue(HKEY_LOCAL_MACHINE, kMsinfo, "PATH", "C:\\Tools\\msinfo32.exe"));
    ASSERT_TRUE(registry::SetStringValue(HKEY_LOCAL_MACHINE, kMsinfo, "Bare", "no terminator", false));
    ASSERT_TRUE(registry::SetDwordValue(HKEY_LOCAL_MACHINE, kMsinfo, "One", 1));
    ASSERT_TRUE(registry::SetDwordValue(HKEY_LOCAL_MACHINE, kMsinfo, "TwoFiftyEight", 258));
    ASSERT_TRUE(registry::SetDwordValue(HKEY_LOCAL_MACHINE, kMsinfo, "Full", 0x1A02030B));

    struct Case {
        const char* value;
        const char* passedIn;
        bool found;
        const char* expected;
    } cases[] = {
        {"PATH", "", true, "C:\\Tools\\msinfo32.exe"},
        {"Bare", "", true, "no terminator"},
        {"One", "", true, "&h001"},  // bytes 01 00 00 00: the zero top byte is lost
        {"TwoFiftyEight", "", true, "&h012"},
        {"Full", "", true, "&h1A23B"},  // no leading zeros per byte
        {"One", "x", true, "&hx001"},
        {"Missing", "kept?", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        QString v = QString::fromLatin1(c.passedIn);
        EXPECT_EQ(frmAbout2::GetKeyValue(HKEY_LOCAL_MACHINE, kMsinfo, c.value, v), c.found);
        EXPECT_EQ(v, QString::fromLatin1(c.expected));
    }
    QString v = QStringLiteral("old");
    EXPECT_FALSE(frmAbout2::GetKeyValue(HKEY_LOCAL_MACHINE, "SOFTWARE\\Nowhere", "PATH", v));
    EXPECT_EQ(v, "");
}

TEST_F(AboutTest, SystemInfoStartsTheToolNamedInTheRegistry) {
    ASSERT_TRUE(registry::SetStringValue(HKEY_LOCAL_MACHINE, kMsinfo, "PATH", "/opt/tools/sysinfo"));
    frmAbout2& about = frmAbout2::Default();
    about.cmdSysInfo->click();
    EXPECT_EQ(started, (std::vector<QString>{"/opt/tools/sysinfo"}));
    EXPECT_FALSE(lnk::LogText().contains(kUnavailable));
}

TEST_F(AboutTest, SystemInfoFallsBackToTheToolsFolder) {
    const QString tool = dir.path() + QDir::separator() + "MSINFO32.EXE";
    QFile f(tool);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    ASSERT_TRUE(registry::SetStringValue(HKEY_LOCAL_MACHINE, kLocation, "MSINFO", dir.path()));
    frmAbout2::Default().StartSysInfo();
    EXPECT_EQ(started, (std::vector<QString>{tool}));
    EXPECT_FALSE(lnk::LogText().contains(kUnavailable));
}

// Every way of not finding or not starting the tool ends in the one log line.
TEST_F(AboutTest, SystemInfoUnavailableLogsItsLine) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        size_t starts;
    } cases[] = {
        {"no keys", [] {}, 0},
        {"folder without the tool",
         [this] { registry::SetStringValue(HKEY_LOCAL_MACHINE, kLocation, "MSINFO", dir.filePath("empty")); },
         0},
        {"start fails",
         [this] {
             registry::SetStringValue(HKEY_LOCAL_MACHINE, kMsinfo, "PATH", "/opt/tools/sysinfo");
             startSucceeds = false;
         },
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(dir.filePath("registry.ini"));
        started.clear();
        startSucceeds = true;
        c.arrange();
        lnk::ClearLogForTests();
        frmAbout2::Default().StartSysInfo();
        EXPECT_EQ(lnk::LogText(), Entry(kUnavailable));
        EXPECT_EQ(started.size(), c.starts);
    }
}

// The real start, without a shell: a program that does not exist is a failed start.
TEST_F(AboutTest, ARealStartOfAMissingProgramLogsTheLine) {
    frmAbout2::SetProgramStarter(nullptr);
    ASSERT_TRUE(registry::SetStringValue(HKEY_LOCAL_MACHINE, kMsinfo, "PATH", dir.filePath("no-such-tool")));
    frmAbout2::Default().StartSysInfo();
    EXPECT_EQ(lnk::LogText(), Entry(kUnavailable));
}

// From the start window, before any chip: the log line creates the console, whose load
// tests the link and writes the GPIO state first.
class AboutBeforeChipTest : public WindowsFixture {};

TEST_F(AboutBeforeChipTest, TheUnavailableLineLoadsTheConsole) {
    QTemporaryDir d;
    registry::SetStore(d.filePath("registry.ini"));
    frmAbout2::Default().cmdSysInfo->click();
    registry::SetStore(QString());
    EXPECT_TRUE(forms::IsLoaded<frmI2C_General>());
    EXPECT_FALSE(frmI2C_General::Default().isVisible());
    EXPECT_EQ(trace().size(), 4u);
    EXPECT_TRUE(lnk::LogText().endsWith(Entry(kUnavailable)));
}

}  // namespace
