#!/usr/bin/env bash
# Shelf-label sheet benchmark: 1,000 labels of the 63.5 x 25.4 mm A4 sheet (3 x 11 a page; name, price,
# EAN-13) prepared and written as PDF by our report layer, against Debian's glabels-3-batch merging the same
# 1,000 CSV rows into the same sheet (gnu-barcode EAN-13). glabels spends about a second starting, so each
# program's figure is its time for 1,000 labels less its time for one (best of seven runs, wall and processor
# time); our in-process time for preparing and writing is printed too. Both PDFs are checked: page count,
# texts and every barcode read back with zbarimg. Goal: ours at most half of glabels'.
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
mkdir -p "$build"
if ! { [ -f "$build/build.ninja" ] ||
       cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBRISVANE_TESTS=OFF -DBRISVANE_BENCH=ON; } \
     >"$build/bench-build.log" 2>&1 ||
   ! cmake --build "$build" -j4 --target bench_report_labels >>"$build/bench-build.log" 2>&1; then
  tail -n 40 "$build/bench-build.log"
  exit 1
fi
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

# Best of seven runs of a command: wall time and processor time (user + system) in milliseconds. The least
# of several runs is the one least disturbed by whatever else the machine runs.
cat >"$work/measure.py" <<'PY'
import os, subprocess, sys, time
runs, cmd = int(sys.argv[1]), sys.argv[2:]
best_wall = best_cpu = None
for _ in range(runs):
    before = os.times()
    t0 = time.perf_counter()
    subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    wall = (time.perf_counter() - t0) * 1000
    after = os.times()
    cpu = ((after.children_user - before.children_user) + (after.children_system - before.children_system)) * 1000
    best_wall = wall if best_wall is None else min(best_wall, wall)
    best_cpu = cpu if best_cpu is None else min(best_cpu, cpu)
print(f"{best_wall:.0f} {best_cpu:.0f}")
PY
measure() { python3 "$work/measure.py" 7 "$@"; }

ours_bin="$build/bench/report/bench_report_labels"
template="$root/Report/EtiqGondula3Col63X25_A4.fr3"
read -r g1_wall g1_cpu < <(measure glabels-3-batch -o "$work/g1.pdf" "$work/g1.glabels")
read -r g1000_wall g1000_cpu < <(measure glabels-3-batch -o "$work/g1000.pdf" "$work/g1000.glabels")
read -r o1_wall o1_cpu < <(measure "$ours_bin" "$work/rows1.csv" "$template" "$work/ours1.pdf" 1)
read -r o1000_wall o1000_cpu < <(measure "$ours_bin" "$work/rows1000.csv" "$template" "$work/ours.pdf" 1)
ours_line=$("$ours_bin" "$work/rows1000.csv" "$template" "$work/ours.pdf" 7)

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

echo "glabels-3-batch: 1 etiqueta ${g1_wall} ms (CPU ${g1_cpu} ms), 1000 etiquetas ${g1000_wall} ms (CPU ${g1000_cpu} ms)"
echo "Brisvane:        1 etiqueta ${o1_wall} ms (CPU ${o1_cpu} ms), 1000 etiquetas ${o1000_wall} ms (CPU ${o1000_cpu} ms)"
echo "Brisvane dentro do processo (preparar + PDF, melhor de 7): $ours_line"
awk -v gw=$((g1000_wall - g1_wall)) -v gc=$((g1000_cpu - g1_cpu)) -v ow=$((o1000_wall - o1_wall)) -v oc=$((o1000_cpu - o1_cpu)) 'BEGIN {
  printf "1000 etiquetas menos 1: glabels %d ms (CPU %d ms), Brisvane %d ms (CPU %d ms)\n", gw, gc, ow, oc
  printf "razão Brisvane / glabels: %.2f pelo relógio, %.2f pela CPU (meta: no máximo 0,5)\n", ow / gw, oc / gc
}'
check_pdf glabels "$work/g1000.pdf"
check_pdf brisvane "$work/ours.pdf"
