// The multi-function family's register map: its nine registers, and the option arrays that own a
// bit field of the operation register (0) or the configuration register (1), each element with
// its caption and field value.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

namespace panels::mf {

struct FieldOption {
    int index;  // element of the option array
    QString caption;
    uint8_t bits;  // the field's value, in place
};

struct RegisterField {
    QString control;  // the option array, e.g. "OptGain"
    QString frame;    // caption of its group frame
    int reg;          // 0 or 1
    uint8_t keep;     // the bits the handler keeps (register And keep, then Or the option's bits)
    std::vector<FieldOption> options;

    const FieldOption* option(int index) const;
    uint8_t apply(uint8_t value, int index) const;
};

// Register panel captions "Opr", "Con", ... over R0 to R8.
QStringList RegisterHeadings();
QStringList RegisterLayoutTexts();

// Operation, register 0 bits 7:5 (the mask also clears bit 0, the scheme-1 mark).
const RegisterField& OperationField();
const RegisterField& TimingField();           // register 0 bit 4
const RegisterField& MeasurementModeField();  // register 0 bit 3
const RegisterField& PersistenceField();      // register 0 bits 1:0
const RegisterField& SchemeField();           // register 1 bit 7
const RegisterField& ModulationField();       // register 1 bit 6 (elements 0 and 3)
const RegisterField& DriverCurrentField();    // register 1 bits 5:4
const RegisterField& ResolutionField();       // register 1 bits 3:2
const RegisterField& RangeField();            // register 1 bits 1:0

// What a resolution choice sets.
struct Resolution {
    int32_t fullScale;
    int16_t bits;
    int16_t delayMs;
    bool setsThresholds;  // the threshold limits and their caption follow it
    QString limitsCaption;
};
const Resolution& ResolutionOf(int index);

// What an operation choice shows.
struct Operation {
    bool changesCaptions;
    QString graphCaption;    // OptGraph(0)
    QString readingCaption;  // Label16
    int rawShown;            // Label36 and txtADCRaw: 1 shown, 0 hidden, -1 unchanged
    QString unit, unit2;
    QString loopCaption;  // Frame3
};
const Operation& OperationOf(int index);

// Range factor by range index: 1, 4, 16, 64.
int16_t KFactorOf(int index);

}  // namespace panels::mf
