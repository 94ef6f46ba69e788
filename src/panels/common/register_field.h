// A bit field of a chip register that an option array owns: each element with its caption and
// the field's value in place. Every family's protocol file describes its option registers so.
#pragma once

#include <QString>
#include <cstdint>
#include <vector>

namespace panels {

struct FieldOption {
    int index;  // element of the option array
    QString caption;
    uint8_t bits;  // the field's value, in place
};

struct RegisterField {
    QString control;  // the option array, e.g. "OptGain"
    QString frame;    // caption of its group frame
    int reg;          // the register that holds the field
    uint8_t keep;     // the bits the handler keeps (register And keep, then Or the option's bits)
    std::vector<FieldOption> options;

    const FieldOption* option(int index) const;
    uint8_t apply(uint8_t value, int index) const;
};

}  // namespace panels
