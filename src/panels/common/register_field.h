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

// A table whose rows each own one element of a field (a member `element`, as an operation
// row does): the row of an element, nullptr when none.
template <class Row>
const Row* RowOf(const std::vector<Row>& rows, int index) {
    for (const Row& r : rows)
        if (r.element.index == index) return &r;
    return nullptr;
}
// The field whose elements are those of the rows, in their order.
template <class Row>
RegisterField FieldOfRows(const QString& control, const QString& frame, int reg, uint8_t keep,
                          const std::vector<Row>& rows) {
    RegisterField field{control, frame, reg, keep, {}};
    for (const Row& r : rows) field.options.push_back(r.element);
    return field;
}

}  // namespace panels
