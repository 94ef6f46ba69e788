#include "platform/forms/doevents.h"

#include <QCoreApplication>
#include <QEventLoop>

#include "platform/usbkit/usbkit.h"

namespace forms {

namespace {
long long gYields = 0;
int gTransferDepth = 0;
std::function<void()> gHook;

void yieldOnce(QEventLoop::ProcessEventsFlags flags) {
    ++gYields;
    if (gHook) {
        auto hook = gHook;  // the hook may replace itself
        hook();
    }
    usbkit::WDU_Pump();
    if (QCoreApplication::instance()) QCoreApplication::processEvents(flags);
}
}  // namespace

void DoEvents() {
    yieldOnce(gTransferDepth > 0 ? QEventLoop::ExcludeUserInputEvents : QEventLoop::AllEvents);
}

void DoEventsInTransfer() {
    TransferScope scope;
    yieldOnce(QEventLoop::ExcludeUserInputEvents);
}

bool TransferInFlight() { return gTransferDepth > 0; }

TransferScope::TransferScope() { ++gTransferDepth; }
TransferScope::~TransferScope() { --gTransferDepth; }

long long YieldCount() { return gYields; }
void SetYieldHook(std::function<void()> hook) { gHook = std::move(hook); }

}  // namespace forms
