#!/usr/bin/env bash
# Shelf-label sheet benchmark: 1,000 labels of the 63.5 x 25.4 mm A4 sheet (3 x 11 a page; name, price,
# EAN-13) prepared and written as PDF by our report layer, against Debian's glabels-3-batch merging the same
# 1,000 CSV rows into the same sheet (gnu-barcode EAN-13). glabels spends about a second starting, so its
# figure is its time for 1,000 labels less its time for one. Both PDFs are checked: page count, texts and
# every barcode read back with zbarimg. Goal: ours at most half of glabels'.
#
#     bash bench/report/run.sh            (builds a release tree in build/bench)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
bash "$root/scripts/install-deps.sh"
# The anchor, only for this benchmark (never needed by the build or the tests).
if ! dpkg-query -W -f='${Status}' glabels 2>/dev/null | grep -q 'install ok installed'; then
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q -o DPkg::Lock::Timeout=600 --no-install-recommends glabels >/dev/null
fi
build="$root/build/bench"
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBRISVANE_TESTS=OFF -DBRISVANE_BENCH=ON >/dev/null
fi
cmake --build "$build" -j4 --target bench_report_labels >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen

# Rows: product name, price as the label shows it, a valid EAN-13 of its own (zbar reads a symbol once a page).
python3 - "$work" <<'PY'
import sys
work = sys.argv[1]
def ean13(body):
    s = sum(int(d) * (3 if i % 2 == 0 else 1) for i, d in enumerate(reversed(body)))
    return body + str((10 - s % 10) % 10)
for n, name in ((1000, "rows1000.csv"), (1, "rows1.csv")):
    with open(f"{work}/{name}", "w", encoding="utf-8") as f:
        f.write("NOME;PRECO;GTIN\n")
        for i in range(n):
            price = 1.99 + (i % 250) * 0.37
            reais, cents = divmod(round(price * 100), 100)
            f.write(f"PRODUTO {i + 1:04d} ARROZ TIPO 1;R$ {reais},{cents:02d};{ean13('7891000%05d' % i)}\n")
PY

# The same sheet and the same three fields for glabels.
glabels_doc() {
  cat <<XML
<?xml version="1.0"?>
<Glabels-document xmlns="http://glabels.org/xmlns/3.0/">
  <Template brand="Bench" part="63x25" size="A4" description="63,5 x 25,4 mm, 3 x 11">
    <Meta category="label"/>
    <Label-rectangle id="0" width="63.5mm" height="25.4mm" round="0mm" x_waste="0mm" y_waste="0mm">
      <Markup-margin size="1mm"/>
      <Layout nx="3" ny="11" x0="7.25mm" y0="8.8mm" dx="66mm" dy="25.4mm"/>
    </Label-rectangle>
  </Template>
  <Objects id="0" rotate="False">
    <Object-text a0="1" a1="0" a2="0" a3="1" a4="0" a5="0" x="2mm" y="1mm" w="59mm" h="6mm" justify="Left" valign="Top" auto_shrink="True">
      <Span font_family="DejaVu Sans" font_size="9" font_weight="Bold" font_italic="False" color="0x000000ff" line_spacing="1"><Field name="NOME"/></Span>
    </Object-text>
    <Object-barcode a0="1" a1="0" a2="0" a3="1" a4="0" a5="0" x="2mm" y="8mm" w="28mm" h="16mm" backend="gnu-barcode" style="EAN-13" text="True" checksum="True" color="0x000000ff" field="GTIN"/>
    <Object-text a0="1" a1="0" a2="0" a3="1" a4="0" a5="0" x="31mm" y="8mm" w="30mm" h="13mm" justify="Right" valign="Center" auto_shrink="True">
      <Span font_family="DejaVu Sans" font_size="20" font_weight="Bold" font_italic="False" color="0x000000ff" line_spacing="1"><Field name="PRECO"/></Span>
    </Object-text>
  </Objects>
  <Merge type="Text/Semicolon/Line1Keys" src="$1"/>
</Glabels-document>
XML
}
glabels_doc "$work/rows1000.csv" >"$work/g1000.glabels"
glabels_doc "$work/rows1.csv" >"$work/g1.glabels"

best_ms() { # best of five wall times of a command, in milliseconds (the machine may be shared)
  local best=0
  for _ in 1 2 3 4 5; do
    local t0 t1 ms
    t0=$(date +%s%N)
    "$@" >/dev/null 2>&1
    t1=$(date +%s%N)
    ms=$(( (t1 - t0) / 1000000 ))
    if [ "$best" -eq 0 ] || [ "$ms" -lt "$best" ]; then best=$ms; fi
  done
  echo "$best"
}

g1=$(best_ms glabels-3-batch -o "$work/g1.pdf" "$work/g1.glabels")
g1000=$(best_ms glabels-3-batch -o "$work/g1000.pdf" "$work/g1000.glabels")
ours_line=$("$build/bench/report/bench_report_labels" "$work/rows1000.csv" "$root/Report/EtiqGondula3Col63X25_A4.fr3" "$work/ours.pdf" 5)
ours=$(sed -E 's/.*: ([0-9]+) ms.*/\1/' <<<"$ours_line")
ours_total=$(best_ms "$build/bench/report/bench_report_labels" "$work/rows1000.csv" "$root/Report/EtiqGondula3Col63X25_A4.fr3" "$work/ours.pdf" 1)
glabels_net=$((g1000 - g1))

check_pdf() { # name pdf: pages, texts and barcodes
  local name=$1 pdf=$2
  local pages codes distinct text_ok
  pages=$(pdfinfo "$pdf" | awk '/^Pages:/ {print $2}')
  text_ok=$(pdftotext "$pdf" - | grep -c -E 'PRODUTO (0001|0500|1000) ARROZ' || true)
  mkdir -p "$work/png-$name"
  pdftoppm -r 300 -png "$pdf" "$work/png-$name/p"
  codes=$(zbarimg -q "$work"/png-"$name"/p*.png 2>/dev/null | grep -c '^EAN-13:' || true)
  distinct=$(zbarimg -q "$work"/png-"$name"/p*.png 2>/dev/null | grep '^EAN-13:' | sort -u | wc -l)
  echo "$name: $pages páginas, nomes encontrados $text_ok de 3, códigos EAN-13 lidos $codes (distintos $distinct) de 1000"
}

echo "glabels-3-batch: 1 etiqueta ${g1} ms, 1000 etiquetas ${g1000} ms, diferença ${glabels_net} ms"
echo "Brisvane (preparar + PDF, melhor de 5 dentro do processo): $ours_line"
echo "Brisvane (processo inteiro, melhor de 5): ${ours_total} ms"
awk -v o="$ours" -v g="$glabels_net" 'BEGIN { printf "razão Brisvane / glabels = %.3f (meta: no máximo 0,5)\n", o / g }'
check_pdf glabels "$work/g1000.pdf"
check_pdf brisvane "$work/ours.pdf"
