// The USB test program. "--rig=sim" runs the simulated backend's share of the transfer tests
// and needs nothing else. Without it the program runs the libusb share, which needs the
// umockdev preload (umockdev-wrapper); without the preload it reports itself skipped
// (exit 77), never passed.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdio>
#include <cstring>

#include "mock_adapter.h"
#include "platform/usbkit/usbkit.h"

int main(int argc, char** argv) {
    bool simOnly = false;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--rig=sim") == 0)
            simOnly = true;
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    const bool ownFilter = GTEST_FLAG_GET(filter) != "*";
    if (simOnly) {
        if (!ownFilter) GTEST_FLAG_SET(filter, "Sim/*");
    } else {
        if (!usbtest::InMockEnvironment()) {
            std::fprintf(stderr,
                         "umockdev preload not active (run under umockdev-wrapper): libusb tests skipped\n");
            return 77;
        }
        if (!ownFilter) GTEST_FLAG_SET(filter, "-Sim/*");
    }
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    usbkit::Trace::instance().setKeepLines(true);  // tests read what reached the board
    return RUN_ALL_TESTS();
}
