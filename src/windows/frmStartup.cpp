/*
 * Fills the chip list from the chip table and, on a choice, runs the chosen row's hooks in a fixed
 * order: mount, then hiding this window and the console, then preLoad, then open. The revision
 * buttons store a letter in the shared link state, where Form_Load puts the starting value. A
 * choice is bracketed by two flags, one here against nested choices and one in win against ending
 * the program while no window is on screen.
 */
#include "windows/frmStartup.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "link/link_state.h"
#include "windows/chip_table.h"
#include "windows/frmAbout2.h"
#include "windows/frmI2C_General.h"
#include "windows/program_end.h"

namespace {

// A small sun over the sensor's window: the program's logo.
void drawLogo(forms::PictureBox& pic) {
    QImage& img = pic.Image();
    img.fill(QColor(16, 32, 80));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c(img.width() / 2.0, img.height() / 2.0);
    p.setPen(QPen(QColor(255, 210, 60), 2));
    for (int i = 0; i < 12; ++i) {
        p.save();
        p.translate(c);
        p.rotate(i * 30.0);
        // Twelve rays, 30 degrees apart, start 13 units from the centre, leaving a gap of 3 around
        // the disc of radius 10; their tips at 20 stay inside the 48 by 48 box.
        p.drawLine(QPointF(0, 13), QPointF(0, 20));
        p.restore();
    }
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 210, 60));
    p.drawEllipse(c, 10, 10);
    p.end();
    pic.Refresh();
}

}  // namespace

frmStartup::frmStartup() {
    setWindowTitle(QStringLiteral("Tessaron Light Sensor Demo with Script Execution"));

    Picture1 = new forms::PictureBox(48, 48, this);
    drawLogo(*Picture1);

    cboDeviceSelect = new QComboBox;
    cboDeviceSelect->setPlaceholderText(QStringLiteral("Device Select"));
    cboDeviceSelect->setMinimumWidth(180);

    frmRevision = new QGroupBox(QStringLiteral("TSR631XX Temporary Revision Selection "));
    auto* revLayout = new QHBoxLayout(frmRevision);
    auto* revA = new forms::OptionButton(QStringLiteral("Revision A"));
    auto* revB = new forms::OptionButton(QStringLiteral("Revision B"));
    revB->setChecked(true);  // the layout state: no handler runs for it
    OptRev.add(0, revA);
    OptRev.add(1, revB);
    revLayout->addWidget(revA);
    revLayout->addWidget(revB);
    revLayout->addStretch();

    cmdAbout = new QPushButton(QStringLiteral("About"));

    auto* top = new QHBoxLayout;
    top->addWidget(Picture1);
    top->addSpacing(8);
    top->addWidget(cboDeviceSelect, 1, Qt::AlignVCenter);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(cmdAbout);
    auto* v = new QVBoxLayout(this);
    v->addLayout(top);
    v->addWidget(frmRevision);
    v->addLayout(bottom);
    setMinimumWidth(340);

    // activated: the user's choice, also of the entry already shown (after a chip whose
    // window this build lacks, the same entry can be chosen again).
    connect(cboDeviceSelect, &QComboBox::activated, this, [this](int) { cboDeviceSelect_Click(); });
    connect(&OptRev, &forms::OptionArray::Click, this, &frmStartup::OptRev_Click);
    connect(cmdAbout, &QPushButton::clicked, this, [this] { cmdAbout_Click(); });
}

void frmStartup::Form_Load() {
    for (const win::ChipRow& row : win::ChipTable()) cboDeviceSelect->addItem(row.entry);
    // Adding the first item to an empty combo box makes it current; -1 undoes that, so the
    // placeholder text shows and nothing counts as chosen.
    cboDeviceSelect->setCurrentIndex(-1);
    // Has to agree with the button checked in the constructor: that check comes before Click is
    // connected, so OptRev_Click never stores it.
    lnk::Shared().ChipRevision = QStringLiteral("B");
}

void frmStartup::Form_Unload(bool&) {
    win::EndIfNoWindowShown();
}

void frmStartup::OptRev_Click(int Index) {
    if (Index == 0) lnk::Shared().ChipRevision = QStringLiteral("A");
    if (Index == 1) lnk::Shared().ChipRevision = QStringLiteral("B");
}

void frmStartup::cmdAbout_Click() {
    frmAbout2::Default().Show();
}

void frmStartup::cboDeviceSelect_Click() {
    // The console's load yields many times; a second choice meanwhile waits for none.
    if (choosing_) return;
    const std::vector<win::ChipRow>& rows = win::ChipTable();
    const int k = cboDeviceSelect->currentIndex();
    // The list index serves as the table index because Form_Load adds one entry per row in table
    // order; -1 means no entry.
    if (k < 0 || k >= static_cast<int>(rows.size())) return;
    const win::ChipRow row = rows[static_cast<size_t>(k)];

    // Both flags go up before the first hook, since a hook that lets events through could deliver
    // another choice or a queued end check.
    choosing_ = true;
    win::SetChoiceInProgress(true);
    if (row.mount) row.mount();
    Hide();
    frmI2C_General::Default().Hide();
    if (row.preLoad) row.preLoad();
    if (row.open) row.open();
    // An end check that fired during the choice gave up for good, so the flags are cleared and a
    // new one is queued.
    choosing_ = false;
    win::SetChoiceInProgress(false);
    // A window closed during the choice may have been the last one.
    win::EndIfNoWindowShown();
}
