#!/usr/bin/env bash
# Writes a ~210 MB CR LF log holding 1,000,000 cheat warning blocks for the report
# benchmarks: /tmp/zarv-bench/cheaters-1m.log (never committed).
# Every block is the marker line, a details line and the eight key lines, with a line of
# server chatter between blocks and a spawn line now and then.
# Usage: bench/gen_cheaters_1m.sh [OUTPUT]
set -euo pipefail

out=${1:-${ZARV_BENCH_DIR:-/tmp/zarv-bench}/cheaters-1m.log}
mkdir -p "$(dirname "$out")"
if [ -s "$out" ]; then ls -l "$out"; exit 0; fi

awk -v blocks=1000000 'BEGIN {
  ORS = "\r\n";
  split("Kestrel Otter Raven Lynx Marten Heron Badger Falcon Stoat Wren", nick, " ");
  print "ZARV log opened";
  for (b = 0; b < blocks; b++) {
    ts = sprintf("%02d:%02d:%02d", int(b / 3600) % 24, int(b / 60) % 60, b % 60);
    if (b % 100 == 0)
      print "[" nick[1 + b % 10] "_" b "] Spawning ZARV 1.4 client";
    print ts " Server: tick " b;
    print ts " !! CLIENT CHEAT WARNING !!";
    print "BattlEye detection details";
    print "Playername: " nick[1 + b % 10] "_" (b % 5000);
    print "IP: 10." int(b / 65536) % 256 "." int(b / 256) % 256 "." b % 256;
    print "Ping: " 20 + b % 180;
    print "Packetloss: " b % 4;
    print "Type: " 1 + b % 9;
    print "Message: value out of range";
    print "TimeStamp: " ts;
    print "Action: kicked";
  }
}' > "$out.tmp" && mv "$out.tmp" "$out"
ls -l "$out"
