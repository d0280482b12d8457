// Models whose file writers are not built yet. Each stand-in is removed when its writer is added.
#include "scale/ScaleWriters.h"

namespace {
[[noreturn]] void pendente(ScaleLoadContext &ctx)
{
    throw EBrsCargaBal(
        QStringLiteral("A geração de arquivos para a balança %1 ainda não está disponível.").arg(ctx.carga().ModeloStr()));
}
} // namespace

void GerarFilizola(ScaleLoadContext &ctx) { pendente(ctx); }
void GerarUrano(ScaleLoadContext &ctx) { pendente(ctx); }
void GerarUranoS(ScaleLoadContext &ctx) { pendente(ctx); }
void GerarUranoURF32(ScaleLoadContext &ctx) { pendente(ctx); }
void GerarRamuza(ScaleLoadContext &ctx) { pendente(ctx); }
