# bash completion for brush-alpha: its options, the values they take, and picture and brush
# files (or folders) for the operands.
_brush_alpha() {
  local cur prev
  COMPREPLY=()
  cur=${COMP_WORDS[COMP_CWORD]}
  prev=${COMP_WORDS[COMP_CWORD - 1]}
  case $prev in
    --center-level | --edge-level | --center | --softness | -j | --jobs)
      return 0 # a number or X,Y: nothing to offer
      ;;
    --compression)
      COMPREPLY=($(compgen -W 'fast balanced best' -- "$cur"))
      return 0
      ;;
  esac
  if [[ $cur == -* ]]; then
    COMPREPLY=($(compgen -W '--center-level --edge-level --center --softness -j --jobs
      --compression --help --version --' -- "$cur"))
    return 0
  fi
  local IFS=$'\n'
  COMPREPLY=($(compgen -f -X '!*.@(png|PNG|bmp|BMP|gif|GIF|jpg|JPG|jpeg|JPEG|gbr|GBR|gih|GIH)' \
    -- "$cur") $(compgen -d -- "$cur"))
  compopt -o filenames 2>/dev/null
  return 0
}
complete -F _brush_alpha brush-alpha
