#pragma once
// Types the label printer code shares with the printer port layer: barcode kinds and the kind of printer
// that a USB probe finds. Ordinals matter: barcode kinds are stored by ordinal, and the probe's language
// number is an ordinal of the label printer model.

enum TBrsTipoCodBarra : int {
    barEAN13,
    barEAN8,
    barSTANDARD,
    barINTERLEAVED,
    barCODE128,
    barCODE39,
    barCODE93,
    barUPCA,
    barCODABAR,
    barMSI,
    barCODE11
};

// Kind of printer behind a USB port.
enum THardwareType : int { htUnknown, htPOSPrinter, htLabelPrinter, htFiscal };

const char *enumName(TBrsTipoCodBarra value);
const char *enumName(THardwareType value);
