// One open and close of the link (a kit initialisation and 10000 yields), and one quick
// write+read pair of a register read, on the simulated board with its full-speed timing.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <memory>

#include "link/adapter_link.h"
#include "link/link_state.h"
#include "link/log.h"
#include "link/pipes.h"
#include "sim/simbackend.h"

namespace {

std::shared_ptr<sim::SimBackend> installBoard(uint64_t transferUs) {
    auto b = std::make_shared<sim::SimBackend>(0x1234);
    b->setTransferTimeUs(transferUs);
    usbkit::SetBackend(b);
    lnk::ResetLinkState();
    lnk::Link().VendorIdSetting = 0x1234;
    usbkit::Trace::instance().setEnabled(false);
    return b;
}

void BM_OpenClose(benchmark::State& state) {
    auto board = installBoard(1000);
    for (auto _ : state) {
        lnk::Open_Usb();
        lnk::Close_Usb();
        lnk::ClearLogForTests();
    }
    usbkit::SetBackend(nullptr);
}
BENCHMARK(BM_OpenClose)->Unit(benchmark::kMillisecond);

void BM_QuickWriteReadPair(benchmark::State& state) {
    auto board = installBoard(static_cast<uint64_t>(state.range(0)));
    lnk::Open_Usb();
    auto& t = lnk::PipeTransfer();
    for (auto _ : state) {
        t.Prepare(2, 3);
        t.Buffer = {2, 0x89, 0};
        lnk::QuickWritePipe();
        t.Prepare(130, 3);
        lnk::QuickReadPipe();
    }
    lnk::Close_Usb();
    usbkit::SetBackend(nullptr);
}
// 1000 us: the default full-speed timing; 0: the program's own cost alone.
BENCHMARK(BM_QuickWriteReadPair)->Arg(1000)->Arg(0)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
