#!/bin/sh
# Writes NODES.CNF: one 104-byte record per node (drop-file folder 80, name 12,
# interrupt line 2, unused 3, FOSSIL flag 1, speed 6), nodes 1 to 4 pointing at
# this folder's drop files of each kind. The folder is "." because the door
# finds the drop file at folder + "/" + name from its own working folder.
set -e
cd "$(dirname "$0")"
: > NODES.CNF
for name in DOOR.SYS DORINFO1.DEF TRIBBS.SYS DOOR32.SYS; do
  printf '%-80s%-12s%-2s%-3s%-1s%-6s' . "$name" "" "" N 38400 >> NODES.CNF
done
