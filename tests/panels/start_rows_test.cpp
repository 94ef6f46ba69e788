// Every row of the start window as a user picks it: the chip's model goes on the board where the
// chip answers, the chip's own window opens (and no other chip's), it is the active device
// window, and its load leaves the chip as the table below says.
#include <functional>
#include <memory>

#include "app/chip_table.h"
#include "panels/lightonly/frmTSR63103.h"
#include "panels/lightonly/frmTSR63113.h"
#include "panels/lightprox/frmTSR63115.h"
#include "panels/lightprox/frmTSR63122.h"
#include "panels/multifunction/frm63118INTR.h"
#include "panels/multifunction/frmProxOff.h"
#include "panels/multifunction/frmTSR63111.h"
#include "panels/multifunction/frmTSR63118.h"
#include "panels/multifunction/frmTSR63121.h"
#include "panels/multifunction/frmTSR63123.h"
#include "panels/tsr63101/frmTSR63101.h"
#include "panels/tsr63120/frmTSR63120.h"
#include "sensor_trace_fixture.h"
#include "sim/board.h"
#include "sim/tsr63101.h"
#include "sim/tsr63103.h"
#include "sim/tsr63115.h"
#include "sim/tsr63118.h"
#include "sim/tsr63120.h"
#include "windows/chip_table.h"
#include "windows/frmStartup.h"

namespace {

// Picks each chip in the start window and checks the result from both ends: the window that opened
// and the model that answers at 0x44. A table holds one row per entry, and a single test body
// walks it, so each pass empties the board, installs the chip table, runs the selection handler,
// compares windows and registers, then resets the shared state for the next row. The window names
// listed here are looked up after each selection, so that a stray window fails as surely as a
// missing one. Several chips share a model class, which is why the rows compare model options as
// well as registers.
const QStringList kSensorWindows = {"frmTSR63101", "frmTSR63103", "frmTSR63111", "frmTSR63113",
                                    "frmTSR63115", "frmTSR63118", "frmTSR63120", "frmTSR63121",
                                    "frmTSR63122", "frmTSR63123"};

// The entry text must match the start window's list exactly, because the row is found by that
// text. The model callback makes its own assertions, and a fatal one ends just the callback, not
// the walk over the rows.
struct Row {
    const char* entry;
    const char* window;  // its class name
    const char* title;   // with revision A where the title carries it
    bool sendsNothing;   // the load leaves the chip alone
    // What the load left on the model at 0x44 (nullptr: not the model this row mounts).
    std::function<void(sim::Board&)> model;
    // Windows the chip's window needs loaded before it.
    QStringList alsoLoaded = {};
};

// Gives null both when nothing is mounted at 0x44 and when the model there is of another class, so
// callers assert on the result before using it.
template <class M>
std::shared_ptr<M> modelAt44(sim::Board& board) {
    return std::dynamic_pointer_cast<M>(board.device(0x44));
}

// The second pair's model measures what its window offers, and the load's defaults reached it.
void secondPairDefaults(sim::Board& b, bool light, bool proximity) {
    auto m = modelAt44<sim::Tsr63118>(b);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->options().light, light);
    EXPECT_EQ(m->options().proximity, proximity);
    EXPECT_TRUE(m->options().infrared);
    // The TSR63118 row mounts this same class with the offset on, so this option is what separates
    // it from the other chips built on it.
    EXPECT_FALSE(m->options().proximityOffset);
    for (const auto& [reg, value] :
         {std::pair{0, 0x00}, {1, 0x64}, {4, 0x64}, {5, 0x00}, {6, 0xDC}, {7, 0x05}})
        EXPECT_EQ(m->reg(uint8_t(reg)), value) << "R" << reg;
}

class StartRows : public sensortest::SensorTraceFixture {};

