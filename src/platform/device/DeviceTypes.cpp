/*
 * Uses the enum's ordinal as an index into a table of spellings, so each table must keep the
 * enum's order; an ordinal outside it gives an empty string.
 */
#include "platform/device/DeviceTypes.h"

const char *enumName(TBrsTipoCodBarra v)
{
    static const char *const n[] = {"barEAN13", "barEAN8",   "barSTANDARD", "barINTERLEAVED", "barCODE128", "barCODE39",
                                    "barCODE93", "barUPCA", "barCODABAR",  "barMSI",         "barCODE11"};
    return int(v) >= 0 && int(v) < 11 ? n[v] : "";
}

const char *enumName(THardwareType v)
{
    static const char *const n[] = {"htUnknown", "htPOSPrinter", "htLabelPrinter", "htFiscal"};
    return int(v) >= 0 && int(v) < 4 ? n[v] : "";
}
