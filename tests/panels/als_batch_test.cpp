// The light, IR and proximity sequence window on the simulated board, driven through its
// button: what reached the chip (every kit transfer with its pipe, direction, buffer size and
// virtual time), what the labels and options show, and how a failed transfer ends the run.
#include "panels/lightprox/ALS_Batch.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "link/adapter_link.h"
#include "link/link_state.h"
#include "platform/forms/convert.h"
#include "platform/forms/dialogs.h"
#include "platform/forms/doevents.h"
#include "platform/forms/form.h"
#include "sim/registerfilechip.h"
#include "sim/scene.h"
#include "sim/simbackend.h"
#include "sim/tsr63115.h"
#include "support/sim_fixture.h"

namespace {

// Every kit transfer as the board saw it asked: the buffer size of a read, not only the bytes
// the adapter delivered, and the virtual time of the call.
struct Transfer {
    uint32_t pipe;
    bool read;
    uint32_t size;
    std::vector<uint8_t> out;  // the bytes of a write
    uint64_t atMs;
};

class RecordingBackend : public sim::SimBackend {
public:
    using SimBackend::SimBackend;
    usbkit::DWORD transfer(uint32_t deviceId, usbkit::DWORD pipe, bool read, uint8_t* buf, usbkit::DWORD size,
                           usbkit::DWORD* transferred, usbkit::DWORD timeoutMs) override {
        Transfer t{pipe, read, size, {}, platform::CurrentClock().nowUs() / 1000};
        if (!read) t.out.assign(buf, buf + size);
        log.push_back(std::move(t));
        if (before) before(log.size());
        return SimBackend::transfer(deviceId, pipe, read, buf, size, transferred, timeoutMs);
    }
    std::vector<Transfer> log;
    // Runs before the n-th transfer (1-based) reaches the board: the place to inject a fault.
    std::function<void(size_t n)> before;
};

// A chip that answers each one-shot with a count of the test's choice: the light, IR and
// proximity counts go to registers 2 and 3 when register 0 selects their operation.
class CountsChip : public sim::RegisterFileChip {
public:
    std::map<uint8_t, uint16_t> counts;  // operation byte (0x20, 0x40, 0x60) -> count

protected:
    void registerWritten(uint8_t index, uint8_t value) override {
        if (index != 0) return;
        auto it = counts.find(value);
        const uint16_t c = it == counts.end() ? 0 : it->second;
        regs_[2] = static_cast<uint8_t>(c & 0xFF);
        regs_[3] = static_cast<uint8_t>(c >> 8);
    }
};

using Bytes = std::vector<uint8_t>;

// The sequence's requests in order; the reads among them ask for the data registers.
const std::vector<Bytes> kRequests = {
    {0x02, 0x88, 0x00, 0x00, 0x00},
    {0x02, 0x88, 0x00, 0x20, 0x76},
    {0x02, 0x89, 0x02},
    {0x02, 0x88, 0x00, 0x40, 0x76},
    {0x02, 0x89, 0x02},
    {0x02, 0x88, 0x00, 0x60, 0x76},
    {0x02, 0x89, 0x02},
    {0x02, 0x88, 0x00, 0x00, 0x00},
};

class AlsBatchTest : public testsupport::SimFixture {
protected:
    void SetUp() override {
        SimFixture::SetUp();
        recorder = std::make_shared<RecordingBackend>(0x1234);
        recorder->setTransferTimeUs(0);
        backend = recorder;
        usbkit::SetBackend(backend);
        forms::ResetRuntime();
        forms::SetDialogs(&dialogs);
    }
    void TearDown() override {
        QCoreApplication::processEvents();
        forms::ResetRuntime();
        forms::SetDialogs(nullptr);
        SimFixture::TearDown();
    }

