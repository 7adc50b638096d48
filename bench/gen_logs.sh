#!/usr/bin/env bash
# Writes generated game-server logs for the benchmarks to /tmp/zarv-bench (never committed):
#   lf-SIZE.log     LF breaks
#   crlf-SIZE.log   the same text with CR LF breaks
#   utf16-SIZE.log  16-bit little-endian with a byte-order mark, SIZE bytes on disk
#   line-2G.log     one line of 2 GiB without a break (for "line" instead of a SIZE)
# Usage: bench/gen_logs.sh [SIZE...]   SIZE like 100M or 1G; default: 100M 1G
set -euo pipefail

out=${ZARV_BENCH_DIR:-/tmp/zarv-bench}
mkdir -p "$out"
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(100M 1G)

bytes_of() { numfmt --from=iec "$1"; }

# Server chatter with a spawn line per player, that player's connect line with an "@"
# a little later, and now and then a cheat warning block.
gen_lf() { # $1 = bytes wanted
  awk -v want="$1" 'BEGIN {
    srand(7);
    split("Alpha Bravo Charlie Delta Echo Foxtrot Golf Hotel India Juliet Kilo Lima Mike", nick, " ");
    split("weapon_fire vehicle_enter item_pickup chat_message score_update heartbeat", ev, " ");
    total = 0; t = 0; p = 0; pending = 0; line = 0;
    while (total < want) {
      t += 1 + int(rand() * 3);
      ts = sprintf("%02d:%02d:%02d", int(t / 3600) % 24, int(t / 60) % 60, t % 60);
      r = rand();
      if (r < 0.004) {
        p++;
        name = nick[1 + int(rand() * 13)] "_" p;
        s = "[" name "] Spawning ZARV client 2.4." (p % 10) " on slot " (p % 64);
        pending = 1 + int(rand() * 20); pname = name;
      } else if (pending == 1) {
        s = ts " Player " pname " connected @ 10." (p % 250) "." (p % 7) "." (p % 200) ":2302 guid " int(rand() * 1e9);
        pending = 0;
      } else if (r < 0.0045) {
        s = ts " !! CLIENT CHEAT WARNING !!\nDetails follow\nPlayername: " nick[1 + int(rand() * 13)] "_" int(rand() * p + 1) \
            "\nIP: 192.0.2." int(rand() * 250) "\nPing: " int(rand() * 300) "\nPacketloss: " int(rand() * 5) \
            "\nType: " int(rand() * 12) "\nMessage: value out of range\nTimeStamp: " ts "\nAction: kicked";
      } else {
        s = ts " [Server] " ev[1 + int(rand() * 6)] " id=" int(rand() * 100000) " pos=<" int(rand() * 15360) "," int(rand() * 15360) ",12.5> state=ok";
      }
      if (pending > 1) pending--;
      print s;
      total += length(s) + 1;
    }
  }'
}

for size in "${sizes[@]}"; do
  if [ "$size" = line ]; then
    line="$out/line-2G.log"
    if [ ! -s "$line" ]; then
      echo "writing $line" >&2
      head -c 2G /dev/zero | tr '\0' 'x' > "$line.tmp" && mv "$line.tmp" "$line"
    fi
    continue
  fi
  want=$(bytes_of "$size")
  lf="$out/lf-$size.log"
  if [ ! -s "$lf" ]; then
    echo "writing $lf" >&2
    gen_lf "$want" > "$lf.tmp" && mv "$lf.tmp" "$lf"
  fi
  crlf="$out/crlf-$size.log"
  if [ ! -s "$crlf" ]; then
    echo "writing $crlf" >&2
    sed 's/$/\r/' "$lf" > "$crlf.tmp" && mv "$crlf.tmp" "$crlf"
  fi
  u16="$out/utf16-$size.log"
  if [ ! -s "$u16" ]; then
    echo "writing $u16" >&2
    # Half the bytes as text: the 16-bit file has the same size on disk as the others.
    { printf '\xff\xfe'; head -c $((want / 2)) "$crlf" | iconv -f WINDOWS-1252 -t UTF-16LE; } > "$u16.tmp" && mv "$u16.tmp" "$u16"
  fi
done
ls -l "$out"
