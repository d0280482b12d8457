#pragma once
// The file writer of each scale model, registered in the model table of ScaleModels.cpp.
#include "scale/ScaleWriter.h"

// Toledo TXITENS.TXT (variant 0) and the Toledo MGV files: variant 1 MGV5 version 1, 2 MGV5, 3 MGV6.
void GerarToledo(ScaleLoadContext &ctx, int variante);
void GerarToledoMGV7(ScaleLoadContext &ctx);
void GerarTriunfoRdc429(ScaleLoadContext &ctx);

void GerarFilizola(ScaleLoadContext &ctx);
void GerarUrano(ScaleLoadContext &ctx);
void GerarUranoS(ScaleLoadContext &ctx);
void GerarUranoURF32(ScaleLoadContext &ctx);
void GerarRamuza(ScaleLoadContext &ctx);
