#!/usr/bin/env bash
# Plays every level with every bot in the simulator and writes the campaign's balance into docs/:
# balance.md (the table), balance.csv and balance.png (the difficulty curve).
#   scripts/balance.sh               20 seeds a level and bot
#   SEEDS=50 scripts/balance.sh      more
set -euo pipefail
cd "$(dirname "$0")/.."
SEEDS=${SEEDS:-20}
cmake --preset release >/dev/null
cmake --build --preset release -j4 --target swarmline
table=$(mktemp)
trap 'rm -f "$table"' EXIT
build/release/app/swarmline simulate --levels all --seeds "$SEEDS" --markdown "$table" \
    --csv docs/balance.csv --chart docs/balance.png "$@"
{
  echo "# Campaign balance"
  echo
  echo "Written by \`scripts/balance.sh\` ($SEEDS seeds a level and bot); see \`levels.md\` for what the columns"
  echo "mean and how to read them. \"boss\" columns: the crowd when the boss fight starts (0 for a run that never"
  echo "got there); time in game seconds."
  echo
  cat "$table"
  echo
  echo "![Win rate and crowd at the boss per level](balance.png)"
} > docs/balance.md
echo "balance: wrote docs/balance.md, docs/balance.csv, docs/balance.png"
