// A simulated board behind the kit, a fake clock, a fixed log time stamp and fresh shared
// state: the starting point of every link and window test.
#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <ostream>
#include <memory>
#include <string>
#include <vector>

#include "link/link_state.h"
#include "link/log.h"
#include "platform/clock/clock.h"
#include "platform/forms/doevents.h"
#include "platform/usbkit/usbkit.h"
#include "sim/simbackend.h"

// Readable QString values in test failures.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

namespace testsupport {

inline const QString kStamp = QStringLiteral("12-17-2026 14:03:07");

class SimFixture : public ::testing::Test {
protected:
    void SetUp() override {
        platform::SetClock(&clock);
        usbkit::ResetKitForTests();
        backend = std::make_shared<sim::SimBackend>(0x1234);
        backend->setTransferTimeUs(0);
        usbkit::SetBackend(backend);
        lnk::ResetLinkState();
        lnk::Link().VendorIdSetting = 0x1234;
        lnk::SetLogClock([] { return kStamp; });
        lnk::ClearLogForTests();
        usbkit::Trace::instance().clear();
        forms::SetYieldHook(nullptr);
    }
    void TearDown() override {
        forms::SetYieldHook(nullptr);
        usbkit::ResetKitForTests();
        usbkit::SetBackend(nullptr);
        lnk::SetLogClock(nullptr);
        platform::SetClock(nullptr);
    }

    // The trace lines since the last clear.
    static std::vector<std::string> trace() { return usbkit::Trace::instance().lines(); }
    static void clearTrace() { usbkit::Trace::instance().clear(); }
    static QString log() { return lnk::LogText(); }

    platform::FakeClock clock;
    std::shared_ptr<sim::SimBackend> backend;
};

// One log entry as the log routines write it with the CR LF line end.
inline QString Entry(const QString& message) { return message + QStringLiteral(" :") + kStamp + "\r\n\r\n"; }

}  // namespace testsupport
