// A TSR63118 window on the simulated board with helpers that run its loops the way a user
// does: start, let the passes go, and press Stop once enough samples are in.
#pragma once

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "panel_fixture.h"
#include "platform/forms/doevents.h"

namespace paneltest {

class CollectFixture : public PanelFixture {
protected:
    sim::Light light() const override { return {500, 100, 0, 0}; }

    struct PassRec {
        int count;
        uint32_t ms;
        QString time1, time3;
    };

    // Runs a collection and stops it (as the Stop button would) once `samples` samples are
    // counted. onYield(count) runs at every yield outside a transfer while the run lasts.
    std::vector<PassRec> run(panels::mf::MultiFunctionWindow& w, int samples,
                             std::function<void(int)> onYield = {}) {
        std::vector<PassRec> recs;
        int seen = 0;
        bool stopped = false;
        forms::SetYieldHook([&] {
            if (stopped || forms::TransferInFlight()) return;
            const int c = panels::PanelState().SampleCount;
            if (c != seen) {
                seen = c;
                recs.push_back({c, clock.nowMs(), w.txtTime1->text(), w.txtTime3->text()});
            }
            if (onYield) onYield(c);
            if (c >= samples && lnk::Shared().CollectRunning) {
                stopped = true;
                w.cmdStopData_Click();
            }
        });
        w.cmdCollectData->click();
        forms::SetYieldHook(nullptr);
        return recs;
    }

    // Runs the sample loop and presses its Stop once `samples` samples are counted.
    void sample(panels::mf::MultiFunctionWindow& w, int samples, std::function<void(int)> onYield = {}) {
        bool stopped = false;
        forms::SetYieldHook([&] {
            if (stopped || forms::TransferInFlight()) return;
            const int c = panels::PanelState().SampleCount;
            if (onYield) onYield(c);
            if (c >= samples) {
                stopped = true;
                w.cmdEndSampling->click();
            }
        });
        w.cmdSample->click();
        forms::SetYieldHook(nullptr);
    }

    // Index of the first trace line from `from` on that starts with `prefix`, or -1.
    static int find(const std::vector<std::string>& lines, const std::string& prefix, int from = 0) {
        for (int i = std::max(from, 0); i < int(lines.size()); ++i)
            if (lines[i].rfind(prefix, 0) == 0) return i;
        return -1;
    }
    static int countOf(const std::vector<std::string>& lines, const std::string& prefix) {
        return int(std::count_if(lines.begin(), lines.end(),
                                 [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
    }
};

}  // namespace paneltest
