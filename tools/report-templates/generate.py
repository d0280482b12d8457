#!/usr/bin/env python3
"""Writes the report templates of Report/: the shelf labels printed on ordinary printers, the wholesale label
and the whole poster set (paper, poster size and border combinations), so they share one look.

    python3 tools/report-templates/generate.py [Report]

The format of the files is described in Report/README.md."""
import json
import os
import sys

FORMAT = "brisvane-report/1"
SANS = "DejaVu Sans"
COND = "DejaVu Sans Condensed"
RED = "#d71920"
YELLOW = "#ffd200"
DARK = "#1a1a1a"

SHOW_PRICE = {"value": "[CabRel.MostraValor]", "notEquals": "N"}
SHOW_LINES = {"value": "[CabRel.MostraLinhas]", "equals": "S"}


def text(name, x, y, w, h, expr, size, bold=False, align="left", valign="top", wrap=False, fit=True,
         color=None, family=SANS, fill=None, visible=None, runs=None):
    item = {"type": "text", "name": name, "x": round(x, 2), "y": round(y, 2), "w": round(w, 2), "h": round(h, 2),
            "text": expr, "font": {"family": family, "size": round(size, 1), "bold": bold},
            "align": align, "valign": valign}
    if wrap:
        item["wrap"] = True
    if fit:
        item["fit"] = True
    if color:
        item["color"] = color
    if fill:
        item["fill"] = fill
    if visible:
        item["visibleIf"] = visible
    if runs:
        item["runs"] = runs
    return item


def rect(name, x, y, w, h, fill=None, stroke=None, line=0.0, radius=0.0, visible=None):
    item = {"type": "rect", "name": name, "x": round(x, 2), "y": round(y, 2), "w": round(w, 2), "h": round(h, 2),
            "lineWidth": line}
    if fill:
        item["fill"] = fill
    item["stroke"] = stroke or "none"
    if radius:
        item["radius"] = radius
    if visible:
        item["visibleIf"] = visible
    return item


def barcode(name, x, y, w, h, data):
    return {"type": "barcode", "name": name, "x": round(x, 2), "y": round(y, 2), "w": round(w, 2),
            "h": round(h, 2), "data": data, "symbology": "auto", "showText": True}


def price_block(x, y, w, h, field, prefix="preco", visible=None, color=DARK, fill=YELLOW):
    """A yellow box with a small "R$" and the price in large bold figures."""
    vis = [SHOW_PRICE] + (visible or [])
    rs = min(h * 0.32, w * 0.2)
    # The figures start where "R$" ends: in a short box a price of a few figures would run under it.
    rw = min(w * 0.2, rs * 1.1)
    px = x + w * 0.05 + rw
    return [
        rect(prefix + "_fundo", x, y, w, h, fill=fill, radius=min(w, h) * 0.06, visible=vis),
        text(prefix + "_rs", x + w * 0.03, y + h * 0.06, rw, rs, "R$", rs * 2.0, bold=True, color=color,
             visible=vis),
        text(prefix, px, y, x + w * 0.98 - px, h, "[%s|#,##0.00]" % field, h * 2.0, bold=True, align="right",
             valign="middle", color=color, family=COND, visible=vis),
    ]


def label_cell(w, h, shape):
    """Items of one shelf label, `w` x `h` mm."""
    m = max(1.0, min(w, h) * 0.05)
    items = [rect("moldura", 0.2, 0.2, w - 0.4, h - 0.4, stroke="#808080", line=0.2, visible=[SHOW_LINES])]
    name = "[Etiqueta.NOME]"
    code = "Cód. [Etiqueta.CodigoInterno]"
    if shape == "wide":  # name across, barcode left, price right
        nh = h * 0.3
        items.append(text("nome", m, m * 0.6, w - 2 * m, nh, name, nh * 1.2, bold=True, wrap=True, family=COND))
        bw = w * 0.42
        by = m * 0.6 + nh + h * 0.03
        bh = h - by - m * 0.6
        items.append(barcode("barras", m, by, bw, bh, "[Etiqueta.GTIN]"))
        items += price_block(m + bw + w * 0.03, by, w - bw - 2 * m - w * 0.03, bh * 0.78, "Etiqueta.PRECO")
        items.append(text("codigo", m + bw + w * 0.03, by + bh * 0.8, w - bw - 2 * m - w * 0.03, bh * 0.2, code,
                          bh * 0.5, align="right"))
    elif shape == "tall":  # name, price, barcode stacked
        nh = h * 0.24
        items.append(text("nome", m, m, w - 2 * m, nh, name, min(nh, w * 0.3) * 0.9, bold=True, wrap=True,
                          align="center", family=COND))
        ph = h * 0.3
        items += price_block(m, m + nh + h * 0.02, w - 2 * m, ph, "Etiqueta.PRECO")
        items.append(text("codigo", m, m + nh + ph + h * 0.03, w - 2 * m, h * 0.07, code, h * 0.12,
                          align="center"))
        bh = h - (m + nh + ph + h * 0.11) - m
        items.append(barcode("barras", m, h - m - bh, w - 2 * m, bh, "[Etiqueta.GTIN]"))
    else:  # small: name, price beside the barcode
        nh = h * 0.3
        items.append(text("nome", m * 0.6, m * 0.5, w - 1.2 * m, nh, name, nh * 1.1, bold=True, wrap=True,
                          family=COND))
        y = m * 0.5 + nh + h * 0.02
        rest = h - y - m * 0.5
        items += price_block(m * 0.6, y, w - 1.2 * m, rest * 0.45, "Etiqueta.PRECO")
        items.append(barcode("barras", m * 0.6, y + rest * 0.48, w - 1.2 * m, rest * 0.52, "[Etiqueta.GTIN]"))
    return items


