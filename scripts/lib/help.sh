# The --help of the project's shell scripts: a script's leading comment says what it does, its
# options and the settings it reads, and is its help. Sourced by the scripts:
#   . "$(dirname "$0")/lib/help.sh"; answer_help "$0" "$@"

# Whether -h or --help is among the arguments.
help_asked() {
  local arg
  for arg in "$@"; do
    case "$arg" in
      -h | --help) return 0 ;;
    esac
  done
  return 1
}

# The script's leading comment, from its second line to the line before `set -euo pipefail`.
print_help() {
  sed -n '2,/^set -euo/p' "$1" | sed '$d; s/^# \{0,1\}//'
}

# Prints the help and exits when it was asked for; returns otherwise, before anything is built,
# installed or started.
answer_help() {
  local script=$1
  shift
  if help_asked "$@"; then
    print_help "$script"
    exit 0
  fi
}
