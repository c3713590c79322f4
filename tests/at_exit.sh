# Sourced by the test scripts that keep a program's standard error in a
# file. A sanitizer reports there, and the file mostly lies in a temporary
# folder that the script's end removes: a script that fails prints those
# files first, whichever of its checks failed, the program's exit code
# among them (a ThreadSanitizer report ends an otherwise good run with 66).

# at_exit COMMAND [STDERR...]: the script's end runs COMMAND (the removal of
# its temporary folder), after printing each STDERR file that holds
# something if the script fails; the script ends with its own status.
at_exit() {
  at_exit_command=$1
  shift
  at_exit_stderr=""
  for file in "$@"; do
    at_exit_stderr="$at_exit_stderr$file
"
  done
  trap 'at_exit_run $?' EXIT
}

at_exit_run() {
  if [ "$1" -ne 0 ]; then
    printf '%s' "$at_exit_stderr" | while IFS= read -r file; do
      if [ -s "$file" ]; then
        echo "--- standard error of the program, $file:"
        cat "$file"
        echo "--- end of $file"
      fi
    done
  fi
  eval "$at_exit_command" || :
  exit "$1"
}
