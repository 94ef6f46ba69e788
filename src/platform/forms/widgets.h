// Small makers for the controls every window builds: a named control with its caption, width
// and tool tip in one call, so the windows' build code reads as a list of controls.
#pragma once

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QString>

#include "platform/forms/shape.h"

namespace forms {

// text without its control characters (line ends, tabs, ...) and line or paragraph separators:
// what one line of text may hold.
QString SingleLine(const QString& text);

// A text box whose text set from code is left alone when it already shows that text: such a set
// raises no Change, and would still lay the text out and repaint the box, which a loop setting
// its boxes every pass pays for each time. Calls through a plain QLineEdit pointer set as usual.
//
// It holds one line: whatever reaches it (a paste, a dropped text, a typed key, an input
// method's text, a set from code) loses its control characters first, so a spreadsheet cell
// pasted with its line end ("10\r\n") leaves "10". Keys are not touched before the key press
// handlers see them, so Enter still reaches those.
class TextBox : public QLineEdit {
public:
    explicit TextBox(QWidget* parent = nullptr);
    explicit TextBox(const QString& text, QWidget* parent = nullptr);
    void setText(const QString& text) {
        if (text != QLineEdit::text()) QLineEdit::setText(text);
    }
};

// An empty name leaves the object unnamed; an empty tip sets none.
QGroupBox* MakeGroup(const QString& name, const QString& caption);
// width 0 leaves the box's width to the layout.
TextBox* MakeEdit(const QString& name, const QString& text, int width = 50, const QString& tip = {},
                  Qt::Alignment align = Qt::AlignLeft);
QPushButton* MakeButton(const QString& name, const QString& caption, const QString& tip = {});
QLabel* MakeLabel(const QString& name, const QString& caption, const QString& tip = {});
// A square status light.
Shape* MakeShape(const QString& name, int size = 13);

// A caption that changes while the window is open: the control gets a fixed width for the
// widest of the texts it will show, so a new caption never resizes or reflows the window.
void FixWidthFor(QWidget* control, const QStringList& captions);

}  // namespace forms