def label_template(title, page, grid, shape, roll=False):
    t = {"format": FORMAT, "title": title, "page": {"width": page[0], "height": page[1]},
         "print": {"dialog": True}, "master": "Etiqueta", "grid": dict(grid)}
    if roll:
        # One label a page on a roll: "Altura Etiqueta" (centimetres) sets the pitch when it is above zero.
        t["grid"]["heightFrom"] = {"value": "[CabRel.AlturaEtq]", "scale": 10}
    t["cell"] = label_cell(grid["width"], grid["height"], shape)
    return t


def sheet(cols, rows, w, h, gap_x=0.0, gap_y=0.0, page=(210.0, 297.0), order="across"):
    left = round((page[0] - cols * w - (cols - 1) * gap_x) / 2, 2)
    top = round((page[1] - rows * h - (rows - 1) * gap_y) / 2, 2)
    return {"left": left, "top": top, "columns": cols, "rows": rows, "width": w, "height": h,
            "gapX": gap_x, "gapY": gap_y, "order": order}


def wholesale_template():
    w, h = 100.0, 30.0
    m = 1.5
    atacado = {"value": "[CabRel.PrecoAtacado]", "equals": "T"}
    has = {"value": "[Etiqueta.PrecoAtacado]", "nonZero": True}
    no_atacado = {"value": "[CabRel.PrecoAtacado]", "notEquals": "T"}
    items = [
        text("nome", m, m * 0.6, w - 2 * m, 7.5, "[Etiqueta.NOME]", 10, bold=True, wrap=True, family=COND),
        barcode("barras", m, 9, 34, 19.5, "[Etiqueta.GTIN]"),
        # Retail price, always; smaller when the wholesale price is shown beside it.
        text("varejo_titulo", 37, 9, 26, 4, "VAREJO", 7, bold=True, align="center", visible=[atacado, has]),
        text("varejo", 37, 13, 26, 10, "R$ [Etiqueta.PRECO|#,##0.00]", 17, bold=True, align="center",
             valign="middle", family=COND, visible=[atacado, has]),
        text("codigo", 37, 24.5, 26, 4, "Cód. [Etiqueta.CodigoInterno]", 6.5, align="center"),
        rect("atacado_fundo", 64, 9, w - 64 - m, 19.5, fill=YELLOW, radius=1.2, visible=[atacado, has]),
        text("atacado_titulo", 64.5, 9.3, w - 65 - m, 5, "ATACADO a partir de [Etiqueta.Qtd Atacado] [Etiqueta.UNIDADE]",
             7, bold=True, align="center", wrap=True, visible=[atacado, has]),
        text("atacado", 64.5, 14.5, w - 65 - m, 13.5, "R$ [Etiqueta.PrecoAtacado|#,##0.00]", 22, bold=True,
             align="center", valign="middle", family=COND, visible=[atacado, has]),
    ]
    # Without the wholesale price the retail price takes the yellow box.
    alone = {"any": [no_atacado, {"value": "[Etiqueta.PrecoAtacado]", "zero": True}]}
    items += price_block(64, 9, w - 64 - m, 19.5, "Etiqueta.PRECO", visible=[alone])
    return {"format": FORMAT, "title": "Etiqueta gôndola atacarejo 100 x 30 mm",
            "page": {"width": w, "height": h}, "print": {"dialog": True}, "master": "Etiqueta",
            "grid": {"left": 0, "top": 0, "columns": 1, "rows": 1, "width": w, "height": h}, "cell": items}


