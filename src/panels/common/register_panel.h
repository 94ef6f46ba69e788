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

struct RegisterPanelConfig {
    QString caption = QStringLiteral("Device Registers");
    QStringList headings;       // one per register, e.g. "Opr", "Con", ...
    QStringList initialTexts;   // write boxes' layout texts (may be shorter than headings)
    std::vector<int> readOnly;  // registers whose write box, indicator and "Wr" are hidden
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

private:
    int count_;
    Handlers handlers_;
};

}  // namespace panels
