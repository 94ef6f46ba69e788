#include "app/startup.h"

#include <QApplication>
#include <QTimer>
#include <cstdio>

#include "link/link_state.h"
#include "platform/usbkit/usbkit.h"
#include "sim/simbackend.h"

namespace app {

bool InstallAdapter(const Options& options, QString* error) {
    lnk::Link().VendorIdSetting = options.vendorId;
    if (options.adapter == Options::Adapter::Sim) {
        usbkit::SetBackend(std::make_shared<sim::SimBackend>(options.vendorId));
    } else {
        // No real-board backend in this build: the kit reports itself unavailable, and every
        // open logs the init failure.
        usbkit::SetBackend(nullptr);
    }
    if (!options.simTraceFile.isEmpty()) {
        std::string why;
        if (!usbkit::Trace::instance().setFile(options.simTraceFile.toStdString(), options.simTraceTimes, &why)) {
            if (error) *error = QString::fromStdString(why);
            return false;
        }
    }
    return true;
}

int Run(const QStringList& args) {
    const ParseResult parsed = ParseCommandLine(args, SettingsPath());
    if (!parsed.options) {
        std::fputs(parsed.message.toLocal8Bit().constData(), parsed.exitCode ? stderr : stdout);
        std::fputc('\n', parsed.exitCode ? stderr : stdout);
        return parsed.exitCode;
    }
    QString error;
    if (!InstallAdapter(*parsed.options, &error)) {
        std::fprintf(stderr, "luxbench: %s\n", error.toLocal8Bit().constData());
        return 2;
    }
    // Nothing to show yet: start and end cleanly.
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    const int rc = QApplication::exec();
    usbkit::SetBackend(nullptr);
    return rc;
}

}  // namespace app
