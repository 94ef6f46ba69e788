// The command line and the settings file: defaults, each option, the settings file losing to
// the command line, and a clear refusal of every malformed value.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "app/options.h"

namespace {

// Puts a program name in front, as argv has it, so each case lists only its own arguments.
app::ParseResult parse(QStringList args, const QString& settings = {}) {
    args.prepend("luxbench");
    return app::ParseCommandLine(args, settings);
}

TEST(Options, DefaultsAndEachOption) {
    auto r = parse({});
    // ASSERT rather than EXPECT: the lines below dereference the optional, so the test has to stop
    // here when it is empty.
    ASSERT_TRUE(r.options);
    EXPECT_EQ(r.options->adapter, app::Options::Adapter::Sim);
    EXPECT_EQ(r.options->vendorId, 0x1234);
    EXPECT_TRUE(r.options->simTraceFile.isEmpty());

    r = parse({"--adapter", "usb", "--vendor-id", "0x04D8", "--sim-trace", "/tmp/t.txt", "--sim-trace-times"});
    ASSERT_TRUE(r.options);
    EXPECT_EQ(r.options->adapter, app::Options::Adapter::Usb);
    EXPECT_EQ(r.options->vendorId, 0x04D8);
    EXPECT_EQ(r.options->simTraceFile, "/tmp/t.txt");
    EXPECT_TRUE(r.options->simTraceTimes);

    // Help also returns no options, so exit code 0 is what tells it from a refusal, which gives 2.
    r = parse({"--help"});
    EXPECT_FALSE(r.options);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.message.contains("--vendor-id"));
}

TEST(Options, MalformedValuesAreRefusedClearly) {
    // The text in says is only a fragment the message must contain. 12345 would fit 16 bits as a
    // decimal number, but as hex it is 0x12345, above 0xFFFF.
    struct Case {
        QStringList args;
        const char* says;
    } cases[] = {
        {{"--adapter", "serial"}, "invalid --adapter \"serial\""},
        {{"--vendor-id", "xyz"}, "invalid --vendor-id \"xyz\""},
        {{"--vendor-id", "12345"}, "invalid --vendor-id"},
        {{"--vendor-id", ""}, "invalid --vendor-id"},
        {{"--sim-trace-times"}, "needs --sim-trace"},
        {{"--bogus"}, "Unknown option"},
        {{"stray"}, "unexpected argument"},
        {{"--adapter"}, "Missing value"},
    };
    for (const Case& c : cases) {
        // All cases fail on the same lines below, so the trace names the arguments at fault.
        SCOPED_TRACE(c.args.join(' ').toStdString());
        auto r = parse(c.args);
        EXPECT_FALSE(r.options);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_TRUE(r.message.contains(c.says)) << r.message.toStdString();
    }
}

TEST(Options, SettingsFileGivesTheVendorIdAndTheCommandLineWins) {
    QTemporaryDir dir;
    const QString path = dir.filePath("luxbench.conf");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("vendor-id=0x0ABC\n");
    // Closing flushes the buffered line to disk before the parser is given the path.
    f.close();
    EXPECT_EQ(parse({}, path).options->vendorId, 0x0ABC);
    // The file still holds 0x0ABC here, so 1 can only come from the command line.
    EXPECT_EQ(parse({"--vendor-id", "1"}, path).options->vendorId, 1);

    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("vendor-id=nonsense\n");
    f.close();
    auto r = parse({}, path);
    EXPECT_FALSE(r.options);
    EXPECT_EQ(r.exitCode, 2);
    // Nothing was typed wrong on the command line, so the message has to name the file.
    EXPECT_TRUE(r.message.contains(path));
}

}  // namespace
