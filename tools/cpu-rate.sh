# Shared by the cost benchmarks (tools/bench-linux, tools/bench-wine,
# tools/bench-wayland): what a process costs in CPU time, and the medians of
# the rounds. Source it; it sets no options.
# LUMENFACE_PROC names the process file system (default /proc).

# CPU time of a process, every thread, in nanoseconds (the scheduler's own
# count, finer than the clock ticks of /proc/PID/stat). Summed in the shell's
# 64-bit arithmetic: a process that has run for more than 2.1 s has passed
# what a 32-bit printf can hold.
cpu_ns() {
  local total=0 ns _ f
  for f in "${LUMENFACE_PROC:-/proc}/$1"/task/*/schedstat; do
    read -r ns _ 2>/dev/null <"$f" || continue  # a thread or process that ended
    total=$((total + ns))
  done
  echo "$total"
}

# The CPU time of every given process together, in nanoseconds.
cpu_ns_of() {
  local total=0 p
  for p in "$@"; do total=$((total + $(cpu_ns "$p"))); done
  echo "$total"
}

# CPU seconds per wall second: nanoseconds of CPU over nanoseconds of wall time.
per_wall() { awk -v c="$1" -v w="$2" 'BEGIN { printf "%.4f\n", c / w }'; }

# CPU seconds per wall second of each given process over the next seconds,
# on one line.
rates_over() {  # seconds, pid...
  local seconds=$1 p before=() after=() t0 t1 i rates=()
  shift
  for p in "$@"; do before+=("$(cpu_ns "$p")"); done
  t0=$(date +%s%N)
  sleep "$seconds"
  for p in "$@"; do after+=("$(cpu_ns "$p")"); done
  t1=$(date +%s%N)
  for i in "${!before[@]}"; do rates+=("$(per_wall $((after[i] - before[i])) $((t1 - t0)))"); done
  echo "${rates[*]}"
}

# The median of numbers given as arguments (the mean of the middle two when
# their count is even).
median() {
  printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END {
    if (NR == 0) exit 1
    if (NR % 2) printf "%.4f\n", v[(NR + 1) / 2]; else printf "%.4f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# A Markdown table row from a file of rounds, one line of rates a round: the
# label, the median of each column, with the median of the first columns'
# sum (their count given) after them.
medians_row() {  # label, file, columns summed
  local label=$1 file=$2 summed=$3 columns c row
  columns=$(awk 'NR == 1 { print NF }' "$file")
  row="| $label |"
  for c in $(seq 1 "$columns"); do
    row+=" $(median $(awk -v c="$c" '{ print $c }' "$file")) |"
    [ "$c" -eq "$summed" ] &&
      row+=" $(median $(awk -v n="$summed" '{ s = 0; for (i = 1; i <= n; i++) s += $i; print s }' "$file")) |"
  done
  echo "$row"
}
