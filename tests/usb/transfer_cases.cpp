// The kit's transfer behaviour, the same for every backend: attach, hot-plug arrival, the
// two pipe pairs, a read longer than the reply, the time-out, detach and what follows it,
// no board at all, no permission, and the close the program makes after every operation.
// Instantiated for the simulated backend and the libusb backend (tests/usb), and for a real
// board (tests/hw).
#include "transfer_cases.h"

#include <string>

#include "platform/usbkit/libusb_backend.h"

namespace usbtest {

// attach() returns only after onAttach has run and selected interface 0 without error, so the
// descriptor in gNote and the active alternate setting can be checked straight away.
TEST_P(KitTransfers, AttachDescribesTheBoard) {
    attach();
    EXPECT_EQ(gNote.attaches, 1);
    EXPECT_EQ(gNote.descriptor.idVendor, rig->vendorId());
    EXPECT_EQ(gNote.descriptor.idProduct, 0x2005);
    EXPECT_TRUE(traceHas("ATTACH"));

    const WDU_DEVICE* info = nullptr;
    ASSERT_EQ(WDU_GetDeviceInfo(gNote.device, &info), WD_STATUS_SUCCESS);
    ASSERT_TRUE(info && info->pActiveInterface && info->pActiveInterface->pActiveAltSetting);
    EXPECT_EQ(info->Descriptor.idProduct, 0x2005);
    const WDU_ALTERNATE_SETTING& alt = *info->pActiveInterface->pActiveAltSetting;
    ASSERT_EQ(alt.bNumEndpoints, 4);
    std::vector<std::pair<DWORD, DWORD>> pipes;
    for (int i = 0; i < alt.bNumEndpoints; ++i) {
        EXPECT_EQ(alt.pPipes[i].type, PIPE_TYPE_BULK) << "pipe " << alt.pPipes[i].dwNumber;
        pipes.emplace_back(alt.pPipes[i].dwNumber, alt.pPipes[i].direction);
    }
    // The order in which a backend lists its endpoints is not part of the contract, so the pairs
    // are sorted by pipe number before the comparison.
    std::sort(pipes.begin(), pipes.end());
    const std::vector<std::pair<DWORD, DWORD>> expected = {
        {0x01, WDU_DIR_OUT}, {0x02, WDU_DIR_OUT}, {0x81, WDU_DIR_IN}, {0x82, WDU_DIR_IN}};
    EXPECT_EQ(pipes, expected);

    // Pumping on after the board was accepted gives a duplicate arrival or a stray detach the
    // chance to show up in the counters.
    pumpAWhile();
    EXPECT_EQ(gNote.attaches, 1) << "one board, one arrival";
    EXPECT_EQ(gNote.detaches, 0);
}

TEST_P(KitTransfers, GpioExchangeOnPipesOneAnd129) {
    attach();
    const Received r = exchange(kGpioOut, kGpioRequest, 25);
    ASSERT_EQ(r.transferred, 25u);
    EXPECT_EQ(r.bytes[2], 0x00) << "port B output enables echoed";
    EXPECT_EQ(r.bytes[3], 0x00) << "port C output enables echoed";
    // The two rigs without hardware replay the request on a fresh sim::Board, so the whole reply
    // can be compared. A rig that offers no model gets only the length and echo checks above.
    if (auto model = rig->modelReply(kGpioOut, kGpioRequest)) {
        EXPECT_EQ(r.reply(), *model);
    }
    EXPECT_TRUE(traceHas("OUT 1 FF FF 00 00"));
}

TEST_P(KitTransfers, RegisterWriteAndReadBackOnPipesTwoAnd130) {
    // Writing registers is opt-in on a bench: a chip there may not have these ones.
    std::string whyNot;
    const auto regs = rig->writableRegisters(&whyNot);
    if (!regs) GTEST_SKIP() << whyNot;
    attach();
    // The probe writes the address and register 0 and reads the status byte: 0 means nobody
    // acknowledged, and the test is skipped rather than failed.
    if (!chipAt(regs->addr7))
        GTEST_SKIP() << "no register-file device answers at 0x" << std::hex << int(regs->addr7);
    // The bus address byte is the 7-bit address shifted left, with the low bit set for a read:
    // 0x44 gives 0x88 to write and 0x89 to read.
    const uint8_t write = uint8_t(regs->addr7 << 1), read = uint8_t(write | 1);
    const uint8_t first = regs->first, second = uint8_t(first + 1);
    // Two registers through the chip's auto-incrementing pointer.
    EXPECT_EQ(exchange(kI2cOut, {0, write, first, 0xA5, 0x5A}).reply(), (Bytes{4}))
        << "address, register and two data bytes acknowledged";
    // The request's first byte is the number of data bytes wanted, 0 for a write. A successful
    // read reply starts with that number, followed by the data.
    EXPECT_EQ(exchange(kI2cOut, {2, read, first}).reply(), (Bytes{2, 0xA5, 0x5A}));
    EXPECT_EQ(exchange(kI2cOut, {0, write, second, 0x3C}).reply(), (Bytes{3}));
    // Reading the second register on its own shows that 0x3C replaced the 0x5A which the two-byte
    // write had put there through the moving pointer.
    EXPECT_EQ(exchange(kI2cOut, {1, read, second}).reply(), (Bytes{1, 0x3C}));
    EXPECT_TRUE(traceHas("IN 130 02 A5 5A"));
}

TEST_P(KitTransfers, AbsentChipIsNotAcknowledged) {
    if (!rig->knownBus()) GTEST_SKIP() << "the bench bus may hold any chip";
    attach();
    EXPECT_EQ(exchange(kI2cOut, {0, 0x46, 0x00, 0x12}).reply(), (Bytes{0}));
    // Two bytes are asked for, but without an acknowledgement the reply is the lone status byte 0,
    // with no data behind it.
    EXPECT_EQ(exchange(kI2cOut, {2, 0x47, 0x00}).reply(), (Bytes{0}));
}

TEST_P(KitTransfers, ReadLongerThanTheReplyDeliversTheReply) {
    attach();
    ASSERT_EQ(send(kGpioOut, kGpioRequest), WD_STATUS_SUCCESS);
    // The fill value 0xEE marks the bytes the transfer did not write. The 25-byte reply ends the
    // 64-byte read early, and that counts as success, not as an error or a time-out.
    Received r = receive(kGpioIn, 64, 0xEE);
    ASSERT_EQ(r.status, WD_STATUS_SUCCESS) << VB_Stat2Str(r.status);
    EXPECT_EQ(r.transferred, 25u);

    ASSERT_EQ(send(kI2cOut, {0, kChipWrite, 0x00}), WD_STATUS_SUCCESS);
    r = receive(kI2cIn, 64, 0xEE);
    ASSERT_EQ(r.status, WD_STATUS_SUCCESS) << VB_Stat2Str(r.status);
    EXPECT_EQ(r.transferred, 1u) << "the status byte alone";
    // The status value depends on which chips are present, so an unknown bus is held to the reply
    // length only. Here 2 means that the address and register bytes were acknowledged.
    if (rig->knownBus()) {
        EXPECT_EQ(r.bytes[0], 2);
        EXPECT_EQ(r.bytes[1], 0xEE) << "the rest of the buffer is left alone";
        EXPECT_EQ(r.bytes[63], 0xEE);
    }
}

// A buffer shorter than the reply fails as a USB stack fails it: overflow, with the bytes that
// fit; the reply is gone and the board goes on.
TEST_P(KitTransfers, ReadShorterThanTheReplyOverflows) {
    attach();
    ASSERT_EQ(send(kGpioOut, kGpioRequest), WD_STATUS_SUCCESS);
    Received r = receive(kGpioIn, 4, 0xEE);
    EXPECT_EQ(r.status, WD_OVERFLOW) << VB_Stat2Str(r.status);
    EXPECT_LE(r.transferred, 4u);

    // Without a chip the reply would be one status byte, which fits the buffer, and no overflow
    // would occur.
    if (chipAt44()) {  // a read of two bytes: status and data do not fit one byte
        ASSERT_EQ(send(kI2cOut, {2, kChipRead, 0x00}), WD_STATUS_SUCCESS);
        r = receive(kI2cIn, 1, 0xEE);
        EXPECT_EQ(r.status, WD_OVERFLOW) << VB_Stat2Str(r.status);
    }
    EXPECT_EQ(VB_Stat2Str(WD_OVERFLOW), "Data overflow");

    // Had the 21 bytes cut from the GPIO reply stayed queued, this read would return them instead
    // of a full 25-byte reply.
    EXPECT_EQ(exchange(kGpioOut, kGpioRequest, 25).transferred, 25u);
    EXPECT_EQ(exchange(kI2cOut, {0, kChipWrite, 0x00}).transferred, 1u);
}

TEST_P(KitTransfers, ReadWithNothingPendingTimesOutAndTheBoardGoesOn) {
    attach();
    exchange(kI2cOut, {0, kChipWrite, 0x00});  // takes whatever reply was pending
    const Received r = receive(kI2cIn, 3, 0x00);
    EXPECT_EQ(r.status, WD_TIME_OUT_EXPIRED) << VB_Stat2Str(r.status);
    // receive() presets the count to 0xFFFF, so a 0 here proves that the kit wrote it even though
    // the read failed.
    EXPECT_EQ(r.transferred, 0u);
    EXPECT_EQ(r.bytes, (Bytes{0, 0, 0})) << "the caller's buffer stays as it was";
    EXPECT_TRUE(traceHas("TIMEOUT 130"));

    EXPECT_EQ(exchange(kGpioOut, kGpioRequest, 25).transferred, 25u);
    EXPECT_EQ(exchange(kI2cOut, {0, kChipWrite, 0x00}).transferred, 1u);
}

TEST_P(KitTransfers, WrongPipesAreRefusedWithoutTouchingTheBoard) {
    attach();
    uint8_t buf[4] = {0xFF, 0xFF, 0, 0};
    DWORD n = 0;
    // The third argument is the direction, 0 to write and 1 to read. Pipes 3 and 131 do not exist;
    // the later calls name real pipes in the wrong direction and get a different status.
    EXPECT_EQ(WDU_Transfer(gNote.device, 3, 0, 0, buf, 4, &n, nullptr, rig->timeoutMs()), WD_PIPE_NOT_FOUND);
    EXPECT_EQ(WDU_Transfer(gNote.device, 131, 1, 0, buf, 4, &n, nullptr, rig->timeoutMs()),
              WD_PIPE_NOT_FOUND);
    EXPECT_EQ(WDU_Transfer(gNote.device, kI2cOut, 1, 0, buf, 4, &n, nullptr, rig->timeoutMs()),
              WD_INVALID_PARAMETER)
        << "a read from an output pipe";
    EXPECT_EQ(WDU_Transfer(gNote.device, kGpioIn, 0, 0, buf, 4, &n, nullptr, rig->timeoutMs()),
              WD_INVALID_PARAMETER)
        << "a write to an input pipe";
    EXPECT_EQ(exchange(kGpioOut, kGpioRequest, 25).transferred, 25u);
}

TEST_P(KitTransfers, EveryOperationsOpenAndCloseLeavesTheBoardInPlace) {
    // The program opens and closes the link around each register operation; the close
    // "resets" the device, which must not make the board leave and come back.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        attach();
        EXPECT_EQ(exchange(kGpioOut, kGpioRequest, 25).transferred, 25u);
        EXPECT_EQ(WDU_ResetDevice(gNote.device, 0), WD_STATUS_SUCCESS);
        pumpAWhile();
        // gNote is cleared only in SetUp, so from the second round on this also requires that the
        // previous close() reported no detach.
        EXPECT_EQ(gNote.detaches, 0) << "the reset made the board leave";
        EXPECT_EQ(gNote.attaches, round + 1);
        EXPECT_EQ(exchange(kGpioOut, kGpioRequest, 25).transferred, 25u) << "usable after the reset";
        close();
    }
}

