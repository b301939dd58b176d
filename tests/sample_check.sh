#!/usr/bin/env bash
# Checks the bundled demo collection: every relative link, picture and frame in sample/docs names
# an existing file spelled exactly so (letter case included), every "#name" has its anchor, every
# ".exe" link names an executable file, web links go to reserved example domains only, no
# document is left unlinked, and each page's bytes match the character set it declares.
set -u
root=${1:-.}
docs="$root/sample/docs"
passed=0
failed=0
pass() { passed=$((passed + 1)); }
fail() {
  echo "FAIL: $*"
  failed=$((failed + 1))
}

# True when REL names an existing entry below BASE with exactly this spelling in every part, so a
# link that only works on a file system that ignores letter case is caught on any system.
exists_exact() {
  local dir=$1 rel=$2 part
  local IFS=/
  for part in $rel; do
    case $part in
    '' | .) continue ;;
    ..) dir=$(dirname "$dir") ;;
    *)
      ls -a "$dir" 2>/dev/null | grep -Fqx -- "$part" || return 1
      dir="$dir/$part"
      ;;
    esac
  done
  [ -e "$dir" ]
}

export LC_ALL=C # pages are read as bytes, whatever their character set

has_anchor() { grep -Eiq "<a[^>]* name=\"$2\"" "$1"; }

commands=" HOME BACK NEXT REFRESH TEVRA |TEVRA RESULTS| PRINT OPEN EXIT "
linked=$(mktemp)
trap 'rm -f "$linked"' EXIT

while IFS= read -r page; do
  dir=$(dirname "$page")
  name=${page#"$docs"/}
  grep -Eiq '<title>[^<]+</title>' "$page" && pass || fail "$name: no title"
  while IFS= read -r address; do
    upper=${address^^}
    # Target and argument split as program links are split: at the first blank, else at "?".
    if [[ $address == *" "* ]]; then target=${address%% *}; else target=${address%%\?*}; fi
    if [[ $commands == *" $upper "* || $commands == *"|$upper|"* ]]; then
      pass
    elif [[ $upper == HTTP* || $address == *://* || $upper == MAILTO:* ]]; then
      if [[ $address =~ ^https?://example\.(org|com|net)(/|$) ]]; then pass; else
        fail "$name: web link outside the example domains: $address"
      fi
    elif [[ $upper == SHOWMESSAGE\??* ]]; then
      pass
    elif [[ $address == \#* ]]; then
      has_anchor "$page" "${address#\#}" && pass || fail "$name: no anchor for $address"
    elif [[ ${target,,} == *.exe ]]; then
      if exists_exact "$dir" "$target" && [ -x "$dir/$target" ]; then
        pass
        realpath -m "$dir/$target" >>"$linked"
      else
        fail "$name: program link to a missing or non-executable file: $address"
      fi
    else
      file=${address%%#*}
      if ! exists_exact "$dir" "$file"; then
        fail "$name: broken link: $address"
      elif [[ $address == *#* ]] && ! has_anchor "$dir/$file" "${address#*#}"; then
        fail "$name: no anchor for $address"
      else
        pass
        realpath -m "$dir/$file" >>"$linked"
      fi
    fi
  done < <(grep -Eio '(href|src)="[^"]*"' "$page" | sed -E 's/^[^"]*"//; s/"$//')

  # A page in UTF-8, or one that declares nothing, must hold valid UTF-8; a Windows-1252 page
  # whose bytes are valid UTF-8 was re-saved by an editor and shows its accents wrongly.
  utf8=yes
  iconv -f UTF-8 -t UTF-8 "$page" >/dev/null 2>&1 || utf8=no
  if grep -Eiq 'charset=windows-1252' "$page"; then
    [ $utf8 = no ] || ! grep -q $'[\x80-\xff]' "$page" && pass ||
      fail "$name: declares windows-1252 but holds UTF-8"
  else
    [ $utf8 = yes ] && pass || fail "$name: not valid UTF-8"
  fi
done < <(find "$docs" -type f -name '*.htm' | sort)

# Every document, picture, sound and program of the collection is reachable by some link.
while IFS= read -r file; do
  [ "$file" = "$docs/index.htm" ] && continue
  grep -Fqx -- "$(realpath -m "$file")" "$linked" && pass ||
    fail "${file#"$docs"/} is not linked from any page"
done < <(find "$docs" -type f | sort)

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
