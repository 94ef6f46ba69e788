/*
 * Builds the panel's controls in one of two grid layouts and then moves values between those
 * boxes, their lamps and the window. The constructor copies the lamp and row settings first, since
 * both the compact layout and the later display methods index through them. User actions leave
 * through the handlers, while the window calls the Show methods to display values and the entry
 * methods to tidy or convert what was typed. Most of these methods look a box up by register
 * number and do nothing, or return 0, when there is none.
 */
#include "panels/common/register_panel.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <algorithm>

#include "link/hexutil.h"
#include "panels/common/indicators.h"

namespace panels {

RegisterPanel::RegisterPanel(const RegisterPanelConfig& config, QWidget* parent)
    : QGroupBox(config.caption, parent),
      count_(static_cast<int>(config.headings.size())),
      readLamps_(config.readLamps),
      rows_(config.readRows),
      syncLamp_(config.syncLamp) {
    setObjectName(QStringLiteral("Frame2"));
    if (config.registerButtons)
        buildRegisterColumns(config);
    else
        buildCompactColumns(config);
}

// One grid column per register, its parts stacked in rows 0 to 7. The grid is created on the
// panel, so Qt makes the panel the parent of each widget added to it and deletes them together.
void RegisterPanel::buildRegisterColumns(const RegisterPanelConfig& config) {
    auto* g = new QGridLayout(this);
    g->setHorizontalSpacing(2);
    g->setVerticalSpacing(2);
    for (int i = 0; i < count_; ++i) {
        const QString n = QString::number(i);
        const bool ro = std::find(config.readOnly.begin(), config.readOnly.end(), i) != config.readOnly.end();
        g->addWidget(new QLabel(config.headings[i]), 0, i, Qt::AlignCenter);
        g->addWidget(new QLabel(QStringLiteral("R") + n), 1, i, Qt::AlignCenter);

        // Headings decide how many columns there are; a register beyond the end of initialTexts
        // starts with an empty box.
        auto* hex = txtRegHex.add(
            i, new QLineEdit(i < config.initialTexts.size() ? config.initialTexts[i] : QString()));
        auto* wshape = ShpIndwr.add(i, new forms::Shape(nullptr, 13, 13));
        auto* wr = cmdWrtReg.add(i, new QPushButton(QStringLiteral("Wr")));
        auto* rd = txtRegRd.add(i, new QLineEdit(config.readBackText));
        auto* rshape = ShpIndrd.add(i, new forms::Shape(nullptr, 13, 13));
        auto* rdb = cmdRDReg.add(i, new QPushButton(QStringLiteral("Rd")));
        hex->setObjectName(QStringLiteral("txtRegHex_") + n);
        rd->setObjectName(QStringLiteral("txtRegRd_") + n);
        wr->setObjectName(QStringLiteral("cmdWrtReg_") + n);
        rdb->setObjectName(QStringLiteral("cmdRDReg_") + n);
        wshape->setObjectName(QStringLiteral("ShpIndwr_") + n);
        rshape->setObjectName(QStringLiteral("ShpIndrd_") + n);
        for (QLineEdit* e : {hex, rd}) {
            e->setFixedWidth(34);
            e->setAlignment(Qt::AlignCenter);
        }
        for (QPushButton* b : {wr, rdb}) b->setFixedWidth(34);
        g->addWidget(hex, 2, i, Qt::AlignCenter);
        g->addWidget(wshape, 3, i, Qt::AlignCenter);
        g->addWidget(wr, 4, i, Qt::AlignCenter);
        g->addWidget(rd, 5, i, Qt::AlignCenter);
        g->addWidget(rshape, 6, i, Qt::AlignCenter);
        g->addWidget(rdb, 7, i, Qt::AlignCenter);
        // The write controls of a read-only register are hidden, not left out, so the arrays keep
        // an element for each register and ShowRegister and ShowReadBack still find a write box.
        if (ro) {
            hex->setVisible(false);
            wshape->setVisible(false);
            wr->setVisible(false);
        }

        // The handler is looked up at the click, not at the connection, so setHandlers may come
        // after construction or replace a handler later. An unset one makes the click do nothing.
        connect(wr, &QPushButton::clicked, this, [this, i] {
            if (handlers_.write) handlers_.write(i);
        });
        connect(rdb, &QPushButton::clicked, this, [this, i] {
            if (handlers_.read) handlers_.read(i);
        });
        // The key is passed on by reference, so a change made by the window's handler reaches the
        // code that raised the event.
        forms::OnKeyPress(hex, [this, i](int& key) {
            if (handlers_.keyPress) handlers_.keyPress(i, key);
        });
        forms::OnLostFocus(hex, [this, i] {
            if (handlers_.lostFocus) handlers_.lostFocus(i);
        });
    }
}

// Column 0 holds the row captions, so register r stands in column r + 1. No buttons are created
// here, which leaves cmdWrtReg and cmdRDReg without elements.
void RegisterPanel::buildCompactColumns(const RegisterPanelConfig& config) {
    auto* g = new QGridLayout(this);
    g->setHorizontalSpacing(4);
    g->setVerticalSpacing(2);
    auto named = [](QWidget* w, const char* name, int i) {
        w->setObjectName(QString::fromLatin1(name) + QStringLiteral("_") + QString::number(i));
    };
    auto box = [&](const char* name, int i, const QString& text) {
        auto* e = new QLineEdit(text);
        named(e, name, i);
        e->setFixedWidth(34);
        e->setAlignment(Qt::AlignCenter);
        return e;
    };
    // Adds a lamp to ShpIndrd under the index given, which need not be a register number. Its
    // object name has the same prefix as the write lamps, so the two stay distinct by name only
    // where their indexes differ.
    auto lamp = [&](int i) {
        auto* s = ShpIndrd.add(i, new forms::Shape(nullptr, 13, 13));
        named(s, "ShpInd", i);
        return s;
    };
    // A box with its lamp beside it.
    auto cell = [](QLineEdit* e, forms::Shape* s) {
        // The box and lamp get their parent when the caller adds this layout to the panel's grid.
        auto* h = new QHBoxLayout;
        h->setSpacing(2);
        h->addWidget(e);
        h->addWidget(s);
        return h;
    };
    g->addWidget(new QLabel(QStringLiteral("Write")), 1, 0);
    g->addWidget(new QLabel(QStringLiteral("Read")), 2, 0);
    for (int r = 0; r < count_; ++r) {
        g->addWidget(new QLabel(config.headings[r]), 0, r + 1, Qt::AlignCenter);
        auto* hex = txtRegHex.add(
            r, box("txtRegHex", r, r < config.initialTexts.size() ? config.initialTexts[r] : QString()));
        // The write lamps are the window's lamps 0.., the read-back lamps those in readLamps.
        auto* wlamp = ShpIndwr.add(r, new forms::Shape(nullptr, 13, 13));
        named(wlamp, "ShpInd", r);
        auto* rd = txtRegRd.add(r, box("txtRegRd", r, QStringLiteral("XX")));
        g->addLayout(cell(hex, wlamp), 1, r + 1);
        // This choice of index must match ReadLamp, which finds the lamp again later.
        g->addLayout(cell(rd, lamp(r < int(readLamps_.size()) ? readLamps_[r] : r)), 2, r + 1);
        forms::OnKeyPress(hex, [this, r](int& key) {
            if (handlers_.keyPress) handlers_.keyPress(r, key);
        });
        forms::OnLostFocus(hex, [this, r] {
            if (handlers_.lostFocus) handlers_.lostFocus(r);
        });
    }
    // Rows 0 to 2 are taken by headings, write boxes and read boxes. With two read rows the
    // caption takes row 3, the data rows 4 and 5, and the sync lamp row 6; without read rows the
    // sync lamp moves up to row 3.
    int row = 3;
    if (!rows_.empty())
        g->addWidget(new QLabel(QStringLiteral("Meas  MSB       LSB")), row++, 0, 1, count_ + 1);
    for (const ReadRowConfig& rc : rows_) {
        g->addWidget(new QLabel(rc.caption), row, 0);
        // These boxes join txtRegRd beside the register boxes, so their configured indexes must
        // not collide with 0 to count_ - 1.
        auto* high = txtRegRd.add(rc.high, box("txtRegRd", rc.high, QString()));
        auto* low = txtRegRd.add(rc.low, box("txtRegRd", rc.low, QString()));
        g->addLayout(cell(high, lamp(rc.highLamp)), row, 1);
        g->addLayout(cell(low, lamp(rc.lowLamp)), row, 2);
        ++row;
    }
    if (syncLamp_ >= 0) {
        auto* h = new QHBoxLayout;
        h->addWidget(lamp(syncLamp_));
        h->addWidget(new QLabel(config.syncCaption));
        h->addStretch();
        g->addLayout(h, row, 0, 1, count_ + 1);
    }
}

forms::Shape* RegisterPanel::ReadLamp(int r) const {
    // With readLamps_ holding 4 and 5, register 1 gives lamp 5, while register 2 is past the end
    // and gives lamp 2. An empty list therefore maps each register to its own number.
    return ShpIndrd[r < int(readLamps_.size()) ? readLamps_[r] : r];
}

int RegisterPanel::UpperCaseEntry(int r) {
    QLineEdit* e = txtRegHex[r];
    if (!e) return 0;
    e->setText(e->text().toUpper());
    // The result is not limited to a byte: "1ff" becomes "1FF" and returns 511.
    return lnk::HexToInt(e->text()).value_or(0);
}

void RegisterPanel::ShowReadRow(int row, uint8_t low, uint8_t high) {
    // A row number outside the configured rows is ignored.
    if (row < 0 || row >= int(rows_.size())) return;
    const ReadRowConfig& rc = rows_[row];
    if (QLineEdit* e = txtRegRd[rc.low]) e->setText(lnk::Hex2(low));
    if (QLineEdit* e = txtRegRd[rc.high]) e->setText(lnk::Hex2(high));
    Blink(ShpIndrd[rc.lowLamp]);
    Blink(ShpIndrd[rc.highLamp]);
}

void RegisterPanel::ShowRegister(int r, uint8_t value) {
    if (QLineEdit* e = txtRegHex[r]) e->setText(lnk::Hex2(value));
}

uint8_t RegisterPanel::WriteValue(int r) const {
    QLineEdit* e = txtRegHex[r];
    if (!e) return 0;
    const std::optional<int16_t> v = lnk::HexToInt(e->text());
    // Masking keeps the low byte, so "1FF" sends FF, whereas NormalizeEntry would first turn that
    // text into "00".
    return v ? static_cast<uint8_t>(*v & 0xFF) : 0;
}

void RegisterPanel::ShowReadBack(int r, uint8_t value, bool compare) {
    QLineEdit* rd = txtRegRd[r];
    if (rd) rd->setText(lnk::Hex2(value));
    forms::Shape* s = ReadLamp(r);
    Blink(s);
    QLineEdit* hex = txtRegHex[r];
    // Texts are compared, not numbers: a write box holding "5" differs from a read-back of "05".
    // The colour is painted after the blink has been started, and a missing box skips the
    // comparison.
    if (compare && rd && hex && hex->text() != rd->text()) Paint(s, ColorFail());
}

int RegisterPanel::NormalizeEntry(int r) {
    QLineEdit* e = txtRegHex[r];
    if (!e) return 0;
    e->setText(e->text().toUpper());
    const std::optional<int16_t> v = lnk::HexToInt(e->text());
    // The converted value is a signed 16-bit number, hence the test below zero as well as above
    // 255. An accepted entry keeps its typed length, so "5" stays "5".
    if (!v || *v < 0 || *v > 255) {
        e->setText(QStringLiteral("00"));
        return 0;
    }
    return *v;
}

void RegisterPanel::NormalizeOnLostFocus(int r) {
    // Only the text is cut, with no conversion: "1ff" becomes "1F", where the Enter rule would
    // give "00".
    if (QLineEdit* e = txtRegHex[r]) e->setText(e->text().toUpper().left(2));
}

}  // namespace panels
