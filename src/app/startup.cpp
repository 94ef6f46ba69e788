#include "app/startup.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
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

namespace {

// The trace file is written out when the program waits for input (at most every 200 ms, since a
// collection waits before every pass) and at exit: a flush after every line cost a pass more than
// the pass's own work. A crash loses the lines since the last flush.
class TraceFlusher : public QObject {
public:
    explicit TraceFlusher(QObject* parent) : QObject(parent) {
        timer_.setSingleShot(true);
        connect(&timer_, &QTimer::timeout, this, &TraceFlusher::flush);
        if (auto* d = QAbstractEventDispatcher::instance())
            connect(d, &QAbstractEventDispatcher::aboutToBlock, this, &TraceFlusher::idle);
        connect(qApp, &QCoreApplication::aboutToQuit, this, &TraceFlusher::flush);
    }

private:
    static constexpr int kEveryMs = 200;
    void idle() {
        if (!usbkit::Trace::instance().pending()) return;
        if (!last_.isValid() || last_.elapsed() >= kEveryMs)
            flush();
        else if (!timer_.isActive())
            timer_.start(int(kEveryMs - last_.elapsed()));
    }
    void flush() {
        usbkit::Trace::instance().flush();
        last_.restart();
    }
    QTimer timer_;
    QElapsedTimer last_;
};

}  // namespace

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
        static QPointer<TraceFlusher> flusher;
        if (!flusher && qApp) flusher = new TraceFlusher(qApp);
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
    usbkit::Trace::instance().flush();
    return rc;
}

}  // namespace app
