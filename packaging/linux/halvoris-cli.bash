# bash completion for halvoris-cli: its commands, each command's options, the kinds 1 to 5, and
# file names for --db, --report, --from and dump.

_halvoris_cli() {
  local cur prev words cword
  _init_completion || return

  local command="" i
  for ((i = 1; i < cword; i++)); do
    case ${words[i]} in
      test | import | restore | dump | help)
        command=${words[i]}
        break
        ;;
    esac
  done

  if [[ -z $command ]]; then
    COMPREPLY=($(compgen -W 'test import restore dump --help --version' -- "$cur"))
    return
  fi

  case $prev in
    --kind)
      COMPREPLY=($(compgen -W '1 2 3 4 5' -- "$cur"))
      return
      ;;
    --db)
      _filedir '@(gdb|GDB|fdb|FDB|ib|IB)'
      return
      ;;
    --report | --from)
      _filedir '@(dat|DAT)'
      return
      ;;
  esac

  case $command in
    test)
      COMPREPLY=($(compgen -W '--kind --db' -- "$cur"))
      ;;
    import)
      COMPREPLY=($(compgen -W '--kind --db --report --yes --dry-run' -- "$cur"))
      ;;
    restore)
      COMPREPLY=($(compgen -W '--kind --db --from --yes' -- "$cur"))
      ;;
    dump)
      _filedir '@(cds|CDS|dat|DAT)'
      ;;
  esac
} &&
  complete -F _halvoris_cli halvoris-cli