    std::shared_ptr<sim::Tsr63115> mountModel(sim::Scene scene,
                                              sim::Tsr63115::Options o = sim::Tsr63115::Options::tsr63115()) {
        auto chip = std::make_shared<sim::Tsr63115>(std::move(scene), o);
        backend->board()->mount(0x44, chip);
        return chip;
    }
    std::shared_ptr<CountsChip> mountCounts(uint16_t als, uint16_t ir, uint16_t prox) {
        if (!counts) {
            counts = std::make_shared<CountsChip>();
            backend->board()->mount(0x44, counts);
        }
        counts->counts = {{0x20, als}, {0x40, ir}, {0x60, prox}};
        return counts;
    }

    // The window as the TSR63115 window's "Run Script" leaves it, then one press of "Run Script1".
    ALS_Batch& run() {
        ALS_Batch& w = ALS_Batch::Default();
        w.Show();
        clearTrace();
        recorder->log.clear();
        w.cmdScript1->click();
        return w;
    }

    static std::vector<QString> labels(const ALS_Batch& w) {
        std::vector<QString> out;
        for (int i = 0; i < 6; ++i) out.push_back(w.lblALS[i]->text());
        return out;
    }
    std::vector<Bytes> requests() const {
        std::vector<Bytes> out;
        for (const Transfer& t : recorder->log)
            if (!t.read) out.push_back(t.out);
        return out;
    }
    static int opens() {
        int n = 0;
        for (const std::string& l : trace()) n += l == "ATTACH";
        return n;
    }

    std::shared_ptr<RecordingBackend> recorder;
    std::shared_ptr<CountsChip> counts;
    forms::ScriptedDialogs dialogs;
};

const std::vector<QString> kStoredLabels(6, QStringLiteral("000000"));

}  // namespace

TEST_F(AlsBatchTest, TheWindowAsStored) {
    ALS_Batch& w = ALS_Batch::Default();
    w.Show();
    EXPECT_EQ(w.windowTitle(), "ALS, IR, Prox Sequence");
    EXPECT_EQ(w.cmdScript1->text(), "Run Script1");
    EXPECT_EQ(labels(w), kStoredLabels);
    const std::map<int, QString> captions = {
        {0, "ALS"}, {2, "IR"}, {3, "PROX"}, {4, "IR/ALS"}, {5, "Calculated ALS"}, {6, "Prox ADJ"}};
    for (const auto& [i, text] : captions) EXPECT_EQ(w.Label1[i]->text(), text);
    EXPECT_EQ(w.FrmSource->title(), "Source");
    EXPECT_EQ(w.OptSource[0]->text(), "Incandescent");
    EXPECT_EQ(w.OptSource[1]->text(), "Flourescent");
    EXPECT_EQ(w.OptSource[2]->text(), "Sun Light");
    EXPECT_EQ(w.frmProxADJ->title(), "Prox-ADJ");
    EXPECT_EQ(w.OptPrxADJ[0]->text(), "Formula");
    EXPECT_EQ(w.OptPrxADJ[1]->text(), "Constant");
    EXPECT_EQ(w.OptSource.Selected(), -1);
    EXPECT_EQ(w.OptPrxADJ.Selected(), -1);
    EXPECT_FALSE(w.cmdWriteI2C->isVisibleTo(&w));
    EXPECT_FALSE(w.cmdReadi2c->isVisibleTo(&w));
    EXPECT_EQ(w.cmdWriteI2C->text(), "Write");
    EXPECT_EQ(w.cmdReadi2c->text(), "Read I2C");
    EXPECT_EQ(&ALS_Batch::Default(), &w) << "one default instance";
    EXPECT_TRUE(trace().empty()) << "showing the window sends nothing";
}