TEST_P(KitTransfers, HotPlugArrivalAfterInit) {
    if (!rig->canPlug()) GTEST_SKIP() << "needs a hand on the cable";
    rig->unplug();
    ASSERT_EQ(init(), WD_STATUS_SUCCESS);
    pumpAWhile();
    EXPECT_EQ(gNote.attaches, 0);
    rig->plugIn();
    // onAttach stores the handle only after interface 0 was selected, so this waits for an
    // accepted board, not just for an arrival.
    ASSERT_TRUE(pumpUntil([] { return gNote.device != 0; })) << "no attach after plugging in";
    EXPECT_EQ(gNote.attaches, 1);
    EXPECT_EQ(exchange(kGpioOut, kGpioRequest, 25).transferred, 25u);
}

TEST_P(KitTransfers, DetachThenTransfersFailAndANewArrivalWorks) {
    if (!rig->canPlug()) GTEST_SKIP() << "needs a hand on the cable";
    attach();
    // onDetach clears gNote.device, so the handle is kept here for the checks on stale handles
    // below.
    const WDU_DEVICE_HANDLE old = gNote.device;
    // The reply is left unread on purpose: after the board is plugged in again, a read must not
    // find it.
    ASSERT_EQ(send(kI2cOut, {0, kChipWrite, 0x00}), WD_STATUS_SUCCESS);

    rig->unplug();
    // Before the notification: the board is gone, the kit still has the handle.
    EXPECT_EQ(send(kGpioOut, kGpioRequest), WD_DEVICE_DISCONNECTED);
    const Received early = receive(kI2cIn, 3, 0x00);
    EXPECT_EQ(early.status, WD_DEVICE_DISCONNECTED);
    EXPECT_EQ(early.bytes, (Bytes{0, 0, 0}));

    ASSERT_TRUE(pumpUntil([] { return gNote.detaches > 0; })) << "no detach notification";
    EXPECT_EQ(gNote.detaches, 1);
    EXPECT_EQ(gNote.detached, old);
    EXPECT_TRUE(traceHas("DETACH"));
    const WDU_DEVICE* info = nullptr;
    EXPECT_EQ(WDU_GetDeviceInfo(old, &info), WD_DEVICE_NOT_FOUND);
    // The old handle is passed explicitly because send() and receive() would otherwise use
    // gNote.device, which is 0 by now.
    EXPECT_EQ(send(kGpioOut, kGpioRequest, old), WD_INVALID_HANDLE);
    EXPECT_EQ(receive(kI2cIn, 3, 0, old).status, WD_INVALID_HANDLE);

    rig->plugIn();
    ASSERT_TRUE(pumpUntil([] { return gNote.device != 0; })) << "no attach after plugging in again";
    // A reused handle value would let a caller still holding the old one drive the new board
    // unnoticed.
    EXPECT_NE(gNote.device, old);
    EXPECT_FALSE(receive(kI2cIn, 3).status == WD_STATUS_SUCCESS)
        << "a board plugged in again has no old reply";
    EXPECT_EQ(exchange(kGpioOut, kGpioRequest, 25).transferred, 25u);
    EXPECT_EQ(WDU_Transfer(old, kGpioOut, 0, 0, nullptr, 0, nullptr, nullptr, 100), WD_INVALID_HANDLE);
}

