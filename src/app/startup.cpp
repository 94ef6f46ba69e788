#include "app/startup.h"

#include <QApplication>
#include <QVersionNumber>
#include <cstdio>

#include "app/chip_table.h"
#include "app/console_log.h"
#include "link/adapter_link.h"
#include "link/link_state.h"
#include "platform/forms/form.h"
#include "platform/usbkit/libusb_backend.h"
#include "platform/usbkit/usbkit.h"
#include "sim/simbackend.h"
#include "windows/frmStartup.h"
#include "windows/program_end.h"
#include "windows/program_info.h"

namespace app {

bool InstallAdapter(const Options& options, QString* error, std::shared_ptr<sim::Board>* board) {
    lnk::Link().VendorIdSetting = options.vendorId;
    if (options.adapter == Options::Adapter::Sim) {
        auto backend = std::make_shared<sim::SimBackend>(options.vendorId);
        if (board) *board = backend->board();
        usbkit::SetBackend(backend);
    } else {
        usbkit::SetBackend(usbkit::MakeLibusbBackend());
    }
    if (!options.simTraceFile.isEmpty()) {
        std::string why;
        if (!usbkit::Trace::instance().setFile(options.simTraceFile.toStdString(), options.simTraceTimes,
                                               &why)) {
            if (error) *error = QString::fromStdString(why);
            return false;
        }
    }
    return true;
}

void InstallWindows(std::shared_ptr<sim::Board> board) {
    win::ProgramInfo info;
    info.title = QStringLiteral("LuxBench");
    const QVersionNumber v = QVersionNumber::fromString(QStringLiteral(LUXBENCH_VERSION));
    info.major = v.majorVersion();
    info.minor = v.minorVersion();
    info.revision = v.microVersion();
    info.description = QStringLiteral(
        "Evaluation program for Tessaron's I2C light sensors on the USB to I2C adapter board: register "
        "settings, light, infrared and proximity readings, charts and measurement files.");
    win::SetProgramInfo(info);
    InstallConsoleLogSink();
    InstallChipTable(std::move(board));
}

int Run(const QStringList& args) {
    const ParseResult parsed = ParseCommandLine(args, SettingsPath());
    if (!parsed.options) {
        std::fputs(parsed.message.toLocal8Bit().constData(), parsed.exitCode ? stderr : stdout);
        std::fputc('\n', parsed.exitCode ? stderr : stdout);
        return parsed.exitCode;
    }
    QString error;
    std::shared_ptr<sim::Board> board;
    if (!InstallAdapter(*parsed.options, &error, &board)) {
        std::fprintf(stderr, "luxbench: %s\n", error.toLocal8Bit().constData());
        return 2;
    }
    InstallWindows(board);

    // The program ends through its windows (the console's unload), never because Qt saw its
    // last window close while a hidden one still held the link: that case ends cleanly here.
    QApplication::setQuitOnLastWindowClosed(false);
    QObject::connect(qApp, &QGuiApplication::lastWindowClosed, qApp, [] { win::EndIfNoWindowShown(); });
    forms::SetUnloadedHook([] { win::EndIfNoWindowShown(); });

    frmStartup::Default().Show();
    const int rc = QApplication::exec();
    if (lnk::Link().UsbOpened) lnk::Close_Usb();
    usbkit::SetBackend(nullptr);
    return rc;
}

}  // namespace app
