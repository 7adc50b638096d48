#!/usr/bin/env bash
# Writes a ~1 GB CR LF log with 10,000 players and cheat warning blocks for the report
# benchmarks: /tmp/zarv-bench/players-1g.log (never committed).
# Every segment holds server chatter (one line in 200 with an "@"), ten spawn lines, the
# connect lines of eight of those ten players a little later, and two cheat blocks.
# Usage: bench/gen_players.sh [OUTPUT]
set -euo pipefail

out=${1:-${ZARV_BENCH_DIR:-/tmp/zarv-bench}/players-1g.log}
mkdir -p "$(dirname "$out")"

awk -v segments=1000 'BEGIN {
  ORS = "\r\n";
  split("Kestrel Otter Raven Lynx Marten Heron Badger Falcon Stoat Wren", nick, " ");
  split("weapon_fire vehicle_enter item_pickup chat_message score_update heartbeat", ev, " ");
  # Chatter, built once: about 1 MB per segment in three pieces.
  for (piece = 1; piece <= 3; piece++) {
    lines = piece == 1 ? 6000 : 3000;
    s = "";
    for (i = 0; i < lines; i++) {
      k = piece * 10000 + i;
      if (k % 200 == 0)
        s = s sprintf("%02d:%02d:%02d Mail: report sent to admin@example.org, queue %06d%s", k % 24, k % 60, (k * 7) % 60, k, ORS);
      else
        s = s sprintf("%02d:%02d:%02d Server: event %s on object %08d at grid %05d/%05d, tick %07d%s", k % 24, k % 60, (k * 7) % 60, ev[1 + k % 6], k * 13, k % 99991, (k * 31) % 99991, k, ORS);
    }
    chatter[piece] = s;
  }
  printf "%s", "ZARV log opened" ORS;
  player = 0;
  for (seg = 0; seg < segments; seg++) {
    printf "%s", chatter[1];
    for (i = 0; i < 10; i++) {
      name[i] = sprintf("%s_%05d", nick[1 + (player + i) % 10], player + i);
      print "[" name[i] "] Spawning ZARV 1.4 client, player #" (player + i);
    }
    printf "%s", chatter[2];
    for (i = 0; i < 8; i++)
      print "12:00:05 Player #" (player + i) " " name[i] " connected @ 10." int(seg / 250) "." seg % 250 "." i ":2302 (id " seg * 10 + i ")";
    for (b = 0; b < 2; b++) {
      print "12:00:09 !! CLIENT CHEAT WARNING !!";
      print "12:00:09 BattlEye detection details";
      print "Playername: " name[b * 3];
      print "IP: 10." int(seg / 250) "." seg % 250 "." b * 3;
      print "Ping: " 30 + seg % 70;
      print "Packetloss: " seg % 3;
      print "Type: " 1 + seg % 9;
      print "Message: memory value out of range at 0x" sprintf("%08x", seg * 4099);
      print "TimeStamp: 12:00:" sprintf("%02d", seg % 60);
      print "Action: kicked";
    }
    printf "%s", chatter[3];
    player += 10;
  }
}' > "$out"
ls -l "$out"
