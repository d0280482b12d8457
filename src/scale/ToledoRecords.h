#pragma once
// Records of the Toledo files (TXITENS.TXT, the MGV files) and of the Triunfo files built on them.
#include "scale/BrsCargaBal.h"

#include <cstdint>
#include <string>

namespace toledo {

// TXITENS.TXT, 320 bytes.
std::string registroTxItens(const TBrsCargaBalItem &item);
// ITENSMGV.TXT: 150 bytes (variants 2 and 3; MGV7 and Triunfo use the variant 3 form), 113 bytes (variant 1).
// `codigoInfo` is the extra information code of field 7.
std::string registroItemMGV(const TBrsCargaBalItem &item, int variante, std::int32_t codigoInfo);
// TXINFO.TXT, 946 bytes.
std::string registroInformacaoExtra(std::int32_t codigo, const TBrsCargaBalInformacaoExtra &info);
// INFNUTRI.TXT: 45 bytes; MGV7 111 or 131 bytes; Triunfo 106 bytes.
std::string registroNutricional(const TBrsCargaBalNutricional &n);
std::string registroNutricionalMGV7(const TBrsCargaBalNutricional &n);
std::string registroNutricionalTriunfo(const TBrsCargaBalNutricional &n);
// TARA.TXT: 30 bytes (MGV5, MGV5 version 1, Triunfo), 38 bytes (MGV6, MGV7).
std::string registroTara(const TBrsCargaBalTaras &tara);
std::string registroTaraMGV6(const TBrsCargaBalTaras &tara);
// TXFORN.TXT, 384 bytes.
std::string registroFornecedor(const TBrsCargaBalFornecedor &f);
// FRACIONA.TXT and CONSERVA.TXT, 272 bytes.
std::string registroFracionador(const TBrsCargaBalFracionador &f);
// CAMPEXT1.TXT and CAMPEXT2.TXT, 384 bytes.
std::string registroExtra(const TBrsCargaBalExtra1 &e);
// DEPTO.TXT, 42 bytes.
std::string registroSetor(const TBrsCargaBalSetor &s);
// TXTECLAS.TXT: the key (291 bytes) and the keyboard note (105 bytes).
std::string registroTecla(const TBrsCargaBalItem &item);
std::string registroNotaTeclado(const TBrsCargaBalTeclado &t);
// Opecad.txt: 65 bytes (MGV6), 105 bytes (MGV7).
std::string registroOperador(const TBrsCargaBalOperador &o);
std::string registroOperadorMGV7(const TBrsCargaBalOperador &o);

} // namespace toledo
