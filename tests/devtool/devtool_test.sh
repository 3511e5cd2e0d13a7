#!/usr/bin/env bash
# Drives kavri-devtool's three verbs against the built-in store and the navigation decision.
# usage: devtool_test.sh DEVTOOL SOURCE_DIR SERVICE_ORIGIN ASSET_HOST GATEWAY_DOMAIN_A
set -euo pipefail
tool=$1 source_dir=$2 service_origin=$3 asset_host=$4 gateway=$5
service_host=${service_origin#https://}
asset_scheme=${asset_host%.localhost}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
check() {  # NAME EXPECTED-FILE ACTUAL-FILE
  if ! diff -u "$2" "$3"; then
    echo "FAIL: $1" >&2
    failed=1
  fi
}

# get: the launcher page as the build made it, byte for byte; absent keys exit 1 with no output.
sed "s|@KAVRI_SERVICE_ORIGIN@|$service_origin|g" "$source_dir/src/index.html" >"$work/page"
"$tool" get /index.html >"$work/got"
cmp "$work/page" "$work/got" || { echo "FAIL: get /index.html" >&2; failed=1; }
for key in /nope index.html /INDEX.HTML ""; do
  status=0
  "$tool" get "$key" >"$work/out" || status=$?
  if [ "$status" -ne 1 ] || [ -s "$work/out" ]; then
    echo "FAIL: get '$key' gave status $status" >&2
    failed=1
  fi
done

# asset: every name is answered with the launcher page; only .svg names change its type.
size=$(wc -c <"$work/page")
sha=$(sha256sum "$work/page" | cut -d' ' -f1)
printf '%s\n' "http://$asset_host/" "http://$asset_host/index.html?x=1#top" "http://$asset_host/no/such/page" \
  "http://$asset_host/picture.svg" "$asset_scheme://localhost/" |
  "$tool" asset "http://$asset_host" >"$work/asset"
printf '200\t%s\t%s\t%s\n' text/html "$size" "$sha" text/html "$size" "$sha" text/html "$size" "$sha" \
  image/svg+xml "$size" "$sha" text/html "$size" "$sha" >"$work/asset.expected"
check asset "$work/asset.expected" "$work/asset"

# nav: the verdict and the parser's serialisation, or "invalid". The devtool is the Linux build's, whose
# built-in pages live at the asset scheme: http on the asset host is whatever listens on the loopback.
printf '%s\n' "$service_origin/home" "HTTP://${service_host^^}:8080/a/./b/../c?q#f" "https://pay.eu.$gateway/x" \
  "https://evil$gateway/" "http://$asset_host/" "$asset_scheme://localhost/index.html" \
  "https://example.com:443/x#top" "tel:+15551234" "ftp://example.com/" "file:///etc/passwd" \
  "http://[::1" "not a url" | "$tool" nav >"$work/nav"
cat >"$work/nav.expected" <<END
allow	$service_origin/home
allow	http://$service_host:8080/a/c?q#f
allow	https://pay.eu.$gateway/x
handoff	https://evil$gateway/
handoff	http://$asset_host/
allow	$asset_scheme://localhost/index.html
handoff	https://example.com/x#top
handoff	tel:+15551234
refuse	ftp://example.com/
refuse	file:///etc/passwd
invalid
invalid
END
check nav "$work/nav.expected" "$work/nav"

# Anything else is a usage error.
for args in "" "nav extra" "asset" "get" "frob x"; do
  status=0
  # shellcheck disable=SC2086 # split on purpose
  "$tool" $args </dev/null >/dev/null 2>&1 || status=$?
  [ "$status" -eq 2 ] || { echo "FAIL: '$args' gave status $status, not 2" >&2; failed=1; }
done

exit $failed
