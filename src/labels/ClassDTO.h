#pragma once
// The poster options that the poster window hands to its print: border, paper and poster sizes and how
// posters share a sheet. The per-poster texts are kept for the templates' sake; the window writes the poster
// data into its record instead.
#include "platform/datetime.h"

#include <QString>
#include <array>

struct TFiltroPromoDTO
{
    platform::TDateTime DataFim = 0;
    platform::TDateTime DataIni = 0;
    QString Modelo;      // border letter: "q" square, "o" wavy, "t" triangular
    QString tipoPapel;   // "a3", "a4" or "a5"
    QString tipoCartaz;  // "a3", "a4", "a5" or "a6"
    bool Multiplos = false;
    bool PapelLiso = false;
    bool VariosProd = false;

    // Poster 1 is Titulo, Produto, unid, info, valor, qtd; posters 2 to 8 the same with their number.
    struct Cartaz
    {
        QString Titulo, Produto, unid, info, valor, qtd;
    };
    std::array<Cartaz, 8> Cartazes;
};
