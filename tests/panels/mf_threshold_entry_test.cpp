// The interrupt thresholds as a user enters them in every multi-function window: typed into
// the boxes and written with a click on "Write", each through the window. The limit the captions
// name is written; only values the two registers cannot hold, or would read back with the other
// sign, are refused, and the refusal names the largest value accepted.
#include <QApplication>

#include "link/hexutil.h"
#include "mf_window_param.h"
#include "support/reveal.h"
#include "support/window_input.h"

namespace {

using panels::mf::MultiFunctionWindow;
using paneltest::MfWindowFixture;
namespace ti = testsupport;

class MfThresholdEntry : public MfWindowFixture {
protected:
    MultiFunctionWindow& openFull() {
        MultiFunctionWindow& w = openKind();
        // The second pair shows its resolution choices in the full view only.
        if (!kind().reference) w.Label13_DblClick();
        w.activateWindow();
        ti::Settle();
        return w;
    }
    // Scheme 0 through "IR Cont", scheme 1 through "Prox. Cont"; 16 or 12 bits.
    static void choose(MultiFunctionWindow& w, int scheme, int bits) {
        ti::ClickShown(w.OptITime[bits == 16 ? 0 : 1]);
        ti::ClickShown(w.OptMeasure[scheme == 1 ? 7 : 6]);
        ti::Settle();
    }
    // A click into the box, everything selected, the text typed.
    static void typeInto(QLineEdit* box, const QString& text) {
        ti::ClickShown(box);
        ti::WindowKey(box, Qt::Key_A, Qt::ControlModifier);
        ti::WindowType(box, text);
    }
    void enterAndWrite(MultiFunctionWindow& w, const char* low, const char* high) {
        typeInto(w.txtILow, QString::fromLatin1(low));
        typeInto(w.txtIHigh, QString::fromLatin1(high));
        ASSERT_EQ(w.txtILow->text(), QString::fromLatin1(low));
        ASSERT_EQ(w.txtIHigh->text(), QString::fromLatin1(high));
        clearTrace();
        dialogs.clear();
        ti::ClickShown(w.cmdWrtILimits);
        ti::Settle();
    }
    std::string write(const std::string& bytes) const {
        return "OUT 2 00 " + lnk::Hex2(kind().a).toStdString() + " 04 " + bytes;
    }
};

TEST_P(MfThresholdEntry, TheNamedLimitIsWrittenAndOnlyWhatTheRegistersCannotHoldIsRefused) {
    MultiFunctionWindow& w = openFull();
    struct Case {
        int scheme, bits;
        const char *low, *high;
        const char* bytes;    // the write's threshold bytes; nullptr: refused
        const char* message;  // the refusal
    };
    const Case cases[] = {
        // Scheme 0: the caption's maximum is written as its two bytes.
        {0, 12, "0", "4096", "00 00 00 10", nullptr},
        {0, 12, "4097", "100", nullptr, "Low Limit must be within  0 Min and  4096 Max. Re-enter Low Limit"},
        {0, 16, "100", "65535", "64 00 FF FF", nullptr},
        {0, 16, "0", "65536", nullptr, "High Limit must be within  0 Min and  65535 Max. Re-enter High Limt"},
        // Scheme 1: from the sign bit up a value would read back negative.
        {1, 12, "-100", "2047", "9C FF FF 07", nullptr},
        {1, 12, "2048", "0", nullptr, "Low Limit must be within -100 Min and  2047 Max. Re-enter Low Limit"},
        {1, 16, "-1", "32767", "FF FF FF 7F", nullptr},
        {1, 16, "0", "32768", nullptr,
         "High Limit must be within -100 Min and  32767 Max. Re-enter High Limt"},
    };
    for (const Case& c : cases) {
        if (c.scheme == 1 && !paneltest::HasProximity(kind())) continue;
        SCOPED_TRACE(std::string(c.low) + " / " + c.high + " scheme " + std::to_string(c.scheme) + " at " +
                     std::to_string(c.bits));
        choose(w, c.scheme, c.bits);
        enterAndWrite(w, c.low, c.high);
        if (c.bytes) {
            EXPECT_TRUE(dialogs.prompts().empty());
            EXPECT_EQ(requests(), std::vector<std::string>{write(c.bytes)});
            // What the chip holds reads back as the value typed.
            ti::ClickShown(w.cmdReadILimits);
            EXPECT_EQ(w.txtILow->text(), c.low);
            EXPECT_EQ(w.txtIHigh->text(), c.high);
            EXPECT_TRUE(dialogs.prompts().empty());
        } else {
            EXPECT_EQ(dialogs.prompts(), std::vector<QString>{QString::fromLatin1(c.message)});
            EXPECT_TRUE(requests().empty());
            EXPECT_EQ(w.txtILow->text(), c.low);
        }
        EXPECT_FALSE(lnk::Link().UsbOpened);
    }
    // The captions keep the limits the resolution sets.
    choose(w, 0, 12);
    EXPECT_EQ(w.lblIlimitsformat[2]->text(), "4096 Max");
    EXPECT_EQ(w.Chart->txtScale2->text(), "4096");
}

LUXBENCH_MF_WINDOWS(MfThresholdEntry);

}  // namespace
