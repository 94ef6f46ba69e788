/*
 * Finds an option by its index member, not its position, and merges its bits into a register
 * value.
 */
#include "panels/common/register_field.h"

#include <algorithm>

namespace panels {

const FieldOption* RegisterField::option(int index) const {
    auto it = std::find_if(options.begin(), options.end(),
                           [index](const FieldOption& o) { return o.index == index; });
    return it == options.end() ? nullptr : &*it;
}

uint8_t RegisterField::apply(uint8_t value, int index) const {
    const FieldOption* o = option(index);
    // An unknown index leaves the field zero: 0x5A with keep 0xF0 gives 0x50.
    return static_cast<uint8_t>((value & keep) | (o ? o->bits : 0));
}

}  // namespace panels
