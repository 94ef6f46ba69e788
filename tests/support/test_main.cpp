// Every test program runs with a QApplication (offscreen in ctest), so window and widget
// tests work in any of them.
#include <gtest/gtest.h>

#include <QApplication>

#include "platform/usbkit/usbkit.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    usbkit::Trace::instance().setKeepLines(true);  // tests read what reached the board
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