// With the link closed before: one open, the eight exchanges with their 3-byte replies, each
// one-shot given 120 ms of virtual time before its count is asked for, the link closed after
// and the chip left powered down.
TEST_F(AlsBatchTest, TheSequenceOnTheWire) {
    auto chip = mountModel(sim::Scene::fluorescent());
    run();

    EXPECT_EQ(opens(), 1);
    EXPECT_FALSE(lnk::Link().UsbOpened);
    EXPECT_EQ(lnk::Link().LastUsbStatus, 0u);
    EXPECT_TRUE(dialogs.asked().empty());

    const auto& log = recorder->log;
    ASSERT_EQ(log.size(), 16u);
    EXPECT_EQ(requests(), kRequests);
    for (size_t i = 0; i < log.size(); i += 2) {
        SCOPED_TRACE(i / 2);
        EXPECT_FALSE(log[i].read);
        EXPECT_EQ(log[i].pipe, 2u);
        EXPECT_EQ(log[i].size, log[i].out.size());
        EXPECT_TRUE(log[i + 1].read);
        EXPECT_EQ(log[i + 1].pipe, 130u);
        EXPECT_EQ(log[i + 1].size, 3u);
    }
    // The light, IR and proximity one-shots are exchanges 1, 3 and 5; their reads follow.
    for (size_t shot : {1u, 3u, 5u}) {
        SCOPED_TRACE(shot);
        EXPECT_EQ(log[2 * (shot + 1)].atMs - log[2 * shot + 1].atMs, 120u);
    }
    EXPECT_EQ(chip->reg(0), 0x00);
    EXPECT_EQ(chip->reg(1), 0x00);
}

TEST_F(AlsBatchTest, WithTheLinkHeldByALoopItNeitherOpensNorCloses) {
    mountModel(sim::Scene::daylight());
    lnk::Open_Usb();
    ASSERT_TRUE(lnk::Link().UsbOpened);
    lnk::Shared().KeepConnected = true;
    lnk::ClearLogForTests();
    bool closedDuringRun = false;
    forms::SetYieldHook([&] { closedDuringRun |= !lnk::Link().UsbOpened; });

    ALS_Batch& w = run();
    forms::SetYieldHook(nullptr);

    EXPECT_EQ(opens(), 0);
    EXPECT_FALSE(closedDuringRun);
    EXPECT_TRUE(lnk::Link().UsbOpened);
    EXPECT_TRUE(log().isEmpty()) << "no \"Already Opened\": Open_Usb was not called";
    EXPECT_EQ(requests(), kRequests);
    EXPECT_EQ(w.OptSource.Selected(), 2);
}

