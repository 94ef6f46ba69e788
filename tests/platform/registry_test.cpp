/*
 * Checks that registry values kept in an ini file read back correctly. The fixture points the
 * store at a fresh file in a temporary folder, so a test finds only what it wrote itself, through
 * SetStringValue and SetDwordValue or by hand with QFile. GetKeyValue returns success and changes
 * the text passed to it, so several tests fill that text first to show whether it is replaced,
 * kept or emptied. The store setting outlives a single test, so TearDown resets it before the
 * folder is deleted.
 */
#include "platform/registry/registry.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

using namespace registry;

namespace {

const QString kMsinfo = QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools\\MSINFO");

struct RegistryTest : ::testing::Test {
    QTemporaryDir dir;
    QString path;
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("registry.ini"));
        SetStore(path);
    }
    void TearDown() override { SetStore(QString()); }
};

TEST_F(RegistryTest, StringValueComesBackWithoutItsTerminatingNul) {
    ASSERT_TRUE(SetStringValue(HKEY_LOCAL_MACHINE, kMsinfo, QStringLiteral("PATH"),
                               QStringLiteral("C:\\Program Files\\msinfo32.exe")));
    QString v = QStringLiteral("old");
    EXPECT_TRUE(GetKeyValue(HKEY_LOCAL_MACHINE, kMsinfo, QStringLiteral("PATH"), v));
    EXPECT_EQ(v, "C:\\Program Files\\msinfo32.exe");

    // The last argument stores the text without a terminating nul. A reader that cut the last
    // character unconditionally would return "ab" here.
    ASSERT_TRUE(
        SetStringValue(HKEY_LOCAL_MACHINE, kMsinfo, QStringLiteral("Bare"), QStringLiteral("abc"), false));
    EXPECT_TRUE(GetKeyValue(HKEY_LOCAL_MACHINE, kMsinfo, QStringLiteral("Bare"), v));
    EXPECT_EQ(v, "abc");
}

TEST_F(RegistryTest, NumberValueIsReadByteWiseAsTheReaderDoes) {
    struct C {
        uint32_t value;
        const char* callerText;
        const char* expected;
    };
    // The bytes are written as hex from the top one down, each without padding. 258 is 00 00 01
    // 02: the zero top byte goes, the rest give "0", "1", "2". Different numbers can therefore
    // share a text, so it cannot be turned back reliably.
    const C cases[] = {
        {1, "", "&h001"},    // bytes 01 00 00 00: the zero top byte is dropped
        {258, "", "&h012"},  // 02 01 00 00
        {0x80, "", "&h0080"},       {0x12345678, "", "&h12345678"},
        {0x01020304, "", "&h1234"},                        // no leading zeros per byte
        {0, "", "&h000"},           {258, "x", "&hx012"},  // appended to what the caller passed in
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(SetDwordValue(HKEY_LOCAL_MACHINE, kMsinfo, QStringLiteral("N"), c.value));
        // The caller's text ends up between the "&h" prefix and the digits, so it has to be set
        // anew for each case.
        QString v = QString::fromLatin1(c.callerText);
        EXPECT_TRUE(GetKeyValue(HKEY_LOCAL_MACHINE, kMsinfo, QStringLiteral("N"), v));
        EXPECT_EQ(v, QString::fromLatin1(c.expected)) << c.value;
    }
}

TEST_F(RegistryTest, MissingKeyOrValueFailsAndEmptiesTheText) {
    ASSERT_TRUE(SetStringValue(HKEY_LOCAL_MACHINE, kMsinfo, QStringLiteral("PATH"), QStringLiteral("p")));
    struct C {
        HKEY root;
        QString key;
        QString value;
    };
    // Each case misses the stored PATH in one way: another key, the key's own last part taken as a
    // value name, another root, and a root number that is not known.
    const C cases[] = {
        {HKEY_LOCAL_MACHINE, QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools Location"),
         QStringLiteral("MSINFO")},
        {HKEY_LOCAL_MACHINE, kMsinfo, QStringLiteral("MSINFO")},
        {HKEY_CURRENT_USER, kMsinfo, QStringLiteral("PATH")},
        {0x12345678u, kMsinfo, QStringLiteral("PATH")},
    };
    for (const auto& c : cases) {
        QString v = QStringLiteral("left over");
        EXPECT_FALSE(GetKeyValue(c.root, c.key, c.value, v)) << c.key.toStdString();
        EXPECT_EQ(v, QString());
    }
}

TEST_F(RegistryTest, NamesMatchWithoutRegardToCase) {
    ASSERT_TRUE(SetStringValue(HKEY_LOCAL_MACHINE, kMsinfo, QStringLiteral("Path"), QStringLiteral("p")));
    QString v;
    EXPECT_TRUE(GetKeyValue(HKEY_LOCAL_MACHINE, QStringLiteral("software\\MICROSOFT\\shared tools\\msinfo"),
                            QStringLiteral("PATH"), v));
    EXPECT_EQ(v, "p");
}

TEST_F(RegistryTest, HandWrittenFileOtherTypesAndOversizedData) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // In the file %20 stands for a blank, the last backslash separates key from value name, and a
    // doubled backslash in the data reads as one.
    f.write(
        "[HKEY_LOCAL_MACHINE]\n"
        "SOFTWARE\\Microsoft\\Shared%20Tools%20Location\\MSINFO=C:\\\\Tools\n"
        "SOFTWARE\\Microsoft\\Shared%20Tools%20Location\\Blob=binary:01,02\n"
        "SOFTWARE\\Microsoft\\Shared%20Tools%20Location\\Bad=dword:xyz\n"
        "SOFTWARE\\Microsoft\\Shared%20Tools%20Location\\Long=sz:" +
        QByteArray(1100, 'a') + "\n");
    f.close();
    const QString key = QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools Location");
    QString v;
    EXPECT_TRUE(GetKeyValue(HKEY_LOCAL_MACHINE, key, QStringLiteral("MSINFO"), v));
    EXPECT_EQ(v, "C:\\Tools");  // no type prefix: a string
    // A type the reader does not convert still counts as success and leaves the text alone.
    v = QStringLiteral("kept");
    EXPECT_TRUE(GetKeyValue(HKEY_LOCAL_MACHINE, key, QStringLiteral("Blob"), v));
    EXPECT_EQ(v, "kept");
    EXPECT_FALSE(GetKeyValue(HKEY_LOCAL_MACHINE, key, QStringLiteral("Bad"), v));
    EXPECT_EQ(v, QString());
    EXPECT_FALSE(GetKeyValue(HKEY_LOCAL_MACHINE, key, QStringLiteral("Long"), v));
    EXPECT_EQ(v, QString());
}

TEST(RegistryStore, DefaultsToTheUsersConfigurationFolder) {
    SetStore(QString());
    // Only the end is compared, since the folder before it depends on the user and the platform.
    EXPECT_TRUE(StorePath().endsWith(QStringLiteral("/luxbench/registry.ini")));
}

}  // namespace
