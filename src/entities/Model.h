#pragma once
// The whole ERP entity model: its eight units and their registration with the mapper at program start.
#include <span>

namespace platform::orm {
struct UnitInfo;
}

namespace entities {

// Every unit, in the order of their initialisations: ClassBase, TabelasFiscais, ClassBaseFiscal,
// ImendesClass, ClassTarnel, TokenClass2, RelListaEstoqueVO, and KpiClass last.
std::span<const platform::orm::UnitInfo *const> units();

// Runs each unit's RegistrarEntidades in that order. Called explicitly before the first window exists.
void registrarModelo();

} // namespace entities
