// The option buttons of a window's frames: an option array of a register field, or one of plain
// captions, each button named after its array and index.
#pragma once

#include <QString>
#include <utility>
#include <vector>

#include "panels/common/register_field.h"
#include "platform/forms/controls.h"

class QBoxLayout;
class QWidget;

namespace panels {

// One button per element of the field in `frame`, in the order given (every element when none
// is given), added to `into`.
void AddFieldOptions(forms::OptionArray& arr, const RegisterField& field, QWidget* frame, QBoxLayout* into,
                     const std::vector<int>& order = {});
// One button per (index, caption).
void AddCaptionOptions(forms::OptionArray& arr, const QString& name,
                       const std::vector<std::pair<int, QString>>& items, QWidget* frame, QBoxLayout* into);

}  // namespace panels
