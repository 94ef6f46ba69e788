// The --sim-trace file: lines wait in the buffer while the program is busy and are in the file
// once it waits for input, so a run pays one write per wait, not one per line.
#include <gtest/gtest.h>

#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include "app/startup.h"
#include "platform/usbkit/usbkit.h"

namespace {

QByteArray contents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(unreadable)");
}

void waitIdle(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

TEST(TraceFile, ReachesTheFileWhenTheProgramWaits) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    app::Options options;
    options.simTraceFile = dir.filePath("trace.txt");
    QString error;
    ASSERT_TRUE(app::InstallAdapter(options, &error)) << error.toStdString();
    usbkit::Trace& t = usbkit::Trace::instance();

    t.record("OUT 2 88 00");
    EXPECT_EQ(contents(options.simTraceFile), "") << "written out after a single line";
    waitIdle(50);
    EXPECT_EQ(contents(options.simTraceFile), "OUT 2 88 00\n");

    // A line soon after the last flush waits out the pace of flushes, but no further input.
    t.record("IN 130 02 01 02");
    waitIdle(400);
    EXPECT_EQ(contents(options.simTraceFile), "OUT 2 88 00\nIN 130 02 01 02\n");

    t.closeFile();
    usbkit::SetBackend(nullptr);
}

}  // namespace
