// The script window: loads a script file (windows/scriptfile.h) into its step grid and runs the
// rows against any I2C device on the adapter: one row when the user double-clicks it, all rows
// with "Run All Steps", all rows again and again with "Loop Cont" until "Abort".
//
// The console's menu shows the default instance; the window's own File menu opens further,
// independent instances (NewInstance). Each has its own grid, per-row tables and chosen file;
// all share the module state of the link (address bytes, AbortRequested, the transfer record).
#pragma once

#include <QCheckBox>
#include <QColor>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <array>
#include <cstdint>
#include <vector>

#include "link/exchange.h"
#include "platform/forms/controls.h"
#include "platform/forms/form.h"
#include "windows/scriptfile.h"

// The step grid: what the window asks of its grid control, with rows and columns counted
// from 1. Cells outside the grid are ignored (reads give ""), so a row that finishes after a
// reload cut the grid short writes nothing.
class ScriptGrid : public QTableWidget {
    Q_OBJECT
public:
    explicit ScriptGrid(QWidget* parent = nullptr);

    void AddColumn(const QString& key);
    int Rows() const { return rowCount(); }
    void SetRows(int n);
    void SetRowHeight(int row, int height);
    void SetColumnHeader(int col, const QString& text);
    void SetColumnWidth(int col, int width);
    // Alignment codes: 0 left, 1 centre, 2 right.
    void SetColumnAlign(int col, int code);
    int ColumnAlign(int col) const;
    QString ColumnKey(int col) const;
    QString CellText(int row, int col) const;
    void SetCellText(int row, int col, const QString& text);
    // Invalid when the cell has no colour of its own.
    QColor CellBackColor(int row, int col) const;
    void SetCellBackColor(int row, int col, const QColor& color);
    void SetCellTextAlign(int row, int col, int code);
    int CellTextAlign(int row, int col) const;
    // 0 when none is selected.
    int SelectedRow() const;
    void SetSelectedRow(int row);
    void SetRedraw(bool on) { setUpdatesEnabled(on); }

signals:
    // The user's double click on a row (never raised by selecting from code).
    void RowEvent(int row, int col);

private:
    QTableWidgetItem* cell(int row, int col) const;
    QTableWidgetItem* ensureCell(int row, int col);
    std::vector<int> columnAlign_;
};

class frmScriptOps : public forms::Form {
    Q_OBJECT
public:
    static constexpr int kTableSize = win::kScriptMaxLines + 1;  // row numbers 0 to 1000
    // Cell background colours of a running and a finished row, and of a failed check.
    static inline const QColor kRed = QColor(255, 0, 0);
    static inline const QColor kGreen = QColor(0, 255, 0);

    frmScriptOps();
    ~frmScriptOps() override;
    static frmScriptOps& Default() { return forms::Default<frmScriptOps>(); }
    // A further instance (the File menu's "Open Another Script Processing Form"): built, loaded
    // (which asks for a file) and shown. Freed at program end, or by ReleaseInstances.
    static frmScriptOps* NewInstance();
    static void ReleaseInstances();

    // Asks for a script file and loads it.
    void ReadScriptFile();
    // Parses the file last chosen into the grid and the per-row tables.
    void LoadScriptFile();
    void mnuScript_Read_Click();
    void Dupform_Click();
    void cmdReload2_Click();
    void txtI2CAdr_KeyPress(int& KeyAscii);

    // Runs one row; the column is not used.
    void vbalGrid1_DblClick(int Row, int Col);
    void cmdExecAll_Click();
    void cmdRunContinuous_Click();
    void cmdAbort_Click();
    // The transfers of the row whose number the row event has set.
    void Write_I2C();
    lnk::Reply Read_I2C();  // the row's reply
    void Form_GotFocus();
    void Form_Resize();

    // Per-row tables.
    std::array<int16_t, kTableSize> RegByteCount{};
    std::array<int16_t, kTableSize> WriteByteCount{};
    std::array<int16_t, kTableSize> ReadByteCount{};
    std::array<int16_t, kTableSize> RowAction{};

    bool ScriptSelected = false;
    int ScriptLineCount = 0;
    int ReadStepCount = 0;
    bool RunAllActive = false;
    // The open dialog's chosen file: full path and file title.
    QString cdlFileName;
    QString cdlFileTitle;

    // Controls.
    QMenuBar* menuBar = nullptr;
    QAction* mnuScript_Read = nullptr;
    QAction* Dupform = nullptr;
    QWidget* picTitle = nullptr;
    QLabel* lblTitle = nullptr;
    ScriptGrid* vbalGrid1 = nullptr;
    QGroupBox* frmScriptExec = nullptr;
    QLineEdit* txtRunning = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* txtTotLines = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* txttotReads = nullptr;
    QLineEdit* txtRdPass = nullptr;
    QLineEdit* txtRdFails = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label6 = nullptr;
    QLineEdit* txtLoopCount = nullptr;
    QLabel* Label4 = nullptr;
    QLineEdit* txtScriptLine1 = nullptr;
    QCheckBox* chkAOF = nullptr;
    QPushButton* cmdExecAll = nullptr;
    QPushButton* cmdRunContinuous = nullptr;
    QPushButton* cmdAbort = nullptr;
    QPushButton* cmdReload2 = nullptr;
    QLabel* Label5 = nullptr;
    QLineEdit* txtI2CAdr = nullptr;
    // Leftovers of a serial panel, hidden and without handlers.
    QGroupBox* fraSend = nullptr;
    QGroupBox* fraReceive = nullptr;
    std::array<QLineEdit*, 4> serialBoxes{};  // send address, send data, receive address, receive data
    QPushButton* Command1 = nullptr;

protected:
    void Form_Load() override;
    void Form_Unload(bool& cancel) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // The working state of the row being run.
    struct RowWork {
        int row = 0;
        QString rowText;  // the row number as text
        QString adr, reg, dataWr, dataRd, operation;
        int writeLength = 0;
        int readLength = 0;
        // False once a transfer of the row was skipped or came back short or wrong: the row
        // cannot pass then, whatever the buffer holds.
        bool transfersOk = true;
    };

    void layoutChildren();
    void raiseCounter(QLineEdit* box);
    bool stopRequested() const;
    // Two characters at a time from the start of text, each as the low byte of its hex value.
    static std::vector<uint8_t> hexBytes(const QString& text, int count);

    RowWork work_;
    bool closed_ = false;  // the window was closed: a run of it stops after the current row
    bool resizing_ = false;
};