TEST_P(KitTransfers, NoBoardAtAll) {
    if (!rig->canPlug()) GTEST_SKIP() << "needs a hand on the cable";
    rig->unplug();
    ASSERT_EQ(init(), WD_STATUS_SUCCESS);
    pumpAWhile();
    EXPECT_EQ(gNote.attaches, 0);
    const WDU_DEVICE* info = nullptr;
    // Handle 0 is invalid, whereas a handle whose board has left gives WD_DEVICE_NOT_FOUND from
    // the same call.
    EXPECT_EQ(WDU_GetDeviceInfo(0, &info), WD_INVALID_HANDLE);
    EXPECT_EQ(send(kGpioOut, kGpioRequest, 0), WD_INVALID_HANDLE);
    EXPECT_EQ(WDU_ResetDevice(0, 0), WD_INVALID_HANDLE);
    close();
    EXPECT_TRUE(Trace::instance().lines().empty());
}

TEST_P(KitTransfers, PermissionDeniedNamesTheUdevRule) {
    if (!rig->canDenyAccess()) GTEST_SKIP() << "access is what the bench gives";
    rig->denyAccess();
    ASSERT_EQ(init(), WD_STATUS_SUCCESS);
    // The wait is on the attach count, since onAttach refuses the board before storing its handle
    // and a wait for gNote.device would run out.
    ASSERT_TRUE(pumpUntil([] { return gNote.attaches > 0; })) << "no attach notification";
    EXPECT_EQ(gNote.interfaceStatus, WD_INSUFFICIENT_ACCESS) << VB_Stat2Str(gNote.interfaceStatus);
    EXPECT_EQ(gNote.device, 0u) << "refused";
    const std::string text = VB_Stat2Str(gNote.interfaceStatus);
    EXPECT_NE(text.find(kUdevRuleFile), std::string::npos) << text;
    EXPECT_NE(text.find("udevadm control --reload-rules"), std::string::npos) << text;
    // attach() calls init() again and overwrites the driver handle, so the first session has to be
    // shut down before that.
    close();

    // With the rule in place the next open works.
    rig->allowAccess();
    attach();
    EXPECT_EQ(exchange(kGpioOut, kGpioRequest, 25).transferred, 25u);
}

}  // namespace usbtest
