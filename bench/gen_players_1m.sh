#!/usr/bin/env bash
# Writes a CR LF log with 1,000,000 players for the report benchmarks:
# /tmp/zarv-bench/players-1m.log (never committed).
# Every player has a spawn line with a name of its own, four players in five a connect line
# with an "@" a few lines later, and a line of server chatter between them.
# Usage: bench/gen_players_1m.sh [OUTPUT]
set -euo pipefail

out=${1:-${ZARV_BENCH_DIR:-/tmp/zarv-bench}/players-1m.log}
mkdir -p "$(dirname "$out")"
if [ -s "$out" ]; then ls -l "$out"; exit 0; fi

awk -v players=1000000 'BEGIN {
  ORS = "\r\n";
  split("Kestrel Otter Raven Lynx Marten Heron Badger Falcon Stoat Wren", nick, " ");
  print "ZARV log opened";
  for (p = 0; p < players; p++) {
    name[p % 4] = sprintf("%s_%07d", nick[1 + p % 10], p);
    print "[" name[p % 4] "] Spawning ZARV 1.4 client, player #" p;
    print sprintf("%02d:%02d:%02d Server: event heartbeat on object %08d, tick %07d", int(p / 3600) % 24, int(p / 60) % 60, p % 60, p * 13, p);
    # The connect line of the player three spawns back.
    if (p >= 3 && (p - 3) % 5 != 4)
      print "12:00:05 Player " name[(p - 3) % 4] " connected @ 10." int(p / 65536) % 256 "." int(p / 256) % 256 "." p % 256 ":2302";
  }
}' > "$out.tmp" && mv "$out.tmp" "$out"
ls -l "$out"
