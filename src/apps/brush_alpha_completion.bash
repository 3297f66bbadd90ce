# bash completion for brush-alpha: its options, nothing for the values they take, and picture
# and brush files (or folders) for the operands. tools/check-packages.sh checks that every
# option of brush-alpha --help is offered here.
_brush_alpha() {
  local cur prev i
  COMPREPLY=()
  cur=${COMP_WORDS[COMP_CWORD]}
  prev=${COMP_WORDS[COMP_CWORD - 1]}
  case $prev in
    --center-level | --edge-level | --center | --softness | --name | -j | --jobs)
      return 0 # a number, X,Y or a brush's name: nothing to offer
      ;;
    --compression)
      COMPREPLY=($(compgen -W 'fast balanced best' -- "$cur"))
      return 0
      ;;
  esac
  # After "--" every word is a file, even one that starts with '-'.
  local options=1
  for ((i = 1; i < COMP_CWORD; i++)); do
    [[ ${COMP_WORDS[i]} == -- ]] && options=0
  done
  if [[ $options == 1 && $cur == -* ]]; then
    COMPREPLY=($(compgen -W '--center-level --edge-level --center --softness --name -j --jobs
      --compression -h --help --version --' -- "$cur"))
    return 0
  fi
  local IFS=$'\n'
  COMPREPLY=($(compgen -f -X '!*.@(png|PNG|bmp|BMP|gif|GIF|jpg|JPG|jpeg|JPEG|gbr|GBR|gih|GIH)' \
    -- "$cur") $(compgen -d -- "$cur"))
  compopt -o filenames 2>/dev/null
  return 0
}
complete -F _brush_alpha brush-alpha
