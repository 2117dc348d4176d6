#!/usr/bin/env bash
# Plays every level with every bot in the simulator and writes the campaign's balance into docs/:
# balance.md (the table, and the economy: the human bot's levels 1-12 played as campaigns that buy
# shop upgrades), balance.csv and balance.png (the difficulty curve).
#   scripts/balance.sh               20 seeds a level and bot
#   SEEDS=50 scripts/balance.sh      more
set -euo pipefail
cd "$(dirname "$0")/.."
SEEDS=${SEEDS:-20}
cmake --preset release >/dev/null
cmake --build --preset release -j4 --target swarmline
table=$(mktemp)
economy=$(mktemp)
trap 'rm -f "$table" "$economy"' EXIT
build/release/app/swarmline simulate --levels all --seeds "$SEEDS" --markdown "$table" \
    --csv docs/balance.csv --chart docs/balance.png "$@"
build/release/app/swarmline simulate --levels 1-12 --bots human --seeds "$SEEDS" --spend greedy \
    --economy "$economy" --quiet >/dev/null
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
  echo
  echo "## Economy"
  echo
  echo "Written by the same script: \`swarmline simulate --levels 1-12 --bots human --seeds $SEEDS --spend greedy\`."
  echo "Each seed plays levels 1-12 in order as one campaign (a lost level is not replayed), keeps what it"
  echo "earns and buys the cheapest affordable upgrade after each level (one a level); prices and effects"
  echo "come from \`assets/economy.json\` (\`economy.md\`). First table: per upgrade level, its price and"
  echo "the level number after which the campaigns first could afford it and bought it (medians over the"
  echo "campaigns; \"-\": fewer than half got there by level 12). Second table: per level, the human bot's"
  echo "win rate and crowd at the boss without upgrades (the table above) and in the campaigns, their"
  echo "crowd at the start, the upgrade levels held (start crowd/income/power, medians), how many"
  echo "campaigns bought after the level, and the money left after buying."
  echo
  cat "$economy"
} > docs/balance.md
echo "balance: wrote docs/balance.md, docs/balance.csv, docs/balance.png"
