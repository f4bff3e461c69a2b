# lintian over the built packages: no error and no warning. A warning may be overridden only
# with a comment above the override saying why (packaging/lintian/PACKAGE).

check_overrides_explained() {
  local f
  for f in packaging/lintian/*; do
    [ -e "$f" ] || continue
    awk -v file="$f" '
      /^#/ { commented = 1; next }
      /^[[:space:]]*$/ { commented = 0; next }
      !commented { print file ": no comment says why: " $0; bad = 1 }
      END { exit bad }' "$f" || fail "a lintian override without a comment explaining it"
  done
}

check_lintian() {
  check_overrides_explained
  lintian --fail-on error,warning --display-info build/packages/*.deb ||
    fail "lintian found errors or warnings (above)"
  say "lintian: no errors, no warnings"
}
