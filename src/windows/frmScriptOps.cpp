/*
 * Loads a script file into a grid, one row per script line, and runs the rows as I2C transfers,
 * delays or pauses over the shared adapter link. A chosen file passes through the loader into the
 * grid and into per-row count tables; running a row takes its texts from the grid and its byte
 * counts and action from those tables. One routine runs a row for both a double click and a full
 * run, and a flag tells it whether the caller already holds the link open. Stopping goes through
 * the shared abort flag, and events are processed between steps, so state can change there.
 */
#include "windows/frmScriptOps.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QRadioButton>
#include <algorithm>
#include <cmath>
#include <exception>

#include "link/hexutil.h"
#include "link/link_state.h"
#include "link/log.h"
#include "platform/clock/clock.h"
#include "platform/forms/convert.h"
#include "platform/forms/dialogs.h"
#include "platform/forms/doevents.h"
#include "platform/forms/screen_fit.h"
#include "platform/forms/widgets.h"
#include "windows/frmI2C_General.h"

namespace {

// Positions held in twips are divided by this with truncation: 100 / 15 places the grid 6 pixels
// from the left edge.
constexpr int kTw = 15;  // twips per pixel
constexpr int kColumns = 8;
constexpr int kDesignRows = 24;
constexpr int kDesignRowHeight = 15;
const int kColumnWidths[kColumns] = {64, 64, 64, 64, 64, 64, 124, 298};
const char* const kHeaders[kColumns] = {"Line",    "I2C Adr", "Reg Adr",   "Data_Wr",
                                        "Data_Rd", "Act_Rd",  "Operation", "Comment"};

// The grid's alignment codes are 1 for centred, 2 for right and anything else for left; the
// vertical alignment is centred in each case.
Qt::Alignment alignmentOf(int code) {
    switch (code) {
        case 1:
            return Qt::AlignHCenter | Qt::AlignVCenter;
        case 2:
            return Qt::AlignRight | Qt::AlignVCenter;
        default:
            return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

// Extra item data beside Qt's own roles. The alignment code is kept as a number because the Qt
// flags set from it are not mapped back, and the column key is kept apart from the caption so that
// renaming a header leaves the key intact.
constexpr int kAlignRole = Qt::UserRole + 1;
constexpr int kKeyRole = Qt::UserRole + 2;

// Handlers of other controls can run inside these calls, so a caller has to expect changed link,
// grid and abort state afterwards.
void yieldTimes(int n) {
    for (int i = 0; i < n; ++i) forms::DoEvents();
}

// Further windows made by NewInstance. QPointer turns null when its window is destroyed elsewhere,
// so a later release does not delete it twice.
std::vector<QPointer<frmScriptOps>>& extraInstances() {
    static std::vector<QPointer<frmScriptOps>> v;
    return v;
}

}  // namespace

// --- the grid ---------------------------------------------------------------------------

ScriptGrid::ScriptGrid(QWidget* parent) : QTableWidget(parent) {
    setObjectName(QStringLiteral("vbalGrid1"));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(true);
    verticalHeader()->setVisible(false);
    horizontalHeader()->setStretchLastSection(true);
    // Qt counts cells from 0 while this class counts from 1 in its whole interface: a double click
    // on Qt cell (0, 6) is reported as row 1, column 7.
    connect(this, &QTableWidget::cellDoubleClicked, this,
            [this](int r, int c) { emit RowEvent(r + 1, c + 1); });
}

// Appends at the right end and grows columnAlign_ by one entry in the same step; the two must stay
// equally long, because SetColumnAlign checks its index against the column count only.
void ScriptGrid::AddColumn(const QString& key) {
    const int c = columnCount();
    insertColumn(c);
    auto* h = new QTableWidgetItem(key);
    h->setData(kKeyRole, key);
    setHorizontalHeaderItem(c, h);
    columnAlign_.push_back(0);
}

// Shrinking destroys the items of the removed rows, and added rows have no items until ensureCell
// makes them. Going through 0 therefore empties the grid completely, which LoadScriptFile relies
// on.
void ScriptGrid::SetRows(int n) {
    setRowCount(std::max(0, n));
}

void ScriptGrid::SetRowHeight(int row, int height) {
    if (row >= 1 && row <= rowCount()) QTableWidget::setRowHeight(row - 1, height);
}

void ScriptGrid::SetColumnHeader(int col, const QString& text) {
    if (QTableWidgetItem* h = horizontalHeaderItem(col - 1)) h->setText(text);
}

void ScriptGrid::SetColumnWidth(int col, int width) {
    if (col >= 1 && col <= columnCount()) QTableWidget::setColumnWidth(col - 1, width);
}

// Affects the header and cells created later; cells that already have an item keep their own
// alignment.
void ScriptGrid::SetColumnAlign(int col, int code) {
    if (col < 1 || col > columnCount()) return;
    columnAlign_[col - 1] = code;
    if (QTableWidgetItem* h = horizontalHeaderItem(col - 1)) h->setTextAlignment(alignmentOf(code));
}

int ScriptGrid::ColumnAlign(int col) const {
    return col >= 1 && col <= static_cast<int>(columnAlign_.size()) ? columnAlign_[col - 1] : 0;
}

QString ScriptGrid::ColumnKey(int col) const {
    QTableWidgetItem* h = horizontalHeaderItem(col - 1);
    return h ? h->data(kKeyRole).toString() : QString();
}

// Null has two meanings here: the position is outside the grid, or the cell was never given a
// text, colour or alignment. The read methods turn both into their default result without creating
// an item.
QTableWidgetItem* ScriptGrid::cell(int row, int col) const {
    if (row < 1 || row > rowCount() || col < 1 || col > columnCount()) return nullptr;
    return item(row - 1, col - 1);
}

// The writing counterpart of cell(): it creates a missing item with its column's alignment, and
// null is left to mean only a position outside the grid. The setters then ignore the call.
QTableWidgetItem* ScriptGrid::ensureCell(int row, int col) {
    if (row < 1 || row > rowCount() || col < 1 || col > columnCount()) return nullptr;
    QTableWidgetItem* it = item(row - 1, col - 1);
    if (!it) {
        it = new QTableWidgetItem;
        it->setTextAlignment(alignmentOf(ColumnAlign(col)));
        it->setData(kAlignRole, ColumnAlign(col));
        // The table takes ownership of the item here, so nothing else may delete it.
        setItem(row - 1, col - 1, it);
    }
    return it;
}

QString ScriptGrid::CellText(int row, int col) const {
    QTableWidgetItem* it = cell(row, col);
    return it ? it->text() : QString();
}

void ScriptGrid::SetCellText(int row, int col, const QString& text) {
    if (QTableWidgetItem* it = ensureCell(row, col)) it->setText(text);
}

QColor ScriptGrid::CellBackColor(int row, int col) const {
    QTableWidgetItem* it = cell(row, col);
    // An item without a brush still has a brush colour in Qt, so the style is tested to return an
    // invalid colour for a cell that was never painted.
    if (!it || it->background().style() == Qt::NoBrush) return {};
    return it->background().color();
}

void ScriptGrid::SetCellBackColor(int row, int col, const QColor& color) {
    if (QTableWidgetItem* it = ensureCell(row, col)) it->setBackground(color);
}

void ScriptGrid::SetCellTextAlign(int row, int col, int code) {
    if (QTableWidgetItem* it = ensureCell(row, col)) {
        it->setTextAlignment(alignmentOf(code));
        it->setData(kAlignRole, code);
    }
}

int ScriptGrid::CellTextAlign(int row, int col) const {
    QTableWidgetItem* it = cell(row, col);
    return it ? it->data(kAlignRole).toInt() : ColumnAlign(col);
}

// Returns 0 when nothing is selected, which matches no row number, so the row check in
// vbalGrid1_DblClick fails as it should.
int ScriptGrid::SelectedRow() const {
    const QModelIndexList rows = selectionModel() ? selectionModel()->selectedRows() : QModelIndexList{};
    return rows.isEmpty() ? 0 : rows.first().row() + 1;
}

void ScriptGrid::SetSelectedRow(int row) {
    if (row >= 1 && row <= rowCount())
        selectRow(row - 1);
    else
        clearSelection();
}

// --- the window -------------------------------------------------------------------------

frmScriptOps::frmScriptOps() {
    setWindowTitle(QStringLiteral("Setup - Script IC Send/Receive"));

    menuBar = new QMenuBar(this);
    QMenu* file = menuBar->addMenu(QStringLiteral("File"));
    mnuScript_Read = file->addAction(QStringLiteral("Open Script File"));
    Dupform = file->addAction(QStringLiteral("Open Another Script Processing Form"));

    picTitle = new QWidget(this);
    picTitle->setObjectName(QStringLiteral("picTitle"));
    auto* titleLayout = new QHBoxLayout(picTitle);
    titleLayout->setContentsMargins(8, 2, 8, 2);
    lblTitle = new QLabel(QStringLiteral("IC - Script Load / Execute"));
    QFont tf = lblTitle->font();
    tf.setPointSizeF(tf.pointSizeF() * 1.4);
    tf.setBold(true);
    lblTitle->setFont(tf);
    titleLayout->addWidget(lblTitle);
    titleLayout->addStretch();

    vbalGrid1 = new ScriptGrid(this);

    frmScriptExec = new QGroupBox(QStringLiteral("Script Control"), this);
    auto* g = new QGridLayout(frmScriptExec);
    g->setVerticalSpacing(2);
    txtRunning = forms::MakeEdit({}, QStringLiteral("1"), 48, {}, Qt::AlignCenter);
    Label1 = new QLabel(QStringLiteral("of"));
    txtTotLines = forms::MakeEdit({}, QString(), 48, {}, Qt::AlignCenter);
    auto* lineBox = new QHBoxLayout;
    lineBox->addWidget(txtRunning);
    lineBox->addWidget(Label1);
    lineBox->addWidget(txtTotLines);
    g->addLayout(lineBox, 1, 0);

    Label2 = new QLabel(QStringLiteral("Total       Pass        Fail"));
    txttotReads = forms::MakeEdit({}, QString(), 48, {}, Qt::AlignCenter);
    txtRdPass = forms::MakeEdit({}, QString(), 48, {}, Qt::AlignCenter);
    txtRdFails = forms::MakeEdit({}, QString(), 48, {}, Qt::AlignCenter);
    Label3 = new QLabel(QStringLiteral("Read Operations"));
    auto* counts = new QHBoxLayout;
    counts->addWidget(txttotReads);
    counts->addWidget(txtRdPass);
    counts->addWidget(txtRdFails);
    g->addWidget(Label2, 0, 1);
    g->addLayout(counts, 1, 1);
    g->addWidget(Label3, 2, 1, Qt::AlignHCenter);

    Label6 = new QLabel(QStringLiteral("Loop Count"));
    txtLoopCount = forms::MakeEdit({}, QStringLiteral("0"), 60, {}, Qt::AlignCenter);
    g->addWidget(Label6, 0, 2);
    g->addWidget(txtLoopCount, 1, 2);
    Label4 = new QLabel(QStringLiteral("Last Load"));
    txtScriptLine1 = forms::MakeEdit({}, QString(), 80, {}, Qt::AlignCenter);
    g->addWidget(Label4, 0, 3);
    g->addWidget(txtScriptLine1, 1, 3);
    chkAOF = new QCheckBox(QStringLiteral("Abort On fail"));
    g->addWidget(chkAOF, 2, 3);

    cmdExecAll = new QPushButton(QStringLiteral("Run All Steps"));
    cmdRunContinuous = new QPushButton(QStringLiteral("Loop Cont"));
    cmdAbort = new QPushButton(QStringLiteral("Abort"));
    // Abort is shown by cmdExecAll_Click for the length of a run, in exchange for the two run
    // buttons.
    cmdAbort->setVisible(false);
    cmdReload2 = new QPushButton(QStringLiteral("Reload"));
    g->addWidget(cmdExecAll, 0, 4);
    g->addWidget(cmdRunContinuous, 1, 4);
    g->addWidget(cmdAbort, 2, 4);
    g->addWidget(cmdReload2, 1, 5);
    g->setColumnStretch(6, 1);
    g->setRowStretch(3, 1);

    // The address box stays hidden but holds live data: Form_Load copies the console's address
    // text into it and derives the shared read and write addresses from it.
    Label5 = new QLabel(QStringLiteral("Default I2C Adr"), this);
    txtI2CAdr = new QLineEdit(QStringLiteral("00"), this);
    Label5->setVisible(false);
    txtI2CAdr->setVisible(false);

    fraSend = new QGroupBox(QStringLiteral("Serial Send"), this);
    fraReceive = new QGroupBox(QStringLiteral("Serial Receive"), this);
    for (int f = 0; f < 2; ++f) {
        QGroupBox* frame = f == 0 ? fraSend : fraReceive;
        auto* l = new QGridLayout(frame);
        // Each frame owns two neighbouring boxes: frame 0 has boxes 0 and 1, frame 1 has 2 and 3.
        serialBoxes[2 * f] = new QLineEdit;
        serialBoxes[2 * f + 1] = new QLineEdit;
        l->addWidget(serialBoxes[2 * f], 0, 0);
        l->addWidget(serialBoxes[2 * f + 1], 0, 1);
        l->addWidget(new QRadioButton(QStringLiteral("Start")), 1, 0);
        l->addWidget(new QRadioButton(QStringLiteral("Stop")), 1, 1);
        l->addWidget(new QPushButton(f == 0 ? QStringLiteral("Send") : QStringLiteral("Receive")), 2, 0);
        frame->setVisible(false);
    }
    Command1 = new QPushButton(QStringLiteral("Command1"), this);
    Command1->setVisible(false);

    connect(mnuScript_Read, &QAction::triggered, this, [this] { mnuScript_Read_Click(); });
    connect(Dupform, &QAction::triggered, this, [this] { Dupform_Click(); });
    connect(cmdReload2, &QPushButton::clicked, this, [this] { cmdReload2_Click(); });
    connect(cmdExecAll, &QPushButton::clicked, this, [this] { cmdExecAll_Click(); });
    connect(cmdRunContinuous, &QPushButton::clicked, this, [this] { cmdRunContinuous_Click(); });
    connect(cmdAbort, &QPushButton::clicked, this, [this] { cmdAbort_Click(); });
    connect(Command1, &QPushButton::clicked, this, [this] { vbalGrid1->SetSelectedRow(2); });
    connect(vbalGrid1, &ScriptGrid::RowEvent, this, [this](int r, int c) { vbalGrid1_DblClick(r, c); });
    forms::OnKeyPress(txtI2CAdr, [this](int& k) { txtI2CAdr_KeyPress(k); });

    // The column widths add up to 806, so width becomes 830; with 200 / 15 = 13 for both margins
    // and 20 more the window asks for 863 pixels, or less if the screen has no room for that.
    int width = 24;
    for (int w : kColumnWidths) width += w;
    const QSize room = forms::RoomOnScreen(this);
    resize(std::min(room.width(), width + 2 * 100 / kTw + 20), std::min(room.height(), 600));
    // Qt holds back the resize event of a hidden widget until it is shown, so the children are
    // placed here once directly.
    layoutChildren();
}

frmScriptOps::~frmScriptOps() = default;

// Creates an additional script window beside the default one. The list made above keeps track of
// it until ReleaseInstances deletes it, so the caller must not delete the returned pointer while
// assuming it stays valid after the application quits.
frmScriptOps* frmScriptOps::NewInstance() {
    auto* w = new frmScriptOps;
    extraInstances().emplace_back(w);
    static bool hooked = false;
    // The release is hooked up once for all further windows. Without an application object the
    // flag stays false, so the next call tries again.
    if (!hooked && QCoreApplication::instance()) {
        hooked = true;
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit,
                         [] { ReleaseInstances(); });
    }
    w->Form_Load();
    // Loading opens the file dialog and processes events, so the window may have been closed or
    // the program ended by the time it returns; in that case it is not shown.
    if (!w->closed_ && !forms::EndRequested()) {
        w->show();
        w->raise();
        w->activateWindow();
    }
    return w;
}

void frmScriptOps::ReleaseInstances() {
    for (QPointer<frmScriptOps>& p : extraInstances()) delete p.data();
    extraInstances().clear();
}

// --- load, resize, focus ----------------------------------------------------------------

void frmScriptOps::Form_Load() {
    // Prepares addresses and columns, then asks for a script straight away. The run controls stay
    // hidden until a script has loaded, so cancelling the dialog leaves an empty grid with no run
    // buttons.
    try {
        ScriptLineCount = 0;
        frmScriptExec->setVisible(false);
        setWindowTitle(QStringLiteral("No Script File Selected"));
        lnk::Link().ActiveDeviceForm = this;
        RunAllActive = false;
        for (QLineEdit* b : serialBoxes) b->setText(QStringLiteral("0"));

        txtI2CAdr->setText(frmI2C_General::Default().txtI2CAdr->text());
        forms::DoEvents();
        lnk::SharedState& S = lnk::Shared();
        // An address text beyond 16 bits keeps the address as it is.
        if (auto v = lnk::HexToInt(txtI2CAdr->text())) {
            // Only the low byte counts, and the read address is the one after the write address:
            // the text 60 gives 0x60 for writing and 0x61 for reading.
            S.I2cWriteAddr = static_cast<uint8_t>(*v & 0xFF);
            S.I2cReadAddr = static_cast<uint8_t>(S.I2cWriteAddr + 1);
        }
        txtRunning->setText(QStringLiteral("1"));

        vbalGrid1->SetRedraw(false);
        // The columns must exist before the captions, widths and alignments are set, because those
        // setters ignore a column number that is not there. AddColumn appends, so this expects a
        // grid without columns.
        for (int c = 1; c <= kColumns; ++c) vbalGrid1->AddColumn(QString::number(c));
        vbalGrid1->SetRows(kDesignRows);
        // The design height is only a minimum: with a font 17 pixels high the rows become 21
        // instead of 15. The value is also stored as the default section size, from which
        // LoadScriptFile takes the height of its rows.
        const int rowHeight = std::max(kDesignRowHeight, vbalGrid1->fontMetrics().height() + 4);
        vbalGrid1->verticalHeader()->setDefaultSectionSize(rowHeight);
        for (int r = 1; r <= kDesignRows; ++r) vbalGrid1->SetRowHeight(r, rowHeight);
        for (int c = 1; c <= kColumns; ++c) {
            vbalGrid1->SetColumnHeader(c, QString::fromLatin1(kHeaders[c - 1]));
            vbalGrid1->SetColumnWidth(c, kColumnWidths[c - 1]);
        }
        forms::DoEvents();
        for (int c = 1; c <= kColumns; ++c) vbalGrid1->SetColumnAlign(c, c <= 7 ? 2 : 0);
        vbalGrid1->SetRedraw(true);

        ReadScriptFile();
        forms::DoEvents();
    } catch (const std::exception& e) {
        forms::MsgBox(QStringLiteral("Script Load Error ") + QString::fromLocal8Bit(e.what()));
    }
}

void frmScriptOps::Form_Unload(bool&) {
    // Ends a run in progress, since stopRequested tests this flag after each row.
    closed_ = true;
}

void frmScriptOps::closeEvent(QCloseEvent* event) {
    // The base class goes first because it may refuse the close; only an accepted one may mark the
    // window as closed, or a refused close would stop a running script.
    forms::Form::closeEvent(event);
    // A further instance is no default one: its close only hides it.
    if (event->isAccepted()) closed_ = true;
}

void frmScriptOps::changeEvent(QEvent* event) {
    forms::Form::changeEvent(event);
    // The window activated last becomes the link's active device form, which matters when several
    // script windows are open.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) Form_GotFocus();
    if (event->type() == QEvent::WindowStateChange && !isMinimized()) Form_Resize();
}

void frmScriptOps::Form_GotFocus() {
    lnk::Link().ActiveDeviceForm = this;
}

void frmScriptOps::resizeEvent(QResizeEvent* event) {
    forms::Form::resizeEvent(event);
    Form_Resize();
}

// Places everything except the grid's size. The control frame goes below the grid's current bottom
// edge, so the grid must already have its new height, as in Form_Resize.
void frmScriptOps::layoutChildren() {
    const int menuH = menuBar->sizeHint().height();
    menuBar->setGeometry(0, 0, width(), menuH);
    picTitle->setGeometry(0, menuH, width(), 34);
    const int gridTop = menuH + 36;
    const int left = 100 / kTw;
    if (vbalGrid1->y() != gridTop) vbalGrid1->move(vbalGrid1->x(), gridTop);
    const int frameTop = vbalGrid1->y() + vbalGrid1->height() + 4;
    frmScriptExec->setGeometry(left, frameTop, std::max(0, width() - 2 * left),
                               frmScriptExec->sizeHint().height());
}

void frmScriptOps::Form_Resize() {
    // The DoEvents calls below can deliver another resize event while this one is being handled;
    // the flag makes that nested call return at once instead of recursing.
    if (resizing_) return;
    resizing_ = true;
    if (!isMinimized()) {
        vbalGrid1->setVisible(false);
        forms::DoEvents();
        const int wTw = width() * kTw, hTw = height() * kTw;
        const int menuH = menuBar->sizeHint().height();
        int gridH = vbalGrid1->height();
        // At 600 pixels the height is 9000 twips: (9000 - 3300) / 15 = 380, less the menu height
        // and 36 for the title. The 3300 twips leave room for the control frame. Up to 4000 twips
        // the grid keeps its previous height, and the height set below is at least 40 pixels in
        // either case.
        if (hTw > 4000) gridH = (hTw - 3300) / kTw - menuH - 36;
        vbalGrid1->setGeometry(100 / kTw, menuH + 36, std::max(0, (wTw - 400) / kTw), std::max(40, gridH));
        vbalGrid1->setVisible(true);
        layoutChildren();
    }
    forms::DoEvents();
    resizing_ = false;
}

// --- choosing and loading a script ------------------------------------------------------

void frmScriptOps::mnuScript_Read_Click() {
    ReadScriptFile();
}

void frmScriptOps::Dupform_Click() {
    forms::DoEvents();
    NewInstance();
}

// Clears the selection before the dialog opens, so after a cancel the reload button reports that
// no file is open, although the rows of the previous script stay in the grid.
void frmScriptOps::ReadScriptFile() {
    txtRunning->clear();
    ScriptSelected = false;
    forms::FileDialogRequest req;
    req.title = QStringLiteral("Select Script File to Open");
    req.fileName = QString();
    req.filter = QStringLiteral("Tessaron Script Files |*.txt|All Files|*.*");
    req.defaultExt = QStringLiteral("*.txt");
    const std::optional<QString> chosen = forms::ShowOpen(req);
    cdlFileName = chosen.value_or(QString());
    cdlFileTitle = cdlFileName.isEmpty() ? QString() : QFileInfo(cdlFileName).fileName();
    if (cdlFileName.isEmpty()) return;
    // Set before loading, so a file that could not be opened this time can be tried again with the
    // reload button.
    ScriptSelected = true;
    LoadScriptFile();
    cmdReload2->setVisible(true);
}

void frmScriptOps::LoadScriptFile() {
    // Read first: a file that cannot be used at all leaves the grid and its counts as they were.
    win::ScriptLoadResult loaded = win::LoadScript(cdlFileName, lnk::Shared().I2cWriteAddr);
    // These two results only write the loader's log lines. With a different status the rows that
    // were delivered replace the grid, and the log lines follow at the end.
    if (loaded.status == win::ScriptLoadResult::Status::CannotOpen ||
        loaded.status == win::ScriptLoadResult::Status::NotText) {
        for (const QString& line : loaded.logLines) lnk::LogMsg(line, lnk::kCrLf);
        return;
    }

    txttotReads->setText(QStringLiteral("0"));
    txtRdPass->setText(QStringLiteral("0"));
    txtRdFails->setText(QStringLiteral("0"));
    ReadStepCount = 0;
    setWindowTitle(QStringLiteral("Processing ") + cdlFileName);
    setWindowTitle(QStringLiteral("Processing ") + cdlFileTitle);
    // Keeps what follows the first space of the log stamp.
    txtScriptLine1->setText(lnk::LogStamp().section(QLatin1Char(' '), 1));

    // Cutting to one row and adding one per line ends with one row per line; every cell starts
    // empty, so nothing of the last script stays behind.
    vbalGrid1->SetRows(0);
    const int n = static_cast<int>(loaded.rows.size());
    vbalGrid1->SetRows(n);
    const QColor buttonFace = QApplication::palette().color(QPalette::Button);
    const int rowHeight = vbalGrid1->verticalHeader()->defaultSectionSize();
    for (int r = 1; r <= n; ++r) {
        const win::ScriptRow& row = loaded.rows[static_cast<size_t>(r - 1)];
        vbalGrid1->SetRowHeight(r, rowHeight);
        const QString texts[kColumns] = {row.line,   row.address, row.reg,       row.dataWr,
                                         row.dataRd, row.actRd,   row.operation, row.comment};
        for (int c = 1; c <= kColumns; ++c) {
            vbalGrid1->SetCellText(r, c, texts[c - 1]);
            vbalGrid1->SetCellTextAlign(r, c, (c == 1 || c == 2 || c == 7) ? 1 : 0);
        }
        vbalGrid1->SetCellBackColor(r, 1, buttonFace);
        if (row.operationRed) vbalGrid1->SetCellBackColor(r, 7, kRed);
        if (row.commentRed) vbalGrid1->SetCellBackColor(r, 8, kRed);
        // The tables are indexed by grid row from 1, so entry r belongs to row r and the loader's
        // row count has to stay below kTableSize. vbalGrid1_DblClick, Write_I2C and Read_I2C work
        // from these counts and do not parse the cells for them.
        RegByteCount[r] = row.RegByteCount;
        WriteByteCount[r] = row.WriteByteCount;
        ReadByteCount[r] = row.ReadByteCount;
        RowAction[r] = row.RowAction;
    }
    // Clears the entries behind the last row, or a shorter script would leave the counts and
    // actions of a longer one in place.
    for (int r = n + 1; r < kTableSize; ++r)
        RegByteCount[r] = WriteByteCount[r] = ReadByteCount[r] = RowAction[r] = 0;
    ReadStepCount = loaded.ReadStepCount;
    txttotReads->setText(QString::number(ReadStepCount));

    ScriptLineCount = n;
    frmScriptExec->setVisible(true);
    txtTotLines->setText(QString::number(ScriptLineCount));
    setWindowTitle(QStringLiteral("[ ") + cdlFileTitle + QStringLiteral(" ]    Script IC Send / Receive"));
    for (const QString& line : loaded.logLines) lnk::LogMsg(line, lnk::kCrLf);
}

void frmScriptOps::cmdReload2_Click() {
    lnk::Shared().AbortRequested = false;
    if (!ScriptSelected) {
        lnk::LogMsg(QStringLiteral("No Script File Opened yet, use File Menu"), lnk::kCrLf);
        return;
    }
    // Events are processed before the rows are replaced, so the run buttons are hidden to keep a
    // click from starting a run on a grid about to change.
    cmdExecAll->setVisible(false);
    cmdRunContinuous->setVisible(false);
    cmdAbort->setVisible(false);
    forms::DoEvents();
    // A successful load sets both boxes to 0; if the file can no longer be read they stay blank.
    txtRdFails->clear();
    txtRdPass->clear();
    LoadScriptFile();
    cmdExecAll->setVisible(true);
    cmdRunContinuous->setVisible(true);
    forms::DoEvents();
}

void frmScriptOps::txtI2CAdr_KeyPress(int& KeyAscii) {
    if (KeyAscii != 13) return;
    txtI2CAdr->setText(txtI2CAdr->text().toUpper());
    forms::DoEvents();
    const std::optional<int16_t> v = lnk::HexToInt(txtI2CAdr->text());
    // Only Enter gets here. FE is accepted and gives the read address 0xFF, while FF is refused
    // because the address after it no longer fits a byte.
    if (v && *v < 255) {
        lnk::SharedState& S = lnk::Shared();
        S.I2cWriteAddr = static_cast<uint8_t>(*v & 0xFF);
        S.I2cReadAddr = static_cast<uint8_t>(S.I2cWriteAddr + 1);
        // The addresses are stored before this call because LoadScriptFile hands the shared write
        // address to the loader.
        cmdReload2_Click();
    } else {
        lnk::LogMsg(QStringLiteral("Address value too large script default I2C address Invalid"), lnk::kCrLf);
        txtI2CAdr->setText(QStringLiteral("60"));
    }
    forms::DoEvents();
}

// --- running rows -----------------------------------------------------------------------

void frmScriptOps::raiseCounter(QLineEdit* box) {
    // The text box itself is the counter's storage. The value is limited before the cast because
    // converting a double outside the range of long long is undefined in C++.
    const double v = forms::Val(box->text());
    const long long n = std::isfinite(v) ? static_cast<long long>(std::clamp(v, -1e15, 1e15)) : 0;
    box->setText(QString::number(n + 1));
}

bool frmScriptOps::stopRequested() const {
    // A closed window or the program's end stops a run as an abort does.
    return lnk::Shared().AbortRequested || closed_ || forms::EndRequested();
}

// Cuts the text into pairs of hex digits: 1A2B with a count of 2 gives 0x1A and 0x2B, and with a
// count of 3 a 0x00 follows. The count decides the length of the result, not the text.
std::vector<uint8_t> frmScriptOps::hexBytes(const QString& text, int count) {
    std::vector<uint8_t> out;
    out.reserve(static_cast<size_t>(std::max(0, count)));
    for (int i = 0; i < count; ++i) {
        // Two characters never overflow 16 bits; a piece past the text is empty and gives 0.
        const int16_t v = lnk::HexToInt(text.mid(2 * i, 2)).value_or(0);
        out.push_back(static_cast<uint8_t>(v & 0xFF));
    }
    return out;
}

// Runs one row, for a double click or as a step of cmdExecAll_Click. With RunAllActive set the
// caller owns the link; otherwise the row opens it, transfers and closes it again. Colours carry
// the outcome: column 2 is red while the row runs, column 4 turns red for a failed write, column 5
// for a wrong read count, and column 6 is green or red for the comparison.
void frmScriptOps::vbalGrid1_DblClick(int Row, int Col) {
    (void)Col;
    lnk::SharedState& S = lnk::Shared();
    lnk::LinkState& L = lnk::Link();
    frmI2C_General& console = frmI2C_General::Default();

    // 1.
    const double failsAtStart = forms::Val(txtRdFails->text());
    forms::DoEvents();
    // A row that no longer exists (the grid was reloaded meanwhile) is a run-time error of
    // the row: reported, and the row ends.
    if (Row < 1 || Row > vbalGrid1->Rows() || Row >= kTableSize) {
        forms::MsgBox(QStringLiteral("Subscript out of range"), forms::vbOKOnly);
        return;
    }
    const QString operation = vbalGrid1->CellText(Row, 7);

    // 2. Only the selected row runs.
    if (vbalGrid1->SelectedRow() != Row) {
        // In a full run the selection can move while events are processed above; that row is then
        // skipped and the link stays open for the next one. Outside a full run an open link is
        // closed.
        if (!RunAllActive) {
            if (L.UsbOpened) {
                platform::Sleep(200);
                console.cmdUSBDisconnect_Click();
            }
            platform::Sleep(200);
            yieldTimes(1000);
        }
        return;
    }

    // 3.
    vbalGrid1->SetCellBackColor(Row, 2, kRed);
    // Write_I2C and Read_I2C take their input from this shared record and report failure through
    // its transfersOk. It is reset for each row so that one row's failure does not reach the next,
    // and the texts are copied so that the bytes sent do not depend on later grid changes.
    RowWork& w = work_;
    w = RowWork{};
    w.row = Row;
    w.rowText = QString::number(Row);
    w.adr = vbalGrid1->CellText(Row, 2);
    w.reg = vbalGrid1->CellText(Row, 3);
    w.dataWr = vbalGrid1->CellText(Row, 4);
    w.dataRd = vbalGrid1->CellText(Row, 5);
    w.operation = vbalGrid1->CellText(Row, 7);

    const int16_t action = RowAction[Row];
    // The operation text NOP wins over the action table. After that -1 means a pause, a value from
    // 1 up is the delay handed to Sleep, and what remains is treated as a transfer.
    if (operation == QStringLiteral("NOP")) {
        // 4: nothing to do.
    } else if (action == -1) {
        // 5. Key-press pause.
        vbalGrid1->SetCellText(Row, 6, QStringLiteral("Delay Keypress"));
        forms::DoEvents();
        const int answer = forms::MsgBox(QStringLiteral("Script Pause Line :") + w.rowText +
                                             QStringLiteral(" Click OK to Continue, Cancel to Abort"),
                                         forms::vbOKCancel);
        // Cancel only raises the flag. The row still finishes, and the loop in cmdExecAll_Click
        // stops when it tests the flag afterwards.
        if (answer == forms::vbCancel) S.AbortRequested = true;
        for (int k = 0; k < 2; ++k) {
            forms::DoEvents();
            platform::Sleep(100);
        }
        forms::DoEvents();
    } else if (action >= 1) {
        // 6. Delay.
        vbalGrid1->SetCellText(Row, 6, QStringLiteral("Delay ") + QString::number(action));
        forms::DoEvents();
        platform::Sleep(static_cast<uint32_t>(action));
    } else {
        const std::optional<int16_t> adr = lnk::HexToInt(w.adr);
        if (!adr) {
            forms::MsgBox(QStringLiteral("Overflow"), forms::vbOKOnly);
            return;  // the row ends here, still red
        }
        // The parsed value is a signed 16-bit number, so a text such as FFFF fits but comes out
        // negative; the second test catches it.
        if (*adr >= 255 || *adr < 0) {
            // 7.
            forms::MsgBox(QStringLiteral("Illegal I2C address Script Row ") + forms::Str(Row) +
                              QStringLiteral(" Value = ") + w.adr,
                          forms::vbOKOnly);
        } else {
            // 8. Transfers.
            S.I2cWriteAddr = static_cast<uint8_t>(*adr & 0xFF);
            S.I2cReadAddr = static_cast<uint8_t>(S.I2cWriteAddr + 1);
            // Both lengths include the register bytes: 1 register byte and 2 data bytes give 3.
            // Without data the length is 0 and that transfer is skipped, so a row that only reads
            // sends its register bytes with the read request alone.
            w.writeLength = WriteByteCount[Row] ? RegByteCount[Row] + WriteByteCount[Row] : 0;
            w.readLength = ReadByteCount[Row] ? RegByteCount[Row] + ReadByteCount[Row] : 0;
            if (!RunAllActive) {
                platform::Sleep(100);
                // Opening can fail, which is why UsbOpened is tested again before the write and
                // before the read.
                if (!L.UsbOpened) console.cmdUSBConnect_Click();
                platform::Sleep(100);
                yieldTimes(1000);
            }
            if (w.writeLength != 0 || w.readLength != 0) {
                if (w.writeLength >= 1) {
                    if (L.UsbOpened) {
                        Write_I2C();
                    } else {
                        // Not written: mark it as a failed write would be.
                        w.transfersOk = false;
                        vbalGrid1->SetCellBackColor(Row, 4, kRed);
                    }
                }
                vbalGrid1->SetCellText(Row, 6, QString());
                if (w.readLength > 0) {
                    QString actual;
                    if (L.UsbOpened) {
                        const lnk::Reply reply = Read_I2C();
                        // Byte 0 of the reply is the status and the data starts at 1: a reply of 3
                        // bytes for a read count of 2 gives n = 2. An empty reply gives -1 and the
                        // loop does not run.
                        const int n =
                            std::min<int>(ReadByteCount[Row], static_cast<int>(reply.bytes.size()) - 1);
                        for (int k = 1; k <= n; ++k) actual += lnk::Hex2(reply[static_cast<size_t>(k)]);
                    } else {
                        // Nothing was read: the buffer holds another transfer's bytes.
                        w.transfersOk = false;
                    }
                    vbalGrid1->SetCellText(Row, 6, actual);
                    // The comparison is one of text, so the expected data must be spelled exactly
                    // as Hex2 writes it, letter case included. A write that failed earlier in the
                    // same row also makes the read count as a failure, even if the data matches.
                    if (w.transfersOk && actual == vbalGrid1->CellText(Row, 5)) {
                        raiseCounter(txtRdPass);
                        vbalGrid1->SetCellBackColor(Row, 6, kGreen);
                        forms::DoEvents();
                        forms::DoEvents();
                    } else {
                        vbalGrid1->SetCellBackColor(Row, 6, kRed);
                        raiseCounter(txtRdFails);
                        // The count is compared with its value at the start of the row, so
                        // failures of earlier rows do not trigger the abort: 2 before and 3 now
                        // does.
                        if (chkAOF->isChecked() && forms::Val(txtRdFails->text()) > failsAtStart)
                            S.AbortRequested = true;
                        forms::DoEvents();
                        forms::DoEvents();
                    }
                }
            }
        }
    }

    // 9.
    vbalGrid1->SetCellBackColor(Row, 2, kGreen);
    forms::DoEvents();
    if (L.UsbOpened && !RunAllActive) {
        console.cmdUSBDisconnect_Click();
        platform::Sleep(100);
        forms::DoEvents();
    }
}

// Sends the row's register bytes followed by its data bytes in one request, using the record and
// the write address that vbalGrid1_DblClick has just set. It returns nothing; a failure shows in
// transfersOk, in the red cell and in the log.
void frmScriptOps::Write_I2C() {
    forms::DoEvents();
    RowWork& w = work_;
    const int row = w.row;
    if (row < 1 || row >= kTableSize) return;
    lnk::SharedState& S = lnk::Shared();
    const int regCount = RegByteCount[row], dataCount = WriteByteCount[row];

    std::vector<uint8_t> rest = hexBytes(w.reg, regCount);
    const std::vector<uint8_t> data = hexBytes(w.dataWr, dataCount);
    rest.insert(rest.end(), data.begin(), data.end());
    // The reply length comes from the shared WriteCount and not from the row: with the console's
    // count of 1 it is 2 bytes, however many bytes are written.
    const lnk::Reply r = lnk::Exchange(
        lnk::TransferKind::Guarded,
        lnk::I2cRequest(static_cast<uint8_t>((regCount + dataCount) & 0xFF), S.I2cWriteAddr, rest),
        static_cast<uint32_t>(S.WriteCount) + 1);
    const int status = r[0];
    // A complete write reports one more than the bytes after the address: 1 register byte and 2
    // data bytes must give 4.
    if (status != dataCount + regCount + 1) {
        w.transfersOk = false;
        vbalGrid1->SetCellBackColor(row, 4, kRed);
        lnk::LogMsg(QStringLiteral("Write Qty Error Script Line ") + w.rowText + QStringLiteral(" Actual= ") +
                        QString::number(status),
                    lnk::kCrLf);
    }
}

// Sends the register bytes with the read address and returns the status byte followed by the data.
// A wrong count is marked and logged here, but the reply is still returned so that the caller can
// show what arrived.
lnk::Reply frmScriptOps::Read_I2C() {
    RowWork& w = work_;
    const int row = w.row;
    if (row < 1 || row >= kTableSize) return {};
    lnk::SharedState& S = lnk::Shared();
    const int regCount = RegByteCount[row], readCount = ReadByteCount[row];

    const uint32_t replyLength = static_cast<uint32_t>(readCount) + 1;
    const lnk::Reply r = lnk::Exchange(
        lnk::TransferKind::Guarded,
        lnk::I2cRequest(static_cast<uint8_t>(readCount & 0xFF), S.I2cReadAddr, hexBytes(w.reg, regCount)),
        replyLength);
    // For a complete read the status equals the number of data bytes. If 4 were asked for and only
    // 3 of the 5 reply bytes arrived, a status of 4 is lowered to 2 and the mismatch is caught
    // below.
    int status = r[0];
    // A reply cut short holds fewer data bytes than its status claims.
    if (r.transferred < replyLength) status = std::min<int>(status, r.transferred ? r.transferred - 1 : 0);
    if (status != readCount) {
        w.transfersOk = false;
        vbalGrid1->SetCellBackColor(row, 5, kRed);
        lnk::LogMsg(QStringLiteral("Read Qty Error Script Line ") + w.rowText + QStringLiteral(" Actual :") +
                        QString::number(status),
                    lnk::kCrLf);
    }
    forms::DoEvents();
    return r;
}

namespace {
// Marks a script run for the sensor windows' stop buttons while it lasts.
struct ScriptRun {
    // A counter and not a flag, because runs nest: a continuous run holds one count and each pass
    // adds a second, so it stays above 0 between passes. Copying is disabled since a copy would
    // count down twice.
    ScriptRun() { ++lnk::Shared().ScriptRuns; }
    ~ScriptRun() { --lnk::Shared().ScriptRuns; }
    ScriptRun(const ScriptRun&) = delete;
    ScriptRun& operator=(const ScriptRun&) = delete;
};
}  // namespace

// Runs all rows from top to bottom over one open link. If the link fails to open the loop still
// runs, and rows with transfers are then marked as failed by vbalGrid1_DblClick.
void frmScriptOps::cmdExecAll_Click() {
    const ScriptRun running;
    lnk::SharedState& S = lnk::Shared();
    S.AbortRequested = false;
    cmdRunContinuous->setVisible(false);
    cmdExecAll->setVisible(false);
    cmdAbort->setVisible(true);

    frmI2C_General& console = frmI2C_General::Default();
    console.cmdUSBConnect_Click();
    // Set before the first row, or each row would close the link behind itself and open it again.
    RunAllActive = true;
    forms::DoEvents();
    lnk::Link().ActiveDeviceForm = this;
    txtRdFails->setText(QStringLiteral("0"));
    txtRdPass->setText(QStringLiteral("0"));

    // The count is taken again on every pass: a reload meanwhile may have shortened the script.
    for (int r = 1; r <= ScriptLineCount && r <= vbalGrid1->Rows(); ++r) {
        // The row must be selected before it is run, because vbalGrid1_DblClick leaves a row that
        // is not selected untouched.
        vbalGrid1->SetSelectedRow(r);
        vbalGrid1_DblClick(r, 1);
        forms::DoEvents();
        txtRunning->setText(QString::number(r));
        forms::DoEvents();
        // Tested after the row, so a row in progress is completed before the run stops. The steps
        // below serve both a full run and an aborted one.
        if (stopRequested()) break;
    }

    cmdAbort->setVisible(false);
    txtRunning->setText(QStringLiteral("Done"));
    console.cmdUSBDisconnect_Click();
    forms::DoEvents();
    cmdExecAll->setVisible(true);
    cmdRunContinuous->setVisible(true);
    RunAllActive = false;
}

void frmScriptOps::cmdRunContinuous_Click() {
    const ScriptRun running;  // between its passes too
    txtLoopCount->setText(QStringLiteral("0"));
    long long passes = 0;
    // An abort left over from an earlier run would otherwise end the loop before its first pass.
    lnk::Shared().AbortRequested = false;
    while (!stopRequested()) {
        // cmdExecAll_Click shows this button again when it ends, so it is hidden anew for each
        // pass.
        cmdRunContinuous->setVisible(false);
        cmdExecAll_Click();
        // A pass cut short by an abort is counted too. The flag it leaves set then ends the loop,
        // as only the start of another pass would clear it.
        ++passes;
        txtLoopCount->setText(QString::number(passes));
        forms::DoEvents();
        forms::DoEvents();
    }
    cmdAbort->setVisible(false);
    cmdRunContinuous->setVisible(true);
}

void frmScriptOps::cmdAbort_Click() {
    // Only asks for the stop: the run notices it through stopRequested once the current row has
    // ended, and then closes the link itself.
    lnk::Shared().AbortRequested = true;
    forms::DoEvents();
}
