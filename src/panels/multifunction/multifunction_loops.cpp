// The loops of the multi-function window (the paced collection with its chart, the sample loop
// and their stop buttons) and the measurement file. Until they are built here, their buttons do
// nothing; the stop request that Exit sends is already in place.
#include "link/link_state.h"
#include "panels/multifunction/multifunction_window.h"

namespace panels::mf {

void MultiFunctionWindow::cmdCollectData_Click() {}
void MultiFunctionWindow::cmdSample_Click() {}
void MultiFunctionWindow::cmdStopData_Click() {}
void MultiFunctionWindow::cmdEndSampling_Click() {}
void MultiFunctionWindow::cmdClearHist_Click() {}
void MultiFunctionWindow::cmdIntr1_Click() {}
void MultiFunctionWindow::cmdStartRec_Click() {}
void MultiFunctionWindow::cmdBrowse_Click() {}

void MultiFunctionWindow::cmdAbort_Click() {
    lnk::Shared().AbortRequested = true;
    cmdAbort->setVisible(false);
}

}  // namespace panels::mf
