#!/bin/sh
# at_exit_test.sh SMOKE_PROGRAM: a program test whose own checks all pass
# but whose program ends with 66, as one does after a ThreadSanitizer
# report, fails and prints the program's standard error, the report in it;
# where the program ends with 0 the test passes and prints none of it.
set -u
smoke=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A data tool that makes empty folders, and a program that shows its first
# picture at once and on SIGTERM reports and ends with $ORV_FAKE_EXIT.
printf '#!/bin/sh\n[ "$1" != build ] || mkdir -p "$2"\n' >"$work/tool"
cat >"$work/program" <<'EOF'
#!/bin/sh
trap 'echo "WARNING: ThreadSanitizer: data race (a planted report)" >&2; exit $ORV_FAKE_EXIT' TERM
echo "startup: first frame of the menu" >&2
while :; do sleep 0.05; done
EOF
chmod +x "$work/tool" "$work/program"
unset ORV_TEST_DEMO_DATA
failed=0
for code in 66 0; do
  ORV_FAKE_EXIT=$code sh "$smoke" "$work/program" "$work/tool" >"$work/out" 2>&1
  status=$?
  if [ $code -ne 0 ]; then
    [ $status -ne 0 ] || { echo "FAILED: an exit code of $code passed"; failed=1; }
    grep -q "planted report" "$work/out" || { echo "FAILED: exit code $code without the report"; failed=1; }
  else
    [ $status -eq 0 ] || { echo "FAILED: an exit code of 0 failed"; failed=1; }
    ! grep -q "planted report" "$work/out" || { echo "FAILED: a passing test printed the report"; failed=1; }
  fi
  echo "--- exit code $code: the test ended with $status and said:"
  cat "$work/out"
done
exit $failed