LABELS = {
    "EtiqGondula100X30.fr3": ("Etiqueta gôndola 100 x 30 mm", (100, 30), sheet(1, 1, 100, 30, page=(100, 30)), "wide", True),
    "EtiqGondula3Col63X25_A4.fr3": ("Etiqueta gôndola 63,5 x 25,4 mm, 3 colunas (A4)", (210, 297),
                                    sheet(3, 11, 63.5, 25.4, gap_x=2.5), "wide", False),
    "EtiqGondula2Col102X25_A4.fr3": ("Etiqueta gôndola 101,6 x 25,4 mm, 2 colunas (A4)", (210, 297),
                                     sheet(2, 11, 101.6, 25.4, gap_x=2.5), "wide", False),
    "EtiqGondula5Col38X21_A4.fr3": ("Etiqueta gôndola 38,1 x 21,2 mm, 5 colunas (A4)", (210, 297),
                                    sheet(5, 13, 38.1, 21.2, gap_x=2.5), "small", False),
    "EtiqA4.fr3": ("Etiqueta gôndola A4, 8 por folha", (210, 297), sheet(2, 4, 100, 70, gap_x=4, gap_y=3), "tall", False),
    "EtiqDupla40x60.fr3": ("Etiqueta dupla 40 x 60 mm", (84, 60), sheet(2, 1, 40, 60, gap_x=2, page=(84, 60)), "tall", False),
    "EtiquetaTagDupla50x30.fr3": ("Tag dupla 50 x 30 mm", (104, 30), sheet(2, 1, 50, 30, gap_x=2, page=(104, 30)), "small", False),
    "EtiquetaTagDupla50x75.fr3": ("Tag dupla 50 x 75 mm", (104, 75), sheet(2, 1, 50, 75, gap_x=2, page=(104, 75)), "tall", False),
    "EtiquetaTagDupla50x80.fr3": ("Tag dupla 50 x 80 mm", (104, 80), sheet(2, 1, 50, 80, gap_x=2, page=(104, 80)), "tall", False),
    "PadraoCodigoGtinPreco3Col33X21_VM.fr3": ("Etiqueta 33 x 21 mm, 3 colunas", (105, 21),
                                              sheet(3, 1, 33, 21, gap_x=2, page=(105, 21)), "small", False),
    "EtiqTag3Col100x33.fr3": ("Tag 32 x 33 mm, 3 colunas (rolo de 100 mm)", (100, 33),
                              sheet(3, 1, 32, 33, gap_x=2, page=(100, 33)), "small", False),
}

# ---- posters ---------------------------------------------------------------------------------------------

SIZES = {"a3": (297.0, 420.0), "a4": (210.0, 297.0), "a5": (148.0, 210.0), "a6": (105.0, 148.0)}
PER_SHEET = {("a3", "a4"): 2, ("a3", "a5"): 4, ("a3", "a6"): 8, ("a4", "a5"): 2, ("a4", "a6"): 4, ("a5", "a6"): 2}
BORDERS = {"q": "square", "o": "wavy", "t": "triangular"}
BORDER_NAMES = {"q": "quadrada", "o": "ondulada", "t": "triangular"}


def poster_cell(w, h, border, plain=True):
    """One poster of `w` x `h` mm; field names carry {n}, the poster's number on the sheet ("" for the first)."""
    s = w / 210.0
    m = 8 * s
    items = []
    body_top = m
    if plain:
        bh = 52 * s
        items.append({"type": "border", "name": "borda", "x": 0, "y": 0, "w": w, "h": bh, "style": BORDERS[border],
                      "fill": RED, "teeth": 10})
        has_title = {"value": "[DBD1.fantasia{n}]", "notEmpty": True}
        no_title = {"value": "[DBD1.fantasia{n}]", "empty": True}
        title_h = bh * (0.55 if border != "q" else 0.8)
        items.append(text("titulo", m, 2 * s, w - 2 * m, title_h, "[DBD1.fantasia{n}|upper]", 44 * s, bold=True,
                          align="center", valign="middle", color="#ffffff", visible=[has_title]))
        items.append(text("titulo", m, 2 * s, w - 2 * m, title_h, "OFERTA", 44 * s, bold=True, align="center",
                          valign="middle", color="#ffffff", visible=[no_title]))
        items.append(rect("moldura", 1.5 * s, 1.5 * s, w - 3 * s, h - 3 * s, stroke=RED, line=2.2 * s))
        body_top = bh + 6 * s
    else:
        body_top = h * 0.22  # pre-printed paper: its header stays clear
    ph = h * 0.2
    filled = [{"value": "[DBD1.Produto{n}]", "notEmpty": True}]
    items.append(text("produto", m, body_top, w - 2 * m, ph, "[DBD1.Produto{n}|upper]", 46 * s, bold=True,
                      align="center", valign="middle", wrap=True, family=COND, color=DARK))
    py = body_top + ph + 6 * s
    price_h = h * 0.3
    # "R$", the reais and the cents on one line, centred as a whole: R$ and cents raised to the top of the
    # big figures.
    big, small, cents = 150 * s, 44 * s, 72 * s
    runs = [{"text": "R$ ", "size": round(small, 1), "bold": True, "rise": round(0.72 * (big - small), 1)},
            {"text": "[DBD1.valor{n}|reais],", "size": round(big, 1), "bold": True},
            {"text": "[DBD1.valor{n}|centavos]", "size": round(cents, 1), "bold": True,
             "rise": round(0.72 * (big - cents), 1)}]
    items.append(text("preco", m, py, w - 2 * m, price_h * 0.85, "", big, bold=True, align="center",
                      valign="middle", family=COND, color=RED, visible=filled, runs=runs))
    items.append(text("unidade", m, py + price_h * 0.85, w - 2 * m, price_h * 0.15, "[DBD1.UNIDADE{n}|upper]",
                      24 * s, bold=True, align="center", color=DARK, visible=filled))
    iy = py + price_h + 4 * s
    if plain:
        items.append(text("info", m, iy, w - 2 * m, h - iy - 12 * s, "[DBD1.info{n}]", 22 * s, align="center",
                          valign="middle", wrap=True, color=DARK))
    items.append(text("codigo", m, h - m - 6 * s, w - 2 * m, 6 * s, "Cód. [DBD1.Quantidade{n}]", 10 * s,
                      align="right", color="#555555", visible=[{"value": "[DBD1.Quantidade{n}]", "notEmpty": True}]))
    return items


