// The classic Shape indicator: a filled rectangle painted with one of the 16 palette colours.
#pragma once

#include <QColor>
#include <QWidget>

namespace forms {

// The classic 16-colour palette (index 10 light green, 12 light red, 2 green, ...).
QColor PaletteColor(int index);

class Shape : public QWidget {
    Q_OBJECT
public:
    enum class Kind { Rectangle, Circle };
    explicit Shape(QWidget* parent = nullptr, int width = 17, int height = 17);
    void setKind(Kind kind);
    Kind kind() const { return kind_; }
    void setFillColorIndex(int index);
    int fillColorIndex() const { return index_; }
    QColor fillColor() const { return PaletteColor(index_); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    int index_ = 0;
    Kind kind_ = Kind::Rectangle;
};

}  // namespace forms
