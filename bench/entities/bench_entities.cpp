// Start-up cost of the entity model: the registration that Brisvane runs before its first window (the session
// token, then the eight entity units) against the token alone, side by side in one run. Each iteration starts
// from an empty registry, as a program start does. Run from a release build:
//   build/rel/bench/entities/bench_entities
#include "entities/Model.h"
#include "platform/orm/Metadata.h"
#include "platform/orm/Registry.h"
#include "session/BrisvaneClassMapping.h"

#include <benchmark/benchmark.h>

namespace {

void BM_RegistrarSoToken(benchmark::State &state)
{
    auto &registry = platform::orm::entityRegistry();
    for (auto _ : state) {
        registry.clear();
        BrisvaneClass::RegistrarEntidades();
        benchmark::DoNotOptimize(registry.classes().data());
    }
    state.counters["classes"] = static_cast<double>(registry.classes().size());
}

void BM_RegistrarTokenEModelo(benchmark::State &state)
{
    auto &registry = platform::orm::entityRegistry();
    for (auto _ : state) {
        registry.clear();
        BrisvaneClass::RegistrarEntidades();
        entities::registrarModelo();
        benchmark::DoNotOptimize(registry.classes().data());
    }
    state.counters["classes"] = static_cast<double>(registry.classes().size());
    state.counters["calls"] = static_cast<double>(registry.registrationCalls());
}

// Not part of the start: creating and freeing one object of every class, for scale.
void BM_CriarEDestruirCadaClasse(benchmark::State &state)
{
    for (auto _ : state) {
        for (const platform::orm::UnitInfo *unit : entities::units()) {
            for (int i = 0; i < unit->classCount; ++i) {
                void *object = unit->classes[i]->create();
                unit->classes[i]->destroy(object);
            }
        }
    }
}

} // namespace

BENCHMARK(BM_RegistrarSoToken)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RegistrarTokenEModelo)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CriarEDestruirCadaClasse)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
