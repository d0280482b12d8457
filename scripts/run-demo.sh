#!/usr/bin/env bash
# Installs what is needed, builds the programs (release), prepares a demo folder beside the build with a
# Conexao.ini that points at the bundled sample ERP on loopback, starts the sample ERP with its demo
# products, then the programs. Without a display it starts a virtual one (Xvfb :99, or :N with DEMO_DISPLAY=N)
# with a window manager (openbox) on it.
# `bash scripts/run-demo.sh ConfigBrisvane` starts ConfigBrisvane in place of Brisvane.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh"
build="$root/build/release"
bash "$root/scripts/build.sh" "$build" -DCMAKE_BUILD_TYPE=Release -DBRISVANE_TESTS=OFF -DBRISVANE_BENCH=ON

demo="$root/demo"
port=${DEMO_ERP_PORT:-18204}
mkdir -p "$demo"
for exe in Brisvane Quelvar ConfigBrisvane sample-erp simulated-terminal; do
  [ -x "$build/bin/$exe" ] && cp -f "$build/bin/$exe" "$demo/"
done
for dir in Report imagens; do
  [ -d "$root/$dir" ] && cp -rf "$root/$dir" "$demo/"
done
url="http://127.0.0.1:$port/"
ini="$demo/Conexao.ini"
if [ ! -f "$ini" ]; then
  printf '[VELMOR]\r\nCNPJ=12.345.678/0001-95\r\nUrlApiVelmor=%s\r\n' "$url" >"$ini"
else
  # Keep what ConfigBrisvane or the login window wrote; only the ERP address follows this run's port.
  awk -v url="$url" '
    function put() { printf "UrlApiVelmor=%s\r\n", url; done = 1 }
    { line = tolower($0); sub(/\r$/, "", line) }
    line ~ /^[ \t]*\[/ { if (velmor && !done) put(); velmor = line ~ /^[ \t]*\[velmor\][ \t]*$/ }
    velmor && line ~ /^[ \t]*urlapivelmor[ \t]*=/ { if (!done) put(); next }
    { print }
    END { if (!done) { if (!velmor) printf "[VELMOR]\r\n"; put() } }' "$ini" >"$ini.tmp"
  mv -f "$ini.tmp" "$ini"
fi

# The label printer of the demo is a file in the demo folder: every label print appends the printer's command
# stream (ZPL II) to it, in code page 850 (PaginaDeCodigo=2, announced to the printer as ^CI13) so that names
# keep their accents. Kept as it is when the settings window already wrote the file.
etq="$demo/Brisvane.ini"
if [ ! -f "$etq" ]; then
  printf '[ETQ]\r\nPorta=%s\r\nModelo=3\r\nPaginaDeCodigo=2\r\n' "$demo/etiquetas.prn" >"$etq"
fi

# Whatever ends this script (Brisvane closed, Ctrl+C, a failure) stops what it started.
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; }
trap cleanup EXIT
trap 'exit 130' INT TERM

# A root shell without a login session has no runtime folder; Qt wants one of its own.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  export XDG_RUNTIME_DIR="$demo/.runtime"
  mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
fi
if [ -z "${DISPLAY:-}" ]; then
  # DEMO_DISPLAY=N picks another display number (two demos on one machine, a number already taken).
  tela=${DEMO_DISPLAY:-99}
  tela=${tela#:}
  Xvfb ":$tela" -screen 0 1280x800x24 >/dev/null 2>&1 & pids+=($!)
  export DISPLAY=":$tela"
  # The programs need the display as they start: wait (at most 10 s) for its socket.
  for _ in $(seq 1 100); do
    [ -S "/tmp/.X11-unix/X$tela" ] && break
    sleep 0.1
  done
  # A window manager on it, as on a desktop: without one the main window does not open maximised and Quelvar's
  # window, minimised, is drawn over it. openbox runs the --startup command once it has taken the screen; the
  # programs start after that (at most 10 s), or without it when it does not come up.
  if command -v openbox >/dev/null; then
    pronto="$XDG_RUNTIME_DIR/openbox-$tela.pronto"
    rm -f "$pronto"
    openbox --sm-disable --startup "touch $pronto" >/dev/null 2>&1 & pids+=($!)
    for _ in $(seq 1 100); do
      [ -e "$pronto" ] && break
      sleep 0.1
    done
    [ -e "$pronto" ] || echo "O gerenciador de janelas (openbox) não iniciou: as janelas abrem sem ele." >&2
    rm -f "$pronto"
  fi
  echo "Sem tela: os programas abrem no Xvfb em DISPLAY=:$tela, com o openbox (veja o README para olhar a tela)."
fi

if [ -x "$demo/sample-erp" ]; then
  "$demo/sample-erp" --port "$port" --catalogue "$root/tools/sample-erp/demo-catalogue.json" >"$demo/sample-erp.log" 2>&1 & pids+=($!)
  echo "ERP de demonstração em http://127.0.0.1:$port/ (registro em $demo/sample-erp.log)"
  # Quelvar and Brisvane log in once, at start: wait (at most 10 s) until the ERP answers.
  for _ in $(seq 1 100); do
    (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
    sleep 0.1
  done
fi
started=""
if [ -x "$demo/Quelvar" ]; then
  (cd "$demo" && exec ./Quelvar >/dev/null 2>&1) & pids+=($!)
  started="$started Quelvar"
  echo "Quelvar atende terminais na porta 7400; simule um com: $demo/simulated-terminal 127.0.0.1 7891789000014"
  echo "  (sem códigos, o terminal simulado fica conectado e mostra as mensagens enviadas pela aba Mensagens;"
  echo "   --from 127.0.0.2 simula outro terminal, --port N outra porta)"
fi
if [ "${1:-}" = ConfigBrisvane ] && [ -x "$demo/ConfigBrisvane" ]; then
  echo "Iniciados:$started ConfigBrisvane"
  (cd "$demo" && ./ConfigBrisvane)
elif [ -x "$demo/Brisvane" ]; then
  echo "Iniciados:$started Brisvane (feche a janela principal para encerrar)"
  porta=$(sed -n 's/^[Pp][Oo][Rr][Tt][Aa]=\([^\r]*\).*/\1/p' "$etq" | head -n 1)
  [ -n "$porta" ] && echo "Impressora de etiquetas (Brisvane.ini, [ETQ] Porta): $porta"
  (cd "$demo" && ./Brisvane)
elif [ -x "$demo/ConfigBrisvane" ]; then
  echo "Iniciados:$started ConfigBrisvane"
  (cd "$demo" && ./ConfigBrisvane)
else
  echo "Compilado em $build; nenhum programa de janela disponível ainda."
fi