// The display formulas, one run per case on the same window, so each case also shows that a
// run replaces what the last one selected.
TEST_F(AlsBatchTest, TheCountsTheirRatioTheLightSourceAndTheAdjustedProximity) {
    const struct {
        const char* name;
        uint16_t als, ir, prox;
        std::vector<QString> shown;  // lblALS(0) .. lblALS(5)
        int source, adjustment;      // selected option, -1 for none
    } cases[] = {
        {"fluorescent", 1000, 8000, 500, {" 1000", " 8000", " 500", "8.000", "4444.444", "445.000"}, 1, 1},
        {"incandescent", 1000, 30000, 500, {" 1000", " 30000", " 500", "30.000", "708.235", "445.000"}, 0, 1},
        {"sun light", 1000, 15000, 500, {" 1000", " 15000", " 500", "15.000", "1388.889", "445.000"}, 2, 1},
        {"ratio 9.5 rounds up to sun light",
         2,
         19,
         100,
         {" 2", " 19", " 100", "9.500", "2.778", "85.750"},
         2,
         0},
        {"ratio 26.5 rounds down to sun light",
         2,
         53,
         100,
         {" 2", " 53", " 100", "26.500", "2.778", "60.250"},
         2,
         0},
        {"ratio below one has no leading zero",
         400,
         100,
         60,
         {" 400", " 100", " 60", ".250", "1777.778", "5.000"},
         1,
         1},
        {"IR 69: formula", 100, 69, 500, {" 100", " 69", " 500", ".690", "444.444", "448.250"}, 1, 0},
        {"IR 70: constant", 100, 70, 500, {" 100", " 70", " 500", ".700", "444.444", "445.000"}, 1, 1},
        // A dark sensor: no ratio to take, no source to tell; proximity as usual.
        {"no light", 0, 40, 500, {" 0", " 40", " 500", "NA", "NA", "470.000"}, -1, 0},
        {"full-scale counts",
         1,
         65535,
         65535,
         {" 1", " 65535", " 65535", "65535.000", "262.728", "65480.000"},
         0,
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        mountCounts(c.als, c.ir, c.prox);
        ALS_Batch& w = run();
        EXPECT_EQ(labels(w), c.shown);
        EXPECT_EQ(w.OptSource.Selected(), c.source);
        EXPECT_EQ(w.OptPrxADJ.Selected(), c.adjustment);
        EXPECT_TRUE(dialogs.asked().empty());
    }
}

// The model's three light sources, end to end: 12 bits at 16000 lux, so a count is
// light / 16000 x 4096.
TEST_F(AlsBatchTest, TheModelsLightSourcesAreToldApart) {
    const struct {
        const char* name;
        sim::Scene scene;
        int source;
    } cases[] = {
        {"fluorescent lamp", sim::Scene::fluorescent(), 1},
        {"daylight", sim::Scene::daylight(), 2},
        {"incandescent lamp", sim::Scene::incandescent(), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto chip = mountModel(c.scene);
        ALS_Batch& w = run();
        EXPECT_EQ(w.OptSource.Selected(), c.source);
        const int als = w.lblALS[0]->text().toInt(), ir = w.lblALS[1]->text().toInt();
        ASSERT_GT(als, 0);
        EXPECT_EQ(w.lblALS[3]->text(), forms::Format(double(ir) / als, QStringLiteral("####.000")));
        // The bench's target at 30 mm lifts proximity above the ambient IR it carries.
        EXPECT_GT(w.lblALS[2]->text().toInt(), ir);
        EXPECT_EQ(w.OptPrxADJ.Selected(), 1) << "IR well above 70 in every source";
        EXPECT_EQ(w.lblALS[5]->text(),
                  forms::Format(w.lblALS[2]->text().toInt() - 55.0, QStringLiteral("####.000")));
    }
}

TEST_F(AlsBatchTest, AChipWithoutLightSensingShowsNoRatioAndNoSource) {
    mountModel(sim::Scene::daylight(), sim::Tsr63115::Options::tsr63122());
    ALS_Batch& w = run();
    EXPECT_EQ(w.lblALS[0]->text(), " 0");
    EXPECT_EQ(w.lblALS[1]->text(), " 2764");  // 10800 / 16000 x 4096
    EXPECT_EQ(w.lblALS[3]->text(), "NA");
    EXPECT_EQ(w.lblALS[4]->text(), "NA");
    EXPECT_EQ(w.OptSource.Selected(), -1);
    EXPECT_EQ(w.OptPrxADJ.Selected(), 1);
    EXPECT_EQ(w.lblALS[5]->text(),
              forms::Format(w.lblALS[2]->text().toInt() - 55.0, QStringLiteral("####.000")));
    EXPECT_TRUE(dialogs.asked().empty());
}

// A transfer that fails ends the run with its exchange (a failed request's reply is still read,
// so no late reply is left for the next run): nothing more is sent, the link is closed when the
// run opened it, the display is back to its stored state and the message names the step.
TEST_F(AlsBatchTest, AFailedTransferStopsTheRunAndSaysWhere) {
    const struct {
        size_t failing;  // 1-based number of the transfer that times out
        const char* step;
    } cases[] = {
        {1, "reset"},           {4, "light one-shot"},  // the reply of the one-shot's write
        {6, "light read"},                              // the count itself
        {9, "IR read"},                                 // the IR count's request
        {13, "proximity read"}, {15, "power down"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        mountCounts(1000, 8000, 500);
        ALS_Batch& w = run();  // a good run first, so there is something to put back
        ASSERT_EQ(w.OptSource.Selected(), 1);
        dialogs.clear();
        recorder->before = [&](size_t n) {
            if (n == c.failing) recorder->injectTimeOuts(1);
        };
        run();
        recorder->before = nullptr;

        EXPECT_EQ(recorder->log.size(), (c.failing + 1) / 2 * 2) << "nothing sent after the failed exchange";
        EXPECT_FALSE(lnk::Link().UsbOpened);
        EXPECT_EQ(labels(w), kStoredLabels);
        EXPECT_EQ(w.OptSource.Selected(), -1);
        EXPECT_EQ(w.OptPrxADJ.Selected(), -1);
        ASSERT_EQ(dialogs.asked().size(), 1u);
        EXPECT_EQ(dialogs.asked()[0].prompt,
                  QStringLiteral("The sequence stopped at the %1: Time-out expired").arg(c.step));
        EXPECT_EQ(dialogs.asked()[0].title, "ALS, IR, Prox Sequence");
    }
}

TEST_F(AlsBatchTest, AFailureOnAHeldLinkLeavesTheLinkToTheLoop) {
    mountCounts(1000, 8000, 500);
    lnk::Open_Usb();
    lnk::Shared().KeepConnected = true;
    recorder->before = [&](size_t n) {
        if (n == 6) recorder->injectTimeOuts(1);
    };
    ALS_Batch& w = run();
    EXPECT_TRUE(lnk::Link().UsbOpened);
    EXPECT_EQ(recorder->log.size(), 6u);
    EXPECT_EQ(labels(w), kStoredLabels);
    ASSERT_EQ(dialogs.prompts().size(), 1u);
}

TEST_F(AlsBatchTest, AnAdapterPulledOutMidRunEndsItWithTheKitsWord) {
    mountCounts(1000, 8000, 500);
    recorder->before = [&](size_t n) {
        if (n == 7) recorder->unplug();  // as the IR one-shot goes out
    };
    ALS_Batch& w = run();
    recorder->before = nullptr;
    // The detach reaches the kit in the exchange's yield, so the kit refuses the reply's read.
    EXPECT_EQ(recorder->log.size(), 7u);
    EXPECT_FALSE(lnk::Link().UsbOpened);
    EXPECT_EQ(labels(w), kStoredLabels);
    EXPECT_EQ(dialogs.prompts(), (std::vector<QString>{QStringLiteral(
                                     "The sequence stopped at the IR one-shot: Device disconnected")}));
}

// No adapter at all: the open fails (and logs why), the first transfer has no device, and the
// run ends with the kit's word for it instead of a display of zeros.
TEST_F(AlsBatchTest, WithoutAnAdapterTheFirstStepFails) {
    mountCounts(1000, 8000, 500);
    backend->unplug();
    ALS_Batch& w = run();
    EXPECT_TRUE(recorder->log.empty());
    EXPECT_FALSE(lnk::Link().UsbOpened);
    EXPECT_EQ(labels(w), kStoredLabels);
    ASSERT_EQ(dialogs.prompts().size(), 1u);
    EXPECT_TRUE(dialogs.prompts()[0].startsWith("The sequence stopped at the reset: "))
        << dialogs.prompts()[0].toStdString();
    EXPECT_NE(lnk::Link().LastUsbStatus, 0u);
}

TEST_F(AlsBatchTest, TheTwoProceduresFrameTheirRequestsAndRefuseWhatTheyCannotCarry) {
    auto chip = mountCounts(0, 0, 0);
    chip->setReg(2, 0x34);
    chip->setReg(3, 0x12);
    ALS_Batch& w = ALS_Batch::Default();
    lnk::Open_Usb();
    recorder->log.clear();

    std::array<int32_t, 4> data{-1, 0x1A5, 0x2B6, 0};  // the low byte of each element is sent
    EXPECT_EQ(w.I2C_Write(0x88, 1, 2, data), 0u);
    EXPECT_EQ(data[0], 4) << "the adapter acknowledged address, register and both bytes";
    EXPECT_EQ(chip->reg(1), 0xA5);
    EXPECT_EQ(chip->reg(2), 0xB6);

    std::array<int32_t, 3> got{-1, -1, -1};
    chip->setReg(2, 0x34);
    EXPECT_EQ(w.I2C_Read(0x89, 2, 2, got), 0u);
    EXPECT_EQ(got, (std::array<int32_t, 3>{2, 0x34, 0x12}));
    ASSERT_EQ(recorder->log.size(), 4u);
    EXPECT_EQ(recorder->log[0].out, (Bytes{0x02, 0x88, 0x01, 0xA5, 0xB6}));
    EXPECT_EQ(recorder->log[2].out, (Bytes{0x02, 0x89, 0x02}));

    // Refused: nothing goes out and the caller's data stays as it was.
    recorder->log.clear();
    std::array<int32_t, 3> keep{7, 7, 7};
    for (int16_t count : {int16_t(1), int16_t(3), int16_t(0), int16_t(-1)})
        EXPECT_EQ(w.I2C_Read(0x89, 2, count, keep), usbkit::WD_INVALID_PARAMETER) << count;
    EXPECT_EQ(w.I2C_Read(0x89, 2, 2, std::span<int32_t>(keep).first(2)), usbkit::WD_INVALID_PARAMETER);
    EXPECT_EQ(w.I2C_Write(0x88, 0, 3, keep), usbkit::WD_INVALID_PARAMETER)
        << "three bytes need four elements";
    EXPECT_EQ(w.I2C_Write(0x88, 0, -1, keep), usbkit::WD_INVALID_PARAMETER);
    EXPECT_EQ(keep, (std::array<int32_t, 3>{7, 7, 7}));
    EXPECT_TRUE(recorder->log.empty());
}

// "Write" and "Read I2C" are stored hidden; behind them only an open and a close.
TEST_F(AlsBatchTest, TheHiddenButtonsOnlyOpenAndClose) {
    mountCounts(0, 0, 0);
    ALS_Batch& w = ALS_Batch::Default();
    for (QPushButton* b : {w.cmdWriteI2C, w.cmdReadi2c}) {
        SCOPED_TRACE(b->text().toStdString());
        clearTrace();
        lnk::Shared().KeepConnected = false;
        b->click();
        EXPECT_EQ(trace(), (std::vector<std::string>{"ATTACH"}));
        EXPECT_FALSE(lnk::Link().UsbOpened);

        lnk::Open_Usb();
        lnk::Shared().KeepConnected = true;
        clearTrace();
        b->click();
        EXPECT_TRUE(trace().empty());
        EXPECT_TRUE(lnk::Link().UsbOpened);
        lnk::Shared().KeepConnected = false;
        lnk::Close_Usb();
    }
    EXPECT_TRUE(recorder->log.empty());
}

// A second press of "Run Script1" while a run waits for its counts (a double click): the first
// run still gets its eight exchanges on an open link and shows its counts, nothing fails.
TEST_F(AlsBatchTest, ASecondPressDuringARunLeavesTheRunItsLink) {
    mountCounts(1000, 8000, 500);
    ALS_Batch& w = ALS_Batch::Default();
    w.Show();
    clearTrace();
    recorder->log.clear();
    bool pressed = false;
    int closedTransfers = 0;
    recorder->before = [&](size_t) { closedTransfers += !lnk::Link().UsbOpened; };
    forms::SetYieldHook([&] {
        if (!pressed && recorder->log.size() == 3) {
            pressed = true;
            w.cmdScript1->click();
        }
    });
    w.cmdScript1->click();
    forms::SetYieldHook(nullptr);
    recorder->before = nullptr;
    EXPECT_TRUE(pressed);
    EXPECT_EQ(closedTransfers, 0);
    EXPECT_TRUE(dialogs.prompts().empty()) << dialogs.prompts().front().toStdString();
    EXPECT_EQ(w.lblALS[0]->text(), " 1000");
    EXPECT_FALSE(lnk::Link().UsbOpened);
}