// A fatal assertion in this body, such as an entry that is not found, ends the whole test, and the
// rows after it are not tried.
TEST_F(StartRows, EachRowMountsItsModelAndOpensItsWindow) {
    const Row rows[] = {
        {"TSR63101/2", "frmTSR63101", "TSR6310X Ambient Light Sensor Evaluation Software", true,
         [](sim::Board& b) {
             auto m = modelAt44<sim::Tsr63101>(b);
             ASSERT_NE(m, nullptr);
             EXPECT_EQ(m->mode(), sim::Tsr63101::kPowerDown) << "the load wrote no mode";
         }},
        {"TSR63103/4", "frmTSR63103", "TSR63103/4  Ambient Light Sensor Evaluation Software", true,
         [](sim::Board& b) {
             auto m = modelAt44<sim::Tsr63103>(b);
             ASSERT_NE(m, nullptr);
             // The chip keeps its power-on registers: the load wrote nothing.
             EXPECT_EQ(m->reg(0), 0x00);
             // The telling register: 0x00 in R0 could also be the result of a write of zero, while
             // 0xFF here would not survive one.
             EXPECT_EQ(m->reg(2), 0xFF);
         }},
        {"TSR63111", "frmTSR63111", "TSR63111  Multi-Function  Sensor Evaluation Software : Revision A",
         false,
         [](sim::Board& b) {
             // The TSR63118's model without the package offset; the load's defaults reached it.
             auto m = modelAt44<sim::Tsr63118>(b);
             ASSERT_NE(m, nullptr);
             // With the offset on, this would be the TSR63118's variant, which has the same class
             // and would pass the cast above.
             EXPECT_FALSE(m->options().proximityOffset);
             EXPECT_EQ(m->reg(1), 0x64);
             EXPECT_EQ(m->reg(6), 0xDC);
         }},
        {"TSR63113", "frmTSR63113", "TSR63113  Ambient Light Sensor Evaluation Software", false,
         [](sim::Board& b) {
             auto m = modelAt44<sim::Tsr63103>(b);
             ASSERT_NE(m, nullptr);
             // The cast alone also accepts the TSR63103's model, so the resolution and range
             // options show that this chip's variant was mounted.
             EXPECT_EQ(m->options().bits, (std::array<int, 4>{15, 11, 7, 3}));
             EXPECT_EQ(m->options().rangeLux[3], 128000);
             EXPECT_EQ(m->reg(0), 0x88);
         }},
        {"TSR63115", "frmTSR63115", "TSR63115  Multi-Function  Sensor Evaluation Software", false,
         [](sim::Board& b) {
             auto m = modelAt44<sim::Tsr63115>(b);
             ASSERT_NE(m, nullptr);
             // The TSR63122 row expects the same class and the same two register values; in these
             // checks the light option alone tells the two chips apart.
             EXPECT_TRUE(m->options().light);
             EXPECT_EQ(m->reg(0), 0x00);
             EXPECT_EQ(m->reg(1), 0x74);
         }},
        {"TSR63118",
         "frmTSR63118",
         "TSR63118  Multi-Function  Sensor Evaluation Software : Revision A",
         false,
         [](sim::Board& b) {
             auto m = modelAt44<sim::Tsr63118>(b);
             ASSERT_NE(m, nullptr);
             EXPECT_TRUE(m->options().proximityOffset);
             EXPECT_TRUE(m->options().light);
             EXPECT_TRUE(m->options().proximity);
         },
         {"frmProxOff"}},
        {"TSR63120", "frmTSR63120", "TSR63120  Ambient Light Sensor Evaluation Software", false,
         [](sim::Board& b) {
             auto m = modelAt44<sim::Tsr63120>(b);
             ASSERT_NE(m, nullptr);
             EXPECT_EQ(m->reg(0), 0x04);
             EXPECT_FALSE(b.device(0x45)) << "the second address stays empty";
         }},
        {"TSR63121", "frmTSR63121", "TSR63121  Sensor Evaluation Software : Revision A", false,
         [](sim::Board& b) { secondPairDefaults(b, false, true); }},
        {"TSR63122", "frmTSR63122", "TSR63122  Multi-Function  Sensor Evaluation Software", false,
         [](sim::Board& b) {
             auto m = modelAt44<sim::Tsr63115>(b);
             ASSERT_NE(m, nullptr);
             EXPECT_FALSE(m->options().light);
             EXPECT_EQ(m->reg(0), 0x00);
             EXPECT_EQ(m->reg(1), 0x74);
         }},
        {"TSR63123", "frmTSR63123", "TSR63123 Sensor Evaluation Software : Revision A", false,
         [](sim::Board& b) { secondPairDefaults(b, true, false); }},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.entry);
        // The fixture's SetUp runs once for the whole table, so the previous row's model has to be
        // taken off here.
        backend->board()->unmountAll();
        app::InstallChipTable(backend->board());
        frmStartup& start = frmStartup::Default();
        start.Show();
        // Set before the selection because the window titles of four rows carry the revision.
        start.OptRev.setValue(0, true);  // revision A
        const int index = start.cboDeviceSelect->findText(QString::fromLatin1(r.entry));
        // findText gives -1 for an entry the list does not have.
        ASSERT_GE(index, 0);
        start.cboDeviceSelect->setCurrentIndex(index);
        // Cleared right before the handler runs, so the check for rows that send nothing sees just
        // the traffic of the selection and the load.
        clearTrace();
        start.cboDeviceSelect_Click();
        win::SetChipTable({});

        forms::Form* w = forms::FindLoadedForm(QString::fromLatin1(r.window));
        ASSERT_NE(w, nullptr);
        EXPECT_TRUE(w->isVisible());
        EXPECT_FALSE(start.isVisible());
        EXPECT_EQ(w->windowTitle(), r.title);
        EXPECT_EQ(lnk::Link().ActiveDeviceForm.data(), w);
        for (const QString& other : kSensorWindows + QStringList{"frmProxOff", "frm63118INTR"}) {
            if (other != r.window) {
                // Compares two booleans, so a needed window that is missing and an unexpected one
                // both fail. For TSR63118, frmProxOff has to be loaded; for the other rows it must
                // not be.
                EXPECT_EQ(forms::FindLoadedForm(other) != nullptr, r.alsoLoaded.contains(other))
                    << other.toStdString();
            }
        }
        // A row with false here makes no claim about the traffic; its register checks show what
        // the load wrote.
        if (r.sendsNothing) {
            EXPECT_TRUE(requests().empty());
        }
        r.model(*backend->board());

        // Without this the row's window would still be loaded in the next pass and fail that row's
        // check for other windows.
        forms::ResetRuntime();
        panels::ResetSharedState();
        panels::ResetExitPending();
    }
}

}  // namespace
