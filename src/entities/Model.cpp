/*
 * Gathers the eight entity units of the data model for the ORM: units() lists their metadata and
 * registrarModelo runs their registrations, in the same order, so a unit added to one has to be
 * added to the other.
 */
#include "entities/Model.h"

#include "entities/ClassBase/Unit.h"
#include "entities/ClassBaseFiscal/Unit.h"
#include "entities/ClassTarnel/Unit.h"
#include "entities/ImendesClass/Unit.h"
#include "entities/KpiClass/Unit.h"
#include "entities/RelListaEstoqueVO/Unit.h"
#include "entities/TabelasFiscais/Unit.h"
#include "entities/TokenClass2/Unit.h"

namespace entities {

std::span<const platform::orm::UnitInfo *const> units()
{
    // Static because the returned span only refers to the array and does not own it.
    static const platform::orm::UnitInfo *const all[] = {
        &ClassBase::UnitMetadata(),   &TabelasFiscais::UnitMetadata(), &ClassBaseFiscal::UnitMetadata(),
        &ImendesClass::UnitMetadata(), &ClassTarnel::UnitMetadata(),   &TokenClass2::UnitMetadata(),
        &RelListaEstoqueVO::UnitMetadata(), &KpiClass::UnitMetadata(),
    };
    return all;
}

void registrarModelo()
{
    ClassBase::RegistrarEntidades();
    TabelasFiscais::RegistrarEntidades();
    ClassBaseFiscal::RegistrarEntidades();
    ImendesClass::RegistrarEntidades();
    ClassTarnel::RegistrarEntidades();
    TokenClass2::RegistrarEntidades();
    RelListaEstoqueVO::RegistrarEntidades();
    KpiClass::RegistrarEntidades();
}

} // namespace entities
