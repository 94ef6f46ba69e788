// The option buttons of a window's frames: an option array of a register field, or one of plain
// captions, each button named after its array and index.
#pragma once

#include <QString>
#include <QStringList>
#include <initializer_list>
#include <utility>
#include <vector>

#include "panels/common/register_field.h"
#include "platform/forms/controls.h"

class QBoxLayout;
class QWidget;

namespace panels {

// "name_i", the object name of element i of a control array.
QString IndexedName(const char* name, int i);
// Each control keeps its room while hidden, so showing or hiding it moves nothing beside it.
void KeepRoomWhenHidden(std::initializer_list<QWidget*> controls);
// Every frame in `body` but `except` with narrow margins and spacing: option frames hold one or
// two rows of buttons, and narrow margins keep the columns short.
void NarrowFrameMargins(QWidget* body, const QWidget* except);

// One button per element of the field in `frame`, in the order given (every element when none
// is given), added to `into`. Every index given is an element of the field (table_check.h).
void AddFieldOptions(forms::OptionArray& arr, const RegisterField& field, QWidget* frame, QBoxLayout* into,
                     const std::vector<int>& order = {});
// One button per (index, caption).
void AddCaptionOptions(forms::OptionArray& arr, const QString& name,
                       const std::vector<std::pair<int, QString>>& items, QWidget* frame, QBoxLayout* into);
// One button per caption, numbered from 0.
void AddNumberedOptions(forms::OptionArray& arr, const QString& name, const QStringList& captions,
                        QWidget* frame, QBoxLayout* into);

}  // namespace panels
