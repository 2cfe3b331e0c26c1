#!/usr/bin/env bash
# Prints the mirror (its URI) of the first apt source that serves Debian 12's "bookworm" suite,
# in every format Debian 12 reads: deb822 stanzas in sources.list.d/*.sources, and one-line
# entries, with or without options in brackets ("deb [signed-by=...] URI bookworm main"), in
# sources.list and sources.list.d/*.list. Disabled stanzas, deb-src entries and schemes other
# than http(s) do not count.
#   debian-mirror.sh [<apt configuration folder, default /etc/apt>]
set -uo pipefail
etc=${1:-/etc/apt}
shopt -s nullglob
stanzas=("$etc"/sources.list.d/*.sources)
lines=("$etc"/sources.list.d/*.list)
[ -f "$etc/sources.list" ] && lines=("$etc/sources.list" "${lines[@]}")

# deb822: stanzas apart by blank lines, field names in any case, a line that starts with a blank
# continues the field above.
deb822() {
    awk 'function flush(  i) {
             if (types ~ /(^|[ \t])deb([ \t]|$)/ && suites ~ /(^|[ \t])bookworm([ \t]|$)/ \
                 && enabled != "no")
                 for (i = 1; i <= n; i++)
                     if (uri[i] ~ /^https?:\/\//) { print uri[i]; break }
             types = suites = enabled = field = ""; n = 0
         }
         FNR == 1 { flush() }
         /^[ \t]*#/ { next }
         /^[ \t]*$/ { flush(); next }
         {
             if ($0 ~ /^[ \t]/) value = $0
             else {
                 field = tolower(substr($0, 1, index($0, ":") - 1))
                 value = substr($0, index($0, ":") + 1)
             }
             if (field == "types") types = types " " value
             else if (field == "suites") suites = suites " " value
             else if (field == "enabled") { enabled = tolower(value); gsub(/[ \t]/, "", enabled) }
             else if (field == "uris") {
                 k = split(value, w)
                 for (j = 1; j <= k; j++) uri[++n] = w[j]
             }
         }
         END { flush() }' "$@"
}

# One-line entries: "deb [options] URI suite components...", comments from "#" on.
one_line() {
    awk '{ sub(/#.*/, ""); sub(/\[[^]]*\]/, "") }
         $1 == "deb" && $3 == "bookworm" && $2 ~ /^https?:\/\// { print $2 }' "$@"
}

mirror=$(
    { [ ${#stanzas[@]} -gt 0 ] && deb822 "${stanzas[@]}"
      [ ${#lines[@]} -gt 0 ] && one_line "${lines[@]}"
    } | head -n 1)
if [ -z "$mirror" ]; then
    echo "debian-mirror: no apt source of Debian's bookworm suite over http(s): looked for deb822" \
         "stanzas with 'Types: deb' and 'Suites: bookworm' in $etc/sources.list.d/*.sources" \
         "and for 'deb [options] URI bookworm ...' lines in $etc/sources.list and" \
         "$etc/sources.list.d/*.list" >&2
    exit 1
fi
echo "$mirror"
