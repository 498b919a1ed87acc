# The steps of a check script and their results in the form of a test run's,
# so tools/test counts them. Source it, set STEPS_LOG (each step's output),
# STEPS_RESULTS (the XML file to write) and STEPS_SUITE (the suite's name),
# run `step NAME FUNCTION [ARGS...]` for each step, then `write_results`,
# which is true when every step passed.

step_names=() step_failures=()

# Runs one step: its output goes to the log, its result to the list.
step() {  # name, function...
  local name=$1 started=$SECONDS; shift
  echo "== $name" >>"$STEPS_LOG"
  if "$@" >>"$STEPS_LOG" 2>&1; then
    echo "   PASS $name ($((SECONDS - started)) s)"
    step_names+=("$name") step_failures+=("")
  else
    local why
    why=$(tail -n 1 "$STEPS_LOG")
    echo "   FAIL $name ($((SECONDS - started)) s): $why"
    step_names+=("$name") step_failures+=("${why:-failed}")
  fi
}

xml_escape() { sed -e 's/&/\&amp;/g' -e 's/</\&lt;/g' -e 's/>/\&gt;/g' -e 's/"/\&quot;/g'; }

write_results() {
  local total=${#step_names[@]} failed=0 i
  for i in "${!step_names[@]}"; do [ -n "${step_failures[$i]}" ] && failed=$((failed + 1)); done
  mkdir -p "$(dirname "$STEPS_RESULTS")"
  {
    echo '<?xml version="1.0" encoding="UTF-8"?>'
    echo "<testsuites tests=\"$total\" failures=\"$failed\" disabled=\"0\" errors=\"0\" name=\"$(basename "$STEPS_RESULTS" .xml)\">"
    echo "  <testsuite name=\"$STEPS_SUITE\" tests=\"$total\" failures=\"$failed\" disabled=\"0\" errors=\"0\">"
    for i in "${!step_names[@]}"; do
      if [ -n "${step_failures[$i]}" ]; then
        echo "    <testcase name=\"${step_names[$i]}\" status=\"run\" classname=\"$STEPS_SUITE\">"
        echo "      <failure message=\"$(printf '%s' "${step_failures[$i]}" | xml_escape)\"/>"
        echo "    </testcase>"
      else
        echo "    <testcase name=\"${step_names[$i]}\" status=\"run\" classname=\"$STEPS_SUITE\"/>"
      fi
    done
    echo "  </testsuite>"
    echo "</testsuites>"
  } >"$STEPS_RESULTS"
  [ "$failed" -eq 0 ]
}
