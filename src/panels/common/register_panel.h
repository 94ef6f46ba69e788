// The register panel of a sensor window (frame "Device Registers"): per register a write box, a
// write indicator, a "Wr" button, a read-back box, a read indicator and an "Rd" button, under a
// row of register captions and a row "R0".."Rn". The arrays are indexed by register number;
// a window may add elements that stand elsewhere (the interrupt area's ShpIndrd(9) and (10)).
//
// The panel owns the mechanics every chip shares (showing a register, reading a write box,
// showing a read-back with its blink and mismatch mark, the entry rules of the write boxes);
// what each button does is the window's.
#pragma once

#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <cstdint>
#include <functional>

#include "platform/forms/controls.h"
#include "platform/forms/shape.h"

namespace panels {

// A row of a data register pair's read-back boxes under the register columns, the high byte
// shown first, each box with its lamp (ShpIndrd at the lamp's index).
struct ReadRowConfig {
    QString caption;  // e.g. "ADC"
    int low, high;    // txtRegRd indexes
    int lowLamp, highLamp;
};

struct RegisterPanelConfig {
    QString caption = QStringLiteral("Device Registers");
    QStringList headings;       // one per register, e.g. "Opr", "Con", ...
    QStringList initialTexts;   // write boxes' layout texts (may be shorter than headings)
    QString readBackText;       // the read-back boxes' text until the first read
    std::vector<int> readOnly;  // registers whose write box, indicator and "Wr" are hidden
    // false: no "R0".."Rn" row and no "Wr"/"Rd" buttons (the window's own buttons write and
    // read); the read-back lamps then take the indexes in readLamps.
    bool registerButtons = true;
    std::vector<int> readLamps;  // ShpIndrd index of register r's read-back lamp, by r
    std::vector<ReadRowConfig> readRows;
    // A lamp for each sync command under the rows (ShpIndrd at this index), or none at -1.
    int syncLamp = -1;
    QString syncCaption;
};

class RegisterPanel : public QGroupBox {
    Q_OBJECT
public:
    explicit RegisterPanel(const RegisterPanelConfig& config, QWidget* parent = nullptr);

    int Count() const { return count_; }

    forms::ControlArray<QLineEdit> txtRegHex;
    forms::ControlArray<QLineEdit> txtRegRd;
    forms::ControlArray<QPushButton> cmdWrtReg;
    forms::ControlArray<QPushButton> cmdRDReg;
    forms::ControlArray<forms::Shape> ShpIndwr;
    forms::ControlArray<forms::Shape> ShpIndrd;

    // The window's handlers: clicks of "Wr" and "Rd", key presses (classic key code, which the
    // handler may change) and focus loss of the write boxes.
    struct Handlers {
        std::function<void(int)> write;
        std::function<void(int)> read;
        std::function<void(int, int&)> keyPress;
        std::function<void(int)> lostFocus;
    };
    void setHandlers(Handlers h) { handlers_ = std::move(h); }

    // "Show register r": the value in upper-case hex, two digits at least.
    void ShowRegister(int r, uint8_t value);
    // The value a write sends: the low byte of HexToInt of the write box. A text too long to
    // convert sends 0, as the entry rule would have made it.
    uint8_t WriteValue(int r) const;
    // A read-back: txtRegRd(r) = the byte in two hex digits, ShpIndrd(r) blinks, and when
    // `compare` it turns light red if the write box's text differs (exact text comparison).
    void ShowReadBack(int r, uint8_t value, bool compare);
    // The Enter rule: the text is upper-cased; a value outside 0..255 (or too long to convert)
    // becomes "00". Returns the value of the box afterwards.
    int NormalizeEntry(int r);
    // The focus-loss rule: upper-cased and cut to the first two characters.
    void NormalizeOnLostFocus(int r);
    // The Enter rule of a panel that checks no range: the text upper-cased, nothing else.
    // Returns HexToInt of the box (0 when it does not convert).
    int UpperCaseEntry(int r);
    // A read row's two boxes from a reply's low and high byte, each lamp blinking.
    void ShowReadRow(int row, uint8_t low, uint8_t high);
    // The read-back lamp of register r.
    forms::Shape* ReadLamp(int r) const;
    forms::Shape* SyncLamp() const { return syncLamp_ < 0 ? nullptr : ShpIndrd[syncLamp_]; }

private:
    void buildRegisterColumns(const RegisterPanelConfig& config);
    void buildCompactColumns(const RegisterPanelConfig& config);

    int count_;
    Handlers handlers_;
    std::vector<int> readLamps_;
    std::vector<ReadRowConfig> rows_;
    int syncLamp_ = -1;
};

}  // namespace panels
