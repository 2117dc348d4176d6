#!/usr/bin/env bash
# Plays every level with every bot in the simulator and writes the campaign's balance into docs/:
# balance.md (the tables, and the economy: the human bot's levels 1-12 played as campaigns that buy
# shop upgrades), balance.csv and balance.png (the hand-made levels' difficulty curve),
# balance-generated.csv and balance-generated.png (the generated levels', with the bots' check).
#   scripts/balance.sh                          20 seeds a hand-made level and bot, 6 a generated one
#   SEEDS=50 GEN_SEEDS=10 scripts/balance.sh    more
#   LAST=60 scripts/balance.sh                  generated levels up to 60 only
set -euo pipefail
cd "$(dirname "$0")/.."
SEEDS=${SEEDS:-20}
GEN_SEEDS=${GEN_SEEDS:-6}
cmake --preset release >/dev/null
cmake --build --preset release -j4 --target swarmline
app=build/release/app/swarmline
last=${LAST:-$(python3 -c 'import json; print(len(json.load(open("assets/scenes.json"))["scenes"]) - 1)')}
table=$(mktemp)
economy=$(mktemp)
gen=$(mktemp)
check=$(mktemp)
trap 'rm -f "$table" "$economy" "$gen" "$check"' EXIT
"$app" simulate --levels 1-12 --seeds "$SEEDS" --markdown "$table" \
    --csv docs/balance.csv --chart docs/balance.png "$@"
"$app" simulate --levels 1-12 --bots human --seeds "$SEEDS" --spend greedy \
    --economy "$economy" --quiet >/dev/null
start=$(date +%s)
status=0
"$app" levelgen --check "13-$last" --seeds "$GEN_SEEDS" --markdown "$gen" \
    --csv docs/balance-generated.csv --chart docs/balance-generated.png -q > "$check" || status=$?
seconds=$(( $(date +%s) - start ))
{
  echo "# Campaign balance"
  echo
  echo "Written by \`scripts/balance.sh\` ($SEEDS seeds a hand-made level and bot, $GEN_SEEDS a generated one);"
  echo "see \`levels.md\` for what the columns mean and how to read them. \"boss\" columns: the crowd when the"
  echo "boss fight starts (0 for a run that never got there); time in game seconds."
  echo
  echo "## The hand-made levels (1 to 12)"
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
  echo
  echo "## The generated levels (13 to $last)"
  echo
  echo "The bots' check (\`swarmline levelgen --check 13-$last --seeds $GEN_SEEDS\`, $seconds s on this machine):"
  echo "$(grep -c ' pass ' "$check" || true) levels pass, $(grep -c ' FAIL ' "$check" || true) fail (\`levels.md\` gives the rules)."
  echo
  echo "![Win rate and crowd at the boss per generated level](balance-generated.png)"
  echo
  echo "<details><summary>The check, level by level</summary>"
  echo
  echo '```'
  grep '^level' "$check" || true
  echo '```'
  echo
  echo "</details>"
  echo
  cat "$gen"
} > docs/balance.md
echo "balance: wrote docs/balance.md, docs/balance.csv, docs/balance.png, docs/balance-generated.csv," \
     "docs/balance-generated.png"
exit "$status"
