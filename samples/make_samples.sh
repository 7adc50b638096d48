#!/usr/bin/env bash
# Writes the demo logs of this folder (they are committed; run again after changing this).
#   server.log    8-bit: three players, one of them with a connect line (Bob's line is not Bo's)
#   match.zlg     8-bit: two cheat warnings among the chatter
#   wide16.log    16-bit little-endian text with players and a cheat warning
#   crowd.log     8-bit: 75 players and 70 cheat warnings, more than the grid's first screen
set -euo pipefail
cd "$(dirname "$0")"

crlf() { sed 's/$/\r/'; }

crlf > server.log <<'LOG'
ZARV server log opened 2024-05-18 19:59:58
[Alpha] Spawning ZARV 1.4 client
[Bo] Spawning ZARV 1.4 client
20:00:01 Alpha says hello
20:00:01 Alpha joined @ 12:00:01 from slot 4
20:00:09 Bob joined @ 12:00:09
[Cy] Spawning ZARV 1.4 client
20:01:30 Cy left the game
LOG

crlf > match.zlg <<'LOG'
ZARV 1.4 protection log, server "Sunday Night Ops"
20:10:00 Match 1 started on map Chernarus
20:12:41 !! CLIENT CHEAT WARNING !!
20:12:41 Details follow
Playername: Delta
IP: 192.0.2.10
Ping: 48
Packetloss: 0
Type: 7
Message: value out of range
TimeStamp: 12:30:45
Action: kicked
20:40:00 Match 1 ended
20:41:13 !! CLIENT CHEAT WARNING !!
20:41:13 Details follow
Playername: Echo
IP: 192.0.2.11
Ping: 112
Packetloss: 2
Type: 3
Message: speed hack suspected
TimeStamp: 20:41:13
Action: logged
LOG

printf '\xff\xfe' > wide16.log
crlf <<'LOG' | iconv -f CP1252 -t UTF-16LE >> wide16.log
ZARV server log (16-bit)
[Foxtrot] Spawning ZARV 1.4 client
[Golf] Spawning ZARV 1.4 client
21:00:02 Foxtrot connected @ 198.51.100.7:2302
21:05:00 !! CLIENT CHEAT WARNING !!
21:05:00 Details follow
Playername: Golf
IP: 198.51.100.8
Ping: 77
Packetloss: 1
Type: 5
Message: script injection
TimeStamp: 21:05:00
Action: banned
LOG

awk 'BEGIN {
  ORS = "\r\n";
  split("Kestrel Otter Raven Lynx Marten Heron Badger Falcon Stoat Wren", nick, " ");
  print "ZARV server log opened 2024-05-19 18:00:00";
  for (i = 1; i <= 75; i++) {
    name = nick[1 + i % 10] "_" sprintf("%02d", i);
    print "[" name "] Spawning ZARV 1.4 client";
    if (i % 4 != 0)
      print sprintf("18:%02d:%02d %s connected @ 203.0.113.%d:2302", i % 60, (i * 7) % 60, name, i);
    if (i <= 70) {
      print sprintf("18:%02d:%02d !! CLIENT CHEAT WARNING !!", i % 60, (i * 7) % 60);
      print "Details follow";
      print "Playername: " name;
      print "IP: 203.0.113." i;
      print "Ping: " 20 + i;
      print "Packetloss: " i % 4;
      print "Type: " 1 + i % 9;
      print "Message: memory value out of range";
      print sprintf("TimeStamp: 18:%02d:%02d", i % 60, (i * 7) % 60);
      print (i % 3 == 0 ? "Action: banned" : "Action: kicked");
    }
  }
}' > crowd.log
ls -l server.log match.zlg wide16.log crowd.log
