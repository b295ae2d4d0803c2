# Sourced. cpu_time_of_children sets CPU_TIME to the processor seconds (user and system) that
# this shell's finished children have used so far: the difference of two readings is what a step
# cost, which on a loaded machine says more than the time it took. Called directly, not in $(...),
# whose subshell has no finished children of its own.
cpu_time_of_children() {
  local readings
  readings=$(mktemp)
  times >"$readings"
  CPU_TIME=$(awk 'NR == 2 {
    total = 0
    for (i = 1; i <= NF; i++) { split($i, part, /[ms]/); total += part[1] * 60 + part[2] }
    printf "%d", total
  }' "$readings")
  rm -f "$readings"
}
