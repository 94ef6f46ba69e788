#include "app/chip_table.h"

#include <functional>

#include "panels/common/table_check.h"
#include "panels/lightonly/frmTSR63103.h"
#include "panels/lightonly/frmTSR63113.h"
#include "panels/lightprox/frmTSR63115.h"
#include "panels/lightprox/frmTSR63122.h"
#include "panels/multifunction/frmProxOff.h"
#include "panels/multifunction/frmTSR63111.h"
#include "panels/multifunction/frmTSR63118.h"
#include "panels/multifunction/frmTSR63121.h"
#include "panels/multifunction/frmTSR63123.h"
#include "panels/tsr63101/frmTSR63101.h"
#include "panels/tsr63101/tsr63101_protocol.h"
#include "panels/tsr63120/frmTSR63120.h"
#include "panels/tsr63120/tsr63120_protocol.h"
#include "sim/board.h"
#include "sim/scene.h"
#include "sim/tsr63101.h"
#include "sim/tsr63103.h"
#include "sim/tsr63115.h"
#include "sim/tsr63118.h"
#include "sim/tsr63120.h"

namespace app {

namespace {

using ModelFactory = std::function<std::shared_ptr<sim::I2cDevice>()>;

struct Chip {
    const char* entry;
    uint8_t address7;  // where the chip answers (0x44: write address byte 0x88)
    ModelFactory model;
    std::function<void()> preLoad;
    std::function<void()> open;
    // The check of the window's chip table (panels/common/table_check.h), given address7.
    std::function<QStringList(uint8_t)> check;
};

std::vector<Chip> chips() {
    return {
        // The TSR63101 where its model answers; the window's address list reaches a TSR63102.
        {"TSR63101/2",
         sim::Tsr63101::Options::tsr63101().address,
         [] { return std::make_shared<sim::Tsr63101>(sim::Scene::bench()); },
         {},
         [] { frmTSR63101::Default().Show(); },
         [](uint8_t a) { return panels::CheckDevices(panels::t101::Devices(), a); }},
        {"TSR63103/4",
         0x44,
         [] { return std::make_shared<sim::Tsr63103>(sim::Scene::bench()); },
         {},
         [] { frmTSR63103::Default().Show(); },
         [](uint8_t a) { return panels::lo::CheckChipTable(frmTSR63103::ChipTable(), a); }},
        // The same chip as the TSR63118 to the program, without the package offset.
        {"TSR63111",
         0x44,
         [] {
             return std::make_shared<sim::Tsr63118>(sim::Scene::bench(), sim::Tsr63118::Options::tsr63111());
         },
         {},
         [] { frmTSR63111::Default().Show(); },
         [](uint8_t a) { return panels::mf::CheckChipTable(frmTSR63111::ChipTable(), a); }},
        // The TSR63103 model with the TSR63113's resolutions and ranges.
        {"TSR63113",
         0x44,
         [] {
             return std::make_shared<sim::Tsr63103>(sim::Scene::bench(), sim::Tsr63103::Options::tsr63113());
         },
         {},
         [] { frmTSR63113::Default().Show(); },
         [](uint8_t a) { return panels::lo::CheckChipTable(frmTSR63113::ChipTable(), a); }},
        {"TSR63115",
         0x44,
         [] { return std::make_shared<sim::Tsr63115>(sim::Scene::bench()); },
         {},
         [] { frmTSR63115::Default().Show(); },
         [](uint8_t a) { return panels::lp::CheckLayoutTable(frmTSR63115::LayoutTable(), a); }},
        // Its window needs the proximity-offset table loaded hidden first.
        {"TSR63118", 0x44, [] { return std::make_shared<sim::Tsr63118>(sim::Scene::bench()); },
         [] { frmProxOff::Default().Hide(); }, [] { frmTSR63118::Default().Show(); },
         [](uint8_t a) { return panels::mf::CheckChipTable(frmTSR63118::ChipTable(), a); }},
        {"TSR63120",
         0x44,
         [] { return std::make_shared<sim::Tsr63120>(sim::Scene::bench()); },
         {},
         [] { frmTSR63120::Default().Show(); },
         [](uint8_t a) { return panels::CheckDevices(panels::t120::Devices(), a); }},
        // The TSR63118 model without its light sensor and package offset.
        {"TSR63121",
         0x44,
         [] {
             return std::make_shared<sim::Tsr63118>(sim::Scene::bench(), sim::Tsr63118::Options::tsr63121());
         },
         {},
         [] { frmTSR63121::Default().Show(); },
         [](uint8_t a) { return panels::mf::CheckChipTable(frmTSR63121::ChipTable(), a); }},
        // The TSR63115 model without its light sensor.
        {"TSR63122",
         0x44,
         [] {
             return std::make_shared<sim::Tsr63115>(sim::Scene::bench(), sim::Tsr63115::Options::tsr63122());
         },
         {},
         [] { frmTSR63122::Default().Show(); },
         [](uint8_t a) { return panels::lp::CheckLayoutTable(frmTSR63122::LayoutTable(), a); }},
        // The TSR63118 model without its proximity emitter and package offset.
        {"TSR63123",
         0x44,
         [] {
             return std::make_shared<sim::Tsr63118>(sim::Scene::bench(), sim::Tsr63118::Options::tsr63123());
         },
         {},
         [] { frmTSR63123::Default().Show(); },
         [](uint8_t a) { return panels::mf::CheckChipTable(frmTSR63123::ChipTable(), a); }},
    };
}

}  // namespace

std::vector<win::ChipRow> ChipRows(std::shared_ptr<sim::Board> board) {
    std::vector<win::ChipRow> rows;
    for (const Chip& c : chips()) {
        win::ChipRow r;
        r.entry = QString::fromLatin1(c.entry);
        if (board) {
            // As an engineer puts the chip on the board before starting its window.
            r.mount = [board, addr = c.address7, model = c.model] { board->mount(addr, model()); };
        }
        r.preLoad = c.preLoad;
        r.open = c.open;
        rows.push_back(std::move(r));
    }
    return rows;
}

QStringList CheckChipTables() {
    QStringList problems;
    for (const Chip& c : chips()) {
        const QString entry = QString::fromLatin1(c.entry);
        if (!c.check) {
            problems << entry + QStringLiteral(": no check of its chip table");
            continue;
        }
        for (const QString& p : c.check(c.address7)) problems << entry + QStringLiteral(": ") + p;
    }
    return problems;
}

void InstallChipTable(std::shared_ptr<sim::Board> board) {
#ifndef NDEBUG
    // A debug build refuses to start with a chip table that would hide a control or talk to
    // an empty address.
    const QStringList problems = CheckChipTables();
    if (!problems.isEmpty()) qFatal("Chip tables:\n%s", qPrintable(problems.join(QLatin1Char('\n'))));
#endif
    win::SetChipTable(ChipRows(std::move(board)));
}

}  // namespace app
