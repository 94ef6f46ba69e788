#include "panels/common/register_panel.h"

#include <QGridLayout>
#include <QLabel>
#include <algorithm>

#include "link/hexutil.h"
#include "panels/common/indicators.h"

namespace panels {

RegisterPanel::RegisterPanel(const RegisterPanelConfig& config, QWidget* parent)
    : QGroupBox(config.caption, parent), count_(static_cast<int>(config.headings.size())) {
    setObjectName(QStringLiteral("Frame2"));
    auto* g = new QGridLayout(this);
    g->setHorizontalSpacing(2);
    g->setVerticalSpacing(2);
    for (int i = 0; i < count_; ++i) {
        const QString n = QString::number(i);
        const bool ro = std::find(config.readOnly.begin(), config.readOnly.end(), i) != config.readOnly.end();
        g->addWidget(new QLabel(config.headings[i]), 0, i, Qt::AlignCenter);
        g->addWidget(new QLabel(QStringLiteral("R") + n), 1, i, Qt::AlignCenter);

        auto* hex = txtRegHex.add(
            i, new QLineEdit(i < config.initialTexts.size() ? config.initialTexts[i] : QString()));
        auto* wshape = ShpIndwr.add(i, new forms::Shape(nullptr, 13, 13));
        auto* wr = cmdWrtReg.add(i, new QPushButton(QStringLiteral("Wr")));
        auto* rd = txtRegRd.add(i, new QLineEdit());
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
        if (ro) {
            hex->setVisible(false);
            wshape->setVisible(false);
            wr->setVisible(false);
        }

        connect(wr, &QPushButton::clicked, this, [this, i] {
            if (handlers_.write) handlers_.write(i);
        });
        connect(rdb, &QPushButton::clicked, this, [this, i] {
            if (handlers_.read) handlers_.read(i);
        });
        forms::OnKeyPress(hex, [this, i](int& key) {
            if (handlers_.keyPress) handlers_.keyPress(i, key);
        });
        forms::OnLostFocus(hex, [this, i] {
            if (handlers_.lostFocus) handlers_.lostFocus(i);
        });
    }
}

void RegisterPanel::ShowRegister(int r, uint8_t value) {
    if (QLineEdit* e = txtRegHex[r]) e->setText(lnk::Hex2(value));
}

uint8_t RegisterPanel::WriteValue(int r) const {
    QLineEdit* e = txtRegHex[r];
    if (!e) return 0;
    const std::optional<int16_t> v = lnk::HexToInt(e->text());
    return v ? static_cast<uint8_t>(*v & 0xFF) : 0;
}

void RegisterPanel::ShowReadBack(int r, uint8_t value, bool compare) {
    QLineEdit* rd = txtRegRd[r];
    if (rd) rd->setText(lnk::Hex2(value));
    forms::Shape* s = ShpIndrd[r];
    Blink(s);
    QLineEdit* hex = txtRegHex[r];
    if (compare && rd && hex && hex->text() != rd->text()) Paint(s, ColorFail());
}

int RegisterPanel::NormalizeEntry(int r) {
    QLineEdit* e = txtRegHex[r];
    if (!e) return 0;
    e->setText(e->text().toUpper());
    const std::optional<int16_t> v = lnk::HexToInt(e->text());
    if (!v || *v < 0 || *v > 255) {
        e->setText(QStringLiteral("00"));
        return 0;
    }
    return *v;
}

void RegisterPanel::NormalizeOnLostFocus(int r) {
    if (QLineEdit* e = txtRegHex[r]) e->setText(e->text().toUpper().left(2));
}

}  // namespace panels
