// Small makers for the controls every window builds: a named control with its caption, width
// and tool tip in one call, so the windows' build code reads as a list of controls.
#pragma once

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <optional>

#include "platform/forms/shape.h"

namespace forms {

// text without its control characters (line ends, tabs, ...) and line or paragraph separators:
// what one line of text may hold.
QString SingleLine(const QString& text);

// A text box whose text set from code is left alone when it already shows that text: such a set
// raises no Change, and would still lay the text out and repaint the box, which a loop setting
// its boxes every pass pays for each time. Calls through a plain QLineEdit pointer set and read
// the widget itself; TextOf below reads either kind of box.
//
// While a PacedTexts scope exists (a running loop), a text set from code is the box's text at
// once for text() and every reader through this class, and reaches the widget (its layout and
// its pixels) only when the window next repaints, at most once per frame, or when the box is
// shown, takes the focus, or the last scope ends. A hidden box thus lays out nothing while the
// loop runs. A box with a Change listener, a box with the focus, and a text the box would
// clean or cut, are set at once as ever, so every Change and every key comes as before.
//
// It holds one line: whatever reaches it (a paste, a dropped text, a typed key, an input
// method's text, a set from code) loses its control characters first, so a spreadsheet cell
// pasted with its line end ("10\r\n") leaves "10". Keys are not touched before the key press
// handlers see them, so Enter still reaches those.
class TextBox : public QLineEdit {
public:
    explicit TextBox(QWidget* parent = nullptr);
    explicit TextBox(const QString& text, QWidget* parent = nullptr);
    ~TextBox() override;
    QString text() const {
        // A change through QLineEdit itself (a key, a plain set) after the held text wins.
        return pending_ && QLineEdit::text() == shownAtHold_ ? *pending_ : QLineEdit::text();
    }
    void setText(const QString& text);
    void clear() { setText(QString()); }
    // Whether a text set from code still waits for the widget.
    bool TextHeld() const { return pending_.has_value(); }
    // The held text to the widget now.
    void ShowHeldText();

protected:
    void showEvent(QShowEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    bool mayHold(const QString& text) const;
    void dropHeld();

    std::optional<QString> pending_;
    QString shownAtHold_;
    const QValidator* ownValidator_ = nullptr;
};

// The box's text as the program knows it (a held text included), whatever its kind.
QString TextOf(const QLineEdit* box);

// While one exists, text boxes hold the texts set from code as TextBox says; when the last one
// ends every held text reaches its widget. Nests.
class PacedTexts {
public:
    PacedTexts();
    ~PacedTexts();
    PacedTexts(const PacedTexts&) = delete;
    PacedTexts& operator=(const PacedTexts&) = delete;
};
// The held texts of the shown boxes in window to their widgets (its repaint is going out).
void ShowHeldTexts(const QWidget* window);
// Every held text to its widget, shown or hidden.
void ShowHeldTexts();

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
