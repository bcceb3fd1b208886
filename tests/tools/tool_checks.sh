# The tally of a tools check: `check DESCRIPTION COMMAND...` says ok or
# FAILED for each; `checks_end` says how many failed and gives the code.
failed=0
check() {  # check DESCRIPTION COMMAND...
  if "${@:2}"; then
    echo "ok: $1"
  else
    echo "FAILED: $1"
    failed=$((failed + 1))
  fi
}
checks_end() {
  echo "$failed failed"
  [ "$failed" -eq 0 ]
}
