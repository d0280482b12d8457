#pragma once
// The poster options that the poster window hands to its print: border, paper and poster sizes and how
// posters share a sheet. The per-poster texts are kept for the templates' sake; the window writes the poster
// data into its record instead.
#include "platform/datetime.h"

#include <QString>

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

    // Poster 1, then posters 2 to 8 with their number as suffix.
    QString Titulo, Produto, unid, info, valor, qtd;
    QString Titulo2, Produto2, unid2, info2, valor2, qtd2;
    QString Titulo3, Produto3, unid3, info3, valor3, qtd3;
    QString Titulo4, Produto4, unid4, info4, valor4, qtd4;
    QString Titulo5, Produto5, unid5, info5, valor5, qtd5;
    QString Titulo6, Produto6, unid6, info6, valor6, qtd6;
    QString Titulo7, Produto7, unid7, info7, valor7, qtd7;
    QString Titulo8, Produto8, unid8, info8, valor8, qtd8;
};