def poster(title, page, grid, copies, cell):
    return {"format": FORMAT, "title": title, "page": {"width": page[0], "height": page[1]},
            "print": {"dialog": False}, "grid": grid, "copies": copies, "cell": cell}


# Plain paper is printed by office printers, which leave the sheet's edge blank: posters keep clear of it.
PLAIN_MARGIN = 5.0


def plain_grid(pw, ph, cols, rows, w, h):
    """Grid of `cols` x `rows` posters of `w` x `h` mm on a `pw` x `ph` sheet, scaled down as one so the sheet
    keeps its printable margin, and centred."""
    k = min((pw - 2 * PLAIN_MARGIN) / (cols * w), (ph - 2 * PLAIN_MARGIN) / (rows * h), 1.0)
    cw, ch = round(w * k, 2), round(h * k, 2)
    return {"left": round((pw - cols * cw) / 2, 2), "top": round((ph - rows * ch) / 2, 2), "columns": cols,
            "rows": rows, "width": cw, "height": ch}


def poster_templates():
    out = {}
    for paper in ("a3", "a4", "a5"):  # pre-printed paper: the paper's own size, one product
        w, h = SIZES[paper]
        out["objetodepromoc%s.fr3" % paper] = poster(
            "Cartaz %s (papel pré-impresso)" % paper.upper(), (w, h),
            {"left": 0, "top": 0, "columns": 1, "rows": 1, "width": w, "height": h}, [""],
            poster_cell(w, h, "q", plain=False))
    for size in ("a3", "a4", "a5"):  # plain paper, one poster a sheet
        w, h = SIZES[size]
        grid = plain_grid(w, h, 1, 1, w, h)
        for b in BORDERS:
            out["objetodepromolu%s%s.fr3" % (size, b)] = poster(
                "Cartaz %s, borda %s" % (size.upper(), BORDER_NAMES[b]), (w, h), grid, [""],
                poster_cell(grid["width"], grid["height"], b))
    for (paper, size), k in sorted(PER_SHEET.items()):  # plain paper, k posters a sheet
        pw, ph = SIZES[paper]
        w, h = SIZES[size]
        if k in (2, 8):
            pw, ph = ph, pw  # the posters stand side by side on the sheet turned sideways
        cols = {2: 2, 4: 2, 8: 4}[k]
        rows = k // cols
        grid = plain_grid(pw, ph, cols, rows, w, h)
        copies = [""] + [str(i) for i in range(2, k + 1)]
        for b in BORDERS:
            out["objetodepromolm%s%s%s.fr3" % (paper, b, size)] = poster(
                "%d cartazes %s em folha %s, borda %s" % (k, size.upper(), paper.upper(), BORDER_NAMES[b]),
                (pw, ph), grid, copies, poster_cell(grid["width"], grid["height"], b))
    return out


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..", "Report")
    os.makedirs(folder, exist_ok=True)
    files = {}
    for name, (title, page, grid, shape, roll) in LABELS.items():
        files[name] = label_template(title, page, grid, shape, roll)
    files["EtiqGondulaAtacarejo100X30.fr3"] = wholesale_template()
    files.update(poster_templates())
    for name, content in sorted(files.items()):
        with open(os.path.join(folder, name), "w", encoding="utf-8", newline="\n") as f:
            json.dump(content, f, ensure_ascii=False, indent=1)
            f.write("\n")
    print("%d modelos em %s" % (len(files), os.path.normpath(folder)))


if __name__ == "__main__":
    main()
